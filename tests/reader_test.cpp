// The tool's purpose, judged by independent readers: libogg's sync layer and libvorbisfile read
// the patched copies of files made by real encoders.
#include <gtest/gtest.h>

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include "engine/engine.h"
#include "ogg/page_check.h"
#include "support/ogg_builder.h"
#include "support/ogg_sync.h"
#include "support/patch_expectations.h"
#include "support/reference_end.h"
#include "support/setup_header_cases.h"
#include "support/stream_start_cases.h"

namespace {

const std::filesystem::path data_dir = KESTRUNE_TEST_DATA;

struct fixture {
    const char* file;
    std::uint32_t rate;
    int channels;
    // All audio on one page: libvorbisfile takes the stream's start from that page and so keeps
    // reporting about the real length (see README, Known limitations).
    bool one_audio_page;
};

void PrintTo(const fixture& f, std::ostream* os) { *os << f.file; }

const std::vector<fixture> fixtures = {
    {"oggenc-8000-mono-30s.ogg", 8000, 1, false},      {"oggenc-8000-mono-120s.ogg", 8000, 1, false},
    {"oggenc-22050-stereo-6s.ogg", 22050, 2, false},
    {"oggenc-44100-stereo-3s.ogg", 44100, 2, false},   {"oggenc-48000-mono-8s.ogg", 48000, 1, false},
    {"oggenc-96000-stereo-2s.ogg", 96000, 2, false},   {"oggenc-44100-mono-0.4s.ogg", 44100, 1, true},
    {"ffmpeg-8000-stereo-20s.ogg", 8000, 2, false},    {"ffmpeg-22050-mono-0.5s.ogg", 22050, 1, true},
    {"ffmpeg-44100-mono-12s.ogg", 44100, 1, false},    {"ffmpeg-48000-stereo-4s.ogg", 48000, 2, false},
    {"ffmpeg-96000-mono-1s.ogg", 96000, 1, false},
    // Multiplexed: a Theora page ends the file; two Vorbis streams side by side.
    {"ffmpeg-vorbis-theora-3s.ogg", 44100, 2, false},  {"ffmpeg-two-vorbis-3s-2s.ogg", 44100, 2, false},
    // VLC ends the stream with an empty page; oggz-chop's piece starts at 10 s; a file cut off
    // inside its last page.
    {"vlc-44100-stereo-4s.ogg", 44100, 2, false},      {"oggz-chop-8000-mono-from-10s.ogg", 8000, 1, false},
    {"oggenc-22050-stereo-6s-cut.ogg", 22050, 2, false},
    // Behind a Skeleton track, as oggz-chop writes it by default (one piece from 10 s on, one
    // whole) and GStreamer's oggmux with skeleton=true.
    {"oggz-chop-skeleton-8000-mono-from-10s.ogg", 8000, 1, false},
    {"oggz-chop-skeleton-8000-mono-30s.ogg", 8000, 1, false},
    {"gstreamer-skeleton-22050-mono-9s.ogg", 22050, 1, false},
};

// Files of several links one after another, which the tool refuses.
const std::vector<std::string> chained_fixtures = {"oggenc-chained-44100-22050.ogg"};
// Two files merged by oggz-merge for playback side by side: the second stream's first page follows
// the first stream's header pages. libvorbisfile takes it for a second link.
const std::vector<std::string> merged_fixtures = {"oggz-merge-22050-44100.ogg"};
// Streams without audio: every page of theirs is at position 0.
const std::vector<std::string> no_audio_fixtures = {"oggenc-44100-stereo-empty.ogg",
                                                    "oggenc-44100-stereo-3s-headers-only.ogg"};

using test::sync_pages;
using test::sync_view;
using test::synced_page;

// The last page of the first page's stream that carries a granule position; a failure when none
// does.
synced_page last_positioned_page(const sync_view& view)
{
    const auto last = view.last_positioned_page();
    if (!last) {
        ADD_FAILURE() << "no page of the first stream carries a position";
    }
    return last.value_or(synced_page{});
}

struct vorbis_view {
    long rate;
    int channels;
    ogg_int64_t pcm_total;
    long long_block;  // blocksize_1, in samples
};

vorbis_view read_vorbis(const std::filesystem::path& path)
{
    OggVorbis_File file;
    if (ov_fopen(path.string().c_str(), &file) != 0) {
        ADD_FAILURE() << "libvorbisfile cannot open " << path;
        return {0, 0, -1, 0};
    }
    vorbis_info* info = ov_info(&file, -1);
    const vorbis_view view{info->rate, info->channels, ov_pcm_total(&file, -1), vorbis_info_blocksize(info, 1)};
    ov_clear(&file);
    return view;
}

// Every sample libvorbisfile's ov_read decodes from the file, 16-bit, channels interleaved.
std::vector<std::int16_t> decode(const std::filesystem::path& path)
{
    OggVorbis_File file;
    if (ov_fopen(path.string().c_str(), &file) != 0) {
        ADD_FAILURE() << "libvorbisfile cannot open " << path;
        return {};
    }
    std::vector<std::int16_t> samples;
    std::int16_t block[4096];
    int link = 0;
    for (long got = 0; (got = ov_read(&file, reinterpret_cast<char*>(block), sizeof block, 0, 2, 1, &link)) > 0;) {
        samples.insert(samples.end(), block, block + got / 2);
    }
    ov_clear(&file);
    return samples;
}

class RealFiles : public ::testing::TestWithParam<fixture> {};

TEST_P(RealFiles, PatchedCopyReads105SecondsAndStaysValid)
{
    const auto& f = GetParam();
    const std::string original = test::read_file(data_dir / f.file);
    ASSERT_FALSE(original.empty());
    const test::temp_file copy(original);

    const auto before = read_vorbis(copy.path());
    const auto pages = sync_pages(original);
    ASSERT_EQ(before.rate, f.rate);
    ASSERT_EQ(before.channels, f.channels);
    ASSERT_FALSE(pages.pages.empty());
    const auto last = last_positioned_page(pages);
    // libvorbisfile's length is the last position less the stream's start, which the tool must
    // measure alike.
    const auto start = static_cast<std::uint64_t>(last.granule - before.pcm_total);

    const auto result = test::run_tool({copy.path()});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "Audio sample rate is " + std::to_string(f.rate) + ".\nOld song length:" +
                                 std::to_string(static_cast<std::uint64_t>(before.pcm_total) / f.rate) +
                                 " seconds.\nOgg file patched with aproximate length of 105 seconds.\n");

