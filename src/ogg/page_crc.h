// The Ogg page checksum (RFC 3533): CRC-32 with polynomial 0x04C11DB7, most significant bit first,
// initial value 0, no final XOR, over the whole page with the checksum field taken as zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <streambuf>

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

// The product a·b of two registers, modulo the generator: b's bits from the top, doubling the
// product at each step and adding `a` where b has a 1.
constexpr std::uint32_t page_crc_multiply(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t product = 0;
    for (int bit = 31; bit >= 0; --bit) {
        product = times_x(product);
        if (((b >> static_cast<unsigned>(bit)) & 1U) != 0) {
            product ^= a;
        }
    }
    return product;
}

// Entry k is x^(8·2^k) modulo the generator: what the register is multiplied by when 2^k zero
// bytes are fed. Each entry is the square of the one before.
constexpr std::array<std::uint32_t, 64> make_zero_byte_powers()
{
    std::array<std::uint32_t, 64> powers{};
    powers[0] = 0x100;  // x^8
    for (std::size_t k = 1; k < powers.size(); ++k) {
        powers[k] = page_crc_multiply(powers[k - 1], powers[k - 1]);
    }
    return powers;
}

inline constexpr std::array<std::uint32_t, 64> page_crc_zero_byte_powers = make_zero_byte_powers();

// The register after `count` zero bytes are fed into `crc`, in one multiplication per set bit of
// `count` instead of one step per byte.
constexpr std::uint32_t page_crc_zeros(std::uint32_t crc, std::uint64_t count)
{
    for (std::size_t k = 0; count != 0; ++k, count >>= 1U) {
        if ((count & 1U) != 0) {
            crc = page_crc_multiply(crc, page_crc_zero_byte_powers[k]);
        }
    }
    return crc;
}

// The checksum of a page whose header changed from `before` to `after` (same length, same checksum
// field) with `body_length` body bytes following, given `crc`, the page's checksum before. The
// checksum is linear, so it changes by the checksum of the difference carried over the body, and
// the body need not be read again.
std::uint32_t page_crc_after_change(std::uint32_t crc, std::span<const std::uint8_t> before,
                                    std::span<const std::uint8_t> after, std::uint32_t body_length);

// Checksum of a page whose first header_length bytes lie in `header` and whose body_length body
// bytes are read from `stream`, standing at the first body byte; it is left behind the last byte read.
// Zeroes header bytes 22-25 first. A body cut short prints "Could not calculate crc." and gives nothing.
std::optional<std::uint32_t> page_crc(ogg_page_header& header, std::uint32_t header_length,
                                      std::uint32_t body_length, std::streambuf& stream, std::ostream& out);

}  // namespace kestrune
