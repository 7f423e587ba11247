#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/ogg_builder.h"
#include "support/patch_expectations.h"

namespace {

using test::build_page;
using test::filler;
using test::first_page;
using test::page_fields;

constexpr std::uint32_t rate = 44100;
const std::string rate_line = "Audio sample rate is 44100.\n";
const std::string patched_line = "Ogg file patched with aproximate length of 105 seconds.\n";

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

constexpr std::uint32_t other_serial = 0x0D15EA5E;
constexpr std::uint64_t no_position = ~std::uint64_t{0};

// A page of another logical stream (a video track, another link), or of this one with its flags.
std::string stream_page(std::uint32_t serial, std::uint64_t granule, std::string body, std::uint8_t flags = 0)
{
    page_fields fields;
    fields.serial = serial;
    fields.granule = granule;
    fields.flags = flags;
    fields.sequence = 7;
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

    // A last page of 27 + 2 + 300 bytes above the page at 58, for files cut inside it.
    const std::string whole = first + two_hundred + audio_page(300ULL * rate, filler(300), 2);
    const auto cut = [&](std::size_t kept) { return whole.substr(0, at + two_hundred.size() + kept); };
    const auto empty_page = [](std::uint64_t granule, std::vector<std::uint8_t> lacing) {
        page_fields fields;
        fields.flags = 4;
        fields.granule = granule;
        fields.sequence = 2;
        fields.lacing = std::move(lacing);
        return build_page(fields);
    };

    std::string damaged = audio_page(300ULL * rate, filler(100, 5), 2);
    damaged.back() ^= 1;

    const auto video = [](std::uint8_t seed) { return stream_page(other_serial, 5000, filler(300, seed)); };
    std::string other_cut_short = video(6);
    other_cut_short.resize(other_cut_short.size() - 50);
    std::string other_damaged = video(7);
    other_damaged[40] ^= 1;
    const auto second_link = stream_page(other_serial, 0, test::vorbis_id_body(22050), 2) +
                             stream_page(other_serial, 50ULL * 22050, filler(200), 4);
    const auto chained = "Chained ogg files are not supported.\n";

    std::string high_granule = audio_page((0xABCDULL << 48U) | (200ULL * rate), filler(100));
    const std::string no_last_page = "Could not find last ogg page.\n";
    // The stream's last page at 300 s, whose body holds `inner` whole between filler bytes.
    const auto hiding = [](const std::string& inner, std::uint32_t sequence) {
        return audio_page(300ULL * rate, filler(30) + inner + filler(20), sequence);
    };
    std::string damaged_hiding = hiding(audio_page(250ULL * rate, filler(40), 5), 2);
    damaged_hiding[27 + 1 + 5] ^= 1;  // in the outer page's body, before the inner page

    return {
        {"MinimalFilePageAt58", first + two_hundred, old_length(200) + patched_line, at},
        {"OldLengthRoundsDown", first + audio_page(10ULL * rate + rate - 1, filler(100)), old_length(10) + patched_line, at},
        // Six bytes are written: a position that needs bytes 12 and 13, or a negative one, is refused.
        {"PositionBeyondSixBytesRefused", first + high_granule, no_last_page, std::nullopt},
        {"NegativePositionRefused", first + two_hundred + audio_page(no_position - 1, filler(100), 2), no_last_page,
         std::nullopt},
        {"AllFFButTheTopByteRefused", first + audio_page(0x7FFFFFFFFFFFFFFFULL, filler(100)), no_last_page, std::nullopt},
        // A page at position 0 ends no sample: header pages, and the end page of a stream without audio.
        {"OnlyHeaderPagesAtPositionZero", first + audio_page(0, test::vorbis_comment_body()), no_last_page, std::nullopt},
        {"EndPageAtPositionZero", first + audio_page(0, test::vorbis_comment_body()) + empty_page(0, {0}), no_last_page,
         std::nullopt},
        // A page at 0 above the audio is the end as readers read it: the file is refused.
        {"PositionZeroAboveTheAudioIsTheEnd", first + two_hundred + audio_page(0, filler(100), 2), no_last_page,
         std::nullopt},
        // Bytes inside a page's body that form a whole verified page are no page.
        {"HiddenPageInLastPageBody", first + two_hundred + hiding(audio_page(250ULL * rate, filler(40), 5), 2),
         old_length(300) + patched_line, at + two_hundred.size()},
        {"HiddenPageInOtherStreamPageBody",
         first + two_hundred + stream_page(other_serial, 5000, filler(30) + audio_page(250ULL * rate, filler(40), 5) + filler(20)),
         old_length(200) + patched_line, at},
        {"HiddenChainedPageIsNoPage",
         first + two_hundred + hiding(stream_page(other_serial, 0, test::vorbis_id_body(8000), 2), 2),
         old_length(300) + patched_line, at + two_hundred.size()},
        {"PageInsideDamagedPageIsAPage", first + two_hundred + damaged_hiding, old_length(250) + patched_line,
         at + two_hundred.size() + 27 + 1 + 30},
        {"PagesSideBySideAreNotInsideEachOther",
         first + two_hundred + audio_page(300ULL * rate, filler(40), 2) + audio_page(301ULL * rate, filler(40), 3),
         old_length(301) + patched_line, at + two_hundred.size() + 27 + 1 + 40},
        {"OldLengthIsFull64BitQuotient", first + audio_page((1ULL << 48U) - 1, filler(100)),
         "Old song length:6382652533 seconds.\n" + patched_line, at},
        {"VersionOneCapturePassedOver", first + two_hundred + "OggS\x01" + filler(30), old_length(200) + patched_line, at},
        {"FalsePatternRunningPastTheEndPassedOver",
         first + audio_page(200ULL * rate, filler(100) + std::string("OggS\0", 5) + filler(30)),
         old_length(200) + patched_line, at},
        {"FalsePatternThatDoesNotVerifyIsPassedOver",
         first + audio_page(200ULL * rate, filler(100) + false_page(40) + filler(20)), old_length(200) + patched_line, at},
        {"PatternWithinLast26BytesPassedOver", first + two_hundred + std::string("OggS\0", 5) + filler(15),
         old_length(200) + patched_line, at},
        // An empty page (no segments, or lacing values of 0) is a page like any other.
        {"EmptyLastPageWithPosition", first + two_hundred + empty_page(300ULL * rate, {}), old_length(300) + patched_line,
         at + two_hundred.size()},
        {"EmptyLastPageOfZeroLacingValues", first + two_hundred + empty_page(300ULL * rate, {0, 0, 0}),
         old_length(300) + patched_line, at + two_hundred.size()},
        {"EmptyLastPageWithoutPositionPassedOver", first + two_hundred + empty_page(no_position, {}),
         old_length(200) + patched_line, at},
        {"EmptyPageOnlyAt58", first + empty_page(7ULL * rate, {0}) + filler(10), old_length(7) + patched_line, at},
        // A file cut off inside its last page: the page below it is the last complete one.
        {"CutInsideLastHeader", cut(20), old_length(200) + patched_line, at},
        {"CutInsideLastLacingValues", cut(28), old_length(200) + patched_line, at},
        {"CutOneByteShortOfLastBody", cut(27 + 2 + 299), old_length(200) + patched_line, at},
        {"NotCut", cut(27 + 2 + 300), old_length(300) + patched_line, at + two_hundred.size()},
        {"NoPageAfterTheFirst", first + filler(500), "Could not find last ogg page.\n", std::nullopt},
        {"FileOf63Bytes", first + filler(5), "Could not find last ogg page.\n", std::nullopt},
        {"OnlyPageAfterFirstCutShort", first + audio_page(200ULL * rate, filler(300)).substr(0, 300),
         "Could not find last ogg page.\n", std::nullopt},
        {"FalsePageClaimingBodyBeyondEndPassedOver", first + two_hundred + false_page(400).substr(0, 60),
         old_length(200) + patched_line, at},
        {"DamagedLastPageFallsBackToThePageBefore", first + two_hundred + damaged, old_length(200) + patched_line, at},
        {"TrailingTagBlock", first + two_hundred + "TAG" + std::string(125, ' '), old_length(200) + patched_line, at},
        {"LargestPossibleLastPage", first + audio_page(200ULL * rate, filler(255 * 255)), old_length(200) + patched_line, at},
        {"LastOfSeveralPages",
         first + audio_page(1ULL * rate, filler(4000)) + audio_page(2ULL * rate, filler(4000), 2) + two_hundred,
         old_length(200) + patched_line, at + 2 * (27 + 16 + 4000)},
        // Several logical streams: only pages of the first page's stream that carry a position count.
        {"OtherStreamPageLast", first + two_hundred + video(1), old_length(200) + patched_line, at},
        {"SeveralOtherStreamPagesLast", first + two_hundred + video(1) + video(2) + video(3) + video(4),
         old_length(200) + patched_line, at},
        {"MultiplexedBeginningPagesBelowAreNotReached",
         first + stream_page(other_serial, 0, filler(60), 2) + two_hundred + video(1), old_length(200) + patched_line,
         at + 27 + 1 + 60},
        {"DamagedOtherStreamPagePassedOver", first + two_hundred + other_damaged, old_length(200) + patched_line, at},
        {"OtherStreamPageCutShortPassedOver", first + two_hundred + other_cut_short, old_length(200) + patched_line, at},
        {"OtherStreamHeaderCutShortPassedOver", first + two_hundred + video(1).substr(0, 24),
         old_length(200) + patched_line, at},
        {"NoPositionPageLast", first + two_hundred + audio_page(no_position, filler(100), 2),
         old_length(200) + patched_line, at},
        {"OnlyNoPositionPageAfterFirst", first + audio_page(no_position, filler(100)),
         "Could not find last ogg page.\n", std::nullopt},
        // Chained: a stream begins again above the last page.
        {"ChainedLinkWithOtherSerial", first + two_hundred + second_link, chained, std::nullopt},
        {"ChainedLinkWithOnlyItsFirstPage", first + two_hundred + stream_page(other_serial, 0, test::vorbis_id_body(8000), 2),
         chained, std::nullopt},
        {"SameSerialStartsOver", first + two_hundred + first + audio_page(300ULL * rate, filler(100), 1),
         old_length(300) + patched_line, at + two_hundred.size() + first.size()},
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
        const std::string contents = build_page(id) + audio_page(1, filler(50));
        const test::temp_file file(contents);

        const auto result = test::run_tool({file.path()});

        EXPECT_EQ(result.status, 0) << result.output;
        test::expect_patched_page(contents, file.contents(), 58, std::uint64_t{r} * 105U);
    }
}

}  // namespace
