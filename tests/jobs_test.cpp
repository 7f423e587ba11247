// Files handled side by side (-j): the run says and does what it does with one job, in the same
// order, and a file is written only once its lines are out.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "support/ogg_builder.h"

namespace {

namespace fs = std::filesystem;

// Song `song` of album `album`: every ninth of the collection is named .OGA.
fs::path song_path(const fs::path& root, int album, int song)
{
    const int n = album * 100 + song;
    return root / ("album " + std::to_string(album)) / ("song " + std::to_string(song) + (n % 9 == 0 ? ".OGA" : ".ogg"));
}

// A collection of 2,000 files in 20 albums: Vorbis files of even lengths from 2 to 300 s (none
// patched already, at 105 s), some refused
// (no Ogg, cut short), files of other names, 300 hard links to songs of the albums and links to
// songs and to an album, which a walk meets again or passes over.
void make_collection(const fs::path& root)
{
    for (int album = 0; album < 20; ++album) {
        for (int song = 0; song < 100; ++song) {
            const int n = album * 100 + song;
            std::string bytes = test::minimal_file(44100, 44100ULL * static_cast<unsigned>(2 + 2 * (n % 150)),
                                                   static_cast<std::size_t>(40 + n % 500));
            if (n % 37 == 0) {
                bytes = "no Ogg at all";
            } else if (n % 41 == 0) {
                bytes.resize(bytes.size() - 10);
            }
            fs::create_directories(song_path(root, album, song).parent_path());
            test::write_file(song_path(root, album, song), bytes);
        }
        test::write_file(root / ("album " + std::to_string(album)) / "cover.jpg", "not a song");
    }
    // Links where the system makes them (Wine may not): the output is compared, not foretold.
    fs::create_directories(root / "links");
    std::error_code ignored;
    for (int n = 0; n < 300; ++n) {
        fs::create_hard_link(song_path(root, n % 20, n % 100), root / "links" / ("hard " + std::to_string(n) + ".ogg"), ignored);
    }
    for (int n = 0; n < 10; ++n) {
        fs::create_symlink(song_path(root, n, 1), root / "links" / ("link " + std::to_string(n) + ".ogg"), ignored);
    }
    fs::create_directory_symlink(root / "album 3", root / "links" / "album link", ignored);
}

struct run_seen {
    int status;
    std::string out;
    std::string err;
    bool operator==(const run_seen&) const = default;
};

// Every file's bytes under `root`, by path.
std::map<fs::path, std::string> contents_under(const fs::path& root)
{
    std::map<fs::path, std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            all[fs::relative(entry.path(), root)] = test::read_file(entry.path());
        }
    }
    return all;
}

// The runs of a check, a patch, a check and a restore over the collection, with the options given.
std::vector<run_seen> runs_over(const fs::path& root, const std::vector<fs::path>& options)
{
    std::vector<run_seen> seen;
    for (const char* mode : {"--check", "", "--check", "--restore", ""}) {
        std::vector<fs::path> arguments = options;
        if (*mode != '\0') {
            arguments.emplace_back(mode);
        }
        arguments.emplace_back("-r");
        arguments.push_back(root);
        std::ostringstream out;
        std::ostringstream err;
        const int status = kestrune::run(arguments, out, err);
        seen.push_back({status, out.str(), err.str()});
    }
    return seen;
}

TEST(Jobs, SayAndDoWhatOneJobDoes)
{
    const test::temp_folder place;
    const fs::path root = place.path() / "music";
    for (const bool json : {false, true}) {
        std::vector<run_seen> one_job;
        std::map<fs::path, std::string> one_job_files;
        for (const char* jobs : {"1", "2", "8"}) {
            fs::remove_all(root);
            make_collection(root);
            std::vector<fs::path> options{"-j", jobs};
            if (json) {
                options.emplace_back("--json");
            }
            const auto seen = runs_over(root, options);
            const auto files = contents_under(root);
            if (one_job.empty()) {
                one_job = seen;
                one_job_files = files;
#ifndef _WIN32
                ASSERT_NE(seen[1].out.find(json ? "\"same_file\"" : "same file as"), std::string::npos);
#endif
                ASSERT_EQ(seen[0].status, 1) << "some files are refused";
                continue;
            }
            for (std::size_t i = 0; i < seen.size(); ++i) {
                EXPECT_EQ(seen[i].status, one_job[i].status) << "-j " << jobs << ", run " << i << (json ? " json" : "");
                EXPECT_TRUE(seen[i].out == one_job[i].out) << "-j " << jobs << ", run " << i << (json ? " json" : "");
                EXPECT_TRUE(seen[i].err == one_job[i].err) << "-j " << jobs << ", run " << i << (json ? " json" : "");
            }
            EXPECT_TRUE(files == one_job_files) << "-j " << jobs << (json ? " json" : "");
        }
    }
}


// Output lost in the middle of a patch over many files at once: a file is written only if the
// lines before its write got out, and every file whose lines all got out was written.
TEST(Jobs, LostOutputWritesNoFileWhoseLinesDidNotGetOut)
{
    const test::temp_folder place;
    const fs::path root = place.path() / "music";
    for (const std::size_t room : {std::size_t{0}, std::size_t{3000}, std::size_t{20000}, std::size_t{41000}}) {
        fs::remove_all(root);
        make_collection(root);
        const auto before = contents_under(root);
        test::full_output buffer(room);
        std::ostream out(&buffer);
        std::ostringstream err;
        const std::vector<fs::path> arguments{"-j", "8", "-r", root};

        EXPECT_EQ(kestrune::run(arguments, out, err), 1) << room;
        const std::string lost_line = "kestrune: could not write to standard output.\n";
        EXPECT_TRUE(err.str().ends_with(lost_line)) << room;
        std::size_t changed = 0;
        for (const auto& [path, bytes] : contents_under(root)) {
            // The file's lines, up to the next file's.
            const std::string head = (root / path).string() + ":\n";
            const auto at = buffer.taken.find(head);
            const std::string lines =
                at == std::string::npos ? "" : buffer.taken.substr(at, buffer.taken.find(root.string(), at + 1) - at);
            const auto old_length = lines.find("Old song length:");
            const bool lines_out = old_length != std::string::npos && lines.find(" seconds.\n", old_length) != std::string::npos;
            const bool all_out = lines.find("Ogg file patched") != std::string::npos;
            const bool written = bytes != before.at(path);
            changed += written ? 1 : 0;
            if (*path.begin() == "links") {
                continue;  // a hard link shows what was written through the song's own path
            }
            EXPECT_TRUE(lines_out || !written) << path << " was written, its lines not out, with room for " << room;
            EXPECT_TRUE(!all_out || written) << path << " was not written, its lines out, with room for " << room;
        }
        EXPECT_LT(changed, 2000U) << room;
    }
}

}  // namespace
