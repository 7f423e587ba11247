#include "vorbis/audio_span.h"

#include <array>
#include <limits>
#include <span>
#include <vector>

#include "ogg/packet_reader.h"
#include "ogg/page_header.h"
#include "vorbis/bit_reader.h"
#include "vorbis/comment_header.h"
#include "vorbis/identification.h"
#include "vorbis/setup_header.h"

namespace kestrune {
namespace {

// Setup headers hold a few kilobytes of codebooks; one beyond this is not read, so that a damaged
// file cannot make the tool hold a huge packet in memory.
constexpr std::size_t max_setup_length = std::size_t{4} * 1024 * 1024;

// What the three header packets tell of the audio packets after them.
struct stream_headers {
    vorbis_identification id;
    std::vector<std::uint8_t> modes;  // each mode's block flag
};

// Reads the identification, comment and setup headers, each checked as a decoder checks it, the
// comment header without keeping it. Nothing when one is missing or refused, a gap lies among
// them, or the first page does not begin the stream.
std::optional<stream_headers> read_headers(packet_reader& packets, std::vector<std::uint8_t>& bytes)
{
    if (!packets.next(bytes, identification_length) || !packets.first_page_begins_stream()) {
        return std::nullopt;
    }
    const auto id = read_identification(bytes);
    comment_check comment;
    if (!id || !packets.next_segments([&](auto segment) { comment.take(segment); }, [&] { comment.restart(); }) ||
        !comment.complete()) {
        return std::nullopt;
    }
    const auto setup = packets.next(bytes, max_setup_length);
    if (!setup || setup->size > max_setup_length) {
        return std::nullopt;
    }
    auto modes = read_mode_block_flags(bytes, id->channels);
    if (!modes || packets.gaps() != 0) {
        return std::nullopt;
    }
    return stream_headers{*id, std::move(*modes)};
}

// What an audio packet's first byte tells of its samples: its first bit is 0 and the next
// ilog(modes - 1) bits choose a mode, whose block flag chooses the block size. 0 for a mode that
// the setup header lacks; `not_audio` for a first bit 1, a packet that decoders pass over.
constexpr std::uint32_t not_audio = std::numeric_limits<std::uint32_t>::max();
using block_sizes = std::array<std::uint32_t, 256>;

// The block size for every first byte, worked out once so that each packet costs one look-up.
block_sizes block_sizes_by_first_byte(const stream_headers& headers)
{
    block_sizes sizes{};
    const auto mode_bits = ilog(static_cast<std::uint32_t>(headers.modes.size() - 1));
    for (std::uint32_t first = 0; first < sizes.size(); ++first) {
        const std::uint32_t mode = (first >> 1U) & ((1U << mode_bits) - 1U);
        sizes[first] = (first & 1U) != 0          ? not_audio
                       : mode < headers.modes.size() ? headers.id.block_size[headers.modes[mode]]
                                                     : 0;
    }
    return sizes;
}

// Reads the audio packets by their first byte, each adding (previous block size + its block size)
// / 4 samples after the first.
class vorbis_packets {
public:
    explicit vorbis_packets(const block_sizes& sizes) : sizes_(sizes) {}

    std::optional<packet_reader::packet> next(packet_reader& packets)
    {
        // Read into a local: were the member's address handed over, the whole object, its table
        // and its block size with it, would be kept in memory through the count.
        int first = -1;
        const auto packet = packets.next_first_byte(first);
        first_ = first;
        return packet;
    }
    void count(sample_count& counted)
    {
        std::uint64_t added = 0;
        std::uint32_t previous = previous_;
        if (!count_first(first_, previous, added)) {
            counted.lose();
        }
        previous_ = previous;
        counted.add(added);
    }
    // The page's packets are summed in locals, which stay in registers, and added once.
    void rest_of_page(packet_reader& packets, sample_count& counted)
    {
        std::uint64_t added = 0;
        std::uint32_t previous = previous_;
        bool known = true;
        packets.pass_packets_on_page([&](std::span<const std::uint8_t> packet) {
            known = count_first(packet.empty() ? -1 : int{packet[0]}, previous, added) && known;
        });
        previous_ = previous;
        counted.add(added);
        if (!known) {
            counted.lose();
        }
    }

private:
    // Adds the samples of the packet whose first byte is `first` to `added`, given the block size
    // of the audio packet before it, `previous`, which it then becomes; false for a mode the setup
    // header lacks, whose samples are unknown.
    bool count_first(int first, std::uint32_t& previous, std::uint64_t& added) const
    {
        const std::uint32_t size = first < 0 ? not_audio : sizes_[static_cast<std::size_t>(first)];
        if (size == 0) {
            return false;
        }
        if (size != not_audio) {
            added += previous != 0 ? (previous + size) / 4 : 0;
            previous = size;
        }
        return true;
    }

    const block_sizes sizes_;     // held here, where the count reads it without an indirection
    std::uint32_t previous_ = 0;  // the latest audio packet's block size; 0 before the first
    int first_ = -1;
};

}  // namespace

audio_span measure_audio(std::streambuf& stream, std::uint32_t serial, std::int64_t last_page, std::int64_t limit,
                         reach until, std::span<const std::uint8_t> last_page_bytes)
{
    audio_span span;
    // To the end, bytes that are no page are passed over: the page numbers tell whether a page of
    // the stream was lost among them. The start falls back to 0 after any.
    packet_reader packets(stream, serial, limit, last_page, last_page_bytes, until == reach::end);
    std::vector<std::uint8_t> bytes;
    const auto headers = read_headers(packets, bytes);
    if (!headers) {
        span.gave_up = packets.gave_up();
        return span;
    }
    // An encoder ends the stream where its input ended, inside the last block: the stored end
    // lies at or below the audio's by at most one long block.
    span.tolerance = headers->id.block_size[1];
    const block_sizes sizes = block_sizes_by_first_byte(*headers);
    vorbis_packets audio(sizes);
    count_stream(packets, last_page, until, audio, span);
    return span;
}

}  // namespace kestrune