    const std::string patched = copy.contents();
    const std::uint64_t target = 105ULL * f.rate;
    test::expect_patched_page(original, patched, last.offset, start + target);

    const auto after_pages = sync_pages(patched);
    EXPECT_EQ(after_pages.steps, pages.steps) << "libogg finds the same pages and skips nothing new";
    EXPECT_EQ(static_cast<std::uint64_t>(last_positioned_page(after_pages).granule), start + target);

    const auto after = read_vorbis(copy.path());
    if (f.one_audio_page) {
        // The page's granule position no longer trims the last block, so the real length grows by
        // the decoded samples it cut off: less than one Vorbis block, at most 8192 samples.
        EXPECT_GE(after.pcm_total, before.pcm_total);
        EXPECT_LT(after.pcm_total, before.pcm_total + 8192) << "libvorbisfile keeps about the real length";
    } else {
        EXPECT_EQ(after.pcm_total, static_cast<ogg_int64_t>(target));
    }
}

// The way back: a patched file is found to differ, restore writes the audio's own end into the
// same page, and libvorbisfile's length comes back to within one long block of the original's (the
// encoder's end trim that the patch overwrote can't be known).
TEST_P(RealFiles, RestoreGivesThePatchedFileItsLengthBack)
{
    const auto& f = GetParam();
    const std::string original = test::read_file(data_dir / f.file);
    const test::temp_file copy(original);
    const auto before = read_vorbis(copy.path());
    const auto last = last_positioned_page(sync_pages(original));
    ASSERT_EQ(test::run_tool({copy.path()}).status, 0);

    const auto differs = test::run_tool({"--check", copy.path()});
    EXPECT_EQ(differs.status, 2);
    EXPECT_TRUE(differs.output.ends_with("Stored length differs from the audio.\n")) << differs.output;
    const auto restored = test::run_tool({"--restore", copy.path()});
    EXPECT_EQ(restored.status, 0);
    EXPECT_TRUE(restored.output.ends_with("Ogg file restored to the length of its audio.\n")) << restored.output;
    const auto agrees = test::run_tool({"--check", copy.path()});
    EXPECT_EQ(agrees.status, 0);
    EXPECT_TRUE(agrees.output.ends_with("Stored length agrees with the audio.\n")) << agrees.output;

    // Only the last page's position and checksum differ from the original, by less than a block.
    const std::string after_bytes = copy.contents();
    const auto end = test::get_le(after_bytes, last.offset + 6, 6);
    test::expect_patched_page(original, after_bytes, last.offset, end);
    const long long_block = before.long_block;
    EXPECT_GE(end, static_cast<std::uint64_t>(last.granule));
    EXPECT_LE(end, static_cast<std::uint64_t>(last.granule + long_block));
    const auto after = read_vorbis(copy.path());
    EXPECT_GE(after.pcm_total, before.pcm_total);
    EXPECT_LE(after.pcm_total, before.pcm_total + long_block);
}

