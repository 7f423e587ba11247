// Streams that do not start at position 0: the old length and the new position are measured from
// the stream's first sample, as players measure them, and every irregularity before the first
// audio page with a position falls back to a start of 0.
#include <gtest/gtest.h>

#include "ogg_builder.h"
#include "patch_expectations.h"
#include "stream_start_cases.h"

namespace {

class StreamStart : public ::testing::TestWithParam<test::start_case> {};

TEST_P(StreamStart, LengthAndNewPositionCountFromTheStart)
{
    const auto& c = GetParam();
    const test::temp_file file(c.file);

    const auto result = test::run_tool({file.path()});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "Audio sample rate is 44100.\nOld song length:" +
                                 std::to_string((test::start_case_last_position - c.start) / test::start_case_rate) +
                                 " seconds.\nOgg file patched with aproximate length of 105 seconds.\n");
    // The last page is the last one in the file.
    const std::size_t last = c.file.rfind(std::string("OggS\0", 5));
    test::expect_patched_page(c.file, file.contents(), last, c.start + 105 * test::start_case_rate);
}

INSTANTIATE_TEST_SUITE_P(Files, StreamStart, ::testing::ValuesIn(test::stream_start_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
