#include "ogg/page_crc_fold.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#define KESTRUNE_CRC_X86 1
#include <immintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif
#elif defined(__aarch64__) && defined(__linux__)
#define KESTRUNE_CRC_ARM 1
#include <arm_neon.h>
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace kestrune {
namespace {

std::uint32_t update_portable(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    return page_crc_update(crc, bytes);
}

#if defined(KESTRUNE_CRC_X86)
#if defined(_MSC_VER) && !defined(__clang__)
#define KESTRUNE_FOLD_TARGET
#else
#define KESTRUNE_FOLD_TARGET __attribute__((target("pclmul,ssse3")))
#endif
using block = __m128i;
constexpr const char* hardware_name = "pclmul";

// A block of the message as a 128-bit polynomial: its first byte's top bit is the coefficient
// of x^127, as the bytes are reversed on loading.
KESTRUNE_FOLD_TARGET block load_block(const std::uint8_t* p)
{
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// The block with `crc` added to its top 32 bits, the message's first four bytes.
KESTRUNE_FOLD_TARGET block with_register(block x, std::uint32_t crc)
{
    return _mm_xor_si128(x, _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
}

// Block x carried as far as `k` says, plus block `next`.
KESTRUNE_FOLD_TARGET block fold(block x, page_crc_fold_constants k, block next)
{
    const __m128i by = _mm_set_epi64x(k.high, k.low);
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, by, 0x11), _mm_clmulepi64_si128(x, by, 0x00)), next);
}

// The block's 16 bytes in message order.
KESTRUNE_FOLD_TARGET std::array<std::uint8_t, 16> bytes_of(block x)
{
    std::array<std::uint8_t, 16> bytes{};
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes.data()), load_block(reinterpret_cast<const std::uint8_t*>(&x)));
    return bytes;
}

bool has_hardware() noexcept
{
#if defined(_MSC_VER) && !defined(__clang__)
    std::array<int, 4> info{};
    __cpuid(info.data(), 1);
    return (info[2] & (1 << 1)) != 0 && (info[2] & (1 << 9)) != 0;  // PCLMULQDQ, SSSE3
#else
    __builtin_cpu_init();
    return static_cast<bool>(__builtin_cpu_supports("pclmul")) && static_cast<bool>(__builtin_cpu_supports("ssse3"));
#endif
}
#endif

#if defined(KESTRUNE_CRC_ARM)
#define KESTRUNE_FOLD_TARGET __attribute__((target("+crypto")))
using block = uint64x2_t;
constexpr const char* hardware_name = "pmull";

// As on x86: the first byte's top bit is the coefficient of x^127, in lane 1's top bit.
KESTRUNE_FOLD_TARGET block load_block(const std::uint8_t* p)
{
    const uint8x16_t bytes = vrev64q_u8(vld1q_u8(p));
    return vreinterpretq_u64_u8(vextq_u8(bytes, bytes, 8));
}

KESTRUNE_FOLD_TARGET block with_register(block x, std::uint32_t crc)
{
    return veorq_u64(x, vcombine_u64(vcreate_u64(0), vcreate_u64(std::uint64_t{crc} << 32U)));
}

KESTRUNE_FOLD_TARGET block fold(block x, page_crc_fold_constants k, block next)
{
    const poly128_t high = vmull_p64(static_cast<poly64_t>(vgetq_lane_u64(x, 1)), static_cast<poly64_t>(k.high));
    const poly128_t low = vmull_p64(static_cast<poly64_t>(vgetq_lane_u64(x, 0)), static_cast<poly64_t>(k.low));
    return veorq_u64(veorq_u64(vreinterpretq_u64_p128(high), vreinterpretq_u64_p128(low)), next);
}

KESTRUNE_FOLD_TARGET std::array<std::uint8_t, 16> bytes_of(block x)
{
    std::array<std::uint8_t, 16> bytes{};
    vst1q_u8(bytes.data(), vreinterpretq_u8_u64(load_block(reinterpret_cast<const std::uint8_t*>(&x))));
    return bytes;
}

bool has_hardware() noexcept { return (getauxval(AT_HWCAP) & HWCAP_PMULL) != 0; }
#endif

#if defined(KESTRUNE_CRC_X86) || defined(KESTRUNE_CRC_ARM)
// The message is folded four blocks at a time, so that four products are under way at once, then
// the four blocks into one, then block by block. Below 64 bytes the tables are as fast.
constexpr auto fold_4_blocks = page_crc_fold_by(512);
constexpr auto fold_1_block = page_crc_fold_by(128);
constexpr std::size_t fold_minimum = 64;

KESTRUNE_FOLD_TARGET std::uint32_t update_folding(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < fold_minimum) {
        return page_crc_update(crc, bytes);
    }
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    block x0 = with_register(load_block(p), crc);
    block x1 = load_block(p + 16);
    block x2 = load_block(p + 32);
    block x3 = load_block(p + 48);
    for (p += 64, left -= 64; left >= 64; p += 64, left -= 64) {
        x0 = fold(x0, fold_4_blocks, load_block(p));
        x1 = fold(x1, fold_4_blocks, load_block(p + 16));
        x2 = fold(x2, fold_4_blocks, load_block(p + 32));
        x3 = fold(x3, fold_4_blocks, load_block(p + 48));
    }
    x3 = fold(fold(fold(x0, fold_1_block, x1), fold_1_block, x2), fold_1_block, x3);
    for (; left >= 16; p += 16, left -= 16) {
        x3 = fold(x3, fold_1_block, load_block(p));
    }
    // Feeding the folded block to a zero register multiplies it by x^32 modulo the generator, as
    // the message asks; the bytes left follow it.
    return page_crc_update(page_crc_update(0, bytes_of(x3)), {p, left});
}
#endif

const std::array paths{
    page_crc_path{"portable", update_portable, true},
#if defined(KESTRUNE_CRC_X86) || defined(KESTRUNE_CRC_ARM)
    page_crc_path{hardware_name, update_folding, has_hardware()},
#endif
};

using update_function = std::uint32_t (*)(std::uint32_t, std::span<const std::uint8_t>);

update_function choose()
{
    const char* forced = std::getenv("KESTRUNE_CRC");  // NOLINT(concurrency-mt-unsafe): read once, before any thread
    if (forced != nullptr && std::strcmp(forced, "portable") == 0) {
        return update_portable;
    }
    // The last path that can run: the portable one, first in the list, always can.
    return std::find_if(paths.rbegin(), paths.rend(), [](const page_crc_path& path) { return path.available; })->update;
}

}  // namespace

std::span<const page_crc_path> page_crc_paths() { return paths; }

std::uint32_t page_crc_update_fast(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    static const update_function update = choose();
    return update(crc, bytes);
}

}  // namespace kestrune
