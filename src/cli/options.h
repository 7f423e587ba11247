// The command line's options: the one table that the parser, --help and the shell completions
// (packaging/completions/, written by tests/completions/make_completions) are all made from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune {

enum class option_id : std::uint8_t {
    check, restore, recursive, jobs, json, help, version,
    end,   // "--": every argument after it is a path
    none,  // no option: what the parser finds for any other argument
};

// Where an option stands in the synopsis: one of the modes, a switch beside them, or one that asks
// for a text instead of handling files.
enum class option_role : std::uint8_t { mode, switch_, text, end };

struct option_entry {
    option_id id;
    option_role role;
    std::string_view name;   // the long spelling, "--check"
    std::string_view alias;  // the short one, "-r", or none
    std::string_view help;   // --help's words for it; a '\n' begins its next line
    std::string_view value = {};  // the name of the value that follows it, "N", or none
};

inline constexpr std::array<option_entry, 8> options{{
    {option_id::check, option_role::mode, "--check", "", "compare each file's stored length with its audio; write nothing"},
    {option_id::restore, option_role::mode, "--restore", "",
     "write the audio's own length back where the stored one differs"},
    {option_id::recursive, option_role::switch_, "--recursive", "-r",
     "handle the .ogg, .oga and .opus files in the folders given, and\nbelow, in any mode"},
    {option_id::jobs, option_role::switch_, "--jobs", "-j",
     "handle up to N files at once (by default as many as the cores\nthis process may use, at most 8), telling them in order", "N"},
    {option_id::json, option_role::switch_, "--json", "",
     "print JSON Lines instead: one object for each file, then one\nwith the counts, as the manual describes"},
    {option_id::help, option_role::text, "--help", "-h", "show this text"},
    {option_id::version, option_role::text, "--version", "", "show the version"},
    {option_id::end, option_role::end, "--", "", "end the options: every argument after it is a file"},
}};

// The options' lines of --help: each option's spellings, then its words from the 20th column on.
std::string options_help();

// The two synopsis lines under the usage line: "       kestrune [--check | --restore] [-r]
// [--json] <file or folder>..." and "       kestrune -h | --help | --version".
std::string synopsis();

}  // namespace kestrune
