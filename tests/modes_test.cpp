// Check and restore, file by file and over folders: their lines, statuses and counts, the reason
// each refused file gets on standard error, and what they write.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/ogg_builder.h"
#include "support/patch_expectations.h"
#include "cli/run.h"
#include "engine/engine.h"
#include "support/stream_start_cases.h"

namespace {

namespace fs = std::filesystem;

const std::string rate_line = "Audio sample rate is 44100.\n";

// A crafted stream that starts at 0 and whose audio ends at 1152 samples (or the crafted case
// `index`), with its last page's position set to `position` and its checksum made anew.
std::string stream_ending_at(std::uint64_t position, std::size_t index = 0)
{
    std::string file = test::stream_start_cases().at(index).file;
    const std::size_t last = file.rfind(std::string("OggS\0", 5));
    test::put_le(file, last + 6, 8, position);
    test::put_le(file, last + 22, 4, 0);
    test::put_le(file, last + 22, 4, test::bitwise_crc(std::string_view(file).substr(last)));
    return file;
}

constexpr std::uint64_t audio_end = 1152;
// As an encoder leaves it: the last position trims the last block.
const std::string agreeing = stream_ending_at(audio_end - 100);
// As the patch leaves it.
const std::string patched = stream_ending_at(105 * 44100);

// Check's two lines of lengths, in seconds to the millisecond, rounded down.
std::string lengths(std::string_view stored, std::string_view audio)
{
    return rate_line + "Stored length:" + std::string(stored) + " seconds.\nAudio length:" + std::string(audio) +
           " seconds.\n";
}
// The agreeing file's (1052 and 1152 samples at 44.1 kHz), and the patched one's.
const std::string agreeing_lengths = lengths("0.023", "0.026");
const std::string patched_lengths = lengths("105.000", "0.026");

using test::temp_folder;

TEST(CheckMode, SaysWhetherTheStoredLengthAgreesAndWritesNothing)
{
    const struct {
        const char* name;
        std::string file;
        int status;
        std::string output;
    } cases[] = {
        {"trimmed by the encoder", agreeing, 0, agreeing_lengths + "Stored length agrees with the audio.\n"},
        {"exactly the audio's end", stream_ending_at(audio_end), 0,
         lengths("0.026", "0.026") + "Stored length agrees with the audio.\n"},
        {"patched", patched, 2, patched_lengths + "Stored length differs from the audio.\n"},
        {"past the audio's end", stream_ending_at(audio_end + 1), 2,
         lengths("0.026", "0.026") + "Stored length differs from the audio.\n"},
        // Starting at 3 s and ending 1152 samples later: a start beyond the stored end counts as 0.
        {"more than a long block short", stream_ending_at(3 * 44100 + audio_end - 2049, 1), 2,
         lengths("2.979", "3.026") + "Stored length differs from the audio.\n"},
        {"a page damaged on the way", [] {
             std::string file = agreeing;
             file[file.rfind(std::string("OggS\0", 5)) - 1] ^= 0x10;  // the body of the page below the last
             return file;
         }(), 1, rate_line + "Could not measure the audio length.\n"},
    };
    for (const auto& c : cases) {
        const test::temp_file file(c.file);
        const auto result = test::run_tool({"--check", file.path()});
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(file.contents(), c.file) << c.name;
    }
}

TEST(RestoreMode, WritesTheAudioEndOnlyWhereTheStoredOneDiffers)
{
    const test::temp_file restored(patched);
    const auto result = test::run_tool({"--restore", restored.path()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, patched_lengths + "Ogg file restored to the length of its audio.\n");
    test::expect_patched_page(patched, restored.contents(), patched.rfind(std::string("OggS\0", 5)), audio_end);

    const test::temp_file unchanged(agreeing);
    const auto again = test::run_tool({"--restore", unchanged.path()});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.output, agreeing_lengths + "Ogg file unchanged: its stored length agrees with the audio.\n");
    EXPECT_EQ(unchanged.contents(), agreeing);
}

// Each file's lines after its name, a count of outcomes after two or more, and the status: any
// failure 1, else any difference 2.
TEST(Modes, SeveralFilesEndWithACount)
{
    const test::temp_file agrees(agreeing);
    const test::temp_file differs(patched);
    const test::temp_file not_ogg("RIFF and then some bytes of a WAV file");
    const auto name = [](const test::temp_file& f) { return f.path().string() + ":\n"; };

    const auto two = test::run_tool({"--check", agrees.path(), differs.path()});
    EXPECT_EQ(two.status, 2);
    EXPECT_EQ(two.output, name(agrees) + agreeing_lengths + "Stored length agrees with the audio.\n" + name(differs) +
                              patched_lengths + "Stored length differs from the audio.\n2 files: 1 agree, 1 differ.\n");

    const auto three = test::run_tool({differs.path(), "--check", not_ogg.path(), agrees.path()});
    EXPECT_EQ(three.status, 1);
    EXPECT_NE(three.output.find(name(not_ogg) + "Not a valid ogg header.\n"), std::string::npos);
    EXPECT_TRUE(three.output.ends_with("\n3 files: 1 agree, 1 differ, 1 failed.\n")) << three.output;
    EXPECT_EQ(three.errors, "kestrune: " + not_ogg.path().string() + ": Not a valid ogg header.\n");

    const auto restore = test::run_tool({"--restore", agrees.path(), differs.path(), not_ogg.path()});
    EXPECT_EQ(restore.status, 1);
    EXPECT_TRUE(restore.output.ends_with("\n3 files: 1 restored, 1 unchanged, 1 failed.\n")) << restore.output;
    EXPECT_EQ(test::run_tool({"--check", differs.path(), agrees.path()}).status, 0) << "restored, it agrees";

    // The patch mode's lines stay as they were: no count.
    const auto patch = test::run_tool({agrees.path(), differs.path()});
    EXPECT_EQ(patch.status, 0);
    EXPECT_EQ(patch.output.find(" files: "), std::string::npos);
}

// One line on standard error for each refused file, with the operating system's reason where
// there is one; standard output keeps its message.
TEST(Modes, EveryRefusalNamesThePathAndTheReason)
{
    const temp_folder folder;
    const auto missing = folder.path() / "missing.ogg";
    for (const char* mode : {"--check", "--restore", "--"}) {
        const auto result = test::run_tool({mode, missing, folder.path()});
        EXPECT_EQ(result.status, 1) << mode;
        EXPECT_EQ(result.output, missing.string() + ":\nCould not open file.\n" + folder.path().string() +
                                     ":\nCould not open file.\n" +
                                     (std::string(mode) == "--" ? "" : "2 files: 0 " +
                                      std::string(std::string(mode) == "--check" ? "agree, 0 differ" : "restored, 0 unchanged") +
                                      ", 2 failed.\n"))
            << mode;
        EXPECT_EQ(result.errors, "kestrune: " + missing.string() + ": No such file or directory\nkestrune: " +
                                     folder.path().string() + ": Is a directory (use -r to search it)\n")
            << mode;
    }
#ifndef _WIN32
    // Root opens any file; the reason is seen by others only. Restore asks for leave to write only
    // when it has something to write.
    if (::geteuid() != 0) {
        const auto locked = folder.add("locked.ogg", agreeing);
        const auto locked_patched = folder.add("locked-patched.ogg", patched);
        fs::permissions(locked, fs::perms::owner_read);
        fs::permissions(locked_patched, fs::perms::owner_read);
        EXPECT_EQ(test::run_tool({"--check", locked}).status, 0) << "check only reads";
        const auto unchanged = test::run_tool({"--restore", locked});
        EXPECT_EQ(unchanged.status, 0);
        EXPECT_TRUE(unchanged.output.ends_with("Ogg file unchanged: its stored length agrees with the audio.\n"));
        const auto refused = test::run_tool({"--restore", locked_patched});
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.output.ends_with("Could not open file.\n"));
        EXPECT_EQ(refused.errors, "kestrune: " + locked_patched.string() + ": Permission denied\n");
        EXPECT_EQ(test::read_file(locked_patched), patched);
    }
#endif
}