// A file that was never patched agrees, and restore leaves it byte for byte as it was.
TEST_P(RealFiles, NeverPatchedAgreesAndIsLeftAsItWas)
{
    const std::string original = test::read_file(data_dir / GetParam().file);
    const test::temp_file copy(original);

    const auto checked = test::run_tool({"--check", copy.path()});
    const auto restored = test::run_tool({"--restore", copy.path()});

    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(restored.status, 0) << restored.output;
    EXPECT_TRUE(restored.output.ends_with("Ogg file unchanged: its stored length agrees with the audio.\n"));
    EXPECT_EQ(copy.contents(), original);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealFiles, ::testing::ValuesIn(fixtures), [](const auto& info) {
    std::string name = info.param.file;
    name.resize(name.size() - 4);
    std::replace_if(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
    return name;
});

// Crafted streams that start late: libvorbisfile measures the same start as the tool, before the
// patch and after it.
class LateStarts : public ::testing::TestWithParam<test::start_case> {};

TEST_P(LateStarts, LibvorbisfileReads105SecondsFromTheStart)
{
    const auto& c = GetParam();
    const test::temp_file file(c.file);
    ASSERT_EQ(read_vorbis(file.path()).pcm_total,
              static_cast<ogg_int64_t>(test::start_case_last_position - c.start));

    const auto result = test::run_tool({file.path()});

    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(read_vorbis(file.path()).pcm_total, static_cast<ogg_int64_t>(105 * test::start_case_rate));
}

std::vector<test::start_case> cases_read_alike()
{
    auto cases = test::stream_start_cases();
    std::erase_if(cases, [](const test::start_case& c) { return !c.as_libvorbisfile; });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Crafted, LateStarts, ::testing::ValuesIn(cases_read_alike()),
                         [](const auto& info) { return std::string(info.param.name); });

struct decoded_case {
    const char* file;
    int channels;
    std::size_t before;  // samples per channel that ov_read gives before the patch
    std::size_t after;   // and after it
};

// What a decoder that trusts the last page's position plays after the patch; doc/guide.md and the
// manual page quote these counts. The audio is untouched: the samples both runs give are the same.
// Shorter than 105 s, the last block is no longer trimmed and the encoder's padding comes back;
// longer, the last page's samples beyond the new position are dropped.
TEST(RealFilesFolder, DecodedSamplesBeforeAndAfterThePatch)
{
    const decoded_case cases[] = {
        {"oggenc-44100-stereo-3s.ogg", 2, 132300, 132352},
        {"oggenc-8000-mono-30s.ogg", 1, 240000, 240128},
        {"oggenc-8000-mono-120s.ogg", 1, 960000, 959744},
    };
    for (const auto& c : cases) {
        const test::temp_file copy(test::read_file(data_dir / c.file));
        const auto before = decode(copy.path());
        ASSERT_EQ(test::run_tool({copy.path()}).status, 0) << c.file;
        const auto after = decode(copy.path());

        EXPECT_EQ(before.size(), c.before * static_cast<std::size_t>(c.channels)) << c.file;
        EXPECT_EQ(after.size(), c.after * static_cast<std::size_t>(c.channels)) << c.file;
        const auto common = std::min(before.size(), after.size());
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(common), after.begin()))
            << c.file << ": the samples both give differ";
    }
}

