/*
 * Patches a page's checksum from its XORed headers and body length, using the table and zero-byte
 * routines.
 */
#include "ogg/page_crc.h"

#include <algorithm>

namespace kestrune {

std::uint32_t page_crc_after_change(std::uint32_t crc, std::span<const std::uint8_t> before,
                                    std::span<const std::uint8_t> after, std::uint32_t body_length)
{
    std::array<std::uint8_t, std::tuple_size_v<ogg_page_header>> difference{};
    // The shortest bounds the transform's reads and writes.
    const auto length = std::min({before.size(), after.size(), difference.size()});
    std::transform(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(length), after.begin(),
                   difference.begin(), [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a ^ b); });
    // Equal headers leave crc unchanged; 65,025 body bytes (0xFE01) cost two multiplications.
    return crc ^ page_crc_zeros(page_crc_update(0, std::span(difference).first(length)), body_length);
}

}  // namespace kestrune
