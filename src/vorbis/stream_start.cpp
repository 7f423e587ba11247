#include "vorbis/stream_start.h"

#include <optional>
#include <span>
#include <vector>

#include "ogg/packet_reader.h"
#include "ogg/page_header.h"
#include "vorbis/bit_reader.h"
#include "vorbis/identification.h"
#include "vorbis/setup_header.h"

namespace kestrune {
namespace {

// Setup headers hold a few kilobytes of codebooks; one beyond this is not read, so that a damaged
// file cannot make the tool hold a huge packet in memory.
constexpr std::size_t max_setup_length = std::size_t{4} * 1024 * 1024;

// The block size of an audio packet, from its first byte: its first bit is 0 and the next
// ilog(modes - 1) bits choose a mode, whose block flag chooses the size. Nothing for an empty
// packet, one whose first bit is 1, or a mode out of range.
std::optional<std::uint32_t> block_size(std::span<const std::uint8_t> packet, const std::vector<std::uint8_t>& modes,
                                        const vorbis_identification& id)
{
    if (packet.empty() || (packet[0] & 1U) != 0) {
        return std::nullopt;
    }
    const auto mode_bits = ilog(static_cast<std::uint32_t>(modes.size() - 1));
    const std::uint32_t mode = (packet[0] >> 1U) & ((1U << mode_bits) - 1U);
    if (mode >= modes.size()) {
        return std::nullopt;
    }
    return id.block_size[modes[mode]];
}

}  // namespace

std::uint64_t find_stream_start(std::streambuf& stream, std::uint32_t serial, std::int64_t last_page, std::int64_t limit)
{
    packet_reader packets(stream, serial, limit, last_page);
    std::vector<std::uint8_t> bytes;

    if (!packets.next(bytes, identification_length)) {
        return 0;
    }
    const auto id = read_identification(bytes);
    if (!id || !packets.next(bytes, header_prefix_length) || !is_vorbis_header(bytes, 3)) {
        return 0;  // the comment header is passed over, however long its pictures make it
    }
    const auto setup = packets.next(bytes, max_setup_length);
    if (!setup || setup->size > max_setup_length) {
        return 0;
    }
    const auto modes = read_mode_block_flags(bytes, id->channels);
    if (!modes || packets.gaps() != 0) {
        return 0;
    }

    // Pages missing between the headers and the first audio packet, as a cutter leaves them, lose
    // nothing that is counted; a gap after it loses samples, and the start would be wrong. A
    // stream that begins after the headers begins a new link.
    std::uint64_t samples = 0;
    std::optional<std::uint32_t> previous;
    std::optional<std::uint32_t> gaps_before_audio;
    const std::uint32_t beginnings = packets.beginnings();
    while (const auto packet = packets.next(bytes, 1)) {
        if (packets.beginnings() != beginnings) {
            return 0;
        }
        if (!gaps_before_audio) {
            gaps_before_audio = packets.gaps();
        } else if (packets.gaps() != *gaps_before_audio) {
            return 0;
        }
        if (const auto size = block_size(bytes, *modes, *id)) {
            if (previous) {
                samples += (*previous + *size) / 4;
            }
            previous = size;
        }
        if (packet->last_on_page && packet->page_granule != no_granule_position) {
            return packet->page_granule > samples ? packet->page_granule - samples : 0;
        }
    }
    return 0;
}

}  // namespace kestrune
