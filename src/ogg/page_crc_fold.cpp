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
// The helpers are always inlined, so that in the AVX path below the same code is encoded as AVX.
#define KESTRUNE_FOLD_TARGET [[gnu::always_inline]] inline __attribute__((target("pclmul,ssse3")))
#define KESTRUNE_FOLD_AVX 1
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

// Block x with each lane j taking the lane that index j of `indices` names (zero for an index
// with its top bit set), and with only the lanes that `mask` has ones in, and two blocks' sum.
KESTRUNE_FOLD_TARGET block shuffle(block x, const std::uint8_t* indices)
{
    return _mm_shuffle_epi8(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices)));
}
KESTRUNE_FOLD_TARGET block masked(block x, const std::uint8_t* mask)
{
    return _mm_and_si128(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)));
}
KESTRUNE_FOLD_TARGET block combined(block a, block b) { return _mm_or_si128(a, b); }

// A 64-bit polynomial in a block's low half.
KESTRUNE_FOLD_TARGET block low_half(std::uint64_t value) { return _mm_set_epi64x(0, static_cast<long long>(value)); }

// The register that a message folded into block x leaves: x·x^32 modulo the generator. The high
// half times x^96 and the low half times x^32 leave 96 bits; their top 32 times x^64 leave 64;
// Barrett's quotient gives what the generator divides out of them.
KESTRUNE_FOLD_TARGET std::uint32_t reduce(block x)
{
    const block y = _mm_xor_si128(_mm_clmulepi64_si128(x, low_half(page_crc_x_power(96)), 0x01),
                                  _mm_slli_si128(_mm_move_epi64(x), 4));
    const block z = _mm_xor_si128(_mm_clmulepi64_si128(y, low_half(page_crc_x_power(64)), 0x01), _mm_move_epi64(y));
    const block quotient = _mm_srli_epi64(
        _mm_clmulepi64_si128(_mm_srli_epi64(z, 32), low_half(page_crc_barrett_quotient()), 0x00), 32);
    const block divided = _mm_clmulepi64_si128(quotient, low_half((std::uint64_t{1} << 32U) | page_crc_polynomial), 0x00);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_xor_si128(z, divided)));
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

#if defined(KESTRUNE_FOLD_AVX)
// AVX, where the system keeps its registers too: the same instructions in the three-operand form,
// which saves the copies of blocks that the two-operand form makes before each product.
bool has_avx() noexcept
{
    __builtin_cpu_init();
    return has_hardware() && static_cast<bool>(__builtin_cpu_supports("avx"));
}
#endif
#endif

#if defined(KESTRUNE_CRC_ARM)
#define KESTRUNE_FOLD_TARGET [[gnu::always_inline]] inline __attribute__((target("+crypto")))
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

KESTRUNE_FOLD_TARGET block shuffle(block x, const std::uint8_t* indices)
{
    return vreinterpretq_u64_u8(vqtbl1q_u8(vreinterpretq_u8_u64(x), vld1q_u8(indices)));
}
KESTRUNE_FOLD_TARGET block masked(block x, const std::uint8_t* mask)
{
    return vandq_u64(x, vreinterpretq_u64_u8(vld1q_u8(mask)));
}
KESTRUNE_FOLD_TARGET block combined(block a, block b) { return vorrq_u64(a, b); }

// As on x86: x·x^32 modulo the generator, by the same steps on the halves as 64-bit numbers.
KESTRUNE_FOLD_TARGET std::uint64_t low_product(std::uint64_t a, std::uint64_t b)
{
    return vgetq_lane_u64(vreinterpretq_u64_p128(vmull_p64(static_cast<poly64_t>(a), static_cast<poly64_t>(b))), 0);
}

