// Reads and writes that the system fails, met by the tool's own file layer: this program is linked
// with pread64 and pwrite64 wrapped (-Wl,--wrap), so that a chosen read of the file under test
// fails with EIO, as on a bad sector or a share that drops, or its write with ENOSPC. At each step
// that reads, the run refuses the file with the step's line and the system's reason, and writes
// nothing; a failed read is never taken for the end of the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/ogg_builder.h"
#include "cli/run.h"

namespace {

// Which call on the file under test fails: the `nth` and every later read whose bytes cover
// `offset`, or its writes when `offset` is -1.
struct failing_call {
    ino_t file = 0;
    long long offset = 0;
    int nth = 1;
    int error = EIO;
    int seen = 0;
};

failing_call rule;

bool fails(int descriptor, long long from, std::size_t count, bool write)
{
    struct stat status {};
    if (rule.file == 0 || ::fstat(descriptor, &status) != 0 || status.st_ino != rule.file) {
        return false;
    }
    const bool covered = write ? rule.offset < 0
                               : rule.offset >= 0 && from <= rule.offset &&
                                     rule.offset < from + static_cast<long long>(count);
    return covered && ++rule.seen >= rule.nth;
}

}  // namespace

extern "C" {
ssize_t __real_pread64(int descriptor, void* bytes, std::size_t count, off_t offset);
ssize_t __real_pwrite64(int descriptor, const void* bytes, std::size_t count, off_t offset);

ssize_t __wrap_pread64(int descriptor, void* bytes, std::size_t count, off_t offset)
{
    if (fails(descriptor, offset, count, false)) {
        errno = rule.error;
        return -1;
    }
    return __real_pread64(descriptor, bytes, count, offset);
}

ssize_t __wrap_pwrite64(int descriptor, const void* bytes, std::size_t count, off_t offset)
{
    if (fails(descriptor, offset, count, true)) {
        errno = rule.error;
        return -1;
    }
    return __real_pwrite64(descriptor, bytes, count, offset);
}
}

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t rate = 44100;

// A stream of about 900 KB that starts at 50 s and ends at 300 s: a start of 0 taken by mistake
// shows in the old length. Its first pages, its middle and its tail lie in different blocks.
std::string late_stream()
{
    const std::string short_block(1, '\0');
    std::uint64_t position = 50 * rate + 4 * 128;
    std::string file = test::first_page(rate) +
                       test::packets_page({test::vorbis_comment_body(), test::vorbis_setup_body()}, 0, 1) +
                       test::packets_page({short_block, short_block, short_block, short_block, short_block}, position, 2);
    std::uint32_t sequence = 3;
    for (int page = 0; page < 15; ++page) {
        position += 128;
        file += test::packets_page({short_block + test::filler(60000, static_cast<std::uint8_t>(page + 1))}, position, sequence++);
    }
    return file + test::packets_page({short_block}, 300 * rate, sequence, 4);
}

struct failure_case {
    const char* step;
    std::vector<std::string> options;
    long long offset;  // -1: the write fails
    int nth;
    int error;
    std::string output;  // after the rate line, where there is one
};

TEST(SystemFailure, EachStepRefusesTheFileWithTheSystemsReason)
{
    const std::string contents = late_stream();
    const auto size = static_cast<long long>(contents.size());
    const auto last_page = static_cast<long long>(contents.rfind(std::string("OggS\0", 5)));
    const std::string rate_line = "Audio sample rate is 44100.\n";
    const std::string old_length = "Old song length:250 seconds.\n";
    const std::string eio = std::error_code(EIO, std::generic_category()).message();
    const std::string enospc = std::error_code(ENOSPC, std::generic_category()).message();
    const failure_case cases[] = {
        {"the first page", {}, 0, 1, EIO, "Could not read ogg header.\n"},
        {"the tail", {}, size - 1, 1, EIO, rate_line + "Could not read last ogg header.\n"},
        {"the forward read for the start", {}, 0, 2, EIO, rate_line + "Could not read ogg header.\n"},
        {"the read again before the write", {}, last_page, 2, EIO, rate_line + old_length + "Could not read last ogg header.\n"},
        {"the write", {}, -1, 1, ENOSPC, rate_line + old_length + "Failed to write new last ogg header.\n"},
        {"the audio's measure", {"--check"}, size / 2, 1, EIO, rate_line + "Could not read ogg header.\n"},
        {"the restore's forward read", {"--restore"}, size / 2, 1, EIO, rate_line + "Could not read ogg header.\n"},
    };
    for (const auto& c : cases) {
        for (const bool json : {false, true}) {
            const test::temp_file file(contents);
            struct stat status {};
            ASSERT_EQ(::stat(file.path().c_str(), &status), 0);
            rule = {status.st_ino, c.offset, c.nth, c.error, 0};
            std::vector<fs::path> arguments(c.options.begin(), c.options.end());
            if (json) {
                arguments.emplace_back("--json");
            }
            arguments.push_back(file.path());

            const auto result = test::run_tool(arguments);
            rule = {};

            const std::string reason = c.error == EIO ? eio : enospc;
            EXPECT_EQ(result.status, 1) << c.step;
            EXPECT_EQ(result.errors, "kestrune: " + file.path().string() + ": " + reason + "\n") << c.step;
            if (json) {
                EXPECT_NE(result.output.find("\"error\":\"" + reason + "\""), std::string::npos) << c.step << result.output;
                EXPECT_NE(result.output.find("\"status\":1}"), std::string::npos) << c.step << result.output;
            } else {
                EXPECT_EQ(result.output, c.output) << c.step;
            }
            EXPECT_EQ(file.contents(), contents) << c.step;
        }
    }
    // Nothing failing, the same file is patched from its start.
    const test::temp_file file(contents);
    const auto result = test::run_tool({file.path()});
    EXPECT_EQ(result.output, rate_line + old_length + "Ogg file patched with aproximate length of 105 seconds.\n");
}

}  // namespace