// -r: the .ogg and .oga files below each folder given, in name order, each with its name line.
TEST(Recursive, WalksFoldersInNameOrderWithoutFollowingLinksToFolders)
{
    const temp_folder folder;
    const auto root = folder.path();
    folder.add("b.ogg", patched);
    folder.add("A/z.OGG", agreeing);
    folder.add("A/deeper/x.oga", patched);
    folder.add("a.ogg.txt", agreeing);  // not an Ogg name
    folder.add("notes.txt", "not audio");
    folder.add("c/broken.ogg", "not an Ogg file");
    fs::create_directories(root / "empty");
    fs::create_directories(root / "d");
    std::error_code no_links;
    fs::create_directory_symlink(root, root / "A" / "loop", no_links);  // a link loop, never entered
    fs::create_symlink(root / "b.ogg", root / "link.ogg", no_links);     // a link to a file is the file
    const bool links = !no_links;
    std::error_code no_hard_links;
    fs::create_hard_link(root / "b.ogg", root / "d" / "hard.ogg", no_hard_links);
    const bool hard_links = !no_hard_links;

    const auto result = test::run_tool({"--check", "-r", root});

    std::vector<std::string> names;
    for (std::size_t at = 0; (at = result.output.find(":\n", at)) != std::string::npos; at += 2) {
        const auto begin = result.output.rfind('\n', at) + 1;
        names.push_back(result.output.substr(begin, at - begin));
    }
    const std::vector<std::string> expected = {(root / "A" / "deeper" / "x.oga").string(),
                                               (root / "A" / "z.OGG").string(), (root / "b.ogg").string(),
                                               (root / "c" / "broken.ogg").string()};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.ends_with("4 files: 1 agree, 2 differ, 1 failed.\n")) << result.output;
    // The same file reached again, through a hard link or a link, is passed over and counted once.
    const std::string again_line = ": same file as " + (root / "b.ogg").string() + ", passed over\n";
    EXPECT_EQ(result.output.find((root / "d" / "hard.ogg").string() + again_line) != std::string::npos, hard_links)
        << result.output;
    EXPECT_EQ(result.output.find((root / "link.ogg").string() + again_line) != std::string::npos, links)
        << result.output;
    // The link to a folder is not followed, and standard error says so.
    EXPECT_EQ(result.errors.find("kestrune: " + (root / "A" / "loop").string() + ": a link to a folder, not followed\n") !=
                  std::string::npos,
              links)
        << result.errors;

    // Without -r a folder is refused as before; a folder with no Ogg file says so, and fails nothing.
    EXPECT_EQ(test::run_tool({"--check", root}).output, "Could not open file.\n");
    const auto empty = test::run_tool({"-r", root / "empty"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.output, "");
    EXPECT_EQ(empty.errors, "kestrune: " + (root / "empty").string() + ": no .ogg, .oga or .opus files in this folder\n");

    // Patched over the tree, every file that was patched is given back its audio's length.
    const auto patched = test::run_tool({"-r", root});
    ASSERT_EQ(patched.status, 1);  // the broken one
    EXPECT_TRUE(patched.output.ends_with("4 files: 3 patched, 1 failed.\n")) << patched.output;
    EXPECT_EQ(test::run_tool({"--restore", "-r", root}).status, 1);
    const auto again = test::run_tool({"--check", "--recursive", root});
    EXPECT_TRUE(again.output.ends_with("4 files: 3 agree, 0 differ, 1 failed.\n")) << again.output;
}

