/*
 * Checks the two header packets of an Ogg Opus stream, keeping no state between calls.
 * read_opus_first_page first makes sure from the lacing values that the page holds one whole
 * packet, then leaves the body to read_opus_head. That one tests the fields in order and returns
 * the first fault it meets, or the values read. is_opus_tags compares the opening bytes alone.
 */
#include "opus/identification.h"

#include <algorithm>
#include <array>

#include "ogg/byte_order.h"

namespace kestrune {
namespace {

constexpr std::array<std::uint8_t, 8> head_magic{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd'};
constexpr std::array<std::uint8_t, 8> tags_magic{'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
constexpr std::size_t fixed_length = 19;   // the fields up to the mapping family
constexpr std::size_t table_offset = 19;   // stream count, coupled count, then one byte a channel

}  // namespace

std::variant<opus_identification, opus_head_fault> read_opus_head(std::span<const std::uint8_t> packet)
{
    // The length comes first, so that the comparison and the fixed field reads below stay inside
    // the packet.
    if (packet.size() < fixed_length || !std::equal(head_magic.begin(), head_magic.end(), packet.begin())) {
        return opus_head_fault::short_header;
    }
    const opus_identification id{packet[8],
                                 packet[9],
                                 static_cast<std::uint16_t>(read_le(packet.subspan(10, 2))),
                                 static_cast<std::uint32_t>(read_le(packet.subspan(12, 4))),
                                 static_cast<std::int16_t>(read_le(packet.subspan(16, 2))),
                                 packet[18]};
    // Versions 0 to 15 pass; 16 is the first refused.
    if ((id.version >> 4U) != 0) {
        return opus_head_fault::unknown_version;
    }
    if (id.channels == 0) {
        return opus_head_fault::no_channels;
    }
    // Versions 0 and 1 have nothing after their fields; later compatible ones may.
    const bool exact = id.version <= 1;
    // Family 0 has no mapping table, so it is settled here, before any table byte is read.
    if (id.mapping_family == 0) {
        if (id.channels > 2) {
            return opus_head_fault::too_many_channels;
        }
        return exact && packet.size() > fixed_length ? std::variant<opus_identification, opus_head_fault>(
                                                           opus_head_fault::extra_bytes)
                                                     : id;
    }
    if (id.mapping_family == 1 && id.channels > 8) {
        return opus_head_fault::too_many_channels;
    }
    // Six channels, for example, need 19 + 2 + 6 = 27 bytes; the table reads below rely on this
    // check.
    const std::size_t length = table_offset + 2 + std::size_t{id.channels};
    if (packet.size() < length) {
        return opus_head_fault::short_header;
    }
    if (exact && packet.size() > length) {
        return opus_head_fault::extra_bytes;
    }
    const unsigned streams = packet[table_offset];
    const unsigned coupled = packet[table_offset + 1];
    if (streams == 0 || coupled > streams) {
        return opus_head_fault::no_streams;
    }
    const auto mapping = packet.subspan(table_offset + 2, id.channels);
    // A coupled stream decodes to two channels, so 4 streams with 2 coupled allow indices 0 to 5.
    // 255 marks a silent channel.
    if (std::any_of(mapping.begin(), mapping.end(), [&](std::uint8_t m) { return m >= streams + coupled && m != 255; })) {
        return opus_head_fault::bad_mapping;
    }
    return id;
}

// A last value of 255 means the packet continues on the next page, and a smaller value before the
// last means a packet ended early: 255, 20 passes, 20, 30 does not. Empty lacing is refused first,
// since back() needs an element.
std::variant<opus_identification, opus_head_fault> read_opus_first_page(std::span<const std::uint8_t> body,
                                                                        std::span<const std::uint8_t> lacing)
{
    // One packet: every lacing value 255 but the last.
    if (lacing.empty() || lacing.back() == 255 ||
        std::any_of(lacing.begin(), lacing.end() - 1, [](std::uint8_t value) { return value != 255; })) {
        return opus_head_fault::not_alone;
    }
    return read_opus_head(body);
}

bool is_opus_tags(std::span<const std::uint8_t> packet)
{
    return packet.size() >= tags_magic.size() && std::equal(tags_magic.begin(), tags_magic.end(), packet.begin());
}

}  // namespace kestrune
