// The Ogg page checksum (RFC 3533): CRC-32 with polynomial 0x04C11DB7, most significant bit first,
// initial value 0, no final XOR, over the whole page with the checksum field taken as zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ogg/page_header.h"

namespace kestrune {

inline constexpr std::uint32_t page_crc_polynomial = 0x04C11DB7;

// The register holds a polynomial over GF(2), bit i the coefficient of x^i. Feeding a zero bit
// multiplies it by x modulo the generator: shift left, and XOR in the polynomial whenever the bit
// shifted out is 1.
constexpr std::uint32_t times_x(std::uint32_t r)
{
    return (r & 0x80000000U) != 0 ? (r << 1U) ^ page_crc_polynomial : r << 1U;
}

// Entry i is the register after shifting byte i, placed in the top eight bits of a zero register,
// left eight times: i·x^32 modulo the generator, what one byte contributes to the register.
constexpr std::array<std::uint32_t, 256> make_page_crc_table()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        std::uint32_t r = i << 24U;
        for (int bit = 0; bit < 8; ++bit) {
            r = times_x(r);
        }
        table[i] = r;
    }
    return table;
}

// Built at compile time: nothing is computed when the program starts.
inline constexpr std::array<std::uint32_t, 256> page_crc_table = make_page_crc_table();

// Slicing by sixteen: table k gives what a byte contributes when k more bytes follow it, so sixteen
// bytes cost sixteen independent look-ups instead of sixteen dependent steps. Entry i of table k is
// entry i of table k-1 carried over one more zero byte: i·x^(32+8k) modulo the generator.
constexpr std::array<std::array<std::uint32_t, 256>, 16> make_page_crc_slices()
{
    std::array<std::array<std::uint32_t, 256>, 16> slices{};
    slices[0] = page_crc_table;
    for (std::size_t k = 1; k < slices.size(); ++k) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t r = slices[k - 1][i];
            slices[k][i] = (r << 8U) ^ page_crc_table[r >> 24U];
        }
    }
    return slices;
}

inline constexpr std::array<std::array<std::uint32_t, 256>, 16> page_crc_slices = make_page_crc_slices();

// Feeds `bytes` into the checksum register `crc` and returns the new register.
constexpr std::uint32_t page_crc_update(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    const auto& t = page_crc_slices;
    constexpr std::size_t n = page_crc_slices.size();
    std::size_t i = 0;
    for (; i + n <= bytes.size(); i += n) {
        const auto b = bytes.subspan(i, n);
        // The register meets the first four bytes; the other twelve are looked up as they stand.
        const std::uint32_t r =
            crc ^ (std::uint32_t{b[0]} << 24U | std::uint32_t{b[1]} << 16U | std::uint32_t{b[2]} << 8U | b[3]);
        crc = t[n - 1][r >> 24U] ^ t[n - 2][(r >> 16U) & 0xFFU] ^ t[n - 3][(r >> 8U) & 0xFFU] ^ t[n - 4][r & 0xFFU];
        for (std::size_t j = 4; j < n; ++j) {
            crc ^= t[n - 1 - j][b[j]];
        }
    }
    for (; i < bytes.size(); ++i) {
        crc = (crc << 8U) ^ page_crc_table[(crc >> 24U) ^ bytes[i]];
    }
    return crc;
}

// Entry t is t·x^32 modulo the generator for t below 16: what the top four bits of the register
// contribute once they are shifted out of it.
constexpr std::array<std::uint32_t, 16> make_nibble_reduction()
{
    std::array<std::uint32_t, 16> table{};
    for (std::uint32_t t = 0; t < table.size(); ++t) {
        std::uint32_t r = t << 28U;
        for (int bit = 0; bit < 4; ++bit) {
            r = times_x(r);
        }
        table[t] = r;
    }
    return table;
}

inline constexpr std::array<std::uint32_t, 16> page_crc_nibble_reduction = make_nibble_reduction();

// The sixteen multiples of `a` by the polynomials of degree below 4: a, a·x, a·x^2, a·x^3 and
// their sums.
constexpr std::array<std::uint32_t, 16> page_crc_nibble_multiples(std::uint32_t a)
{
    std::array<std::uint32_t, 16> multiples{};
    multiples[1] = a;
    multiples[2] = times_x(a);
    multiples[4] = times_x(multiples[2]);
    multiples[8] = times_x(multiples[4]);
    for (std::uint32_t i = 3; i < multiples.size(); ++i) {
        const std::uint32_t low = i & (~i + 1U);  // the lowest set bit
        multiples[i] = multiples[low] ^ multiples[i ^ low];
    }
    return multiples;
}

// The product of `a` and the register whose nibble multiples are `multiples`: a's bits four at a
// time from the top, multiplying the product by x^4 and adding the multiple that they select.
constexpr std::uint32_t page_crc_multiply_by(std::uint32_t a, const std::array<std::uint32_t, 16>& multiples)
{
    std::uint32_t product = 0;
    for (unsigned shift = 32; shift > 0;) {
        shift -= 4;
        product = (product << 4U) ^ page_crc_nibble_reduction[product >> 28U] ^ multiples[(a >> shift) & 0xFU];
    }
    return product;
}

// The product a·b of two registers, modulo the generator.
constexpr std::uint32_t page_crc_multiply(std::uint32_t a, std::uint32_t b)
{
    return page_crc_multiply_by(a, page_crc_nibble_multiples(b));
}