// Restore opens for reading and asks for leave to write only when it has something to write: a
// file it may not write that agrees is left unchanged with status 0; one that differs is refused
// with the system's reason, and left as it was.
TEST(Modes, RestoreAsksForLeaveToWriteOnlyWhenItWrites)
{
    for (const auto& [contents, expected_last_line, status] :
         {std::tuple{agreeing, std::string("Ogg file unchanged: its stored length agrees with the audio.\n"), 0},
          std::tuple{patched, std::string("Could not open file.\n"), 1}}) {
        const test::temp_file file(contents);
        std::filebuf stream;
        ASSERT_NE(stream.open(file.path(), std::ios::in | std::ios::binary), nullptr);
        int asked = 0;
        kestrune::file_ops read_only;
        read_only.make_writable = [&](bool&) {
            ++asked;
            return std::make_error_code(std::errc::permission_denied);
        };
        read_only.close = [&] {
            stream.close();
            return std::error_code{};
        };
        const auto report = kestrune::process_file(stream, kestrune::mode::restore, read_only);
        const std::string out = test::lines_of(report);
        EXPECT_EQ(kestrune::exit_status(report.result), status);
        EXPECT_TRUE(out.ends_with(expected_last_line)) << out;
        EXPECT_EQ(asked, status);
        EXPECT_EQ(report.error, status == 0 ? std::error_code{} : std::make_error_code(std::errc::permission_denied));
        EXPECT_EQ(file.contents(), contents);
    }
}

