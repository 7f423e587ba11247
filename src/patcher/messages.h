// The fixed lines the tool prints on standard output. Scripts match on them: never reword.
#pragma once

#include <string_view>

namespace kestrune::message {

inline constexpr std::string_view usage = "Usage Kestrune <filename.ogg>\n";
// After the usage line for -h and --help.
inline constexpr std::string_view help =
    "Makes each Ogg Vorbis file announce a length of 105 seconds: the granule position\n"
    "of the last page of its Vorbis stream is rewritten in place, with a new checksum.\n"
    "No other byte changes and the file keeps its size.\n"
    "\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "  --           end the options: every argument after it is a file\n"
    "\n"
    "Exit status: 0 when every file was patched, 1 when any was refused; the last line\n"
    "of each file tells its fate. The manual: man kestrune, or README.md.\n";
// For --version; the version is the project's.
inline constexpr std::string_view version = "kestrune " KESTRUNE_VERSION "\n";
inline constexpr std::string_view cannot_open = "Could not open file.\n";
inline constexpr std::string_view cannot_read_header = "Could not read ogg header.\n";
inline constexpr std::string_view not_ogg = "Not a valid ogg header.\n";
inline constexpr std::string_view not_vorbis = "Not a valid ogg-vorbis header.\n";
inline constexpr std::string_view no_last_page = "Could not find last ogg page.\n";
inline constexpr std::string_view cannot_read_last_header = "Could not read last ogg header.\n";
inline constexpr std::string_view chained = "Chained ogg files are not supported.\n";
inline constexpr std::string_view write_failed = "Failed to write new last ogg header.\n";
inline constexpr std::string_view patched = "Ogg file patched with aproximate length of 105 seconds.\n";

// After an empty line, in a console window of the tool's own on Windows.
inline constexpr std::string_view press_enter = "Press Enter to close this window.\n";

// The one line the tool writes to standard error.
inline constexpr std::string_view output_failed = "kestrune: could not write to standard output.\n";

}  // namespace kestrune::message
