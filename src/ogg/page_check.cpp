#include "ogg/page_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include "ogg/byte_order.h"
#include "ogg/page_crc.h"
#include "ogg/page_crc_fold.h"

namespace kestrune {
namespace {

// The sum of `count` bytes, at most 255 of them: a page's body length from its lacing values. The
// backward scan takes it for every capture pattern it meets, so it goes sixteen bytes at a time
// where the processor always can (SSE2 on x86-64, NEON on aarch64), and eight elsewhere.
std::uint32_t sum_of_bytes(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t i = 0;
    std::uint32_t sum = 0;
#if defined(__SSE2__) || defined(_M_X64)
    __m128i sums = _mm_setzero_si128();  // PSADBW adds each half's eight bytes into its 64-bit lane
    for (; i + 16 <= count; i += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(sixteen, _mm_setzero_si128()));
    }
    sum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#elif defined(__ARM_NEON)
    uint16x8_t sums = vdupq_n_u16(0);  // eight lanes, each adding pairs of bytes: at most 16 × 510
    for (; i + 16 <= count; i += 16) {
        sums = vpadalq_u8(sums, vld1q_u8(bytes + i));
    }
    sum = vaddlvq_u16(sums);
#endif
    // Eight at a time, in four 16-bit lanes that add pairs of them: 255 values fill a lane to at
    // most 32 × 510, and the four lanes to at most 65,025, so none overflows. A sum of bytes is the
    // same in any byte order, so the eight are loaded as they lie.
    constexpr std::uint64_t low_bytes = 0x00FF00FF00FF00FFU;
    std::uint64_t lanes = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, bytes + i, sizeof eight);
        lanes += (eight & low_bytes) + ((eight >> 8U) & low_bytes);
    }
    sum += static_cast<std::uint32_t>((lanes * 0x0001000100010001U) >> 48U);
    for (; i < count; ++i) {
        sum += bytes[i];
    }
    return sum;
}

}  // namespace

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
    const std::uint32_t body_length = sum_of_bytes(bytes.data() + lacing_offset, segments);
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
    return page_view(header).checksum();
}

bool page_verifies(std::span<const std::uint8_t> header, std::span<const std::uint8_t> body)
{
    // A copy with the checksum field zero is fed whole: one pass over it, not three.
    ogg_page_header copy;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled below
    const std::size_t length = std::min(header.size(), copy.size());
    std::copy_n(header.begin(), length, copy.begin());
    std::fill_n(copy.begin() + checksum_offset, checksum_width, std::uint8_t{0});
    return page_crc_update_fast(page_crc_update_fast(0, std::span(copy).first(length)), body) == stored_crc(header);
}

bool page_verifies_in_place(std::span<std::uint8_t> page)
{
    if (page.size() < lacing_offset) {
        return false;
    }
    const std::uint32_t stored = stored_crc(page);
    const auto field = page.subspan(checksum_offset, checksum_width);
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    const bool verifies = page_crc_update_fast(0, page) == stored;
    write_le(field, stored);
    return verifies;
}

}  // namespace kestrune
