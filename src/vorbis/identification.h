// The Vorbis identification header, the first packet of a Vorbis stream (Vorbis I, section 4.2.2).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kestrune {

// Packet type 1, the codec name, and Vorbis version 0 as a 32-bit little-endian number.
inline constexpr std::array<std::uint8_t, 11> vorbis_id_prefix{0x01, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0};
inline constexpr std::size_t channels_offset = 11;     // audio channels, one byte
inline constexpr std::size_t sample_rate_offset = 12;  // 32-bit little-endian
inline constexpr std::size_t sample_rate_width = 4;
inline constexpr std::size_t block_sizes_offset = 28;  // low four bits blocksize_0, high four blocksize_1
inline constexpr std::size_t framing_offset = 29;      // bit 0 must be set
inline constexpr std::size_t identification_length = 30;

// Every Vorbis header packet starts with its type and the codec name.
inline constexpr std::size_t header_prefix_length = 7;

struct vorbis_identification {
    std::uint8_t channels;
    std::uint32_t sample_rate;
    std::uint32_t block_size[2];  // blocksize_0 and blocksize_1, in samples
};

// Reads an identification packet (or at least its first 30 bytes). Nothing when it is not one a
// decoder accepts: wrong prefix, no channels, rate 0, block sizes outside 64 to 8192 or with
// blocksize_0 above blocksize_1, or no framing bit.
std::optional<vorbis_identification> read_identification(std::span<const std::uint8_t> packet);

// The sample rate of the identification header that `packet` starts with: what the first page is
// checked for. Nothing without the prefix, or for a rate of 0, which Vorbis forbids and a length
// could not be divided by; read_identification checks the rest, as the forward read does.
std::optional<std::uint32_t> identification_rate(std::span<const std::uint8_t> packet);

// Whether `packet` starts as a Vorbis header of the given type: 1, 3 or 5, then "vorbis".
bool is_vorbis_header(std::span<const std::uint8_t> packet, std::uint8_t type);

}  // namespace kestrune
