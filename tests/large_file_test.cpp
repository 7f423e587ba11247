#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <fstream>
#include <limits>

#include "support/ogg_builder.h"
#include "ogg/seek.h"
#include "support/patch_expectations.h"

namespace {

// A sparse file of a little over 4 GiB: the first page, a hole, and the last page beyond 4 GiB.
// 32-bit offsets would wrap here and patch the wrong place, or fail to seek at all.
TEST(LargeFile, LastPageBeyond4GiBIsPatched)
{
    constexpr std::uint32_t rate = 48000;
    constexpr std::uint64_t page_at = (std::uint64_t{1} << 32U) + 1000;
    const std::string head = test::first_page(rate);
    test::page_fields fields;
    fields.granule = 200ULL * rate;
    fields.body = test::filler(300);
    const std::string last = test::build_page(fields) + "tail";

    const test::temp_file file(head);
    std::filesystem::resize_file(file.path(), page_at);
    {
        std::ofstream out(file.path(), std::ios::binary | std::ios::app);
        out.write(last.data(), static_cast<std::streamsize>(last.size()));
        ASSERT_TRUE(out.flush());
    }
    ASSERT_EQ(std::filesystem::file_size(file.path()), page_at + last.size());

    const auto result = test::run_tool({file.path()});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output,
              "Audio sample rate is 48000.\nOld song length:200 seconds.\n"
              "Ogg file patched with aproximate length of 105 seconds.\n");
    std::ifstream in(file.path(), std::ios::binary);
    std::string first(head.size(), '\0');
    std::string tail(last.size(), '\0');
    in.read(first.data(), static_cast<std::streamsize>(first.size()));
    in.seekg(static_cast<std::streamoff>(page_at));
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    ASSERT_TRUE(in);
    EXPECT_EQ(first, head);
    test::expect_patched_page(last, tail, 0, 105ULL * rate);
    EXPECT_EQ(std::filesystem::file_size(file.path()), page_at + last.size());
}

}  // namespace

#ifndef _WIN32
namespace sparse {

namespace fs = std::filesystem;

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t limit = kestrune::max_file_size;
constexpr std::uint32_t rate = 48000;

// A folder whose file system takes a sparse file of 2^63 − 1 bytes (tmpfs, XFS, btrfs); empty when
// there is none.
fs::path sparse_folder()
{
    for (const fs::path& folder : {fs::path("/dev/shm"), fs::temp_directory_path()}) {
        const auto probe = folder / "kestrune-sparse-probe";
        const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool takes = descriptor >= 0 && ::ftruncate(descriptor, largest) == 0;
        if (descriptor >= 0) {
            ::close(descriptor);
            ::unlink(probe.c_str());
        }
        if (takes) {
            return folder;
        }
    }
    return {};
}

// `head` at the start, `tail` at the very end, a file of `size` bytes, and a hole between.
void make_sparse(const fs::path& path, std::int64_t size, const std::string& head, const std::string& tail)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::pwrite(descriptor, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::ftruncate(descriptor, size), 0);
    const auto at = static_cast<off_t>(size - static_cast<std::int64_t>(tail.size()));
    ASSERT_EQ(::pwrite(descriptor, tail.data(), tail.size(), at), static_cast<ssize_t>(tail.size()));
    ::close(descriptor);
}

std::string read_at(const fs::path& path, std::int64_t offset, std::size_t count)
{
    std::string bytes(count, '\0');
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    const auto got = ::pread(descriptor, bytes.data(), count, static_cast<off_t>(offset));
    ::close(descriptor);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
}

std::string last_page_of(std::uint32_t serial)
{
    test::page_fields fields;
    fields.granule = 200ULL * rate;
    fields.serial = serial;
    fields.sequence = 1;
    fields.body = test::filler(300);
    return test::build_page(fields);
}

