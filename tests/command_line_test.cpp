/*
 * Tests the command line at two levels: argument lists go straight to parse_command_line, whose
 * returned fields are compared, and test::run_tool runs the tool, whose status, standard output
 * and standard error are compared as exact text. Tests that expect a refusal also look at what is
 * left on disk: a good file must keep its bytes, and a missing one must stay missing. The refusal
 * and help tests share usage_lines, so a change to the usage text is made there once. Tests that
 * need a FIFO or bash are built only outside Windows, and the one that watches for an open only on
 * Linux.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/ogg_builder.h"
#include "cli/command_line.h"
#include "print/shown_name.h"

namespace {

using kestrune::request;

// One row of the parser's table. The last two members have defaults, so a row that stops after its
// files expects patch mode without recursion.
struct option_case {
    const char* name;
    std::vector<std::filesystem::path> arguments;
    request what;
    std::vector<std::filesystem::path> files;
    kestrune::mode how = kestrune::mode::patch;
    bool recursive = false;
};

// Options are -h, --help, --version, --check, --restore, -r, --recursive and --; before --, any
// other argument that starts with '-' is an unknown option, and refuses the command line.
TEST(CommandLine, OptionsAndFiles)
{
    // The rows also fix what wins when several things are wrong: help or version over an unknown
    // option, and that over both modes. Parsing goes on after a refusal, so {"-v", "a.ogg"} still
    // yields the file a.ogg, and "both modes" expects the mode given last, restore. A value that
    // -j has taken is not a file even when it is no number: {"-j", "a.ogg"} leaves the files
    // empty.
    const option_case cases[] = {
        {"nothing", {}, request::usage, {}},
        {"one file", {"a.ogg"}, request::files, {"a.ogg"}},
        {"files in order", {"b.ogg", "a.ogg", "b.ogg"}, request::files, {"b.ogg", "a.ogg", "b.ogg"}},
        {"-h", {"-h"}, request::help, {}},
        {"--help", {"--help"}, request::help, {}},
        {"--version", {"--version"}, request::version, {}},
        {"help after a file patches nothing", {"a.ogg", "--help"}, request::help, {}},
        {"the first text asked for wins", {"--version", "-h"}, request::version, {}},
        {"help wins over an unknown option", {"--chek", "-h"}, request::help, {}},
        {"-- alone", {"--"}, request::no_files, {}},
        {"-- makes --help a file", {"--", "--help"}, request::files, {"--help"}},
        {"-- before and after files", {"a.ogg", "--", "-h", "--"}, request::files, {"a.ogg", "-h", "--"}},
        {"an unknown option", {"-v", "a.ogg"}, request::unknown_option, {"a.ogg"}},
        {"a lone dash", {"a.ogg", "-"}, request::unknown_option, {"a.ogg"}},
        {"an option with more", {"--help/"}, request::unknown_option, {}},
        {"unknown dashes after -- are files", {"--", "-v", "---help"}, request::files, {"-v", "---help"}},
        {"a path that starts with ./", {"./-v"}, request::files, {"./-v"}},
        {"a mode anywhere", {"a.ogg", "--check"}, request::files, {"a.ogg"}, kestrune::mode::check},
        {"restore over folders", {"--restore", "-r", "music"}, request::files, {"music"}, kestrune::mode::restore, true},
        {"--recursive in patch mode", {"music", "--recursive"}, request::files, {"music"}, kestrune::mode::patch, true},
        {"one mode twice", {"--check", "a.ogg", "--check"}, request::files, {"a.ogg"}, kestrune::mode::check},
        {"a mode and no file", {"--check", "-r"}, request::no_files, {}, kestrune::mode::check, true},
        {"-r and no file", {"-r"}, request::no_files, {}, kestrune::mode::patch, true},
        {"both modes", {"--check", "a.ogg", "--restore"}, request::both_modes, {"a.ogg"}, kestrune::mode::restore},
        {"an unknown option wins over both modes", {"--check", "--restore", "--x"}, request::unknown_option, {},
         kestrune::mode::restore},
        {"help wins over both modes", {"--check", "--restore", "-h"}, request::help, {}},
        {"modes after -- are files", {"--", "--check", "-r"}, request::files, {"--check", "-r"}},
        {"-j takes the next argument", {"-j", "4", "a.ogg"}, request::files, {"a.ogg"}},
        {"jobs joined to the option", {"-j4", "--jobs=2", "a.ogg"}, request::files, {"a.ogg"}},
        {"a file after -j is no number", {"-j", "a.ogg"}, request::bad_jobs, {}},
        {"-j with nothing after it", {"a.ogg", "-j"}, request::bad_jobs, {"a.ogg"}},
        {"no jobs", {"--jobs", "0", "a.ogg"}, request::bad_jobs, {"a.ogg"}},
        {"too many jobs", {"--jobs=257", "a.ogg"}, request::bad_jobs, {"a.ogg"}},
        {"jobs after -- are files", {"--", "-j4"}, request::files, {"-j4"}},
    };
    for (const auto& c : cases) {
        const auto command = kestrune::parse_command_line(c.arguments);
        EXPECT_EQ(command.what, c.what) << c.name;
        EXPECT_EQ(command.files, c.files) << c.name;
        // A help or version row says nothing of mode or recursion: "help wins over both modes" is
        // given --check and --restore but keeps the row's default of patch, so comparing these
        // fields would demand a value that no one uses.
        if (c.what != request::help && c.what != request::version) {
            EXPECT_EQ(command.how, c.how) << c.name;
            EXPECT_EQ(command.recursive, c.recursive) << c.name;
        }
    }
    // The number of jobs, the last given winning; 0 for the default.
    const auto jobs_of = [](std::vector<std::filesystem::path> arguments) {
        return kestrune::parse_command_line(arguments).jobs;
    };
    EXPECT_EQ(jobs_of({"a.ogg"}), 0U);
    EXPECT_EQ(jobs_of({"-j", "4", "a.ogg"}), 4U);
    // 256 is the highest number accepted; the table above has 257 refused.
    EXPECT_EQ(jobs_of({"-j4", "--jobs=256", "a.ogg"}), 256U);
    // The later number is the smaller one here, so taking the largest would fail where taking the
    // last passes.
    EXPECT_EQ(jobs_of({"--jobs", "12", "-j1", "a.ogg"}), 1U);
}

// A refusal ends with these three lines on standard error and the help text begins with them; a
// run without arguments prints just the first.
const std::string usage_lines = "Usage Kestrune <filename.ogg>\n"
                                "       kestrune [--check | --restore] [-r] [-j N] [--json] <file or folder>...\n"
                                "       kestrune -h | --help | --version\n";

// A refused command line opens no file: its reason and the usage lines go to standard error, with
// status 1. A near option is named; otherwise the way to name a file that starts with '-'.
TEST(CommandLine, RefusedCommandLinesTouchNoFile)
{
    // The tool would patch this file if it got that far, as the end of this test shows with a
    // copy, so unchanged bytes mean that the refusal came first.
    const std::string good = test::minimal_file(44100, 200ULL * 44100);
    const test::temp_file song(good);
    const auto& path = song.path();
    struct refusal_case {
        std::vector<std::filesystem::path> arguments;
        std::string first_line;  // on standard error, before the usage lines
    };
    // The start of the second line when no known option is near; each row adds the name as it can
    // be typed in a shell.
    const std::string hint = "kestrune: a file whose name starts with '-' goes after -- or as ";
    // An argument is spelled in two ways. The reason line escapes it for display, so a backslash
    // is doubled and a newline becomes \n. The hint quotes it for the shell: bare when nothing
    // needs quoting, in single quotes with '\'' for a quote, or as $'...' when it holds bytes such
    // as an escape or a newline. As for near options, --ver is taken for --version, but --re
    // begins both --restore and --recursive and gets the hint.
    const refusal_case cases[] = {
        {{"--chek", "-r", path}, "kestrune: unknown option '--chek'; did you mean '--check'?\n"},
        {{"--Check", path}, "kestrune: unknown option '--Check'; did you mean '--check'?\n"},
        {{"--restor", path}, "kestrune: unknown option '--restor'; did you mean '--restore'?\n"},
        {{"--RECURSIVE", path}, "kestrune: unknown option '--RECURSIVE'; did you mean '--recursive'?\n"},
        {{"--recurse", path}, "kestrune: unknown option '--recurse'; did you mean '--recursive'?\n"},
        {{"--verison", path}, "kestrune: unknown option '--verison'; did you mean '--version'?\n"},
        {{"--ver", path}, "kestrune: unknown option '--ver'; did you mean '--version'?\n"},
        {{"-check", path}, "kestrune: unknown option '-check'; did you mean '--check'?\n"},
        {{"-R", path}, "kestrune: unknown option '-R'; did you mean '-r'?\n"},
        {{path, "-v"}, "kestrune: unknown option '-v'; did you mean '--version'?\n"},
        {{path, "-V"}, "kestrune: unknown option '-V'; did you mean '--version'?\n"},
        {{path, "-x"}, "kestrune: unknown option '-x'\n" + hint + "./-x\n"},
        // Short options joined, as other tools take them, are no file's name.
        {{"-rc", path}, "kestrune: unknown option '-rc'\nkestrune: options are given one at a time, such as -r --check\n"},
        {{path, "-hr"}, "kestrune: unknown option '-hr'\nkestrune: options are given one at a time, such as -r --check\n"},
        {{"-help", path}, "kestrune: unknown option '-help'; did you mean '--help'?\n"},
        {{"--re", path}, "kestrune: unknown option '--re'\n" + hint + "./--re\n"},
        {{"--dry-run", path}, "kestrune: unknown option '--dry-run'\n" + hint + "./--dry-run\n"},
        {{"-", path}, "kestrune: unknown option '-'\n" + hint + "./-\n"},
        {{"--\x1b[2J", path}, "kestrune: unknown option '--\\x1b[2J'\n" + hint + "$'./--\\x1b[2J'\n"},
#ifndef _WIN32
        {{"-it's \\ me", path}, "kestrune: unknown option '-it's \\\\ me'\n" + hint + "'./-it'\\''s \\ me'\n"},
        {{"-caf\xe9 'x'\n", path},
         "kestrune: unknown option '-caf\\xe9 'x'\\n'\n" + hint + "$'./-caf\\xe9 \\'x\\'\\x0a'\n"},
#endif
        {{"--check", "--restore", path}, "kestrune: --check and --restore can't be used together\n"},
        {{"-j", path}, "kestrune: -j and --jobs take how many files to handle at once, from 1 to 256, such as -j 4\n"},
        {{"-j0", path}, "kestrune: -j and --jobs take how many files to handle at once, from 1 to 256, such as -j 4\n"},
        {{"--check"}, "kestrune: no file or folder given\n"},
        {{"--restore", "-r"}, "kestrune: no file or folder given\n"},
        {{"-r"}, "kestrune: no file or folder given\n"},
        {{"--"}, "kestrune: no file or folder given\n"},
    };
    for (const auto& c : cases) {
        const auto result = test::run_tool(c.arguments);
        EXPECT_EQ(result.status, 1) << c.first_line;
        EXPECT_EQ(result.output, "") << c.first_line;
        EXPECT_EQ(result.errors, c.first_line + usage_lines);
        // Checked after every row, since all rows share the one file and a change made by one
        // would otherwise be blamed on another.
        EXPECT_EQ(song.contents(), good) << c.first_line;
    }
    // After -- or as ./-name, a file whose name starts with '-' is handled.
    const auto folder = path.parent_path();
    // The song's own name with a dash before it, in the same folder.
    std::string dashed_name = "-";
    dashed_name += path.filename().string();
    const auto dashed = folder / dashed_name;
    // A copy left behind by an interrupted run is overwritten; without this option copy_file would
    // fail on it.
    std::filesystem::copy_file(path, dashed, std::filesystem::copy_options::overwrite_existing);
    const auto previous = std::filesystem::current_path();
    // An argument begins with '-' only as a bare name, and a bare name is looked up in the current
    // folder, so the test has to move there.
    std::filesystem::current_path(folder);
    const auto after_dashes = test::run_tool({"--", dashed.filename()});
    const auto patched = test::read_file(dashed);
    // The original bytes go back so that the second run starts from the same input as the first;
    // the first result has to be read before this.
    test::write_file(dashed, good);
    const auto dotted = test::run_tool({std::filesystem::path(".") / dashed.filename()});
    // The current folder belongs to the whole process, so it is put back before any check and
    // before later tests run.
    std::filesystem::current_path(previous);
    EXPECT_EQ(after_dashes.status, 0);
    EXPECT_EQ(dotted.status, 0);
    // Without this check, the next one would also pass if neither run had touched the file.
    EXPECT_NE(patched, good);
    EXPECT_EQ(test::read_file(dashed), patched);
    std::filesystem::remove(dashed);
}

// The texts go to standard output with status 0, and open no file.
TEST(CommandLine, HelpAndVersionTexts)
{
    const std::string usage = "Usage Kestrune <filename.ogg>\n";
    const auto help = test::run_tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.substr(0, usage.size()), usage);
    // The newline and two spaces tie the match to the option's own entry; the bare name also
    // stands in the usage lines and would be found there.
    EXPECT_NE(help.output.find("\n  --version "), std::string::npos);
    EXPECT_NE(help.output.find("\n  --check "), std::string::npos);
    EXPECT_NE(help.output.find("\n  -r, --recursive "), std::string::npos);
#ifdef _WIN32
    EXPECT_NE(help.output.find("README.md, beside kestrune.exe"), std::string::npos);
#else
    EXPECT_NE(help.output.find("man kestrune"), std::string::npos);
#endif
    EXPECT_EQ(test::run_tool({"-h"}).output, help.output);
    EXPECT_EQ(help.output.substr(0, usage_lines.size()), usage_lines);

    const auto version = test::run_tool({"--version"});
    EXPECT_EQ(version.status, 0);
    // KESTRUNE_VERSION is a string literal that the compiler joins to its neighbours, so the
    // expected text follows the build's version.
    EXPECT_EQ(version.output, "kestrune " KESTRUNE_VERSION "\n");
}

TEST(CommandLine, NoArgumentPrintsUsageWithStatusZero)
{
    const auto result = test::run_tool({});
    EXPECT_EQ(result.status, 0);
    // Exact, so the longer usage lines of a refusal must not appear here.
    EXPECT_EQ(result.output, "Usage Kestrune <filename.ogg>\n");
}

TEST(CommandLine, MissingFileIsNotCreated)
{
    const auto missing = std::filesystem::temp_directory_path() / "kestrune-test-no-such-file.ogg";
    // Removes what an earlier failed run may have left; remove does not mind when there is
    // nothing.
    std::filesystem::remove(missing);

    const auto result = test::run_tool({missing});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Could not open file.\n");
    // Opening for writing in a mode that creates files would leave an empty file here.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(CommandLine, DirectoryCannotBeOpened)
{
    // A folder without -r is refused with the same line as a missing file.
    const auto result = test::run_tool({std::filesystem::temp_directory_path()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Could not open file.\n");
}

// Several paths: each file in turn, each file's lines after its path and a colon; the status is
// 0 only when every file was patched, and a refused file stops none of the others.
TEST(CommandLine, SeveralFilesArePatchedInTurn)
{
    // The position is 200 × 44100 = 8820000 samples, which at 44100 a second gives the 200 seconds
    // in the lines below.
    const std::string good = test::minimal_file(44100, 200ULL * 44100);
    // Compared character for character with the tool's output, spelling included.
    const std::string patched_lines =
        "Audio sample rate is 44100.\nOld song length:200 seconds.\nOgg file patched with aproximate length of 105 seconds.\n";
    const test::temp_file a(good);
    const test::temp_file b(good);
    const test::temp_file refused("RIFF and not Ogg at all, long enough");
    const auto missing = std::filesystem::temp_directory_path() / "kestrune-test-no-such-file.ogg";
    std::filesystem::remove(missing);
    // The heading that comes before a file's lines when several paths are given; the runs with a
    // single file above expect none.
    const auto name = [](const std::filesystem::path& p) { return p.string() + ":\n"; };

    const auto both = test::run_tool({a.path(), b.path()});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.output, name(a.path()) + patched_lines + name(b.path()) + patched_lines);
    EXPECT_NE(a.contents(), good);
    // Equal input must give equal output, so nothing of the first file may carry over into the
    // second.
    EXPECT_EQ(a.contents(), b.contents());

    // A fresh file, since a and b are patched by now. It goes last, after two different failures,
    // to show that neither ends the run.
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
    // mkfifo fails when the name already exists.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // If the tool opened either of these, this test would hang rather than fail.
    for (const auto& path : {fifo, std::filesystem::path("/dev/zero")}) {
        const auto result = test::run_tool({path});
        EXPECT_EQ(result.status, 1) << path;
        EXPECT_EQ(result.output, "Could not open file.\n") << path;
    }
    std::filesystem::remove(fifo);
}

#ifdef __linux__
// A FIFO given by mistake, in any mode or found in a walk, is looked at and not opened: a writer
// blocked on it stays blocked, since opening it would release the writer.
TEST(CommandLine, AFifoIsNotOpened)
{
    // A folder of its own, so that the walk with -r finds the FIFO and nothing else.
    const test::temp_folder folder;
    const auto fifo = folder.path() / "fifo.ogg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The walk's output has the path before it even though it finds one file; a FIFO named
    // directly gets the bare line.
    const struct {
        std::vector<std::filesystem::path> arguments;
        std::string output;
    } cases[] = {
        {{fifo}, "Could not open file.\n"},
        {{"--check", fifo}, "Could not open file.\n"},
        {{"--restore", fifo}, "Could not open file.\n"},
        {{"-r", folder.path()}, fifo.string() + ":\nCould not open file.\n"},
    };
    for (const auto& c : cases) {
        // The child leaves through _exit, so it neither runs the test program's exit handlers nor
        // writes out its copied buffers. Its exit code is 0 once the open succeeds.
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::_exit(::open(fifo.c_str(), O_WRONLY) >= 0 ? 0 : 1);  // blocks until a reader opens it
        }
        // Non-blocking, so that the read below returns -1 at once when no event is waiting,
        // instead of hanging.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);

        const auto result = test::run_tool(c.arguments);

        EXPECT_EQ(result.status, 1) << c.output;
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errors, "kestrune: " + fifo.string() + ": not a regular file\n");
        // Aligned for the event structure that read fills in. The size matters too: with a buffer
        // too small for one event, read also fails, which would pass for no event.
        alignas(inotify_event) char events[4096];
        EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the FIFO was opened: " << c.output;
        // With WNOHANG, 0 means that the child has not ended yet.
        EXPECT_EQ(::waitpid(writer, nullptr, WNOHANG), 0) << "the writer was released: " << c.output;
        ::close(watch);
        // Released now: a reader opens it.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        // Starts at -1 so that a failed waitpid can't look like success. The reader is closed only
        // after the wait, because a child that had not yet reached its open would otherwise find
        // no reader and block.
        int status = -1;
        ::waitpid(writer, &status, 0);
        ::close(reader);
        EXPECT_EQ(status, 0);
    }
}
#endif

// The spelling the hint gives for a name that starts with '-' is read back by bash as that very
// name, whatever bytes it holds.
TEST(CommandLine, HintSpellsTheNameAsTheShellReadsIt)
{
    // Spaces, quotes, expansions and bytes that are not valid UTF-8. "-\\x1b" holds a backslash
    // and three characters, while "-\x1b[2J" holds the escape byte itself; the two must not come
    // out alike.
    const std::string names[] = {"-v", "-a b", "-it's", "-$HOME`x`", "-\\x1b", "-\x1b[2J", "-caf\xe9\n",
                                 "-\xc2\x9b \xe2\x80\xae'\\", "-\xf0\x9f\x8e\xb5 ok"};
    for (const auto& name : names) {
        const auto typed = kestrune::typed_name("./" + name);
        const auto folder = std::filesystem::temp_directory_path();
        const auto file = folder / "kestrune-typed-name";
        const auto script = folder / "kestrune-typed-name.sh";
        // printf %s writes its argument as it is, with no newline added and no backslash
        // interpreted, so the file holds just what bash read.
        test::write_file(script, "printf %s " + typed + " > " + file.string() + "\n");
        // bash is named because system hands its command to sh, which need not know the $'...'
        // form.
        ASSERT_EQ(std::system(("bash " + script.string()).c_str()), 0) << typed;
        EXPECT_EQ(test::read_file(file), "./" + name) << typed;
        std::filesystem::remove(script);
        std::filesystem::remove(file);
    }
}
#endif

}  // namespace