// A damaged page between the headers and the last page: the audio's end is unknown, and neither
// mode writes anything. Every fixture with such a page is tried.
TEST(RealFilesFolder, DamagedMiddlePageIsRefusedAndLeftUnchanged)
{
    for (const auto& f : fixtures) {
        std::string damaged = test::read_file(data_dir / f.file);
        const auto pages = sync_pages(damaged);
        const auto last = last_positioned_page(pages);
        for (std::size_t i = 3; i < pages.pages.size() && pages.pages[i].offset < last.offset; ++i) {
            if (pages.pages[i].serial == pages.audio_serial) {
                damaged[pages.pages[i].offset + 30] = static_cast<char>(damaged[pages.pages[i].offset + 30] ^ 0x40);
                break;
            }
        }
        if (damaged == test::read_file(data_dir / f.file)) {
            continue;  // no page of the stream between its headers and its last page
        }
        const test::temp_file copy(damaged);
        for (const char* mode : {"--check", "--restore"}) {
            const auto result = test::run_tool({mode, copy.path()});
            EXPECT_EQ(result.status, 1) << f.file << mode;
            EXPECT_EQ(result.output,
                      "Audio sample rate is " + std::to_string(f.rate) + ".\nCould not measure the audio length.\n")
                << f.file << mode;
            EXPECT_EQ(copy.contents(), damaged) << f.file << mode;
        }
    }
}

// A chained file is refused before anything is written, in every mode; readers see what they saw
// before.
TEST(RealFilesFolder, ChainedFileIsRefusedAndLeftUnchanged)
{
    for (const auto& name : chained_fixtures) {
        const std::string original = test::read_file(data_dir / name);
        ASSERT_FALSE(original.empty());
        const test::temp_file copy(original);
        const auto before = read_vorbis(copy.path());

        // Check and restore refuse it as the patch does.
        for (const char* mode : {"--", "--check", "--restore"}) {
            const auto result = test::run_tool({mode, copy.path()});

            EXPECT_EQ(result.status, 1) << name << mode;
            EXPECT_EQ(result.output, "Audio sample rate is 44100.\nChained ogg files are not supported.\n") << name << mode;
            EXPECT_EQ(copy.contents(), original) << name << mode;
        }
        const auto after = read_vorbis(copy.path());
        EXPECT_EQ(after.pcm_total, before.pcm_total) << name;
    }
}

// A stream without audio has no last page to patch or restore: refused in every mode, and readers
// see what they saw before.
TEST(RealFilesFolder, StreamWithoutAudioIsRefusedAndLeftUnchanged)
{
    for (const auto& name : no_audio_fixtures) {
        const std::string original = test::read_file(data_dir / name);
        ASSERT_FALSE(original.empty());
        const test::temp_file copy(original);

        for (const char* mode : {"--", "--check", "--restore"}) {
            const auto result = test::run_tool({mode, copy.path()});

            EXPECT_EQ(result.status, 1) << name << mode;
            EXPECT_EQ(result.output, "Audio sample rate is 44100.\nCould not find last ogg page.\n") << name << mode;
            EXPECT_EQ(copy.contents(), original) << name << mode;
        }
    }
}

