// A path as the tool shows it in its lines: as given, but with control characters escaped, so that
// no file name can pose as another line or drive the terminal.
#pragma once

#include <filesystem>
#include <string>

namespace kestrune {

// The path's own bytes on POSIX systems, UTF-8 on Windows, with C0 controls and DEL written as
// \n, \t, \r or \xHH, and the C1 characters U+0080 to U+009F as \u0080 to \u009f. Every other
// byte, of valid UTF-8 or not, is kept.
std::string shown_name(const std::filesystem::path& path);

}  // namespace kestrune
