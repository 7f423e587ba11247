// The whole run of the command line: its arguments in, its lines and its exit status out.
#pragma once

#include <filesystem>
#include <ostream>
#include <span>

namespace kestrune {

class progress_meter;

// `arguments` are the command-line arguments after the program name, read by parse_command_line.
// Each file's lines follow a line with its path and a colon when there are two or more arguments,
// or the file was found in a folder; check and restore, and the patch with -r, end with a count of
// the outcomes when they handled two or more files. With --json, each file is one JSON object instead, and the run ends
// with one that counts them. Each refused file also gets one line on `err` with its path and the
// reason. Returns the exit status: 0 when every file was patched, agrees or was restored (or after
// a text), 2 when a checked file differs and none failed, 1 when any failed or the command line is
// refused. When `out` fails, says so once on `err` and stops with status 1; the file whose lines
// were lost is left unchanged, unless only its last line was. While it runs, `progress` (when
// given) is told how far it has come.
int run(std::span<const std::filesystem::path> arguments, std::ostream& out, std::ostream& err,
        progress_meter* progress = nullptr);

}  // namespace kestrune