// Entry [k][d] is x^(8·d·256^k) modulo the generator: what the register is multiplied by when
// d·256^k zero bytes are fed. A count of zero bytes then costs one product per non-zero byte of it.
constexpr std::array<std::array<std::uint32_t, 256>, 8> make_zero_byte_powers()
{
    std::array<std::array<std::uint32_t, 256>, 8> powers{};
    std::uint32_t unit = 0x100;  // x^8, one zero byte
    for (auto& digit : powers) {
        digit[0] = 1;
        for (std::size_t d = 1; d < digit.size(); ++d) {
            digit[d] = page_crc_multiply(digit[d - 1], unit);
        }
        unit = page_crc_multiply(digit[255], unit);  // x^(8·256^(k+1))
    }
    return powers;
}

inline constexpr std::array<std::array<std::uint32_t, 256>, 8> page_crc_zero_byte_powers = make_zero_byte_powers();

// Entry [k][d][t] is t·x^(8·d·256^k) for the sixteen t of degree below 4: the powers for counts
// below 65536, the lengths of pages, with their multiples ready, so that carrying a register
// over them costs two products of eight table steps.
constexpr std::array<std::array<std::array<std::uint32_t, 16>, 256>, 2> make_zero_byte_multiples()
{
    std::array<std::array<std::array<std::uint32_t, 16>, 256>, 2> multiples{};
    for (std::size_t k = 0; k < multiples.size(); ++k) {
        for (std::size_t d = 0; d < 256; ++d) {
            multiples[k][d] = page_crc_nibble_multiples(page_crc_zero_byte_powers[k][d]);
        }
    }
    return multiples;
}

inline constexpr auto page_crc_zero_byte_multiples = make_zero_byte_multiples();

// The register after `count` zero bytes are fed into `crc`: one multiplication per non-zero byte of
// `count` instead of one step per zero byte.
constexpr std::uint32_t page_crc_zeros(std::uint32_t crc, std::uint64_t count)
{
    for (std::size_t k = 0; count != 0; ++k, count >>= 8U) {
        const auto digit = static_cast<std::size_t>(count & 0xFFU);
        if (digit != 0) {
            crc = k < page_crc_zero_byte_multiples.size()
                      ? page_crc_multiply_by(crc, page_crc_zero_byte_multiples[k][digit])
                      : page_crc_multiply(crc, page_crc_zero_byte_powers[k][digit]);
        }
    }
    return crc;
}

// x^-128 modulo the generator, the inverse of feeding sixteen zero bytes. The generator's constant
// term is 1, so x·((generator - 1) / x) = 1 modulo it: x^-1 is the generator without its constant
// term, shifted right once; squared seven times it is x^-128.
constexpr std::uint32_t make_inverse_of_16_zero_bytes()
{
    std::uint32_t power = (page_crc_polynomial >> 1U) | 0x80000000U;
    for (int squaring = 0; squaring < 7; ++squaring) {
        power = page_crc_multiply(power, power);
    }
    return power;
}

inline constexpr std::uint32_t page_crc_inverse_16 = make_inverse_of_16_zero_bytes();
static_assert(page_crc_multiply(page_crc_inverse_16, page_crc_zeros(1, 16)) == 1);

// Entry [j][v] is v·x^(8j)·x^-128: byte j of a register (j = 3 the top) multiplied by x^-128, so
// a register is multiplied by x^-128 in four look-ups.
constexpr std::array<std::array<std::uint32_t, 256>, 4> make_inverse_16_table()
{
    std::array<std::array<std::uint32_t, 256>, 4> table{};
    for (std::uint32_t j = 0; j < table.size(); ++j) {
        for (std::uint32_t v = 0; v < 256; ++v) {
            table[j][v] = page_crc_multiply(v << (8U * j), page_crc_inverse_16);
        }
    }
    return table;
}

inline constexpr std::array<std::array<std::uint32_t, 256>, 4> page_crc_inverse_16_table = make_inverse_16_table();

// The register before the sixteen `bytes` were fed, given `after`, the register after them:
// page_crc_update(page_crc_back16(after, bytes), bytes) == after. Feeding adds the bytes' own
// checksum to the register times x^128, so it is taken away and the rest divided by x^128.
constexpr std::uint32_t page_crc_back16(std::uint32_t after, std::span<const std::uint8_t, 16> bytes)
{
    // The bytes' own checksum, the sixteen-byte step of page_crc_update from a zero register.
    const auto& t = page_crc_slices;
    std::uint32_t own = 0;
    for (std::size_t j = 0; j < bytes.size(); ++j) {
        own ^= t[bytes.size() - 1 - j][bytes[j]];
    }
    const std::uint32_t r = after ^ own;
    const auto& inverse = page_crc_inverse_16_table;
    return inverse[3][r >> 24U] ^ inverse[2][(r >> 16U) & 0xFFU] ^ inverse[1][(r >> 8U) & 0xFFU] ^ inverse[0][r & 0xFFU];
}

// The checksum of a page whose header changed from `before` to `after` (same length, same checksum
// field) with `body_length` body bytes following, given `crc`, the page's checksum before. The
// checksum is linear, so it changes by the checksum of the difference carried over the body, and
// the body need not be read again.
std::uint32_t page_crc_after_change(std::uint32_t crc, std::span<const std::uint8_t> before,
                                    std::span<const std::uint8_t> after, std::uint32_t body_length);

}  // namespace kestrune
