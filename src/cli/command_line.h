// What the command line asks for: the files to handle and how, or one of the texts about the tool.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "engine/report.h"

namespace kestrune {

enum class request {
    files,           // handle `files` in the order given, in `mode`
    usage,           // no argument at all: the usage line
    help,            // -h or --help: the usage lines and what the tool does
    version,         // --version: the program's name and version
    both_modes,      // --check and --restore together: refused
    bad_jobs,        // -j or --jobs without a number from 1 to max_jobs after it: refused
    unknown_option,  // an argument that looks like an option and is none: refused
    no_files,        // options, but no file: refused
};

struct command_line {
    request what = request::usage;
    mode how = mode::patch;
    bool recursive = false;  // -r, --recursive: folders are searched for .ogg, .oga and .opus files
    std::vector<std::filesystem::path> files;
    std::filesystem::path unknown;  // the first unknown option, for request::unknown_option
    std::string_view near;          // the one known option close to it, if any
    bool short_options_together = false;  // it joins short options, such as "-rc"
    bool json = false;              // --json: JSON Lines on standard output instead of the lines
    std::size_t jobs = 0;           // -j, --jobs: files handled at once; 0 for the default
};

// The most files -j may ask to handle at once.
inline constexpr std::size_t max_jobs = 256;

// Reads the arguments after the program's name. "-h", "--help" and "--version" ask for their
// text, the first one given wins and no file is handled; "--check" and "--restore" choose the
// mode, "-r" and "--recursive" let folders in, "--json" asks for JSON Lines, "-j N" (or "-jN",
// "--jobs N", "--jobs=N") sets how many files are handled at once, wherever they stand; "--" ends the options, so
// every argument after it is a file. Before "--", any other argument that starts with '-' is an
// unknown option, which refuses the whole command line. Never fails.
command_line parse_command_line(std::span<const std::filesystem::path> arguments);

}  // namespace kestrune