// Sizes at the limits, in sparse files: a file the tool can address is read, its holes passed over
// unread, and one it can't is refused before anything is read. Under UBSan no size may overflow.
TEST(SparseFile, SizesAtTheLimits)
{
    const fs::path folder = sparse_folder();
    if (folder.empty()) {
        GTEST_SKIP() << "no file system here takes a sparse file of 2^63 - 1 bytes";
    }
    const std::string head = test::first_page(rate);
    const std::string ours = last_page_of(0x4b455354);    // the first page's serial
    const std::string other = last_page_of(0x12345678);  // another stream's
    const std::string rate_line = "Audio sample rate is 48000.\n";
    const std::string patched = rate_line + "Old song length:200 seconds.\nOgg file patched with aproximate length of 105 seconds.\n";
    const std::string not_found = rate_line + "Could not find last ogg page.\n";
    const std::string unmeasured = rate_line + "Could not measure the audio length.\n";
    const std::string refused = "Could not open file.\n";
    const struct {
        const char* name;
        std::int64_t size;
        std::string tail;
        std::string patch_output;
        std::string check_output;
    } cases[] = {
        {"2^62, a page at each end", std::int64_t{1} << 62, ours, patched, unmeasured},
        {"2^62, the first page only", std::int64_t{1} << 62, "", not_found, not_found},
        {"2^62, another stream's page at the end", std::int64_t{1} << 62, other, not_found, not_found},
        {"the largest size read, a page at each end", limit, ours, patched, unmeasured},
        {"the largest size read, the first page only", limit, "", not_found, not_found},
        {"a byte more", limit + 1, ours, refused, refused},
        {"2^63 - 1 - 300,000", largest - 300'000, ours, refused, refused},
        {"2^63 - 1 - 1,000", largest - 1'000, "", refused, refused},
        {"2^63 - 1", largest, ours, refused, refused},
    };
    const auto path = folder / "kestrune-sparse.ogg";
    for (const auto& c : cases) {
        for (const bool check : {false, true}) {
            make_sparse(path, c.size, head, c.tail);
            const auto result = check ? test::run_tool({"--check", path}) : test::run_tool({path});
            const auto& expected = check ? c.check_output : c.patch_output;
            EXPECT_EQ(result.output, expected) << c.name;
            EXPECT_EQ(result.status, expected == patched ? 0 : 1) << c.name;
            if (expected == refused) {
                EXPECT_EQ(result.errors, "kestrune: " + path.string() + ": File too large\n") << c.name;
            }
            EXPECT_EQ(read_at(path, 0, head.size()), head) << c.name;
            const auto tail = read_at(path, c.size - static_cast<std::int64_t>(c.tail.size()), c.tail.size());
            if (expected == patched && !check) {
                test::expect_patched_page(c.tail, tail, 0, 105ULL * rate);
            } else {
                EXPECT_EQ(tail, c.tail) << c.name;
            }
            EXPECT_EQ(fs::file_size(path), static_cast<std::uintmax_t>(c.size)) << c.name;
        }
    }
    fs::remove(path);
}

#ifdef __linux__
// A hole may hold the zeros of a page's body, where a page that starts below it ends: that page is
// found and patched, read from the bytes the hole stands for.
TEST(SparseFile, PageEndingInAHoleIsFound)
{
    const fs::path folder = sparse_folder();
    if (folder.empty()) {
        GTEST_SKIP() << "no file system here takes large sparse files";
    }
    test::page_fields fields;
    fields.granule = 200ULL * rate;
    fields.sequence = 1;
    fields.body = std::string(std::size_t{255} * 255, '\0');
    const std::string page = test::build_page(fields);
    const std::string head = test::first_page(rate);
    const auto path = folder / "kestrune-sparse-page.ogg";
    make_sparse(path, std::int64_t{1} << 40, head + page, "");
    ASSERT_EQ(read_at(path, 0, head.size() + page.size()), head + page);
    const int descriptor = ::open(path.c_str(), O_WRONLY);
    // From the first page's block up, the file is one hole: most of the page's body lies in it.
    const off_t size = off_t{1} << 40;
    const bool punched = ::fallocate(descriptor, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 4096, size - 4096) == 0;
    ::close(descriptor);
    if (!punched) {
        fs::remove(path);
        GTEST_SKIP() << "this file system can't punch holes";
    }

    const auto result = test::run_tool({path});

    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "Audio sample rate is 48000.\nOld song length:200 seconds.\n"
                             "Ogg file patched with aproximate length of 105 seconds.\n");
    test::expect_patched_page(page, read_at(path, static_cast<std::int64_t>(head.size()), page.size()), 0, 105ULL * rate);
    fs::remove(path);
}
#endif

}  // namespace sparse
#endif