KESTRUNE_FOLD_TARGET std::uint32_t reduce(block x)
{
    const std::uint64_t low = vgetq_lane_u64(x, 0);
    const uint64x2_t high_product = vreinterpretq_u64_p128(
        vmull_p64(static_cast<poly64_t>(vgetq_lane_u64(x, 1)), static_cast<poly64_t>(page_crc_x_power(96))));
    const std::uint64_t y_high = vgetq_lane_u64(high_product, 1) ^ (low >> 32U);
    const std::uint64_t y_low = vgetq_lane_u64(high_product, 0) ^ (low << 32U);
    const std::uint64_t z = low_product(y_high, page_crc_x_power(64)) ^ y_low;
    const std::uint64_t quotient = low_product(z >> 32U, page_crc_barrett_quotient()) >> 32U;
    return static_cast<std::uint32_t>(z ^ low_product(quotient, (std::uint64_t{1} << 32U) | page_crc_polynomial));
}

bool has_hardware() noexcept { return (getauxval(AT_HWCAP) & HWCAP_PMULL) != 0; }
#endif

#if defined(KESTRUNE_CRC_X86) || defined(KESTRUNE_CRC_ARM)
// Shuffle indices that move a block by t bytes, 1 <= t <= 15, read sixteen from an offset: from
// 16 - t, lane j < t takes lane j + 16 - t, the block's top t bytes brought down; from 32 - t,
// lane j >= t takes lane j - t, the block moved up by t bytes. An index with its top bit set
// gives zero, in PSHUFB as in TBL.
constexpr std::array<std::uint8_t, 48> shift_lanes{
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
};
// Read sixteen from 16 - t: ones in the lanes below t.
constexpr std::array<std::uint8_t, 32> low_lanes{
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

// The message is folded four blocks at a time, so that four products are under way at once, then
// the four blocks into one, then block by block, then the bytes after the last block.
constexpr auto fold_4_blocks = page_crc_fold_by(512);
constexpr auto fold_1_block = page_crc_fold_by(128);

// The register after the message folded into block x so far and the `left` bytes at p after it:
// they are folded in block by block, then the bytes after the last block.
KESTRUNE_FOLD_TARGET std::uint32_t fold_rest(block x, const std::uint8_t* p, std::size_t left)
{
    for (; left >= 16; p += 16, left -= 16) {
        x = fold(x, fold_1_block, load_block(p));
    }
    if (left > 0) {
        // The message's last sixteen bytes end with the `left` not yet folded. They are appended
        // to x: x's top `left` bytes, carried over a block, plus x moved up by `left` bytes and
        // those bytes in the lanes it leaves.
        const block last = load_block(p + left - 16);
        const block top = shuffle(x, shift_lanes.data() + 16 - left);
        const block rest = combined(shuffle(x, shift_lanes.data() + 32 - left), masked(last, low_lanes.data() + 16 - left));
        x = fold(top, fold_1_block, rest);
    }
    return reduce(x);
}

KESTRUNE_FOLD_TARGET std::uint32_t fold_message(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 16) {
        return page_crc_update(crc, bytes);
    }
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size() - 16;
    block x = with_register(load_block(p), crc);
    p += 16;
    if (left >= 48) {
        block x1 = load_block(p);
        block x2 = load_block(p + 16);
        block x3 = load_block(p + 32);
        for (p += 48, left -= 48; left >= 64; p += 64, left -= 64) {
            x = fold(x, fold_4_blocks, load_block(p));
            x1 = fold(x1, fold_4_blocks, load_block(p + 16));
            x2 = fold(x2, fold_4_blocks, load_block(p + 32));
            x3 = fold(x3, fold_4_blocks, load_block(p + 48));
        }
        x = fold(fold(fold(x, fold_1_block, x1), fold_1_block, x2), fold_1_block, x3);
    }
    return fold_rest(x, p, left);
}

#if defined(KESTRUNE_FOLD_AVX)
// VPCLMULQDQ multiplies in both halves of a 256-bit register at once: the message is folded eight
// blocks at a time in four such registers, two blocks each, which are then folded into one block
// and the rest goes as above. Where the processor has it (and AVX2); valgrind has it not.
#define KESTRUNE_FOLD_WIDE_TARGET __attribute__((target("pclmul,avx2,vpclmulqdq")))
constexpr auto fold_8_blocks = page_crc_fold_by(1024);
constexpr auto fold_2_blocks = page_crc_fold_by(256);

