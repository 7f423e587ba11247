// The Ogg page checksum (RFC 3533): CRC-32 with polynomial 0x04C11DB7, most significant bit first,
// initial value 0, no final XOR, over the whole page with the checksum field taken as zero.
#pragma once

#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <ostream>
#include <span>
#include <streambuf>

#include "ogg/page_header.h"

namespace kestrune {

inline constexpr std::uint32_t page_crc_polynomial = 0x04C11DB7;

// Entry i is the register after shifting byte i, placed in the top eight bits of a zero register,
// left eight times, XOR-ing in the polynomial whenever the bit shifted out is 1.
constexpr std::array<std::uint32_t, 256> make_page_crc_table()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        std::uint32_t r = i << 24U;
        for (int bit = 0; bit < 8; ++bit) {
            r = (r & 0x80000000U) != 0 ? (r << 1U) ^ page_crc_polynomial : r << 1U;
        }
        table[i] = r;
    }
    return table;
}

// Built at compile time: nothing is computed when the program starts.
inline constexpr std::array<std::uint32_t, 256> page_crc_table = make_page_crc_table();

// Feeds `bytes` into the checksum register `crc` and returns the new register.
constexpr std::uint32_t page_crc_update(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    return std::accumulate(bytes.begin(), bytes.end(), crc, [](std::uint32_t r, std::uint8_t b) {
        return (r << 8U) ^ page_crc_table[(r >> 24U) ^ b];
    });
}

// Checksum of a page whose first header_length bytes lie in `header` and whose body_length body
// bytes are read from `stream`, standing at the first body byte; it is left behind the last byte read.
// Zeroes header bytes 22-25 first. A body cut short prints "Could not calculate crc." and gives nothing.
std::optional<std::uint32_t> page_crc(ogg_page_header& header, std::uint32_t header_length,
                                      std::uint32_t body_length, std::streambuf& stream, std::ostream& out);

}  // namespace kestrune
