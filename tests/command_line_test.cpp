#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "ogg_builder.h"
#include "patcher/command_line.h"

namespace {

using kestrune::request;

struct option_case {
    const char* name;
    std::vector<std::filesystem::path> arguments;
    request what;
    std::vector<std::filesystem::path> files;
    kestrune::mode how = kestrune::mode::patch;
    bool recursive = false;
};

// Options are -h, --help, --version, --check, --restore, -r, --recursive and --; anything else,
// dashes or not, is a file.
TEST(CommandLine, OptionsAndFiles)
{
    const option_case cases[] = {
        {"nothing", {}, request::usage, {}},
        {"one file", {"a.ogg"}, request::files, {"a.ogg"}},
        {"files in order", {"b.ogg", "a.ogg", "b.ogg"}, request::files, {"b.ogg", "a.ogg", "b.ogg"}},
        {"-h", {"-h"}, request::help, {}},
        {"--help", {"--help"}, request::help, {}},
        {"--version", {"--version"}, request::version, {}},
        {"help after a file patches nothing", {"a.ogg", "--help"}, request::help, {}},
        {"the first text asked for wins", {"--version", "-h"}, request::version, {}},
        {"-- alone", {"--"}, request::usage, {}},
        {"-- makes --help a file", {"--", "--help"}, request::files, {"--help"}},
        {"-- before and after files", {"a.ogg", "--", "-h", "--"}, request::files, {"a.ogg", "-h", "--"}},
        {"unknown dashes are files", {"-v", "-", "---help", "--Help", "-help"}, request::files,
         {"-v", "-", "---help", "--Help", "-help"}},
        {"an option with more is a file", {"--help/", "--version=1"}, request::files, {"--help/", "--version=1"}},
        {"a mode anywhere", {"a.ogg", "--check"}, request::files, {"a.ogg"}, kestrune::mode::check},
        {"restore over folders", {"--restore", "-r", "music"}, request::files, {"music"}, kestrune::mode::restore, true},
        {"--recursive in patch mode", {"music", "--recursive"}, request::files, {"music"}, kestrune::mode::patch, true},
        {"one mode twice", {"--check", "a.ogg", "--check"}, request::files, {"a.ogg"}, kestrune::mode::check},
        {"a mode and no file", {"--check", "-r"}, request::usage, {}, kestrune::mode::check, true},
        {"both modes", {"--check", "a.ogg", "--restore"}, request::both_modes, {"a.ogg"}, kestrune::mode::restore},
        {"help wins over both modes", {"--check", "--restore", "-h"}, request::help, {}},
        {"modes after -- are files", {"--", "--check", "-r"}, request::files, {"--check", "-r"}},
    };
    for (const auto& c : cases) {
        const auto command = kestrune::parse_command_line(c.arguments);
        EXPECT_EQ(command.what, c.what) << c.name;
        EXPECT_EQ(command.files, c.files) << c.name;
        if (c.what != request::help) {
            EXPECT_EQ(command.how, c.how) << c.name;
            EXPECT_EQ(command.recursive, c.recursive) << c.name;
        }
    }
}

// The texts go to standard output with status 0, and open no file.
TEST(CommandLine, HelpAndVersionTexts)
{
    const std::string usage = "Usage Kestrune <filename.ogg>\n";
    const auto help = test::run_tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.substr(0, usage.size()), usage);
    EXPECT_NE(help.output.find("\n  --version "), std::string::npos);
    EXPECT_NE(help.output.find("\n  --check "), std::string::npos);
    EXPECT_NE(help.output.find("\n  -r, --recursive "), std::string::npos);
#ifdef _WIN32
    EXPECT_NE(help.output.find("README.md, beside kestrune.exe"), std::string::npos);
#else
    EXPECT_NE(help.output.find("man kestrune"), std::string::npos);
#endif
    EXPECT_EQ(test::run_tool({"-h"}).output, help.output);

    const auto version = test::run_tool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "kestrune " KESTRUNE_VERSION "\n");
    EXPECT_EQ(test::run_tool({"--"}).output, usage);
}

TEST(CommandLine, NoArgumentPrintsUsageWithStatusZero)
{
    const auto result = test::run_tool({});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "Usage Kestrune <filename.ogg>\n");
}

TEST(CommandLine, MissingFileIsNotCreated)
{
    const auto missing = std::filesystem::temp_directory_path() / "kestrune-test-no-such-file.ogg";
    std::filesystem::remove(missing);

    const auto result = test::run_tool({missing});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Could not open file.\n");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(CommandLine, DirectoryCannotBeOpened)
{
    const auto result = test::run_tool({std::filesystem::temp_directory_path()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Could not open file.\n");
}

// Several paths: each file in turn, each file's lines after its path and a colon; the status is
// 0 only when every file was patched, and a refused file stops none of the others.
TEST(CommandLine, SeveralFilesArePatchedInTurn)
{
    const std::string good = test::minimal_file(44100, 200ULL * 44100);
    const std::string patched_lines =
        "Audio sample rate is 44100.\nOld song length:200 seconds.\nOgg file patched with aproximate length of 105 seconds.\n";
    const test::temp_file a(good);
    const test::temp_file b(good);
    const test::temp_file refused("RIFF and not Ogg at all, long enough");
    const auto missing = std::filesystem::temp_directory_path() / "kestrune-test-no-such-file.ogg";
    std::filesystem::remove(missing);
    const auto name = [](const std::filesystem::path& p) { return p.string() + ":\n"; };

    const auto both = test::run_tool({a.path(), b.path()});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.output, name(a.path()) + patched_lines + name(b.path()) + patched_lines);
    EXPECT_NE(a.contents(), good);
    EXPECT_EQ(a.contents(), b.contents());

    const test::temp_file c(good);
    const auto mixed = test::run_tool({refused.path(), missing, c.path()});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.output, name(refused.path()) + "Not a valid ogg header.\n" + name(missing) +
                                "Could not open file.\n" + name(c.path()) + patched_lines);
    EXPECT_EQ(c.contents(), a.contents()) << "the file after the refused ones is patched";
    EXPECT_FALSE(std::filesystem::exists(missing));
}

#ifndef _WIN32
// A FIFO would block the first read for ever, and a device may never end: neither is opened.
TEST(CommandLine, OnlyRegularFilesAreOpened)
{
    const auto fifo = std::filesystem::temp_directory_path() / "kestrune-test-fifo.ogg";
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& path : {fifo, std::filesystem::path("/dev/zero")}) {
        const auto result = test::run_tool({path});
        EXPECT_EQ(result.status, 1) << path;
        EXPECT_EQ(result.output, "Could not open file.\n") << path;
    }
    std::filesystem::remove(fifo);
}
#endif

}  // namespace
