/*
 * Sorts the arguments in one pass from left to right, without touching the file system. A request
 * for help or the version returns at once and drops what was collected; other options set state,
 * and the rest become files. What is asked for is settled after the loop, when all files and modes
 * are known.
 */
#include "patcher/command_line.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace kestrune {

command_line parse_command_line(std::span<const std::filesystem::path> arguments)
{
    command_line command;
    std::optional<mode> chosen;
    bool options_ended = false;
    for (const auto& argument : arguments) {
        // Compared character by character with the native string (UTF-16 on Windows), so that
        // "--help/" or "-h\" stay file names.
        const auto& text = argument.native();
        // Both ends are given, so lengths must match too: "--" does not match "--check".
        const auto is = [&](std::string_view option) {
            return std::equal(text.begin(), text.end(), option.begin(), option.end());
        };
        if (!options_ended) {
            if (is("--")) {
                options_ended = true;
                continue;
            }
            if (is("-h") || is("--help")) {
                return {request::help, mode::patch, false, {}};
            }
            if (is("--version")) {
                return {request::version, mode::patch, false, {}};
            }
            if (is("-r") || is("--recursive")) {
                command.recursive = true;
                continue;
            }
            if (is("--check") || is("--restore")) {
                const mode named = is("--check") ? mode::check : mode::restore;
                // Repeating one mode is harmless. After a clash the loop goes on, so a later
                // --help still wins.
                if (chosen && *chosen != named) {
                    command.what = request::both_modes;
                }
                chosen = named;
                continue;
            }
        }
        command.files.push_back(argument);
    }
    command.how = chosen.value_or(mode::patch);
    // A clash of modes outranks a missing file.
    if (command.what != request::both_modes) {
        command.what = command.files.empty() ? request::usage : request::files;
    }
    return command;
}

}  // namespace kestrune
