// The fixed lines the tool prints on standard output. Scripts match on them: never reword.
#pragma once

#include <string_view>

namespace kestrune::message {

inline constexpr std::string_view usage = "Usage Kestrune <filename.ogg>\n";
// Under the usage line in a console window of the tool's own, as a double-click opens.
inline constexpr std::string_view drop_files = "Drop .ogg files onto kestrune.exe to patch them.\n";
// After the usage line for -h and --help.
inline constexpr std::string_view help =
    "       kestrune --check | --restore [-r] <file or folder>...\n"
    "\n"
    "Makes each Ogg Vorbis file announce a length of 105 seconds: the granule position\n"
    "of the last page of its Vorbis stream is rewritten in place, with a new checksum.\n"
    "No other byte changes and the file keeps its size.\n"
    "\n"
    "  --check          compare each file's stored length with its audio; write nothing\n"
    "  --restore        write the audio's own length back where the stored one differs\n"
    "  -r, --recursive  handle the .ogg and .oga files in the folders given, and below\n"
    "  -h, --help       show this text\n"
    "  --version        show the version\n"
    "  --               end the options: every argument after it is a file\n"
    "\n"
    "Exit status: 0 when every file was patched, agrees or was restored; 1 when any\n"
    "was refused; 2 when a checked file's length differs and none was refused.\n"
    "The last line of each file tells its fate.\n"
#ifdef _WIN32
    "The manual: README.md, beside kestrune.exe.\n";
#else
    "The manual: man kestrune, or README.md.\n";
#endif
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

// Check and restore: "Stored length:N seconds." and "Audio length:N seconds.", then the verdict.
inline constexpr std::string_view stored_length = "Stored length:";
inline constexpr std::string_view audio_length = "Audio length:";
inline constexpr std::string_view seconds = " seconds.\n";
inline constexpr std::string_view unmeasured = "Could not measure the audio length.\n";
inline constexpr std::string_view agrees = "Stored length agrees with the audio.\n";
inline constexpr std::string_view differs = "Stored length differs from the audio.\n";
inline constexpr std::string_view unchanged = "Ogg file unchanged: its stored length agrees with the audio.\n";
inline constexpr std::string_view restored = "Ogg file restored to the length of its audio.\n";

// After two or more files in check and restore: "N files: A agree, D differ." and
// "N files: R restored, U unchanged.", with ", F failed" before the stop when any failed.
inline constexpr std::string_view files = " files: ";
inline constexpr std::string_view agree_count = " agree, ";
inline constexpr std::string_view differ_count = " differ";
inline constexpr std::string_view restored_count = " restored, ";
inline constexpr std::string_view unchanged_count = " unchanged";
inline constexpr std::string_view failed_count = " failed";

// After an empty line, in a console window of the tool's own on Windows.
inline constexpr std::string_view press_enter = "Press Enter to close this window.\n";

// What the tool writes to standard error: "kestrune: PATH: REASON", one line for each refused
// file, and the line below when standard output fails.
inline constexpr std::string_view program = "kestrune: ";
inline constexpr std::string_view output_failed = "kestrune: could not write to standard output.\n";
inline constexpr std::string_view both_modes = "kestrune: --check and --restore can't be used together\n";
inline constexpr std::string_view no_ogg_files = "no .ogg or .oga files in this folder";

}  // namespace kestrune::message