// Two blocks of the message from p, each as load_block makes it, in the register's two halves.
[[gnu::always_inline]] inline KESTRUNE_FOLD_WIDE_TARGET __m256i load_blocks(const std::uint8_t* p)
{
    const __m256i reverse = _mm256_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8,
                                            9, 10, 11, 12, 13, 14, 15);
    return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), reverse);
}

// Each half of x carried as far as `k` says, plus the same half of `next`.
[[gnu::always_inline]] inline KESTRUNE_FOLD_WIDE_TARGET __m256i fold_both(__m256i x, page_crc_fold_constants k, __m256i next)
{
    const __m256i by = _mm256_set_epi64x(k.high, k.low, k.high, k.low);
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(x, by, 0x11), _mm256_clmulepi64_epi128(x, by, 0x00)),
                            next);
}

KESTRUNE_FOLD_WIDE_TARGET std::uint32_t update_folding_wide(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 128) {
        return fold_message(crc, bytes);
    }
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size() - 128;
    __m256i y0 = _mm256_xor_si256(load_blocks(p), _mm256_set_epi32(0, 0, 0, 0, static_cast<int>(crc), 0, 0, 0));
    __m256i y1 = load_blocks(p + 32);
    __m256i y2 = load_blocks(p + 64);
    __m256i y3 = load_blocks(p + 96);
    for (p += 128; left >= 128; p += 128, left -= 128) {
        y0 = fold_both(y0, fold_8_blocks, load_blocks(p));
        y1 = fold_both(y1, fold_8_blocks, load_blocks(p + 32));
        y2 = fold_both(y2, fold_8_blocks, load_blocks(p + 64));
        y3 = fold_both(y3, fold_8_blocks, load_blocks(p + 96));
    }
    // Blocks 0 and 1 onto 4 and 5, 2 and 3 onto 6 and 7; those onto 6 and 7; then 6 onto 7.
    y0 = fold_both(y0, fold_4_blocks, y2);
    y1 = fold_both(y1, fold_4_blocks, y3);
    y0 = fold_both(y0, fold_2_blocks, y1);
    const block x = fold(_mm256_castsi256_si128(y0), fold_1_block, _mm256_extracti128_si256(y0, 1));
    return fold_rest(x, p, left);
}

bool has_wide() noexcept
{
    __builtin_cpu_init();
    return has_avx() && static_cast<bool>(__builtin_cpu_supports("avx2")) &&
           static_cast<bool>(__builtin_cpu_supports("vpclmulqdq"));
}
#endif

#if defined(_MSC_VER) && !defined(__clang__)
std::uint32_t update_folding(std::uint32_t crc, std::span<const std::uint8_t> bytes) { return fold_message(crc, bytes); }
#elif defined(KESTRUNE_CRC_X86)
__attribute__((target("pclmul,ssse3"))) std::uint32_t update_folding(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    return fold_message(crc, bytes);
}
__attribute__((target("pclmul,avx"))) std::uint32_t update_folding_avx(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    return fold_message(crc, bytes);
}
#else
__attribute__((target("+crypto"))) std::uint32_t update_folding(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    return fold_message(crc, bytes);
}
#endif
#endif

const std::array paths{
    page_crc_path{"portable", update_portable, true},
#if defined(KESTRUNE_CRC_X86) || defined(KESTRUNE_CRC_ARM)
    page_crc_path{hardware_name, update_folding, has_hardware()},
#endif
#if defined(KESTRUNE_FOLD_AVX)
    page_crc_path{"pclmul-avx", update_folding_avx, has_avx()},
    page_crc_path{"vpclmulqdq", update_folding_wide, has_wide()},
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
