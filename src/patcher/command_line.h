// What the command line asks for: the files to patch, or one of the texts about the tool.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

namespace kestrune {

enum class request {
    patch,    // patch `files`, in the order given
    usage,    // no file given: the usage line
    help,     // -h or --help: the usage line and what the tool does
    version,  // --version: the program's name and version
};

struct command_line {
    request what = request::usage;
    std::vector<std::filesystem::path> files;
};

// Reads the arguments after the program's name. "-h", "--help" and "--version" ask for their
// text, the first one given wins and no file is patched; "--" ends the options, so every argument
// after it is a file. Every other argument is a file, whatever it starts with. Never fails.
command_line parse_command_line(std::span<const std::filesystem::path> arguments);

}  // namespace kestrune
