/*
 * Feeds read_segment_table in-memory streams that begin at header byte 26, and checks the body
 * length it returns, the header length it sets and where it leaves the stream. The cases cover
 * full, empty and truncated tables; a separate test checks where each lacing value lands.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ogg/page_header.h"

namespace {

using kestrune::ogg_page_header;
using kestrune::read_segment_table;

struct segment_case {
    const char* name;
    std::string stream;  // the bytes from header byte 26 onwards
    std::uint32_t body_length;
    std::uint32_t header_length;
    int next_byte;  // what the stream yields next, or EOF
};

void PrintTo(const segment_case& c, std::ostream* os) { *os << c.name; }

// A segment count followed by that many equal lacing values.
std::string lacing_table(std::size_t count, char value)
{
    // The count must fit one byte: 255 is stored as 0xff, while 256 would be stored as 0.
    return std::string(1, static_cast<char>(count)) + std::string(count, value);
}

class ReadSegmentTable : public ::testing::TestWithParam<segment_case> {};

TEST_P(ReadSegmentTable, ReturnsBodyLengthAndLeavesStreamAtBody)
{
    const auto& c = GetParam();
    std::stringbuf stream(c.stream);
    ogg_page_header header{};
    // Starts nonzero so that the truncated cases, which expect 0, prove that the call sets it.
    std::uint32_t header_length = 12345;

    EXPECT_EQ(read_segment_table(stream, header, header_length), c.body_length);
    EXPECT_EQ(header_length, c.header_length);
    EXPECT_EQ(stream.sgetc(), c.next_byte);
    if (!c.stream.empty()) {
        EXPECT_EQ(header[26], static_cast<std::uint8_t>(c.stream[0])) << "the segment count is kept";
    }
}

const auto eof = std::char_traits<char>::eof();

// Lacing values 0x1e and 0x0a give a body of 30 + 10 = 40 and a header of 27 + 2 = 29. Streams
// holding zero bytes pass their size, since a plain literal would end at the first one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSegmentTable,
    ::testing::Values(
        segment_case{"NoSegmentsReadsNothingMore", std::string("\0B", 2), 0, 27, 'B'},
        segment_case{"LacingThirtyAndTenGivesForty", std::string("\x02\x1e\x0a" "B"), 40, 29, 'B'},
        segment_case{"FullTableFillsTheBuffer", lacing_table(255, '\xff') + "B", 255 * 255, 282, 'B'},
        segment_case{"AllZeroLacingGivesEmptyBody", std::string("\x03\0\0\0B", 5), 0, 30, 'B'},
        segment_case{"StreamEndsBeforeSegmentCount", "", 0, 0, eof},
        segment_case{"StreamEndsInsideLacingValues", "\x05\x10\x10", 0, 0, eof}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadSegmentTableBuffer, FullTableLandsInBytes27To281)
{
    // Values 0 to 254 all differ, so a shifted or swapped byte shows up, which equal values would
    // hide.
    std::string stream(1, static_cast<char>(255));
    for (int i = 0; i < 255; ++i) {
        stream.push_back(static_cast<char>(i));
    }
    std::stringbuf buffer(stream);
    ogg_page_header header{};
    std::uint32_t header_length = 0;
    EXPECT_EQ(read_segment_table(buffer, header, header_length), 254U * 255U / 2U);
    for (std::size_t i = 0; i < 255; ++i) {
        ASSERT_EQ(header[27 + i], i);
    }
}

}  // namespace
