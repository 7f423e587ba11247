#include "opus/audio_span.h"

#include <variant>
#include <vector>

#include "opus/identification.h"
#include "opus/packet_samples.h"

namespace kestrune {
namespace {

// The identification header's largest size: its fields, and a table for 255 channels.
constexpr std::size_t max_head_length = 21 + 255;

// Reads the identification header, alone on the stream's first page, and the comment header,
// which ends its page. False when one is missing or malformed, or a gap lies among them.
bool read_headers(packet_reader& packets)
{
    std::vector<std::uint8_t> bytes;
    const auto head = packets.next(bytes, max_head_length + 1);
    if (!head || !packets.first_page_begins_stream() || !head->last_on_page || !packets.page_ended() ||
        !std::holds_alternative<opus_identification>(read_opus_head(bytes))) {
        return false;
    }
    const auto tags = packets.next(bytes, 8);
    return tags && is_opus_tags(bytes) && packets.page_ended() && packets.gaps() == 0;
}

// Reads the audio packets' first two bytes, keeping the latest packet's samples.
class opus_packets {
public:
    std::optional<packet_reader::packet> next(packet_reader& packets)
    {
        int first = -1;
        int second = -1;
        const auto packet = packets.next_first_bytes(first, second);
        first_ = first;
        second_ = second;
        return packet;
    }
    void count(sample_count& counted)
    {
        latest_ = opus_packet_samples(first_, second_);
        if (latest_ == 0) {
            counted.lose();  // no valid Opus packet
        }
        counted.add(latest_);
    }
    // The page's packets are summed in a local and added once. Most packets' samples are one
    // look-up; the rest, and a packet that is no valid Opus packet, which adds nothing and loses
    // the count, go the long way.
    void rest_of_page(packet_reader& packets, sample_count& counted)
    {
        std::uint64_t added = 0;
        bool invalid = false;
        packets.pass_packets_on_page([&](std::span<const std::uint8_t> packet) {
            std::uint32_t samples = packet.empty() ? 0 : samples_by_toc[packet[0]];
            if (samples == 0) {
                samples = opus_packet_samples(packet.empty() ? -1 : int{packet[0]}, packet.size() < 2 ? -1 : int{packet[1]});
                invalid |= samples == 0;
            }
            added += samples;
        });
        counted.add(added);
        if (invalid) {
            counted.lose();
        }
    }
    [[nodiscard]] std::uint32_t latest() const { return latest_; }

private:
    int first_ = -1;
    int second_ = -1;
    std::uint32_t latest_ = 0;
};

}  // namespace

audio_span measure_opus_audio(std::streambuf& stream, std::uint32_t serial, std::int64_t last_page,
                              std::int64_t limit, reach until, std::span<const std::uint8_t> last_page_bytes)
{
    audio_span span;
    packet_reader packets(stream, serial, limit, last_page, last_page_bytes, until == reach::end);
    if (!read_headers(packets)) {
        span.gave_up = packets.gave_up();
        return span;
    }
    opus_packets audio;
    count_stream(packets, last_page, until, audio, span);
    span.tolerance = audio.latest();
    return span;
}

}  // namespace kestrune
