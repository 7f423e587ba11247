/*
 * Builds the opening pages of Ogg files in memory and checks what the tool makes of them. One
 * table of cases feeds two tests: the first hands the bytes to identify_stream through a string
 * buffer and compares the rate, the reason for a refusal, the serial number and the text made from
 * the report. The second puts the same bytes in a temporary file and runs the whole tool on it,
 * comparing the exit status, how the output begins and the file afterwards. A new row in the table
 * is therefore held to both.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "support/ogg_builder.h"
#include "engine/engine.h"
#include "print/text.h"

namespace {

using test::build_page;
using test::page_fields;
using test::vorbis_id_body;

struct identify_case {
    const char* name;
    std::string file;
    // The first test expects exactly this text, the whole run only that its output begins with it.
    std::string output;
    std::optional<std::uint32_t> rate;
    std::string_view other_codec = {};  // the reason given for a stream of another codec, or an Opus header
    std::size_t stream_page = 0;        // the offset of the page that begins the stream found
};

// GoogleTest finds this overload by the argument's type, so a failing case is shown by its name
// and not as a dump of its bytes.
void PrintTo(const identify_case& c, std::ostream* os) { *os << c.name; }

// The flags keep their default here, unlike in stream_start. An empty lacing table is not the same
// as none given: it asks for a page without segments. The table may also disagree with the body,
// as {30, 1} does over 30 bytes, where it claims 31.
std::string page_with_body(std::string body, std::optional<std::vector<std::uint8_t>> lacing = std::nullopt)
{
    page_fields fields;
    fields.body = std::move(body);
    fields.lacing = std::move(lacing);
    return build_page(fields);
}

// Works on its own copy, so shared strings such as valid and opus_head stay whole for the other
// cases. An offset past the end throws.
std::string with_byte(std::string bytes, std::size_t offset, char value)
{
    bytes.at(offset) = value;
    return bytes;
}

// The offset counts from the start of the packet, not of the page: 0 is the packet type, 1 to 6
// spell "vorbis" and the version begins at 7.
std::string id_body_with(std::size_t offset, char value) { return with_byte(vorbis_id_body(44100), offset, value); }

// A first page that begins a stream whose first packet is `body`; its checksum is `checksum` when set.
std::string stream_start(std::string body, std::optional<std::uint32_t> checksum = std::nullopt)
{
    page_fields fields;
    // The Ogg flag for a page that begins a stream.
    fields.flags = 0x02;
    fields.body = std::move(body);
    fields.checksum = checksum;
    return build_page(fields);
}

// The length is given because the text holds zero bytes, at the first of which a plain C string
// would end. Cases change single bytes of it: offset 8 is the version, offset 9 the channel count.
const std::string opus_head = std::string("OpusHead\x01\x02\x38\x01\x80\xbb\0\0\0\0\0", 19);

// A Skeleton track's first page (its fishead packet, version 3).
const std::string fishead = std::string("fishead\0\3\0\0\0", 12) + test::filler(52);

// A Skeleton track's first page, then the first pages of streams of other serials with the given
// first packets, each beginning its stream.
std::string behind_skeleton(const std::vector<std::string>& first_packets)
{
    std::string file = stream_start(fishead);
    std::uint32_t serial = 100;
    for (const auto& packet : first_packets) {
        page_fields fields;
        fields.flags = 0x02;
        // Raised before use, so two packets get serials 101 and 102. The serial check in the test
        // can then tell which of two Vorbis streams was picked.
        fields.serial = ++serial;
        fields.body = packet;
        file += build_page(fields);
    }
    return file;
}


const std::string valid = test::first_page(44100);
const std::string not_ogg = "Not a valid ogg header.\n";
const std::string not_vorbis = "Not a valid ogg-vorbis header.\n";
const std::string unreadable = "Could not read ogg header.\n";

// The cuts follow the page layout: valid has 58 bytes, 27 of fixed header, one lacing byte and 30
// of body. Cut to 26 it lacks the segment count, the last byte of the fixed header. The page with
// three lacing bytes, cut to 28, keeps one of them.
std::vector<identify_case> cases()
{
    // The 30 bytes of the identification header are taken off the filler, so the body comes to 255
    // * 255 = 65025 bytes, the most a page can hold.
    std::string full_body = vorbis_id_body(48000) + test::filler(255 * 255 - 30);
    // 30 + 10 = 40 bytes, laced as two packets: the second must not spoil the rate read from the
    // first.
    std::string forty = vorbis_id_body(22050) + std::string(10, 'x');
    return {
        {"EmptyFile", "", unreadable, std::nullopt},
        {"TwentyBytes", valid.substr(0, 20), unreadable, std::nullopt},
        {"EndsAfterFixedHeader", valid.substr(0, 26), not_ogg, std::nullopt},
        {"EndsInsideSegmentTable", page_with_body(vorbis_id_body(8000), std::vector<std::uint8_t>(3, 10)).substr(0, 28),
         not_ogg, std::nullopt},
        {"VersionByteOne", with_byte(valid, 4, 1), not_ogg, std::nullopt},
        {"RiffMagic", "RIFF" + valid.substr(4), not_ogg, std::nullopt},
        {"NoSegments", page_with_body("", std::vector<std::uint8_t>{}) + vorbis_id_body(44100), not_ogg, std::nullopt},
        {"BodyOf29", page_with_body(vorbis_id_body(44100).substr(0, 29)), not_ogg, std::nullopt},
        {"BodyOf30", valid, "Audio sample rate is 44100.\n", 44100},
        {"LacingThirtyAndTen", page_with_body(forty, std::vector<std::uint8_t>{30, 10}), "Audio sample rate is 22050.\n",
         22050},
        {"FullPageOf255Segments", page_with_body(full_body), "Audio sample rate is 48000.\n", 48000},
        {"TruncatedBody", valid.substr(0, valid.size() - 1), unreadable, std::nullopt},
        {"BodyShorterThanLacingSays", page_with_body(vorbis_id_body(44100), std::vector<std::uint8_t>{30, 1}),
         unreadable, std::nullopt},
        {"PacketTypeThree", page_with_body(id_body_with(0, 3)), not_vorbis, std::nullopt},
        {"CodecNameNotVorbis", page_with_body(id_body_with(6, 'z')), not_vorbis, std::nullopt},
        {"VorbisVersionOne", page_with_body(id_body_with(7, 1)), not_vorbis, std::nullopt},
        {"RateFFFFFFFF", page_with_body(vorbis_id_body(0xFFFFFFFFU)), "Audio sample rate is 4294967295.\n",
         0xFFFFFFFFU},
        {"RateZero", page_with_body(vorbis_id_body(0)), not_vorbis, std::nullopt},
        // Streams of other codecs, named only when the first page is whole, begins a stream and verifies.
        // Opus: its identification header alone on the first page; the rate its positions count in.
        {"Opus", stream_start(opus_head), "Audio sample rate is 48000.\n", 48000},
        {"OpusFamilyOneFiveOne", stream_start(opus_head.substr(0, 9) + "\x06" + opus_head.substr(10, 8) + "\x01" +
                                              std::string("\x04\x02\x00\x04\x01\x02\x03\x05", 8)),
         "Audio sample rate is 48000.\n", 48000},
        {"OpusVersionSixteen", stream_start(with_byte(opus_head, 8, 16)), not_vorbis, std::nullopt,
         "the Opus header is of a version this tool does not know"},
        {"OpusThreeChannelsInFamilyZero", stream_start(with_byte(opus_head, 9, 3)), not_vorbis, std::nullopt,
         "the Opus header gives more channels than its channel mapping family allows"},
        {"OpusNoChannel", stream_start(with_byte(opus_head, 9, 0)), not_vorbis, std::nullopt,
         "the Opus header gives no channel"},
        {"OpusWithAByteMore", stream_start(opus_head + "x"), not_vorbis, std::nullopt,
         "the Opus header has bytes after its fields"},
        {"OpusSharingItsPage", page_with_body(opus_head + "OpusTags", std::vector<std::uint8_t>{19, 8}), not_vorbis,
         std::nullopt, "the Opus identification header shares its page with another packet"},
        {"Flac", stream_start("\x7f" "FLAC\x01\x00" + test::filler(44)), not_vorbis, std::nullopt,
         "an Ogg FLAC file, not Vorbis"},
        {"Speex", stream_start("Speex   1.2" + test::filler(69)), not_vorbis, std::nullopt, "an Ogg Speex file, not Vorbis"},
        {"Theora", stream_start("\x80theora" + test::filler(35)), not_vorbis, std::nullopt,
         "an Ogg Theora file, not Vorbis"},
        {"Daala", stream_start("\x80" "daala" + test::filler(40)), not_vorbis, std::nullopt, "an Ogg Daala file, not Vorbis"},
        {"Dirac", stream_start(std::string("BBCD\0", 5) + test::filler(40)), not_vorbis, std::nullopt,
         "an Ogg Dirac file, not Vorbis"},
        {"Vp8", stream_start("OVP80" + test::filler(40)), not_vorbis, std::nullopt, "an Ogg VP8 file, not Vorbis"},
        {"Kate", stream_start(std::string("\x80kate\0\0\0", 8) + test::filler(56)), not_vorbis, std::nullopt,
         "an Ogg Kate file, not Vorbis"},
        {"Cmml", stream_start(std::string("CMML\0\0\0\0", 8) + test::filler(56)), not_vorbis, std::nullopt,
         "an Ogg CMML file, not Vorbis"},
        {"UnknownCodec", stream_start(std::string("\x80wavelet", 8) + test::filler(56)), not_vorbis, std::nullopt,
         "an Ogg stream of unknown type, not Vorbis"},
        // Behind a Skeleton track, the first Vorbis stream among the opening pages, when every one
        // of them is Skeleton's or Vorbis's.
        {"SkeletonThenVorbis", behind_skeleton({vorbis_id_body(22050)}), "Audio sample rate is 22050.\n", 22050, {},
         stream_start(fishead).size()},
        {"SkeletonThenTwoVorbisStreams", behind_skeleton({vorbis_id_body(32000), vorbis_id_body(8000)}),
         "Audio sample rate is 32000.\n", 32000, {}, stream_start(fishead).size()},
        {"SkeletonAlone", behind_skeleton({}), not_vorbis, std::nullopt, "an Ogg Skeleton track with no Vorbis stream"},
        {"SkeletonThenTheoraAndVorbis", behind_skeleton({"\x80theora" + test::filler(35), vorbis_id_body(44100)}),
         not_vorbis, std::nullopt, "an Ogg Theora file, not Vorbis"},
        {"SkeletonThenVorbisAndKate",
         behind_skeleton({vorbis_id_body(44100), std::string("\x80kate\0\0\0", 8) + test::filler(56)}), not_vorbis,
         std::nullopt, "an Ogg Kate file, not Vorbis"},
        {"SkeletonThenVorbisOfRateZero", behind_skeleton({vorbis_id_body(0)}), not_vorbis, std::nullopt},
        {"SkeletonThenOpus", behind_skeleton({opus_head}), "Audio sample rate is 48000.\n", 48000, {},
         stream_start(fishead).size()},
        {"SkeletonThenOpusOfVersionSixteen", behind_skeleton({with_byte(opus_head, 8, 16)}), not_vorbis, std::nullopt,
         "the Opus header is of a version this tool does not know"},
        // A damaged opening page ends the opening pages.
        {"SkeletonThenDamagedVorbisPage",
         stream_start(fishead) + [] {
             page_fields fields;
             fields.flags = 0x02;
             fields.serial = 7;
             fields.body = vorbis_id_body(44100);
             // With a matching checksum this would be a Vorbis stream behind Skeleton, giving
             // 44100; the forced one makes the file count as Skeleton alone.
             fields.checksum = 0x12345678;
             return build_page(fields);
         }(),
         not_vorbis, std::nullopt, "an Ogg Skeleton track with no Vorbis stream"},
        {"VorbisMisspelt", stream_start(id_body_with(6, 'z')), not_vorbis, std::nullopt,
         "an Ogg stream of unknown type, not Vorbis"},
        {"VorbisVersionOneBeginningAStream", stream_start(id_body_with(7, 1)), not_vorbis, std::nullopt},
        // As for Vorbis, the flags and the checksum are the forward read's to judge.
        {"OpusNotBeginningAStream", page_with_body(opus_head), "Audio sample rate is 48000.\n", 48000},
        {"OpusFailingItsChecksum", stream_start(opus_head, 0x12345678), "Audio sample rate is 48000.\n", 48000},
        {"OpusCutShort", stream_start(opus_head).substr(0, 40), not_ogg, std::nullopt},
        {"ChecksumFlagsAndSerialNotExamined",
         [] {
             page_fields fields;
             fields.flags = 0xFF;
             // The top bit is set, so the serial check also covers values that a signed 32-bit
             // number can't hold.
             fields.serial = 0xA1B2C3D4;
             fields.sequence = 77;
             fields.checksum = 0xDEADBEEF;
             fields.body = vorbis_id_body(96000);
             return build_page(fields);
         }(),
         "Audio sample rate is 96000.\n", 96000},
    };
}

class IdentifyStream : public ::testing::TestWithParam<identify_case> {};

TEST_P(IdentifyStream, PrintsRateOrRefuses)
{
    const auto& c = GetParam();
    std::stringbuf stream(c.file);
    kestrune::file_report report;
    // Set beforehand so that a value left over would show: BodyOf30, for one, expects no reason at
    // all.
    report.other_codec = kestrune::stream_codec::vorbis;  // unset by the call
    const auto identified = kestrune::identify_stream(stream, report);
    EXPECT_EQ(identified ? std::optional(identified->identity.rate) : std::nullopt, c.rate);
    // A refusal need not carry a reason: RateZero expects the empty string here, though its output
    // names a bad header.
    EXPECT_EQ(report.other_codec || report.header_fault ? kestrune::reason_of(report)
                                                                                 : std::string(),
              c.other_codec);
    if (identified) {
        // For SkeletonThenVorbis the first page takes 28 + 64 = 92 bytes, so the serial is read at
        // 92 + 14 = 106.
        EXPECT_EQ(identified->serial, test::get_le(c.file, c.stream_page + 14, 4)) << "the serial number, header bytes 14-17";
        // lines_of is given the report alone, so the rate has to be in it before the text is made.
        report.sample_rate = identified->identity.rate;
    }
    EXPECT_EQ(test::lines_of(report), c.output);
}

// The whole run on the same first pages, as files with nothing after the first page: the run fails
// and the file comes out untouched.
TEST_P(IdentifyStream, WholeRunLeavesFileUnchanged)
{
    const auto& c = GetParam();
    const test::temp_file file(c.file);

    const auto result = test::run_tool({file.path()});

    EXPECT_EQ(result.status, 1);
    // Only the beginning is compared, since a run that got its rate goes on to the end of the file
    // and may print more.
    EXPECT_EQ(result.output.substr(0, c.output.size()), c.output);
    EXPECT_EQ(file.contents(), c.file);
    if (!c.other_codec.empty()) {
        EXPECT_EQ(result.errors, "kestrune: " + file.path().string() + ": " + std::string(c.other_codec) + "\n");
    }
}

// GoogleTest wants these names unique and made of letters and digits, so a new case can't have
// spaces or hyphens in its name.
INSTANTIATE_TEST_SUITE_P(FirstPage, IdentifyStream, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
