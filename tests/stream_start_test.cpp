// Streams that do not start at position 0, or whose pages are irregular: the old length and the
// new position are measured from the stream's first sample, as players measure them, and every
// irregularity before the first audio page with a position falls back to a start of 0. The
// audio's end is counted from the packets, and is unknown wherever the count can't be trusted.
#include <gtest/gtest.h>

#include <sstream>

#include "support/ogg_builder.h"
#include "support/patch_expectations.h"
#include "support/stream_start_cases.h"
#include "vorbis/audio_span.h"

namespace {

class StreamStart : public ::testing::TestWithParam<test::start_case> {};

// The last page is the last one in each case's file.
std::size_t last_page_of(const std::string& file) { return file.rfind(std::string("OggS\0", 5)); }

TEST_P(StreamStart, LengthAndNewPositionCountFromTheStart)
{
    const auto& c = GetParam();
    const test::temp_file file(c.file);

    const auto result = test::run_tool({file.path()});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "Audio sample rate is 44100.\nOld song length:" +
                                 std::to_string((test::start_case_last_position - c.start) / test::start_case_rate) +
                                 " seconds.\nOgg file patched with aproximate length of 105 seconds.\n");
    test::expect_patched_page(c.file, file.contents(), last_page_of(c.file), c.start + 105 * test::start_case_rate);
}

TEST_P(StreamStart, OneForwardReadGivesTheStartAndTheEnd)
{
    const auto& c = GetParam();
    std::stringbuf bytes(c.file, std::ios::in | std::ios::binary);
    const auto last = static_cast<std::int64_t>(last_page_of(c.file));

    const auto span = kestrune::measure_audio(bytes, 0x4b455354, last, static_cast<std::int64_t>(c.file.size()),
                                              kestrune::reach::end);

    // A start beyond the last position is measured as it stands; the modes then take 0.
    EXPECT_EQ(span.start > test::start_case_last_position ? 0 : span.start, c.start);
    EXPECT_EQ(span.end, c.end);
    EXPECT_EQ(span.chained, c.chained);
}

// Restore after the patch writes the audio's end where it is known, and nothing where it isn't.
TEST_P(StreamStart, RestoreAfterThePatchWritesTheAudioEnd)
{
    const auto& c = GetParam();
    const test::temp_file file(c.file);
    ASSERT_EQ(test::run_tool({file.path()}).status, 0);
    const std::string patched = file.contents();

    const auto restored = test::run_tool({"--restore", file.path()});

    // An end past six bytes is judged by check alone.
    if (c.end && *c.end < (std::uint64_t{1} << 48U)) {
        EXPECT_EQ(restored.status, 0) << restored.output;
        test::expect_patched_page(c.file, file.contents(), last_page_of(c.file), *c.end);
        EXPECT_EQ(test::run_tool({"--check", file.path()}).status, 0) << "a restored file agrees";
    } else {
        EXPECT_EQ(restored.status, 1);
        EXPECT_EQ(restored.output, std::string("Audio sample rate is 44100.\n") +
                                       (c.chained ? "Chained ogg files are not supported.\n"
                                                  : "Could not measure the audio length.\n"));
        EXPECT_EQ(file.contents(), patched);
        const auto checked = test::run_tool({"--check", file.path()});
        EXPECT_EQ(checked.status, c.end ? 2 : 1) << checked.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, StreamStart, ::testing::ValuesIn(test::stream_start_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
