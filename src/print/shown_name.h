// A path as the tool shows it in its lines: as given, but with everything that is not printable
// escaped, so that no file name can pose as another line, drive the terminal, or look like another.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrune {

// The path's own bytes on POSIX systems, UTF-8 on Windows. Printable characters of valid UTF-8
// are kept; a backslash is written \\ (but on Windows, where it separates folders), the C0
// controls and DEL \n, \t, \r or \xHH, the C1 controls and invisible format characters
// (bidirectional marks, zero-width spaces) \u0085 or \u202e, and a byte that is no part of valid
// UTF-8 \xHH (on Windows, a lone surrogate \ud800). Two different POSIX paths are never shown the
// same.
std::string shown_name(const std::filesystem::path& path);

// A spelling of `path` that can be typed at a shell prompt to name it: as it is when it holds
// nothing the shell reads specially; in single quotes when it does; as $'...' with escapes when it
// holds what can't be typed (POSIX shells). On Windows, in double quotes when it must be.
std::string typed_name(const std::filesystem::path& path);

// The path's name as UTF-8 text: its own bytes on POSIX systems, converted from UTF-16 on Windows;
// nothing when it is no valid Unicode (a byte that is no part of valid UTF-8, a lone surrogate).
std::optional<std::string> unicode_name(const std::filesystem::path& path);

}  // namespace kestrune
