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
        first_ = second_ = -1;
        return packets.next_segments(
            [&](std::span<const std::uint8_t> segment) {
                for (std::size_t i = 0; i < segment.size() && second_ < 0; ++i) {
                    (first_ < 0 ? first_ : second_) = segment[i];
                }
            },
            [&] { first_ = second_ = -1; });
    }
    void count(sample_count& counted)
    {
        latest_ = opus_packet_samples(first_, second_);
        if (latest_ == 0) {
            counted.lose();  // no valid Opus packet
        }
        counted.add(latest_);
    }
    // next() reads every packet: none is left on the page.
    void rest_of_page(packet_reader& /*packets*/, sample_count& /*counted*/) {}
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
