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

// A page holding whole packets, or with `lacing` given, any segments.
std::string packets_page(const std::vector<std::string>& packets, std::uint64_t granule, std::uint32_t sequence,
                         std::uint8_t flags = 0, std::uint32_t serial = page_fields{}.serial)
{
    page_fields fields;
    fields.granule = granule;
    fields.sequence = sequence;
    fields.flags = flags;
    fields.serial = serial;
    std::vector<std::uint8_t> lacing;
    for (const auto& packet : packets) {
        lacing.insert(lacing.end(), packet.size() / 255, 255);
        lacing.push_back(static_cast<std::uint8_t>(packet.size() % 255));
        fields.body += packet;
    }
    fields.lacing = lacing;
    return build_page(fields);
}

// The first page and the comment and setup headers on a page of their own.
std::string headers(const std::string& setup = vorbis_setup_body())
{
    return first_page(rate) + packets_page({vorbis_comment_body(), setup}, 0, 1);
}

// The end of a packet whose beginning lies on a page that is missing.
std::string test_tail() { return std::string(1, '\x02') + filler(80, 4); }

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

    return {
        {"StartsAtZero", late_start(five_short_samples), 0, true},
        {"StartsAfterAFewSeconds", late_start(3 * rate + five_short_samples), 3 * rate, true},
        {"StartsPast105Seconds", late_start(200 * rate + five_short_samples), 200 * rate, true},
        {"TrimmedStartBelowZeroIsZero", late_start(100), 0, true},
        {"MixedBlockSizes", late_start(10 * rate + 2176, {short_block, long_block, long_block, short_block}), 10 * rate, true},
        {"PacketsWithoutBlockSizeCountNothing",
         late_start(10 * rate + 256, {short_block, "", "\x01", short_block, short_block}), 10 * rate, true},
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
         5 * rate, true},
        // Multiplexed: the other stream begins before the headers end, as every stream does.
        {"OtherStreamPagesBetween",
         first_page(rate) + packets_page({filler(70)}, 0, 0, 2, other_serial) +
             packets_page({vorbis_comment_body(), vorbis_setup_body()}, 0, 1) +
             packets_page({filler(90)}, 20, 1, 0, other_serial) + late_start(fifty).substr(headers().size()),
         50 * rate, true},
        {"EmptyEndPageWithPosition",
         headers() + packets_page(split(five_short()), fifty, 2) + packets_page({}, last_position, 3, 4), 50 * rate, true},
        // Pages cut out between the headers and the audio, as oggz-chop leaves them; the page after
        // the gap may begin with the rest of a packet whose beginning is lost.
        {"GapBeforeTheFirstAudioPage",
         headers() + packets_page(split(five_short()), fifty, 5) + packets_page({short_block}, last_position, 6, 4),
         50 * rate, true},
        {"GapBeforeAContinuedAudioPage",
         headers() + packets_page({test_tail(), short_block, short_block, short_block, short_block, short_block}, fifty, 5, 1) +
             packets_page({short_block}, last_position, 6, 4),
         50 * rate, true},
        // Each irregularity before the first audio page with a position gives a start of 0.
        {"GapAfterTheFirstAudioPacket",
         headers() + packets_page(split(five_short()), no_position, 2) + packets_page(split(five_short()), fifty, 4) +
             packets_page({short_block}, last_position, 5, 4),
         0, false},
        {"JunkBetweenPages", junk_between, 0, false},
        {"StreamBeginsAfterTheHeaders",
         headers() + packets_page({filler(70)}, 0, 0, 2, other_serial) + late_start(fifty).substr(headers().size()), 0,
         true},
        {"SetupHeaderCutShort",
         headers(setup_cut) + packets_page(split(five_short()), fifty, 2) + packets_page({short_block}, last_position, 3, 4),
         0, false},
        {"SetupHeaderWithoutFramingBit",
         headers(setup_framing_clear) + packets_page(split(five_short()), fifty, 2) +
             packets_page({short_block}, last_position, 3, 4),
         0, false},
        {"CommentHeaderMissing",
         first_page(rate) + packets_page({vorbis_setup_body()}, 0, 1) +
             packets_page(split(five_short()), fifty, 2) + packets_page({short_block}, last_position, 3, 4),
         0, false},
        {"ContinuationFlagWithoutPacketInProgress",
         headers() + packets_page(split(five_short()), fifty, 2, 1) + packets_page({short_block}, last_position, 3, 4), 0, false},
        {"StartBeyondLastPositionIsZero", late_start(400 * rate + five_short_samples), 0, false},
    };
}

}  // namespace test