// Padding between pages, as a tagger leaves it: libogg's sync passes over it and reads every page,
// and so do check and restore, while the pages of the stream are all there; with one page taken
// out among the padding, the audio's end is unknown.
TEST(RealFilesFolder, PaddingBetweenPagesIsPassedOver)
{
    const std::string original = test::read_file(data_dir / "oggenc-8000-mono-120s.ogg");
    const auto pages = sync_pages(original).pages;
    ASSERT_GE(pages.size(), 7U);
    const auto padded_at = [&](std::size_t page, std::size_t length, std::size_t removed = 0) {
        const std::size_t at = pages[page].offset;
        std::string file = original;
        file.replace(at, removed, std::string(length, '\0'));
        return file;
    };
    // 718 and 558 bytes of zeros before the fourth and the sixth page.
    const std::string padded = [&] {
        std::string file = padded_at(3, 718);
        file.insert(pages[5].offset + 718, std::string(558, '\0'));
        return file;
    }();
    const auto synced = sync_pages(padded);
    EXPECT_EQ(synced.pages.size(), pages.size()) << "libogg reads every page";
    EXPECT_EQ(std::count_if(synced.steps.begin(), synced.steps.end(), [](long step) { return step < 0; }), 2);
    const test::temp_file copy(padded);
    const auto before = read_vorbis(copy.path());

    const auto agrees = test::run_tool({"--check", copy.path()});
    EXPECT_EQ(agrees.status, 0) << agrees.output;
    ASSERT_EQ(test::run_tool({copy.path()}).status, 0);
    EXPECT_EQ(read_vorbis(copy.path()).pcm_total, 105 * 8000);
    EXPECT_EQ(test::run_tool({"--check", copy.path()}).status, 2);
    const auto restored = test::run_tool({"--restore", copy.path()});
    EXPECT_EQ(restored.status, 0) << restored.output;
    const auto after = read_vorbis(copy.path());
    EXPECT_GE(after.pcm_total, before.pcm_total);
    EXPECT_LE(after.pcm_total, before.pcm_total + before.long_block);

    // The fourth page taken out, padding in its place: its samples are lost.
    const std::string lost = padded_at(3, 718, pages[3].length);
    const test::temp_file missing(lost);
    for (const char* mode : {"--check", "--restore"}) {
        const auto result = test::run_tool({mode, missing.path()});
        EXPECT_EQ(result.status, 1) << mode;
        EXPECT_EQ(result.output, "Audio sample rate is 8000.\nCould not measure the audio length.\n") << mode;
        EXPECT_EQ(missing.contents(), lost);
    }
}