// A file changed between its reading and the write is left as the other program made it, in every
// mode that writes: the page and the size are looked at again right before the write, and the
// name must still lead to the file read. The change comes when the tool first flushes its output
// (right before the write, while the tool would wait on a pager or a full pipe). Among files side
// by side, a file is looked at before its turn, and again at its turn when the wait was long: here
// the other program takes 50 ms, as a pager holds the tool, and the file after it is written.
TEST(Modes, FileChangedBeforeTheWriteIsLeftAlone)
{
    const auto page = patched.rfind(std::string("OggS\0", 5));
    struct change_case {
        const char* name;
        std::string after;  // what the other program leaves
        bool renamed = false;  // a new file renamed over the old, as a tagger saves a copy
    };
    // Restore writes into the patched file, the patch into the one that was never patched.
    for (const auto& [mode, original] : {std::pair{"--restore", patched}, std::pair{"--", agreeing}}) {
        std::string rewritten = original;
        rewritten.back() = static_cast<char>(rewritten.back() ^ 1);
        const change_case cases[] = {
            {"truncated", original.substr(0, page + 10)},
            {"grown", original + std::string(100, 'x')},
            {"rewritten in place", rewritten},
            {"replaced by a shorter song", agreeing.substr(0, page)},
            {"renamed over by the same bytes", original, true},
        };
        for (const bool side_by_side : {false, true}) {
            for (const auto& c : cases) {
                const test::temp_file file(original);
                const test::temp_file next(original);
                const std::filesystem::path copy = file.path().string() + ".new";
                test::acting_output buffer("", [&] {
                    test::write_file(c.renamed ? copy : file.path(), c.after);
                    if (c.renamed) {
                        std::filesystem::rename(copy, file.path());
                    }
                    if (side_by_side) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                });
                std::ostream out(&buffer);
                std::ostringstream err;
                std::vector<std::filesystem::path> arguments{mode, file.path()};
                if (side_by_side) {
                    arguments.insert(arguments.begin(), "-j2");
                    arguments.push_back(next.path());
                }
                const std::string where = std::string(mode) + ' ' + c.name + (side_by_side ? " side by side" : "");
                EXPECT_EQ(kestrune::run(arguments, out, err), 1) << where;
                EXPECT_NE(buffer.str().find("Failed to write new last ogg header.\n"), std::string::npos) << buffer.str();
                EXPECT_EQ(err.str(), "kestrune: " + file.path().string() +
                                         ": the file changed while it was read; nothing was written\n")
                    << where;
                EXPECT_EQ(file.contents(), c.after) << where;
                if (side_by_side) {
                    EXPECT_NE(next.contents(), original) << where;
                }
            }
        }
    }
}

// In a walk, an Ogg file of another codec is passed over: it keeps its lines, is counted apart and
// leaves the status as it is. Given by its own path, it is refused.
TEST(Recursive, PassesOverOggFilesOfAnotherCodec)
{
    const temp_folder folder;
    const std::string speex = test::build_page([] {
        test::page_fields fields;
        fields.flags = 0x02;
        fields.body = "Speex   1.2" + test::filler(69);
        return fields;
    }());
    const auto speex_path = folder.add("b-speex.ogg", speex);
    folder.add("a.ogg", agreeing);
    const std::string speex_error = "kestrune: " + speex_path.string() + ": an Ogg Speex file, not Vorbis\n";

    const auto agree = test::run_tool({"--check", "-r", folder.path()});
    EXPECT_EQ(agree.status, 0);
    EXPECT_TRUE(agree.output.ends_with(speex_path.string() +
                                       ":\nNot a valid ogg-vorbis header.\n2 files: 1 agree, 0 differ, 1 not Vorbis.\n"))
        << agree.output;
    EXPECT_EQ(agree.errors, speex_error);

    folder.add("c.ogg", patched);
    const auto differ = test::run_tool({"--check", "-r", folder.path()});
    EXPECT_EQ(differ.status, 2);
    EXPECT_TRUE(differ.output.ends_with("3 files: 1 agree, 1 differ, 1 not Vorbis.\n")) << differ.output;
    const auto restore = test::run_tool({"--restore", "-r", folder.path()});
    EXPECT_EQ(restore.status, 0);
    EXPECT_TRUE(restore.output.ends_with("3 files: 1 restored, 1 unchanged, 1 not Vorbis.\n")) << restore.output;
    EXPECT_EQ(test::run_tool({"-r", folder.path()}).status, 0);
    EXPECT_EQ(test::read_file(speex_path), speex);

    const auto alone = test::run_tool({"--check", speex_path});
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.output, "Not a valid ogg-vorbis header.\n");
    EXPECT_EQ(alone.errors, speex_error);
}

}  // namespace

