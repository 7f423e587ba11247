#include "ogg/page_crc.h"

#include <algorithm>
#include <string_view>

namespace kestrune {
namespace {
constexpr std::string_view cannot_calculate_crc = "Could not calculate crc.\n";
// Larger than the file stream's own buffer, which then reads straight into this one.
constexpr std::size_t body_block_size = std::size_t{16} * 1024;
}  // namespace

std::uint32_t page_crc_after_change(std::uint32_t crc, std::span<const std::uint8_t> before,
                                    std::span<const std::uint8_t> after, std::uint32_t body_length)
{
    std::array<std::uint8_t, std::tuple_size_v<ogg_page_header>> difference{};
    const auto length = std::min({before.size(), after.size(), difference.size()});
    std::transform(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(length), after.begin(),
                   difference.begin(), [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a ^ b); });
    return crc ^ page_crc_zeros(page_crc_update(0, std::span(difference).first(length)), body_length);
}

std::optional<std::uint32_t> page_crc(ogg_page_header& header, std::uint32_t header_length,
                                      std::uint32_t body_length, std::streambuf& stream, std::ostream& out)
{
    std::fill_n(header.begin() + checksum_offset, checksum_width, std::uint8_t{0});
    std::uint32_t crc = page_crc_update(0, std::span(header).first(header_length));

    // The body passes through in blocks; it is never held whole. Each block is filled before use.
    std::array<std::uint8_t, body_block_size> block;
    for (std::uint32_t left = body_length; left > 0;) {
        const auto wanted = static_cast<std::streamsize>(std::min<std::size_t>(left, block.size()));
        const auto got = stream.sgetn(reinterpret_cast<char*>(block.data()), wanted);
        if (got != wanted) {
            out << cannot_calculate_crc;
            return std::nullopt;
        }
        crc = page_crc_update(crc, std::span(block).first(static_cast<std::size_t>(got)));
        left -= static_cast<std::uint32_t>(got);
    }
    return crc;
}

}  // namespace kestrune