// The forward read takes pages from a window of the file that it moves and fills as it goes. A
// stream of about 500 KB, of pages from 60 bytes to near the largest, so that pages straddle the
// window's fills wherever they fall, is read with bytes that are no page put before each page in
// turn: a run without a capture pattern, one beginning with a false page header, and one longer
// than a page. The end must be the one libogg and libvorbis count, and known where they pass over
// the run; a page damaged instead leaves it unknown for both.
TEST(RealFilesFolder, BytesThatAreNoPageAnywhereLeaveTheEndLiboggCounts)
{
    const std::string short_block(1, '\0');
    std::string stream = test::first_page(44100) +
                         test::packets_page({test::vorbis_comment_body(), test::vorbis_setup_body()}, 0, 1);
    std::vector<std::size_t> starts;  // of the audio pages
    std::uint64_t position = 0;
    std::uint32_t sequence = 2;
    for (std::size_t page = 0; page < 40; ++page) {
        // Page bodies of 60 bytes to 61 KB in a pattern that doesn't repeat the window's sizes.
        const std::size_t body = 60 + (page * 7919 * 13) % 61000;
        std::vector<std::string> packets;
        for (std::size_t left = body; left > 0;) {
            const std::size_t size = std::min<std::size_t>(left, 1 + (left * 31) % 3000);
            packets.push_back(short_block + test::filler(size - 1, static_cast<std::uint8_t>(page + 1)));
            left -= size;
        }
        position += 128 * packets.size();
        starts.push_back(stream.size());
        stream += test::packets_page(packets, position, sequence++, page + 1 == 40 ? 4 : 0);
    }
    ASSERT_GT(stream.size(), std::size_t{400000});

    // The tool's count, and the last page it found.
    const auto tool_count = [](const std::string& bytes) {
        std::stringbuf file(bytes, std::ios::in | std::ios::out | std::ios::binary);
        kestrune::file_report report;
        const auto identified = kestrune::identify_stream(file, report);
        kestrune::last_page_error error{};
        const auto page = kestrune::find_last_page(file, identified->serial, identified->lowest_last_page,
                                                   kestrune::max_written_granule, error);
        const auto span = identified->codec->measure(file, identified->serial, page->position, page->end(),
                                                     kestrune::reach::end, page->bytes);
        return std::pair{span, *page};
    };
    const auto expected_end = [](const std::string& bytes, const kestrune::last_page& page) {
        return test::reference(bytes, 0x4b455354, static_cast<long>(page.position), static_cast<long>(page.end())).end;
    };
    test::page_fields fields;
    fields.body = test::filler(500, 3);
    fields.checksum = 1;
    const std::string false_header = test::build_page(fields).substr(0, 200);
    for (std::size_t page = 0; page < starts.size(); ++page) {
        for (const std::string& run : {test::filler(300, 5), false_header + test::filler(100, 6)}) {
            std::string bytes = stream;
            bytes.insert(starts[page], run);
            const auto [span, last] = tool_count(bytes);
            EXPECT_EQ(span.end, expected_end(bytes, last)) << "page " << page << ", run of " << run.size();
            EXPECT_TRUE(span.end) << "page " << page << ", run of " << run.size();
        }
        // A run longer than a page is given up, where libogg would read on: the end is unknown.
        std::string long_run = stream;
        long_run.insert(starts[page], test::filler(70000, 7));
        const auto [given_up, last] = tool_count(long_run);
        EXPECT_TRUE(given_up.gave_up && !given_up.end) << "page " << page;

        std::string damaged = stream;
        damaged[starts[page] + 40] = static_cast<char>(damaged[starts[page] + 40] ^ 0x10);
        const auto [count, damaged_last] = tool_count(damaged);
        EXPECT_EQ(count.end, expected_end(damaged, damaged_last)) << "page " << page << " damaged";
    }
}

// A merged file is grouped, not chained: patched, checked and given back, the audio's end that
// check and restore measure being the one that libogg and libvorbis count.
TEST(RealFilesFolder, MergedFileIsHandledInEveryMode)
{
    for (const auto& name : merged_fixtures) {
        const std::string original = test::read_file(data_dir / name);
        ASSERT_FALSE(original.empty());
        const test::temp_file copy(original);
        const auto pages = sync_pages(original);
        const auto last = last_positioned_page(pages);
        const auto serial = static_cast<std::uint32_t>(pages.pages.front().serial);
        const auto counted =
            test::reference(original, serial, static_cast<long>(last.offset), static_cast<long>(last.offset + last.length));
        ASSERT_FALSE(counted.chained) << name;
        ASSERT_TRUE(counted.end) << name;
        constexpr std::uint32_t rate = 22050;
        const std::string rate_line = "Audio sample rate is 22050.\n";
        // To the millisecond, rounded down.
        const auto seconds = [](std::uint64_t samples) {
            char text[32];
            std::snprintf(text, sizeof text, "%llu.%03llu seconds.\n", static_cast<unsigned long long>(samples / rate),
                          static_cast<unsigned long long>(samples % rate * 1000 / rate));
            return std::string(text);
        };
        const auto stored = static_cast<std::uint64_t>(last.granule);

        const auto agrees = test::run_tool({"--check", copy.path()});
        EXPECT_EQ(agrees.status, 0) << name;
        EXPECT_EQ(agrees.output, rate_line + "Stored length:" + seconds(stored) + "Audio length:" + seconds(*counted.end) +
                                     "Stored length agrees with the audio.\n");
        const auto patched = test::run_tool({copy.path()});
        EXPECT_EQ(patched.status, 0) << patched.output;
        test::expect_patched_page(original, copy.contents(), last.offset, 105ULL * rate);
        EXPECT_EQ(test::run_tool({"--check", copy.path()}).status, 2);
        const auto restored = test::run_tool({"--restore", copy.path()});
        EXPECT_EQ(restored.status, 0) << restored.output;
        test::expect_patched_page(original, copy.contents(), last.offset, *counted.end);
        EXPECT_EQ(test::run_tool({"--check", copy.path()}).status, 0);
    }
}

