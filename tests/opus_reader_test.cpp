// Real Ogg Opus files from opusenc (frames of 2.5 to 60 ms, sources of 8 to 48 kHz, 5.1),
// ffmpeg, GStreamer and oggz-chop, and one with a page of position -1 after its last, held
// against libopusfile: the tool's
// lengths are op_pcm_total's, a patched file announces 105 s to libopusfile and still decodes
// every sample (with the last packet's trimmed end), only the last page's position and checksum change, check agrees before the patch
// and differs after it, and restore gives a length that check accepts back.
#include <gtest/gtest.h>
#include <opus/opusfile.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/ogg_builder.h"

namespace {

struct opus_view {
    std::int64_t total;    // op_pcm_total: the samples after the start and the pre-skip
    std::int64_t decoded;  // what op_read gives, to the end
};

opus_view read_with_libopusfile(const std::filesystem::path& path)
{
    int error = 0;
    OggOpusFile* file = op_open_file(path.string().c_str(), &error);
    if (file == nullptr) {
        ADD_FAILURE() << "libopusfile does not open " << path << ": " << error;
        return {-1, -1};
    }
    opus_view view{op_pcm_total(file, -1), 0};
    static opus_int16 pcm[5760 * 8];
    for (int got = 0; (got = op_read(file, pcm, static_cast<int>(std::size(pcm)), nullptr)) > 0;) {
        view.decoded += got;
    }
    op_free(file);
    return view;
}

// "N.NNN", the samples at 48 kHz to the millisecond, rounded down, as check prints lengths.
std::string milliseconds(std::int64_t samples)
{
    const std::int64_t thousandths = samples * 1000 / 48000;
    std::string fraction = std::to_string(thousandths % 1000);
    return std::to_string(thousandths / 1000) + "." + std::string(3 - fraction.size(), '0') + fraction;
}

// A file, or (for a name ending in "+-1") the file with a page after its last one on which no
// packet ends, position -1, as a recorder leaves one when it stops inside a packet.
std::string fixture(std::string name)
{
    const bool minus_one = name.ends_with("+-1");
    if (minus_one) {
        name.resize(name.size() - 3);
    }
    std::string bytes = test::read_file(std::filesystem::path(KESTRUNE_TEST_DATA) / name);
    if (minus_one) {
        const std::size_t last = bytes.rfind("OggS");
        test::page_fields page;
        page.serial = static_cast<std::uint32_t>(test::get_le(bytes, last + 14, 4));
        page.sequence = static_cast<std::uint32_t>(test::get_le(bytes, last + 18, 4)) + 1;
        page.granule = ~std::uint64_t{0};
        page.body = test::filler(255, 7);
        page.lacing = std::vector<std::uint8_t>{255};
        bytes += test::build_page(page);
    }
    return bytes;
}

class OpusFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(OpusFiles, PatchedCheckedAndRestoredAsLibopusfileReadsThem)
{
    const std::string original = fixture(GetParam());
    const test::temp_file file(original, ".opus");
    const auto before = read_with_libopusfile(file.path());

    const auto checked = test::run_tool({"--check", file.path()});
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_NE(checked.output.find("Audio sample rate is 48000.\nStored length:" + milliseconds(before.total) + " seconds."),
              std::string::npos)
        << checked.output;

    const auto patched = test::run_tool({file.path()});
    ASSERT_EQ(patched.status, 0) << patched.output << patched.errors;
    EXPECT_EQ(patched.output, "Audio sample rate is 48000.\nOld song length:" + std::to_string(before.total / 48000) +
                                  " seconds.\nOgg file patched with aproximate length of 105 seconds.\n");
    const auto after = read_with_libopusfile(file.path());
    EXPECT_EQ(after.total, 105 * 48000);
    // Every sample still decodes, and the end the encoder trimmed from the last packet comes back.
    EXPECT_GE(after.decoded, before.decoded);
    EXPECT_LT(after.decoded, before.decoded + 5760);
    const std::string bytes = file.contents();
    ASSERT_EQ(bytes.size(), original.size());
    std::size_t changed = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != original[i]) {
            ++changed;
            last = i;
        }
    }
    const std::size_t page = original.rfind("OggS", last);
    ASSERT_NE(page, std::string::npos);
    EXPECT_LE(last - page, 25U) << "only the last page's header changes";
    EXPECT_LE(changed, 10U) << "six bytes of position and four of checksum at most";

    EXPECT_EQ(test::run_tool({"--check", file.path()}).status, 2);
    const auto restored = test::run_tool({"--restore", file.path()});
    EXPECT_EQ(restored.status, 0) << restored.output << restored.errors;
    const auto back = read_with_libopusfile(file.path());
    EXPECT_GE(back.total, before.total);
    EXPECT_LT(back.total, before.total + 5760) << "within a packet of the length encoded";
    EXPECT_EQ(test::run_tool({"--check", file.path()}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Encoders, OpusFiles,
                         ::testing::Values("opusenc-48000-stereo-5s.opus", "opusenc-44100-mono-3s.opus",
                                           "opusenc-48000-5.1-2s.opus", "opusenc-2.5ms-stereo-1s.opus",
                                           "opusenc-voice-16000-6s.opus", "opusenc-8000-40ms-4s.opus",
                                           "ffmpeg-48000-mono-4s.opus", "ffmpeg-opus-from-10s.opus",
                                           "gstreamer-opus-48000-stereo-3s.opus", "oggz-chop-skeleton-opus-3s.opus",
                                           "opusenc-48000-stereo-5s.opus+-1"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
