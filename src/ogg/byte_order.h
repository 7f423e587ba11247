// Little-endian fields of Ogg and Vorbis headers, assembled and stored byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrune {

// Returns the bytes of `field` (at most 8) as an unsigned number, least significant byte first.
constexpr std::uint64_t read_le(std::span<const std::uint8_t> field)
{
    std::uint64_t value = 0;
    for (std::size_t i = field.size(); i-- > 0;) {
        value = (value << 8U) | field[i];
    }
    return value;
}

// Stores the low field.size() bytes (at most 8) of `value` into `field`, least significant byte first.
constexpr void write_le(std::span<std::uint8_t> field, std::uint64_t value)
{
    for (std::size_t i = 0; i < field.size(); ++i) {
        field[i] = static_cast<std::uint8_t>(value >> (8U * i));
    }
}

}  // namespace kestrune
