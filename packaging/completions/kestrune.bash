# bash completion for kestrune, made from its table of options. Installed in
# share/bash-completion/completions/kestrune, bash-completion loads it on demand.
_kestrune() {
    local cur=${COMP_WORDS[COMP_CWORD]} word ended=
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        [[ $word == -- ]] && ended=1
    done
    if [[ -z $ended ]]; then
        case ${COMP_WORDS[COMP_CWORD-1]} in -j|--jobs) COMPREPLY=(); return ;; esac
    fi
    if [[ -z $ended && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--check --restore -r --recursive -j --jobs --json -h --help --version --' -- "$cur")
    elif declare -F _filedir >/dev/null; then
        _filedir '@(ogg|oga|opus)'
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[oO][gG][gGaA]' -- "$cur";
            compgen -f -X '!*.[oO][pP][uU][sS]' -- "$cur")
    fi
}
complete -F _kestrune kestrune