namespace {

// A file reached twice in one run, by any two routes, is handled the first time and passed over
// after, with the line a walk gives it, and counted once.
TEST(SameFile, HandledOnceWhateverTheOrder)
{
    const temp_folder root;
    const auto a = root.add("a.ogg", agreeing);
    const auto dir = root.path() / "dir";
    fs::create_directories(dir);
    std::error_code no_hard_links;
    fs::create_hard_link(a, dir / "b.ogg", no_hard_links);
    if (no_hard_links) {
        GTEST_SKIP() << "no hard links here: " << no_hard_links.message();
    }
    const std::string agrees = agreeing_lengths + "Stored length agrees with the audio.\n";
    const auto named = [](const fs::path& p) { return p.string() + ":\n"; };
    const auto again = [](const fs::path& p, const fs::path& first) {
        return p.string() + ": same file as " + first.string() + ", passed over\n";
    };
    const auto b = dir / "b.ogg";
    const struct {
        const char* name;
        std::vector<fs::path> arguments;
        std::string output;
    } cases[] = {
        {"the same path twice", {"--check", a, a}, named(a) + agrees + again(a, a)},
        {"a path, then a walk that reaches it", {"--check", "-r", a, dir}, named(a) + agrees + again(b, a)},
        {"a walk, then a path it reached", {"--check", "-r", dir, a}, named(b) + agrees + again(a, b)},
        {"the same walk twice", {"--check", "-r", dir, dir}, named(b) + agrees + again(b, b)},
    };
    for (const auto& c : cases) {
        const auto result = test::run_tool(c.arguments);
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(result.output, c.output) << c.name;
    }
    // As JSON: one file counted, the second reached as the first.
    std::vector<fs::path> json = {"--json", "--check", a, a};
    const auto result = test::run_tool(json);
    EXPECT_NE(result.output.find("\"outcome\":\"same_file\""), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\"files\":1,"), std::string::npos) << result.output;
}

// A patched file patched again is left untouched, its time too, so that backup and sync tools
// copy nothing; its lines and status are those of a patch.
TEST(Modes, PatchingAPatchedFileWritesNothing)
{
    const test::temp_file file(agreeing);
    const auto first = test::run_tool({file.path()});
    ASSERT_EQ(first.status, 0);
    const std::string patched_once = file.contents();
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(file.path(), long_ago);

    const auto again = test::run_tool({file.path()});

    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.output, rate_line + "Old song length:105 seconds.\nOgg file patched with aproximate length of 105 seconds.\n");
    EXPECT_EQ(file.contents(), patched_once);
    EXPECT_EQ(fs::last_write_time(file.path()), long_ago);
}

#ifndef _WIN32
// A file deleted during the run gives its number to the next new file, which is handled as the
// new file it is, not passed over as the one deleted. With one job, so that the new file is opened
// after the old one's lines, when it is there.
TEST(SameFile, ANewFileIsNeverTakenForADeletedOne)
{
    const temp_folder root;
    const auto old_file = root.add("old.ogg", agreeing);
    const auto new_file = root.path() / "new.ogg";
    const auto number = [](const fs::path& p) {
        struct stat status {};
        return ::stat(p.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const auto old_number = number(old_file);
    test::acting_output out("Stored length agrees with the audio.\n", [&] {
        fs::remove(old_file);
        test::write_file(new_file, patched);
    });
    std::ostream out_stream(&out);
    std::ostringstream err;
    const std::vector<fs::path> arguments = {"--check", "-j", "1", old_file, new_file};

    const int status = kestrune::run(arguments, out_stream, err);

    if (number(new_file) != old_number) {
        std::cout << "note: the system gave the new file a number of its own; nothing to tell apart\n";
    }
    EXPECT_EQ(status, 2) << out.str();
    EXPECT_EQ(out.str(), old_file.string() + ":\n" + agreeing_lengths + "Stored length agrees with the audio.\n" +
                             new_file.string() + ":\n" + patched_lengths + "Stored length differs from the audio.\n" +
                             "2 files: 1 agree, 1 differ.\n");
}

#endif

}  // namespace
