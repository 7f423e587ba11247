#include "stream_start_cases.h"

#include "ogg_builder.h"

namespace test {
namespace {

constexpr std::uint64_t rate = start_case_rate;
constexpr std::uint64_t last_position = start_case_last_position;
constexpr std::uint32_t other_serial = 0x0D15EA5E;
constexpr std::uint64_t no_position = ~std::uint64_t{0};

// Audio packets of one byte: bit 0 clear, then the mode bit (mode 0 short blocks of 256 samples,
// mode 1 long blocks of 2048). Each packet after the first adds (previous + its block size) / 4.
const std::string short_block("\x00", 1);
const std::string long_block("\x02", 1);

// The first page and the comment and setup headers on a page of their own.
std::string headers(const std::string& setup = vorbis_setup_body())
{
    return first_page(rate) + packets_page({vorbis_comment_body(), setup}, 0, 1);
}

// The end of a packet whose beginning lies on a page that is missing.
std::string test_tail()
{
    std::string tail = filler(81, 4);  // built in place: GCC 12 misjudges a concatenation here
    tail[0] = '\x02';
    return tail;
}

std::string five_short() { return short_block + short_block + short_block + short_block + short_block; }
std::vector<std::string> split(const std::string& packets)
{
    std::vector<std::string> out;
    for (const char c : packets) {
        out.emplace_back(1, c);
    }
    return out;
}

// Five short blocks decode to 4 × 128 samples before the page's position.
constexpr std::uint64_t five_short_samples = 512;

// The headers, a first audio page of `audio` packets at `first_position`, the last page at 300 s.
std::string late_start(std::uint64_t first_position, const std::vector<std::string>& audio = split(five_short()))
{
    return headers() + packets_page(audio, first_position, 2) + packets_page(split(five_short()), last_position, 3, 4);
}

}  // namespace

std::vector<start_case> stream_start_cases()
{
    const std::uint64_t fifty = 50 * rate + five_short_samples;  // a start of 50 s where nothing fails
    std::string junk_between = headers() + filler(10) + packets_page(split(five_short()), fifty, 2) +
                               packets_page({short_block}, last_position, 3, 4);
    std::string setup_cut = vorbis_setup_body();
    setup_cut.pop_back();
    std::string setup_framing_clear = vorbis_setup_body();
    // The framing bit is the last one written, the highest set bit of the last byte.
    auto& last_byte = setup_framing_clear.back();
    for (int bit = 7; bit >= 0; --bit) {
        if ((last_byte >> bit & 1) != 0) {
            last_byte = static_cast<char>(last_byte & ~(1 << bit));
            break;
        }
    }
    const std::string big_packet = short_block + filler(399);

    // Five short blocks on the last page add 5 × 128 samples to the position of the page before.
    constexpr std::uint64_t five_more = 5 * 128;
    constexpr std::optional<std::uint64_t> unknown;
    const auto ends_at_fifty = [&](const std::string& before_last) { return before_last + packets_page({short_block}, last_position, 6, 4); };

    setup_fields three_modes;
    three_modes.extra_modes = 1;
    // The first page without its flag that begins a stream.
    std::string no_begin_flag = late_start(fifty);
    page_fields first;
    first.body = vorbis_id_body(rate);
    no_begin_flag.replace(0, first_page(rate).size(), build_page(first));
    std::string comment_framing_clear = vorbis_comment_body();
    comment_framing_clear.back() = '\0';
    std::string vendor_past_end = vorbis_comment_body();
    put_le(vendor_past_end, 7, 4, vendor_past_end.size());
    const auto with_comment = [&](const std::string& comment) {
        return first_page(rate) + packets_page({comment, vorbis_setup_body()}, 0, 1) +
               late_start(fifty).substr(headers().size());
    };
    // After a gap, a continued page whose only segment is 255 bytes: the lost packet's middle.
    page_fields middle;
    middle.granule = no_position;
    middle.sequence = 5;
    middle.flags = 1;
    middle.body = filler(255, 6);
    middle.lacing = std::vector<std::uint8_t>{255};
    // Another stream's verified page of format version 1, which readers pass over as any other.
    page_fields version_one;
    version_one.capture = std::string("OggS\x01", 5);
    version_one.serial = other_serial;
    version_one.body = filler(90, 7);

    return {
        {"StartsAtZero", late_start(five_short_samples), 0, true, five_short_samples + five_more},
        {"StartsAfterAFewSeconds", late_start(3 * rate + five_short_samples), 3 * rate, true,
         3 * rate + five_short_samples + five_more},
        {"StartsPast105Seconds", late_start(200 * rate + five_short_samples), 200 * rate, true,
         200 * rate + five_short_samples + five_more},
        {"TrimmedStartBelowZeroIsZero", late_start(100), 0, true, 100 + five_more},
        {"MixedBlockSizes", late_start(10 * rate + 2176, {short_block, long_block, long_block, short_block}), 10 * rate,
         true, 10 * rate + 2176 + five_more},
        {"PacketsWithoutBlockSizeCountNothing",
         late_start(10 * rate + 256, {short_block, "", "\x01", short_block, short_block}), 10 * rate, true,
         10 * rate + 256 + five_more},
        {"PacketAcrossPages",
         headers() + [&] {
                 page_fields begins;  // the big packet's first 255 bytes, no packet ends: no position
                 begins.granule = no_position;
                 begins.sequence = 2;
                 begins.body = big_packet.substr(0, 255);
                 begins.lacing = std::vector<std::uint8_t>{255};
                 return build_page(begins);
             }() +
             packets_page({big_packet.substr(255), short_block, short_block}, 5 * rate + 256, 3, 1) +
             packets_page({short_block}, last_position, 4, 4),
         5 * rate, true, 5 * rate + 256 + 128},
        // Multiplexed: the other stream begins before the headers end, as every stream does.
        {"OtherStreamPagesBetween",
         first_page(rate) + packets_page({filler(70)}, 0, 0, 2, other_serial) +
             packets_page({vorbis_comment_body(), vorbis_setup_body()}, 0, 1) +
             packets_page({filler(90)}, 20, 1, 0, other_serial) + late_start(fifty).substr(headers().size()),
         50 * rate, true, fifty + five_more},
        // Behind a Skeleton track: its first page, then Vorbis's, then its end page after the headers.
        {"BehindASkeletonTrack",
         packets_page({std::string("fishead\0\3\0\0\0", 12) + filler(52)}, 0, 0, 2, other_serial) + first_page(rate) +
             packets_page({vorbis_comment_body(), vorbis_setup_body()}, 0, 1) + packets_page({}, 0, 1, 4, other_serial) +
             late_start(fifty).substr(headers().size()),
         50 * rate, true, fifty + five_more},
        {"OtherStreamPageOfVersionOneBetween",
         headers() + build_page(version_one) + late_start(fifty).substr(headers().size()), 50 * rate, true,
         fifty + five_more},
        // VLC's end page: a position and no packet. The audio ends at the page before.
        {"EmptyEndPageWithPosition",
         headers() + packets_page(split(five_short()), fifty, 2) + packets_page({}, last_position, 3, 4), 50 * rate, true,
         fifty},
        // Pages cut out between the headers and the audio, as oggz-chop leaves them; the page after
        // the gap may begin with the rest of a packet whose beginning is lost.
        {"GapBeforeTheFirstAudioPage", ends_at_fifty(headers() + packets_page(split(five_short()), fifty, 5)),
         50 * rate, true, fifty + 128},
        {"GapBeforeAContinuedAudioPage",
         ends_at_fifty(headers() + packets_page({test_tail(), short_block, short_block, short_block, short_block, short_block},
                                                fifty, 5, 1)),
         50 * rate, true, fifty + 128},
        {"GapBeforeAPageOfOneContinuedSegment",
         headers() + build_page(middle) +
             packets_page({test_tail(), short_block, short_block, short_block, short_block, short_block}, fifty, 6, 1) +
             packets_page({short_block}, last_position, 7, 4),
         50 * rate, true, fifty + 128},
        // A stream that only one audio page gives a position: the start can't be told from it once
        // patched, and the end counts every sample from 0.
        {"AudioOnTheLastPageAlone", headers() + packets_page(split(five_short()), last_position, 2, 4), 0, false,
         4 * 128},
        // Each irregularity before the first audio page with a position gives a start of 0.
        {"GapAfterTheFirstAudioPacket",
         headers() + packets_page(split(five_short()), no_position, 2) + packets_page(split(five_short()), fifty, 4) +
             packets_page({short_block}, last_position, 5, 4),
         0, false, unknown},
        // Bytes that are no page, as a tagger leaves them, are passed over to the end when no page
        // of the stream is lost among them; before the start's page they give a start of 0.
        {"JunkBetweenPages", junk_between, 0, false, fifty + 128},
        {"JunkBetweenAudioPages",
         headers() + packets_page(split(five_short()), fifty, 2) + filler(718, 8) +
             packets_page(split(five_short()), fifty + five_more, 3) + filler(558, 9) +
             packets_page({short_block}, last_position, 4, 4),
         50 * rate, true, fifty + five_more + 128},
        // More than a largest page of them in a row is a hole or bytes that were never Ogg: the
        // read gives up there.
        {"JunkLongerThanALargestPage",
         headers() + packets_page(split(five_short()), fifty, 2) + std::string(70000, '\0') +
             packets_page(split(five_short()), fifty + five_more, 3) + packets_page({short_block}, last_position, 4, 4),
         50 * rate, true, unknown},
        // Where the page numbers skip among such bytes, a damaged page was lost, not one a cutter
        // left out: its samples are unknown.
        {"JunkWhereAPageIsLost",
         headers() + filler(718, 8) + packets_page(split(five_short()), fifty, 3) +
             packets_page({short_block}, last_position, 4, 4),
         0, false, unknown},
        // Grouped: another stream begun after the headers but before the audio, as oggz-merge puts
        // the second file's first page. libvorbisfile then measures from 0, whatever the audio's
        // first page says.
        {"OtherStreamBeginsBeforeTheAudio",
         headers() + packets_page({filler(70)}, 0, 0, 2, other_serial) + late_start(fifty).substr(headers().size()),
         0, true, fifty + five_more},
        // A stream that begins after the first audio packet, of another serial or of this one with
        // its page numbers going on, or this one begun again anywhere, begins a new link: the file
        // is chained.
        {"OtherStreamBeginsAfterTheAudio",
         headers() + packets_page(split(five_short()), fifty, 2) + packets_page({filler(70)}, 0, 0, 2, other_serial) +
             packets_page({short_block}, last_position, 3, 4),
         50 * rate, false, unknown, true},
        {"SameStreamBeginsAgainBeforeTheAudio",
         headers() + packets_page({vorbis_id_body(rate)}, 0, 2, 2) + packets_page(split(five_short()), fifty, 3) +
             packets_page({short_block}, last_position, 4, 4),
         0, false, unknown, true},
        {"SameStreamBeginsAgain",
         headers() + packets_page(split(five_short()), fifty, 2) + packets_page({vorbis_id_body(rate)}, 0, 3, 2) +
             packets_page({short_block}, last_position, 4, 4),
         50 * rate, false, unknown, true},
        {"SameStreamBeginsAgainNumberedAnew",
         headers() + packets_page(split(five_short()), fifty, 2) + packets_page({vorbis_id_body(rate)}, 0, 0, 2) +
             packets_page({short_block}, last_position, 1, 4),
         50 * rate, false, unknown, true},
        // A new link is told even after a page lost before it, which the count stops at.
        {"StreamBeginsAfterAGap",
         headers() + packets_page(split(five_short()), fifty, 2) + packets_page({test_tail(), short_block}, fifty + 384, 4, 1) +
             packets_page({filler(70)}, 0, 0, 2, other_serial) + packets_page({short_block}, last_position, 5, 4),
         50 * rate, false, unknown, true},
        // A page lost right before the last page loses samples even when no packet completes after it:
        // the last page empty, or holding only the end of a packet begun on the lost page.
        {"PageLostBeforeAnEmptyLastPage",
         headers() + packets_page(split(five_short()), fifty, 2) + packets_page({}, last_position, 4, 4), 50 * rate,
         false, unknown},
        {"PageLostBeforeALastPageOfATail",
         headers() + packets_page(split(five_short()), fifty, 2) + packets_page({test_tail()}, last_position, 4, 1 | 4),
         50 * rate, false, unknown},
        // A page at 0 after the first audio page anchors nothing: its packets count on from the page before.
        {"PositionZeroBeforeTheLastPage",
         headers() + packets_page(split(five_short()), fifty, 2) + packets_page(split(five_short()), 0, 3) +
             packets_page({short_block}, last_position, 4, 4),
         50 * rate, false, fifty + five_more + 128},
        // An end past the six bytes that restore writes: check judges it, restore can't write it.
        {"EndPast48Bits", late_start(std::uint64_t{1} << 48U), 0, false, (std::uint64_t{1} << 48U) + five_more},
        {"SetupHeaderCutShort",
         headers(setup_cut) + packets_page(split(five_short()), fifty, 2) + packets_page({short_block}, last_position, 3, 4),
         0, false, unknown},
        {"SetupHeaderWithoutFramingBit",
         headers(setup_framing_clear) + packets_page(split(five_short()), fifty, 2) +
             packets_page({short_block}, last_position, 3, 4),
         0, false, unknown},
        {"CommentHeaderMissing",
         first_page(rate) + packets_page({vorbis_setup_body()}, 0, 1) +
             packets_page(split(five_short()), fifty, 2) + packets_page({short_block}, last_position, 3, 4),
         0, false, unknown},
        {"CommentHeaderWithoutFramingBit", with_comment(comment_framing_clear), 0, false, unknown},
        {"CommentVendorLengthPastItsEnd", with_comment(vendor_past_end), 0, false, unknown},
        {"FirstPageWithoutBeginFlag", no_begin_flag, 0, false, unknown},
        {"ContinuationFlagWithoutPacketInProgress",
         headers() + packets_page(split(five_short()), fifty, 2, 1) + packets_page({short_block}, last_position, 3, 4), 0,
         false, unknown},
        // Three modes take two bits: mode 3 is not in the setup header, and counts nothing.
        {"AudioModeMissingFromTheSetupHeader",
         headers(vorbis_setup_body(three_modes)) + packets_page({short_block, "\x06", short_block}, fifty, 2) +
             packets_page(split(five_short()), last_position, 3, 4),
         fifty - 128, false, unknown},
        // A page position at 2^63 or above is negative, as libogg reads it: it gives no start and
        // anchors nothing, so the count runs from 0.
        {"NegativePositionAnchorsNothing", late_start(no_position - 256), 0, false, five_short_samples + five_more},
        {"StartBeyondLastPositionIsZero", late_start(400 * rate + five_short_samples), 0, false,
         400 * rate + five_short_samples + five_more},
    };
}

}  // namespace test
