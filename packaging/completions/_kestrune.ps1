# PowerShell completion for kestrune, made from its table of options. To use it, add to your
# profile ($PROFILE) a line that runs it:  . "C:\path\to\_kestrune.ps1"
Register-ArgumentCompleter -Native -CommandName kestrune, kestrune.exe -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)
    $options = @(
        ,@('--check', 'compare each file''s stored length with its audio; write nothing')
        ,@('--restore', 'write the audio''s own length back where the stored one differs')
        ,@('-r', 'handle the .ogg, .oga and .opus files in the folders given, and below, in any mode')
        ,@('--recursive', 'handle the .ogg, .oga and .opus files in the folders given, and below, in any mode')
        ,@('-j', 'handle up to N files at once (by default as many as the cores this process may use, at most 8), telling them in order')
        ,@('--jobs', 'handle up to N files at once (by default as many as the cores this process may use, at most 8), telling them in order')
        ,@('--json', 'print JSON Lines instead: one object for each file, then one with the counts, as the manual describes')
        ,@('-h', 'show this text')
        ,@('--help', 'show this text')
        ,@('--version', 'show the version')
        ,@('--', 'end the options: every argument after it is a file')
    )
    if ($wordToComplete -like '-*') {
        foreach ($option in $options) {
            if ($option[0] -like "$wordToComplete*") {
                [System.Management.Automation.CompletionResult]::new(
                    $option[0], $option[0], 'ParameterName', $option[1])
            }
        }
    }
}
