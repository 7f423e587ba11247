#include <gtest/gtest.h>

#include <string>

#include "ogg/page_check.h"
#include "ogg/page_crc.h"
#include "support/ogg_builder.h"

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct extent_case {
    const char* name;
    std::string bytes;  // from the page start to the end of the file
    std::optional<std::uint32_t> header_length;
    std::uint32_t body_length = 0;
};

void PrintTo(const extent_case& c, std::ostream* os) { *os << c.name; }

std::string page_with_lacing(std::vector<std::uint8_t> lacing, std::size_t body)
{
    test::page_fields fields;
    fields.lacing = std::move(lacing);
    fields.body = test::filler(body);
    return test::build_page(fields);
}

std::vector<extent_case> extent_cases()
{
    const auto largest = page_with_lacing(std::vector<std::uint8_t>(255, 255), 255 * 255);
    const auto small = page_with_lacing({30, 10}, 40);
    return {
        {"NoSegments", page_with_lacing({}, 0), 27, 0},
        {"LacingThirtyAndTen", small, 29, 40},
        {"LargestPage", largest, 282, 255 * 255},
        {"FileEndsAtPageEnd", small, 29, 40},
        {"BytesAfterThePage", small + "OggS", 29, 40},
        {"FileEndsOneByteShortOfBody", small.substr(0, small.size() - 1), std::nullopt},
        {"FileEndsInsideLacingValues", small.substr(0, 28), std::nullopt},
        {"FileEndsInsideFixedHeader", small.substr(0, 26), std::nullopt},
        {"VersionOne", "OggS\x01" + small.substr(5), std::nullopt},
        {"NoCapturePattern", "Oggs" + small.substr(4), std::nullopt},
    };
}

class PageExtent : public ::testing::TestWithParam<extent_case> {};

TEST_P(PageExtent, IsReadFromTheLacingValuesWithinTheFile)
{
    const auto& c = GetParam();
    const auto bytes = bytes_of(c.bytes);
    const auto extent = kestrune::page_extent_at(bytes.first(std::min<std::size_t>(bytes.size(), 282)),
                                                 static_cast<std::int64_t>(bytes.size()));
    ASSERT_EQ(extent.has_value(), c.header_length.has_value());
    if (extent) {
        EXPECT_EQ(extent->header_length, *c.header_length);
        EXPECT_EQ(extent->body_length, c.body_length);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageExtent, ::testing::ValuesIn(extent_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The body length is the sum of the lacing values for every segment count, whatever the values:
// the sums sixteen and eight at a time, and the values left after them, all agree with one by one.
TEST(PageExtent, BodyIsTheSumOfTheLacingValuesForEveryCount)
{
    for (std::size_t segments = 0; segments <= 255; ++segments) {
        for (const std::uint8_t seed : {std::uint8_t{1}, std::uint8_t{2}}) {
            std::string header = std::string("OggS\0", 5) + std::string(21, '\0') + static_cast<char>(segments);
            header += seed == 1 ? std::string(segments, '\xff') : test::filler(segments, static_cast<std::uint8_t>(segments));
            std::uint32_t sum = 0;
            for (std::size_t i = 27; i < header.size(); ++i) {
                sum += static_cast<unsigned char>(header[i]);
            }
            const auto extent = kestrune::page_extent_at(bytes_of(header), std::int64_t{27} + 255 + 255 * 255);
            ASSERT_TRUE(extent.has_value()) << segments;
            EXPECT_EQ(extent->body_length, sum) << segments << " segments, seed " << int{seed};
        }
    }
}

// Any stored checksum but the right one fails; the stored field itself takes no part.
TEST(PageVerifies, OnlyTheRightChecksum)
{
    for (const std::size_t body : {std::size_t{0}, std::size_t{1}, std::size_t{4097}, std::size_t{255 * 255}}) {
        test::page_fields fields;
        fields.granule = 0x0123456789ABCDEFU;
        fields.body = test::filler(body, 7);
        if (body == 0) {
            fields.lacing = std::vector<std::uint8_t>{};
        }
        std::string page = test::build_page(fields);
        const std::size_t header_length = 27U + static_cast<unsigned char>(page[26]);
        const auto verifies = [&] {
            const auto bytes = bytes_of(page);
            return kestrune::page_verifies(bytes.first(header_length), bytes.subspan(header_length));
        };
        EXPECT_TRUE(verifies()) << body;
        for (const std::size_t at : {std::size_t{5}, std::size_t{22}, std::size_t{25}, header_length - 1, page.size() - 1}) {
            page[at] = static_cast<char>(page[at] ^ 0x01);
            EXPECT_FALSE(verifies()) << body << " body bytes, byte " << at << " changed";
            page[at] = static_cast<char>(page[at] ^ 0x01);
        }
    }
}

}  // namespace
