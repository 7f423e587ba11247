#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ogg_builder.h"
#include "patch_expectations.h"

namespace {

using test::build_page;
using test::filler;
using test::first_page;
using test::page_fields;

constexpr std::uint32_t rate = 44100;
const std::string rate_line = "Audio sample rate is 44100.\n";
const std::string patched_line = "Ogg file patched with aproximate length of 105 seconds.\n";
const std::string unreadable = "Could not read last ogg header.\n";

struct patch_case {
    const char* name;
    std::string file;
    std::string output;                       // everything after the rate line
    std::optional<std::size_t> patched_page;  // offset of the page that must be patched, if any
};

void PrintTo(const patch_case& c, std::ostream* os) { *os << c.name; }

std::string audio_page(std::uint64_t granule, std::string body, std::uint32_t sequence = 1)
{
    page_fields fields;
    fields.granule = granule;
    fields.sequence = sequence;
    fields.body = std::move(body);
    return build_page(fields);
}

std::string old_length(unsigned seconds) { return "Old song length:" + std::to_string(seconds) + " seconds.\n"; }

// A readable page header with a wrong checksum, as chance bytes inside packet data could hold.
std::string false_page(std::size_t body_size)
{
    page_fields fields;
    fields.granule = 999 * rate;
    fields.body = filler(body_size, 3);
    fields.checksum = 0x12345678;
    return build_page(fields);
}

std::vector<patch_case> cases()
{
    const auto first = first_page(rate);
    const auto at = first.size();  // 58
    const auto two_hundred = audio_page(200ULL * rate, filler(100));

    std::string truncated = first + audio_page(200ULL * rate, filler(300));
    truncated.resize(truncated.size() - 10);

    std::string damaged = audio_page(300ULL * rate, filler(100, 5), 2);
    damaged.back() ^= 1;

    std::string high_granule = audio_page((0xABCDULL << 48U) | (200ULL * rate), filler(100));

    return {
        {"MinimalFilePageAt58", first + two_hundred, old_length(200) + patched_line, at},
        {"OldLengthRoundsDown", first + audio_page(10ULL * rate + rate - 1, filler(100)), old_length(10) + patched_line, at},
        {"GranuleBytes12And13NeitherReadNorChanged", first + high_granule, old_length(200) + patched_line, at},
        {"OldLengthIsFull64BitQuotient", first + audio_page((1ULL << 48U) - 1, filler(100)),
         "Old song length:6382652533 seconds.\n" + patched_line, at},
        {"VersionOneCapturePassedOver", first + two_hundred + "OggS\x01" + filler(30), old_length(200) + patched_line, at},
        {"FalsePatternInPacketUnreadable", first + audio_page(200ULL * rate, filler(100) + std::string("OggS\0", 5) + filler(10)),
         unreadable, std::nullopt},
        {"FalsePatternThatDoesNotVerifyIsPassedOver",
         first + audio_page(200ULL * rate, filler(100) + false_page(40) + filler(20)), old_length(200) + patched_line, at},
        {"PatternWithinLast26Bytes", first + two_hundred + std::string("OggS\0", 5) + filler(15), unreadable, std::nullopt},
        {"LacingAllZero",
         first + [] {
             page_fields fields;
             fields.lacing = std::vector<std::uint8_t>{0, 0, 0};
             return build_page(fields);
         }() + filler(10),
         unreadable, std::nullopt},
        {"NoPageAfterTheFirst", first + filler(500), "Could not find last ogg page.\n", std::nullopt},
        {"FileOf63Bytes", first + filler(5), "Could not find last ogg page.\n", std::nullopt},
        {"BodyCutShort", truncated, "Could not calculate crc.\n", std::nullopt},
        {"FalsePageClaimingBodyBeyondEnd", first + two_hundred + false_page(400).substr(0, 60),
         "Could not calculate crc.\n", std::nullopt},
        {"DamagedLastPageFallsBackToThePageBefore", first + two_hundred + damaged, old_length(200) + patched_line, at},
        {"TrailingTagBlock", first + two_hundred + "TAG" + std::string(125, ' '), old_length(200) + patched_line, at},
        {"LargestPossibleLastPage", first + audio_page(200ULL * rate, filler(255 * 255)), old_length(200) + patched_line, at},
        {"LastOfSeveralPages",
         first + audio_page(1ULL * rate, filler(4000)) + audio_page(2ULL * rate, filler(4000), 2) + two_hundred,
         old_length(200) + patched_line, at + 2 * (27 + 16 + 4000)},
    };
}

class PatchLastPage : public ::testing::TestWithParam<patch_case> {};

TEST_P(PatchLastPage, PatchesTheRightPageOrLeavesFileUnchanged)
{
    const auto& c = GetParam();
    const test::temp_file file(c.file);

    const auto result = test::run_tool({file.path()});

    EXPECT_EQ(result.output, rate_line + c.output);
    if (c.patched_page) {
        EXPECT_EQ(result.status, 0);
        test::expect_patched_page(c.file, file.contents(), *c.patched_page, 105ULL * rate);
    } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(file.contents(), c.file);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PatchLastPage, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The tail is read in blocks; a capture pattern cut by a block boundary must still be found. The
// first block ends 1 byte before the end of the file and is 66 KiB long, so trailing bytes place
// the page start 1 to 4 bytes below it.
class PatternAcrossBlocks : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PatternAcrossBlocks, IsFound)
{
    const std::size_t block = 66 * 1024;
    const auto page = audio_page(200ULL * rate, filler(100));
    const std::string head = first_page(rate) + page;
    const std::size_t page_at = first_page(rate).size();
    // Block start = size - 1 - block; the page must start GetParam() bytes below it.
    const std::size_t size = page_at + GetParam() + 1 + block;
    const std::string contents = head + filler(size - head.size());
    const test::temp_file file(contents);

    const auto result = test::run_tool({file.path()});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, rate_line + old_length(200) + patched_line);
    test::expect_patched_page(contents, file.contents(), page_at, 105ULL * rate);
}

INSTANTIATE_TEST_SUITE_P(BoundaryOffsets, PatternAcrossBlocks, ::testing::Values(1, 2, 3, 4, 5));

TEST(PatchLastPageRates, NewGranuleIsRateTimes105)
{
    for (const std::uint32_t r : {1U, 8000U, 96000U, 0xFFFFFFFFU}) {
        page_fields id;
        id.body = test::vorbis_id_body(r);
        const std::string contents = build_page(id) + audio_page(0, filler(50));
        const test::temp_file file(contents);

        const auto result = test::run_tool({file.path()});

        EXPECT_EQ(result.status, 0) << result.output;
        test::expect_patched_page(contents, file.contents(), 58, std::uint64_t{r} * 105U);
    }
}

}  // namespace
