// The folder walk on hostile trees: entries it can't examine are reported, names can't forge
// lines, a deep tree costs no more handles than a bounded number, and a folder swapped for a link
// while the walk is under way is never entered.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/ogg_builder.h"
#include "files/walk.h"

namespace {

namespace fs = std::filesystem;

const std::string song = test::minimal_file(44100, 200ULL * 44100);
const std::string patched_lines =
    "Audio sample rate is 44100.\nOld song length:200 seconds.\nOgg file patched with aproximate length of 105 seconds.\n";

#ifndef _WIN32
// Runs `body` in a child process, as the user `nobody` when the tests run as root (whom
// permissions don't stop), with at most `descriptors` open files; gives its exit status.
int in_child(const std::function<int()>& body, rlim_t descriptors = 1024)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{descriptors, descriptors};
        const bool ok = ::setrlimit(RLIMIT_NOFILE, &limit) == 0 && (::geteuid() != 0 || ::setuid(65534) == 0);
        ::_exit(ok ? body() : 99);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// Makes `levels` nested folders named `name` below `top`, through descriptors, since their path
// grows past what the system takes whole; gives a descriptor of the deepest.
int make_deep(const fs::path& top, std::size_t levels, const std::string& name)
{
    int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (std::size_t i = 0; i < levels && folder >= 0; ++i) {
        ::mkdirat(folder, name.c_str(), 0755);
        const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = next;
    }
    return folder;
}

// Writes `bytes` as `name` in the folder open at `folder`.
void write_at(int folder, const char* name, const std::string& bytes)
{
    const int file = ::openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::fchmod(file, 0666);
    ::close(file);
}

// Removes a tree of any depth: GNU rm walks it through descriptors.
void remove_tree(const fs::path& top) { ASSERT_EQ(std::system(("rm -rf '" + top.string() + "'").c_str()), 0); }

// A folder the walk can't read, or can't search (whose "." does not open), gets its reason on
// standard error, is no file of the counts, and gives the status 1.
TEST(Walk, ReportsWhatItCannotExamine)
{
    const test::temp_folder folder;
    const auto top = folder.path();
    fs::permissions(top, fs::perms::all);  // others reach it, for the child that is `nobody`
    folder.add("a.ogg", song);
    folder.add("closed/x.ogg", song);
    folder.add("unsearchable/y.ogg", song);
    fs::permissions(top / "closed", fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(top / "unsearchable", fs::perms::owner_all | fs::perms::others_read);
    fs::permissions(top / "a.ogg", fs::perms::all);
    const int status = in_child([&] {
        const auto result = test::run_tool({"-r", top});
        const std::string expected = (top / "a.ogg").string() + ":\n" + patched_lines;
        const std::string errors = "kestrune: " + (top / "closed").string() + ": Permission denied\nkestrune: " +
                                   (top / "unsearchable").string() + ": Permission denied\n";
        if (result.output != expected || result.errors != errors) {
            std::fprintf(stderr, "output:\n%s\nerrors:\n%s\n", result.output.c_str(), result.errors.c_str());
            return 3;
        }
        // With --json, each such folder is an object of its own, not a file of the summary.
        const auto json = test::run_tool({"--json", "-r", top});
        const auto folder_line = [&](const char* name) {
            return "{\"type\":\"folder\",\"path\":{\"text\":\"" + (top / name).string() +
                   "\"},\"mode\":\"patch\",\"error\":\"Permission denied\"}\n";
        };
        const std::string summary = "{\"type\":\"summary\",\"mode\":\"patch\",\"files\":1,\"patched\":1,\"restored\":0,"
                                    "\"agrees\":0,\"differs\":0,\"unchanged\":0,\"not_vorbis\":0,\"refused\":0,"
                                    "\"status\":1}\n";
        if (json.output.find(folder_line("closed") + folder_line("unsearchable") + summary) == std::string::npos ||
            json.errors != errors || json.status != result.status) {
            std::fprintf(stderr, "output:\n%s\nerrors:\n%s\n", json.output.c_str(), json.errors.c_str());
            return 4;
        }
        return result.status;
    });
    EXPECT_EQ(status, 1);
}

// A tree deeper than any path the system takes whole, walked with few descriptors to spare:
// files at the bottom are reached through their folders, and handled.
TEST(Walk, ReachesTheBottomOfDeepTrees)
{
    const test::temp_folder folder;
    const auto top = folder.path() / "deep";
    fs::create_directory(top);
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(top, fs::perms::all);
    constexpr std::size_t levels = 2000;
    const std::string name(8, 'd');  // 2,000 levels of 9 bytes: 18 kB, past PATH_MAX
    const int bottom = make_deep(top, levels, name);
    ASSERT_GE(bottom, 0);
    write_at(bottom, "song.ogg", song);
    ::fchmod(bottom, 0777);
    ::close(bottom);

    std::string expected_path = top.string();
    for (std::size_t i = 0; i < levels; ++i) {
        expected_path += "/" + name;
    }
    expected_path += "/song.ogg";
    // The walk holds as many folders open as the limit on open files leaves room for, 256 at most:
    // with 300 it holds 256, with 32 or 12 a few, and reopens the others through "..".
    std::string lines = patched_lines;
    for (const rlim_t descriptors : {300U, 32U, 12U}) {
        const int status = in_child(
            [&] {
                const auto result = test::run_tool({"-r", top});
                if (result.output != expected_path + ":\n" + lines || !result.errors.empty()) {
                    std::fprintf(stderr, "errors end in:\n%s\n", result.errors.substr(result.errors.size() - std::min<std::size_t>(result.errors.size(), 200)).c_str());
                    return 1;
                }
                return result.status;
            },
            descriptors);
        EXPECT_EQ(status, 0) << descriptors << " descriptors";
        // Patched: the next round finds it announcing 105 seconds.
        lines = patched_lines;
        lines.replace(lines.find("200"), 3, "105");
    }
    remove_tree(top);
}

// Files handled side by side keep their folders and themselves open: with few descriptors to
// spare, the jobs are fewer and the walk holds fewer folders, and every file is still handled.
TEST(Walk, FilesSideBySideWithFewDescriptors)
{
    const test::temp_folder folder;
    const auto top = folder.path() / "albums";
    for (int album = 0; album < 100; ++album) {
        folder.add(fs::path("albums") / ("album " + std::to_string(album)) / "song.ogg", song);
    }
    fs::permissions(folder.path(), fs::perms::all);
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        fs::permissions(entry.path(), fs::perms::all);
    }
    fs::permissions(top, fs::perms::all);
    for (const rlim_t descriptors : {40U, 24U, 12U}) {
        const int status = in_child(
            [&] {
                const auto result = test::run_tool({"-j", "8", "-r", top});
                if (!result.errors.empty() || result.output.find("100 files: 100 patched.") == std::string::npos) {
                    std::fprintf(stderr, "errors:\n%s\n", result.errors.substr(0, 400).c_str());
                    return 1;
                }
                return result.status;
            },
            descriptors);
        EXPECT_EQ(status, 0) << descriptors << " descriptors";
    }
}

// A name that would pose as other lines, or drive the terminal, is shown escaped, in its name line
// and on standard error.
TEST(Walk, NamesCannotForgeLines)
{
    const test::temp_folder folder;
    folder.add("fake.ogg:\nStored length agrees with the audio.\nq.ogg", "not Ogg at all, but named so, and long");
    folder.add("\x1b[2Jclear.ogg", "not Ogg either, though long enough for a header");
    const auto result = test::run_tool({"--check", "-r", folder.path()});
    const auto top = folder.path().string();
    EXPECT_EQ(result.output, top + "/\\x1b[2Jclear.ogg:\nNot a valid ogg header.\n" + top +
                                 "/fake.ogg:\\nStored length agrees with the audio.\\nq.ogg:\nNot a valid ogg header.\n"
                                 "2 files: 0 agree, 0 differ, 2 failed.\n");
    EXPECT_EQ(result.errors, "kestrune: " + top + "/\\x1b[2Jclear.ogg: Not a valid ogg header.\nkestrune: " + top +
                                 "/fake.ogg:\\nStored length agrees with the audio.\\nq.ogg: Not a valid ogg header.\n");
}

// A folder replaced by a link after it was listed is reported, never entered: the files behind the
// link, outside the tree, are never visited.
TEST(Walk, NeverEntersAFolderSwappedForALink)
{
    const test::temp_folder folder;
    const auto tree = folder.path() / "tree";
    folder.add("tree/0.ogg", song);
    folder.add("tree/A/song.ogg", song);
    folder.add("outside/A/song.ogg", song);
    std::error_code error;
    auto top = kestrune::folder_handle::open(tree, error);
    ASSERT_TRUE(top) << error.message();
    std::vector<std::string> visited;
    std::size_t listed = 0;
    kestrune::walk_folder(std::move(top), tree,
                          [&](const kestrune::found_file& found) {
                              visited.push_back(found.path.string() + (found.error ? " error" : ""));
                              if (found.path.filename() == "0.ogg") {
                                  // Between the listing of `tree` and the entering of `tree/A`.
                                  fs::rename(tree / "A", folder.path() / "moved");
                                  fs::create_directory_symlink(folder.path() / "outside" / "A", tree / "A");
                              }
                              return true;
                          },
                          listed);
    EXPECT_EQ(visited, (std::vector<std::string>{(tree / "0.ogg").string(), (tree / "A").string() + " error"}));
}
#endif

}  // namespace