std::vector<std::string> all_fixture_files()
{
    std::vector<std::string> files = chained_fixtures;
    files.insert(files.end(), merged_fixtures.begin(), merged_fixtures.end());
    files.insert(files.end(), no_audio_fixtures.begin(), no_audio_fixtures.end());
    for (const auto& f : fixtures) {
        files.emplace_back(f.file);
    }
    return files;
}

// Every page that a real encoder wrote verifies, by its extent and checksum, and fails when any
// byte of it changes.
TEST(RealFilesFolder, EveryPageVerifies)
{
    for (const auto& file : all_fixture_files()) {
        std::string bytes = test::read_file(data_dir / file);
        for (const auto& page : sync_pages(bytes).pages) {
            const auto at = page.offset;
            const auto view = [&] {
                return std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, bytes.size() - at);
            };
            const auto extent = kestrune::page_extent_at(view(), static_cast<std::int64_t>(bytes.size() - at));
            ASSERT_TRUE(extent) << file << " page at " << at;
            const auto verifies = [&] {
                return kestrune::page_verifies(view().first(extent->header_length),
                                               view().subspan(extent->header_length, extent->body_length));
            };
            EXPECT_TRUE(verifies()) << file << " page at " << at;
            const auto last = at + static_cast<std::size_t>(extent->length()) - 1;
            bytes[last] = static_cast<char>(bytes[last] ^ 0x10);
            EXPECT_FALSE(verifies()) << file << " page at " << at << ", last byte changed";
            bytes[last] = static_cast<char>(bytes[last] ^ 0x10);
        }
    }
}

TEST(RealFilesFolder, EveryFixtureIsCovered)
{
    const auto files = all_fixture_files();
    const std::set<std::string> listed(files.begin(), files.end());
    for (const auto& entry : std::filesystem::directory_iterator(data_dir)) {
        if (entry.path().extension() == ".ogg") {
            EXPECT_EQ(listed.count(entry.path().filename().string()), 1U) << entry.path();
        }
    }
}

// One audio page is the case where libvorbisfile's reading differs; make sure the fixtures
// marked so really are that case, and the others are not.
TEST(RealFilesFolder, OneAudioPageMarksAreTrue)
{
    for (const auto& f : fixtures) {
        const auto view = sync_pages(test::read_file(data_dir / f.file));
        const auto& pages = view.pages;
        const auto audio_pages = std::count_if(pages.begin(), pages.end(), [&](const synced_page& p) {
            return p.serial == view.audio_serial && p.granule > 0;
        });
        EXPECT_EQ(audio_pages == 1, f.one_audio_page) << f.file;
    }
}

// libvorbis unpacks the same setup headers with the same verdict: what it refuses gives a start
// of 0 in libvorbisfile, and the tool must then measure from 0 too.
class SetupHeaderInLibvorbis : public ::testing::TestWithParam<test::setup_case> {};

TEST_P(SetupHeaderInLibvorbis, AgreesWithTheTool)
{
    const auto& c = GetParam();
    std::vector<std::string> packets{test::vorbis_id_body(44100, 2), test::vorbis_comment_body(),
                                     test::vorbis_setup_body(c.fields)};
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    int result = 0;
    for (std::size_t i = 0; i < packets.size() && result == 0; ++i) {
        ogg_packet packet{};
        packet.packet = reinterpret_cast<unsigned char*>(packets[i].data());
        packet.bytes = static_cast<long>(packets[i].size());
        packet.b_o_s = i == 0 ? 1 : 0;
        packet.packetno = static_cast<ogg_int64_t>(i);
        result = vorbis_synthesis_headerin(&info, &comment, &packet);
    }
    EXPECT_EQ(result == 0, c.accepted) << "libvorbis says " << result << "; Vorbis I, section " << c.section;
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupHeaderInLibvorbis, ::testing::ValuesIn(test::setup_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
