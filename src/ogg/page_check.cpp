#include "ogg/page_check.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ogg/byte_order.h"
#include "ogg/page_crc.h"
#include "ogg/page_crc_fold.h"

namespace kestrune {

std::optional<page_extent> page_extent_at(std::span<const std::uint8_t> bytes, std::int64_t left)
{
    if (bytes.size() < capture_length ||
        !std::equal(capture_pattern.begin(), capture_pattern.end(), bytes.begin() + capture_offset)) {
        return std::nullopt;
    }
    return claimed_extent(bytes, left);
}

std::optional<page_extent> claimed_extent(std::span<const std::uint8_t> bytes, std::int64_t left)
{
    if (bytes.size() < lacing_offset || left < static_cast<std::int64_t>(lacing_offset)) {
        return std::nullopt;
    }
    const std::size_t segments = bytes[segment_count_offset];
    const auto header_length = static_cast<std::uint32_t>(lacing_offset + segments);
    if (bytes.size() < header_length || left < std::int64_t{header_length}) {
        return std::nullopt;
    }
    // Eight lacing values at a time, in four 16-bit lanes that add pairs of them: 255 values fill
    // a lane to at most 32 × 510, and the four lanes to at most 65,025, so none overflows. A sum
    // of bytes is the same in any byte order, so the eight are loaded as they lie.
    const std::uint8_t* lacing = bytes.data() + lacing_offset;
    constexpr std::uint64_t low_bytes = 0x00FF00FF00FF00FFU;
    std::uint64_t lanes = 0;
    std::size_t i = 0;
    for (; i + 8 <= segments; i += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, lacing + i, sizeof eight);
        lanes += (eight & low_bytes) + ((eight >> 8U) & low_bytes);
    }
    auto body_length = static_cast<std::uint32_t>((lanes * 0x0001000100010001U) >> 48U);
    for (; i < segments; ++i) {
        body_length += lacing[i];
    }
    const page_extent extent{header_length, body_length};
    if (extent.length() > left) {
        return std::nullopt;
    }
    return extent;
}

std::uint32_t fixed_header_crc(std::span<const std::uint8_t> header)
{
    std::array<std::uint8_t, segment_count_offset> fixed{};
    std::copy_n(header.begin(), checksum_offset, fixed.begin());  // the checksum field stays zero
    return page_crc_update(0, fixed);
}

std::uint32_t stored_crc(std::span<const std::uint8_t> header)
{
    return static_cast<std::uint32_t>(read_le(header.subspan(checksum_offset, checksum_width)));
}

bool page_verifies(std::span<const std::uint8_t> header, std::span<const std::uint8_t> body)
{
    const auto table = header.subspan(segment_count_offset);
    return page_crc_update_fast(page_crc_update_fast(fixed_header_crc(header), table), body) == stored_crc(header);
}

}  // namespace kestrune
