/*
 * Checks header packets at fixed offsets, testing the length first so that no read passes the
 * span's end; a refusal is an empty optional or false.
 */
#include "vorbis/identification.h"

#include <algorithm>

#include "ogg/byte_order.h"

namespace kestrune {

std::optional<vorbis_identification> read_identification(std::span<const std::uint8_t> packet)
{
    if (packet.size() < identification_length ||
        !std::equal(vorbis_id_prefix.begin(), vorbis_id_prefix.end(), packet.begin())) {
        return std::nullopt;
    }
    const std::uint8_t channels = packet[channels_offset];
    const auto rate = static_cast<std::uint32_t>(read_le(packet.subspan(sample_rate_offset, sample_rate_width)));
    // The byte holds two exponents: 0xB8 gives small 8 and large 11, so block sizes 256 and 2048.
    const unsigned small = packet[block_sizes_offset] & 0x0FU;
    const unsigned large = packet[block_sizes_offset] >> 4U;
    // With small no greater than large, one bound on each keeps both within 6 to 13; equal sizes
    // pass.
    if (channels == 0 || rate == 0 || small < 6 || large > 13 || small > large || (packet[framing_offset] & 1U) == 0) {
        return std::nullopt;
    }
    return vorbis_identification{channels, rate, {1U << small, 1U << large}};
}

std::optional<std::uint32_t> identification_rate(std::span<const std::uint8_t> packet)
{
    if (packet.size() < identification_length ||
        !std::equal(vorbis_id_prefix.begin(), vorbis_id_prefix.end(), packet.begin())) {
        return std::nullopt;
    }
    const auto rate = static_cast<std::uint32_t>(read_le(packet.subspan(sample_rate_offset, sample_rate_width)));
    return rate != 0 ? std::optional(rate) : std::nullopt;
}

bool is_vorbis_header(std::span<const std::uint8_t> packet, std::uint8_t type)
{
    // The type is compared apart because the shared prefix begins with type 1; its version zeros
    // are left out.
    return packet.size() >= header_prefix_length && packet[0] == type &&
           std::equal(vorbis_id_prefix.begin() + 1, vorbis_id_prefix.begin() + header_prefix_length, packet.begin() + 1);
}

}  // namespace kestrune
