// The fixed lines the tool prints on standard output. Scripts match on them: never reword.
#pragma once

#include <string_view>

namespace kestrune::message {

inline constexpr std::string_view usage = "Usage Kestrune <filename.ogg>\n";
// Under the usage line in a console window of the tool's own, as a double-click opens.
inline constexpr std::string_view drop_files = "Drop .ogg files onto kestrune.exe to patch them.\n";
// After the usage lines for -h and --help, before the options.
inline constexpr std::string_view help =
    "\n"
    "Makes each Ogg Vorbis or Opus file announce a length of 105 seconds: the granule\n"
    "position of the last page of its audio stream is rewritten in place, with a new\n"
    "checksum.\n"
    "No other byte changes and the file keeps its size.\n"
    "\n";
// After the options in --help, which the command line's table of options makes.
inline constexpr std::string_view help_end =
    "A file whose name starts with '-' goes after -- or as ./-name.\n"
    "\n"
    "Exit status: 0 when every file was patched, agrees or was restored (in a folder\n"
    "searched with -r, Ogg files of other codecs are passed over); 1 when any was\n"
    "refused, a folder in it can't be read, an option is unknown, a mode has no\n"
    "file, --check and --restore are given together, or standard output can't be\n"
    "written; 2 when a checked file's length differs and none was refused. The last\n"
    "line of each file tells its fate; each refused file also gets its reason on\n"
    "standard error.\n"
#ifdef _WIN32
    "The manual: guide.html, beside kestrune.exe.\n";
#else
    "The manual: man kestrune, and the guide in share/doc/kestrune/guide.md.\n";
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
// Why nothing was written when the file changed between its reading and its writing.
inline constexpr std::string_view changed = "the file changed while it was read; nothing was written";
// Why no last page was found when the stream's highest page with a position is at 0.
inline constexpr std::string_view end_at_zero =
    "the stream's last page is at position 0, above its audio, so players read it as empty";
inline constexpr std::string_view patched = "Ogg file patched with aproximate length of 105 seconds.\n";

// Check and restore: "Stored length:N seconds." and "Audio length:N seconds.", N to the
// millisecond ("139.985"), then the verdict.
inline constexpr std::string_view stored_length = "Stored length:";
inline constexpr std::string_view audio_length = "Audio length:";
inline constexpr std::string_view seconds = " seconds.\n";
inline constexpr std::string_view unmeasured = "Could not measure the audio length.\n";
inline constexpr std::string_view agrees = "Stored length agrees with the audio.\n";
inline constexpr std::string_view differs = "Stored length differs from the audio.\n";
inline constexpr std::string_view unchanged = "Ogg file unchanged: its stored length agrees with the audio.\n";
inline constexpr std::string_view restored = "Ogg file restored to the length of its audio.\n";

// "PATH: same file as FIRST, passed over": a file reached again, handled once.
inline constexpr std::string_view same_file = ": same file as ";
inline constexpr std::string_view passed_over = ", passed over\n";

// After two or more files in check and restore, or found by -r in patch mode: "N files: A agree,
// D differ.", "N files: R restored, U unchanged." and "N files: P patched.", with ", F failed"
// before the stop when any failed.
inline constexpr std::string_view files = " files: ";
inline constexpr std::string_view patched_count = " patched";
inline constexpr std::string_view agree_count = " agree, ";
inline constexpr std::string_view differ_count = " differ";
inline constexpr std::string_view restored_count = " restored, ";
inline constexpr std::string_view unchanged_count = " unchanged";
inline constexpr std::string_view not_vorbis_count = " not Vorbis";
inline constexpr std::string_view failed_count = " failed";

// After an empty line, in a console window of the tool's own on Windows.
inline constexpr std::string_view press_enter = "Press Enter to close this window.\n";

// What the tool writes to standard error: "kestrune: PATH: REASON", one line for each refused
// file, and the line below when standard output fails.
inline constexpr std::string_view program = "kestrune: ";
inline constexpr std::string_view output_failed = "kestrune: could not write to standard output.\n";
inline constexpr std::string_view both_modes = "kestrune: --check and --restore can't be used together\n";
inline constexpr std::string_view bad_jobs =
    "kestrune: -j and --jobs take how many files to handle at once, from 1 to 256, such as -j 4\n";
// "kestrune: unknown option '--chek'", then "; did you mean '--check'?" when one is near, or the
// way to name such a file.
inline constexpr std::string_view unknown_option = "kestrune: unknown option '";
inline constexpr std::string_view did_you_mean = "'; did you mean '";
// Followed by "./NAME", quoted for the shell where it must be.
inline constexpr std::string_view dash_file_hint = "kestrune: a file whose name starts with '-' goes after -- or as ";
// For short options joined in one argument, such as "-rc", which the tool does not take apart.
inline constexpr std::string_view one_at_a_time = "kestrune: options are given one at a time, such as -r --check\n";
inline constexpr std::string_view no_files = "kestrune: no file or folder given\n";
inline constexpr std::string_view no_ogg_files = "no .ogg, .oga or .opus files in this folder";
// After "kestrune: PATH" for a link to a folder that a walk meets and does not follow.
inline constexpr std::string_view folder_link_passed_over = ": a link to a folder, not followed\n";
inline constexpr std::string_view use_recursive = " (use -r to search it)";
// What the first page holds when it begins a stream of another codec.
inline constexpr std::string_view flac_file = "an Ogg FLAC file, not Vorbis";
inline constexpr std::string_view speex_file = "an Ogg Speex file, not Vorbis";
inline constexpr std::string_view theora_file = "an Ogg Theora file, not Vorbis";
inline constexpr std::string_view daala_file = "an Ogg Daala file, not Vorbis";
inline constexpr std::string_view dirac_file = "an Ogg Dirac file, not Vorbis";
inline constexpr std::string_view vp8_file = "an Ogg VP8 file, not Vorbis";
inline constexpr std::string_view kate_file = "an Ogg Kate file, not Vorbis";
inline constexpr std::string_view cmml_file = "an Ogg CMML file, not Vorbis";
inline constexpr std::string_view skeleton_only = "an Ogg Skeleton track with no Vorbis stream";
inline constexpr std::string_view unknown_stream = "an Ogg stream of unknown type, not Vorbis";
// What is wrong with an Opus identification header that is refused.
inline constexpr std::string_view opus_short_header = "the Opus identification header is cut short";
inline constexpr std::string_view opus_unknown_version = "the Opus header is of a version this tool does not know";
inline constexpr std::string_view opus_no_channels = "the Opus header gives no channel";
inline constexpr std::string_view opus_too_many_channels =
    "the Opus header gives more channels than its channel mapping family allows";
inline constexpr std::string_view opus_extra_bytes = "the Opus header has bytes after its fields";
inline constexpr std::string_view opus_no_streams =
    "the Opus header's channel mapping gives no stream, or more coupled streams than streams";
inline constexpr std::string_view opus_bad_mapping = "the Opus header maps a channel to no stream";
inline constexpr std::string_view opus_not_alone = "the Opus identification header shares its page with another packet";

}  // namespace kestrune::message
