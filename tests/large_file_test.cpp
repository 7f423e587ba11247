#include <gtest/gtest.h>

#include <fstream>

#include "ogg_builder.h"
#include "patch_expectations.h"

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
