// Writes kestrune's shell completions, made from its table of options, into a folder:
//   make_completions FOLDER     kestrune.bash, _kestrune (zsh), kestrune.fish, _kestrune.ps1
// packaging/completions/ holds what it writes today (the test completions.up_to_date), so that the
// completions and the options can't drift apart. Every shell completes an option from '-', and
// otherwise folders and .ogg, .oga and .opus files.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/options.h"

namespace {

using kestrune::option_id;
using kestrune::options;

// An option's words on one line.
std::string words(const kestrune::option_entry& entry)
{
    std::string text(entry.help);
    for (auto& c : text) {
        c = c == '\n' ? ' ' : c;
    }
    return text;
}

// The pieces, one after the other. (Built with append: GCC 12 sees overlaps that aren't there in
// chains of operator+.)
std::string cat(std::initializer_list<std::string_view> pieces)
{
    std::string text;
    for (const auto piece : pieces) {
        text.append(piece);
    }
    return text;
}

// `text` with every `from` written as `to`.
std::string replaced(std::string_view text, char from, std::string_view to)
{
    std::string done;
    for (const char c : text) {
        if (c == from) {
            done.append(to);
        } else {
            done.push_back(c);
        }
    }
    return done;
}

// bash: nothing after an option that takes a value, every spelling after '-', else folders and
// .ogg, .oga and .opus files (_filedir, where bash-completion is loaded, else compgen's, quoted as
// file names); after "--" only files.
std::string bash()
{
    std::string all;
    std::string valued;  // the spellings of options that take a value, as a case pattern
    for (const auto& entry : options) {
        for (const auto name : {entry.alias, entry.name}) {
            if (!name.empty()) {
                all = cat({all, all.empty() ? "" : " ", name});
                if (!entry.value.empty()) {
                    valued = cat({valued, valued.empty() ? "" : "|", name});
                }
            }
        }
    }
    return cat({"# bash completion for kestrune, made from its table of options. Installed in\n"
           "# share/bash-completion/completions/kestrune, bash-completion loads it on demand.\n"
           "_kestrune() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} word ended=\n"
           "    for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
           "        [[ $word == -- ]] && ended=1\n"
           "    done\n"
           "    if [[ -z $ended ]]; then\n"
           "        case ${COMP_WORDS[COMP_CWORD-1]} in ", valued, ") COMPREPLY=(); return ;; esac\n"
           "    fi\n"
           "    if [[ -z $ended && $cur == -* ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W '", all, "' -- \"$cur\")\n"
           "    elif declare -F _filedir >/dev/null; then\n"
           "        _filedir '@(ogg|oga|opus)'\n"
           "    else\n"
           "        compopt -o filenames 2>/dev/null\n"
           "        mapfile -t COMPREPLY < <(compgen -d -- \"$cur\"; compgen -f -X '!*.[oO][gG][gGaA]' -- \"$cur\";\n"
           "            compgen -f -X '!*.[oO][pP][uU][sS]' -- \"$cur\")\n"
           "    fi\n"
           "}\n"
           "complete -F _kestrune kestrune\n"});
}

// zsh: _arguments with each option's words (and the name of its value, which is not completed),
// the modes excluding each other, --help and --version excluding all, then folders and .ogg, .oga
// and .opus files in any case.
std::string zsh()
{
    std::string text = "#compdef kestrune\n"
                       "# zsh completion for kestrune, made from its table of options. Installed in a folder of $fpath\n"
                       "# (share/zsh/site-functions, or vendor-completions on Debian), compinit finds it.\n"
                       "_arguments -s -S \\\n";
    for (const auto& entry : options) {
        if (entry.id == option_id::end) {
            continue;
        }
        // Which options it excludes: the other mode, its own other spelling, or all for a text.
        std::string excludes;
        if (entry.id == option_id::check) {
            excludes = "(--restore)";
        } else if (entry.id == option_id::restore) {
            excludes = "(--check)";
        } else if (entry.id == option_id::help || entry.id == option_id::version) {
            excludes = "(- *)";
        } else if (!entry.alias.empty()) {
            excludes = cat({"(", entry.alias, " ", entry.name, ")"});
        }
        const std::string names = entry.alias.empty() ? std::string(entry.name) : cat({"{", entry.alias, ",", entry.name, "}"});
        const std::string description = replaced(replaced(replaced(words(entry), '\'', "'\\''"), '[', "\\["), ']', "\\]");
        const std::string value = entry.value.empty() ? std::string() : cat({":", entry.value, ": "});
        text += cat({"  '", excludes, "'", names, "'[", description, "]", value, "' \\\n"});
    }
    return text.append("  '*:file or folder:_files -g \"*.(#i)(ogg|oga|opus)(-.)\"'\n");
}

// fish: a `complete` line for each option with its words (-x for one that takes a value, after
// which no file is offered), then folders and .ogg, .oga and .opus files in any case, of what
// fish itself would complete.
std::string fish()
{
    std::string text = "# fish completion for kestrune, made from its table of options. Installed in\n"
                       "# share/fish/vendor_completions.d, fish loads it on demand.\n"
                       "function __kestrune_files\n"
                       "    set -l token (commandline -ct)\n"
                       "    set -l files (complete -C \"__fish_command_without_completions $token\")\n"
                       "    string match -ri -- '^[^\\t]*(?:/|\\.og[ga]|\\.opus)(?:\\t.*)?$' $files\n"
                       "end\n"
                       "complete -c kestrune -f -a '(__kestrune_files)'\n";
    for (const auto& entry : options) {
        if (entry.id == option_id::end) {
            continue;
        }
        text += "complete -c kestrune";
        if (!entry.alias.empty()) {
            text += cat({" -s ", entry.alias.substr(1)});
        }
        text += cat({" -l ", entry.name.substr(2), entry.value.empty() ? "" : " -x", " -d '",
                     replaced(words(entry), '\'', "\\'"), "'\n"});
    }
    return text;
}

// PowerShell: a native-command completer that offers the spellings that begin with what is typed
// after '-', and leaves anything else to PowerShell's own completion of paths.
std::string powershell()
{
    std::string text =
        "# PowerShell completion for kestrune, made from its table of options. To use it, add to your\n"
        "# profile ($PROFILE) a line that runs it:  . \"C:\\path\\to\\_kestrune.ps1\"\n"
        "Register-ArgumentCompleter -Native -CommandName kestrune, kestrune.exe -ScriptBlock {\n"
        "    param($wordToComplete, $commandAst, $cursorPosition)\n"
        "    $options = @(\n";
    for (const auto& entry : options) {
        for (const auto name : {entry.alias, entry.name}) {
            if (!name.empty()) {
                text += cat({"        ,@('", name, "', '", replaced(words(entry), '\'', "''"), "')\n"});
            }
        }
    }
    return text.append("    )\n"
                  "    if ($wordToComplete -like '-*') {\n"
                  "        foreach ($option in $options) {\n"
                  "            if ($option[0] -like \"$wordToComplete*\") {\n"
                  "                [System.Management.Automation.CompletionResult]::new(\n"
                  "                    $option[0], $option[0], 'ParameterName', $option[1])\n"
                  "            }\n"
                  "        }\n"
                  "    }\n"
                  "}\n");
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: make_completions FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : {std::pair{"kestrune.bash", bash()}, std::pair{"_kestrune", zsh()},
                                     std::pair{"kestrune.fish", fish()}, std::pair{"_kestrune.ps1", powershell()}}) {
        std::ofstream file(folder / name, std::ios::binary);
        file << text;
        if (!file.flush()) {
            std::cerr << "make_completions: could not write " << (folder / name).string() << '\n';
            return 1;
        }
    }
    return 0;
}
