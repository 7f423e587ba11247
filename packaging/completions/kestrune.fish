# fish completion for kestrune, made from its table of options. Installed in
# share/fish/vendor_completions.d, fish loads it on demand.
function __kestrune_files
    set -l token (commandline -ct)
    set -l files (complete -C "__fish_command_without_completions $token")
    string match -ri -- '^[^\t]*(?:/|\.og[ga]|\.opus)(?:\t.*)?$' $files
end
complete -c kestrune -f -a '(__kestrune_files)'
complete -c kestrune -l check -d 'compare each file\'s stored length with its audio; write nothing'
complete -c kestrune -l restore -d 'write the audio\'s own length back where the stored one differs'
complete -c kestrune -s r -l recursive -d 'handle the .ogg, .oga and .opus files in the folders given, and below, in any mode'
complete -c kestrune -s j -l jobs -x -d 'handle up to N files at once (by default as many as the cores this process may use, at most 8), telling them in order'
complete -c kestrune -l json -d 'print JSON Lines instead: one object for each file, then one with the counts, as the manual describes'
complete -c kestrune -s h -l help -d 'show this text'
complete -c kestrune -l version -d 'show the version'
