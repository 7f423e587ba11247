// The progress line: on a terminal only, only once the run has taken its delay, erased before any
// other line and at the end, so that nothing of it stays among the tool's lines.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#endif

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "support/ogg_builder.h"
#include "cli/run.h"
#include "cli/progress.h"

namespace {

using namespace std::chrono_literals;

// A clock that moves on by `step` each time it is read.
kestrune::progress_meter::clock stepping(std::chrono::milliseconds step)
{
    return [now = std::chrono::steady_clock::time_point{}, step]() mutable { return now += step; };
}

// What a terminal would show of `written`: each "\r" starts the line again, which the bytes after
// it overwrite.
std::string screen(const std::string& written)
{
    std::string shown;
    std::string line;
    std::size_t column = 0;
    for (const char c : written) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            shown += line.substr(0, line.find_last_not_of(' ') + 1) + '\n';
            line.clear();
            column = 0;
        } else {
            if (column < line.size()) {
                line[column] = c;
            } else {
                line.push_back(c);
            }
            ++column;
        }
    }
    return shown + line.substr(0, line.find_last_not_of(' ') == std::string::npos ? 0 : line.find_last_not_of(' ') + 1);
}

TEST(Progress, ShowsFilesAndBytesOnlyAfterItsDelayAndErasesItself)
{
    std::ostringstream terminal;
    kestrune::progress_meter meter(terminal, 1000ms, stepping(400ms));
    meter.files(0, 1);
    meter.bytes(1 << 20, 8 << 20);
    EXPECT_EQ(terminal.str(), "") << "within its delay";
    meter.bytes(3 << 20, 8 << 20);
    EXPECT_EQ(screen(terminal.str()), "kestrune: 3 MiB of 8 MiB read") << "one file known so far";
    meter.files(2, 3);
    EXPECT_EQ(screen(terminal.str()), "kestrune: 2 of 3 files done");
    meter.bytes(5 << 20, 4 << 20);
    EXPECT_EQ(screen(terminal.str()), "kestrune: 2 of 3 files done, 4 MiB of 4 MiB read");
    meter.clear();
    EXPECT_EQ(screen(terminal.str()), "");
}

// On a narrow terminal the line is cut short of its last column, so that it never wraps and leaves
// a row behind when erased; on one too narrow to say anything it is not shown.
TEST(Progress, FitsTheTerminalsWidth)
{
    std::size_t columns = 24;
    std::ostringstream terminal;
    kestrune::progress_meter meter(terminal, 0ms, stepping(200ms), true, [&] { return columns; });
    meter.files(2, 3);
    meter.bytes(5 << 20, 8 << 20);
    EXPECT_EQ(screen(terminal.str()), "kestrune: 2 of 3 files");
    columns = 19;
    meter.bytes(6 << 20, 8 << 20);
    EXPECT_EQ(screen(terminal.str()), "") << "erased, and not drawn again";
    columns = 0;  // unknown: the whole line
    meter.bytes(7 << 20, 8 << 20);
    EXPECT_EQ(screen(terminal.str()), "kestrune: 2 of 3 files done, 7 MiB of 8 MiB read");
}

// Over a whole run, standard error holds the refused file's line and nothing else once the progress
// is erased; standard output is untouched by it.
TEST(Progress, LeavesNoTraceAmongTheLines)
{
    const std::string song = test::minimal_file(44100, 200ULL * 44100);
    const test::temp_file a(song);
    const test::temp_file b(song);
    std::ostringstream out;
    std::ostringstream err;
    kestrune::progress_meter meter(err, 0ms, stepping(200ms));
    const std::vector<std::filesystem::path> arguments{a.path(), "no-such-file.ogg", b.path()};
    EXPECT_EQ(kestrune::run(arguments, out, err, &meter), 1);
    EXPECT_NE(err.str().find("\rkestrune: 1 of 3 files done"), std::string::npos) << err.str();
    EXPECT_EQ(screen(err.str()), "kestrune: no-such-file.ogg: No such file or directory\n");
    EXPECT_EQ(out.str().find('\r'), std::string::npos);
}

#ifndef _WIN32
// Standard error is a terminal when it is a pseudo-terminal, and not when it is a pipe or a file.
TEST(Progress, ShowsOnlyWhenStandardErrorIsATerminal)
{
    const auto in_child_with_error_on = [](int descriptor) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(descriptor, STDERR_FILENO);
            ::_exit(kestrune::error_is_terminal() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const int secondary = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(secondary, 0);
    EXPECT_TRUE(in_child_with_error_on(secondary));
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    EXPECT_FALSE(in_child_with_error_on(pipe_ends[1]));
    for (const int descriptor : {secondary, terminal, pipe_ends[0], pipe_ends[1]}) {
        ::close(descriptor);
    }
}
#endif

}  // namespace
