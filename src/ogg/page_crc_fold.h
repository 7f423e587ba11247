// The page checksum by carry-less multiplication, where the processor has it: PCLMULQDQ on x86,
// PMULL on aarch64. It gives the same register as page_crc_update, many times faster on pages of
// more than a few dozen bytes; the choice is made once per run.
#pragma once

#include <cstdint>
#include <span>

#include "ogg/page_crc.h"

namespace kestrune {

// x^n modulo the generator: what a register of 1 becomes after n zero bits.
constexpr std::uint32_t page_crc_x_power(unsigned n)
{
    std::uint32_t r = 1;
    for (; n > 0; --n) {
        r = times_x(r);
    }
    return r;
}

// Folding carries a 128-bit block `bits` further along the message: its high 64 bits are
// multiplied by x^(bits+64) and its low 64 bits by x^bits, both modulo the generator, and the two
// products, of at most 95 bits, are added to the block found there.
struct page_crc_fold_constants {
    std::uint32_t high;
    std::uint32_t low;
};

constexpr page_crc_fold_constants page_crc_fold_by(unsigned bits)
{
    return {page_crc_x_power(bits + 64), page_crc_x_power(bits)};
}

// The quotient of x^64 by the generator (x^32 + page_crc_polynomial), of degree 32: with it a
// 64-bit remainder is reduced to the register by two products (Barrett's reduction).
constexpr std::uint64_t page_crc_barrett_quotient()
{
    // Long division: `remainder` holds the dividend's bits from x^(i+32) down to x^i.
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    for (int i = 64; i >= 0; --i) {
        remainder = (remainder << 1U) | (i == 64 ? 1U : 0U);
        if ((remainder >> 32U) != 0) {
            remainder ^= (std::uint64_t{1} << 32U) | page_crc_polynomial;
            quotient |= std::uint64_t{1} << static_cast<unsigned>(i);
        }
    }
    return quotient;
}

// One way of computing page_crc_update, and whether this processor can run it.
struct page_crc_path {
    const char* name;
    std::uint32_t (*update)(std::uint32_t crc, std::span<const std::uint8_t> bytes);
    bool available;
};

// Every path built into this program, the portable one first.
std::span<const page_crc_path> page_crc_paths();

// page_crc_update by the fastest path this processor has, chosen on the first call. With the
// environment variable KESTRUNE_CRC=portable, the table-driven one, as on other machines.
std::uint32_t page_crc_update_fast(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace kestrune
