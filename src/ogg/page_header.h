// One Ogg page header (RFC 3533) held as the raw bytes of the file, its segment table, and a view
// that reads its fields by name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <streambuf>

#include "ogg/byte_order.h"

namespace kestrune {

// The 27 fixed header bytes and room for the largest segment table, 255 lacing values.
using ogg_page_header = std::array<std::uint8_t, 27 + 255>;

// Byte offsets into ogg_page_header.
inline constexpr std::size_t capture_offset = 0;        // "OggS" and stream structure version 0
inline constexpr std::size_t capture_length = 5;
inline constexpr std::size_t flags_offset = 5;          // header type flags
inline constexpr std::size_t granule_offset = 6;        // 64-bit little-endian granule position
inline constexpr std::size_t granule_width = 8;
inline constexpr std::size_t granule_patch_width = 6;   // only bytes 6 to 11 are rewritten
inline constexpr std::size_t serial_offset = 14;        // 32-bit little-endian stream serial number
inline constexpr std::size_t serial_width = 4;
inline constexpr std::size_t sequence_offset = 18;      // 32-bit little-endian page sequence number
inline constexpr std::size_t sequence_width = 4;
inline constexpr std::size_t checksum_offset = 22;      // 32-bit little-endian page checksum
inline constexpr std::size_t checksum_width = 4;
inline constexpr std::size_t fixed_header_length = 26;  // bytes the caller reads before the segment count
inline constexpr std::size_t segment_count_offset = 26;
inline constexpr std::size_t lacing_offset = 27;

// Header type flag: the page's first segment continues a packet begun on an earlier page.
inline constexpr std::uint8_t continued_flag = 0x01;
// Header type flag: the page begins a logical stream.
inline constexpr std::uint8_t begins_stream_flag = 0x02;
// The granule position of a page on which no packet ends: all eight bytes FF, that is -1.
inline constexpr std::uint64_t no_granule_position = 0xFFFFFFFFFFFFFFFFU;

// "OggS" followed by stream structure version 0: what a page starts with.
inline constexpr std::array<std::uint8_t, capture_length> capture_pattern{'O', 'g', 'g', 'S', 0};

// A page as its bytes, header first: its fields by name. The bytes must hold the 27 fixed header
// bytes, and the lacing values for lacing(), header() and body(); they must outlive the view.
class page_view {
public:
    constexpr explicit page_view(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    [[nodiscard]] constexpr std::uint8_t version() const { return bytes_[capture_length - 1]; }
    [[nodiscard]] constexpr std::uint8_t flags() const { return bytes_[flags_offset]; }
    [[nodiscard]] constexpr bool continued() const { return (flags() & continued_flag) != 0; }
    [[nodiscard]] constexpr bool begins_stream() const { return (flags() & begins_stream_flag) != 0; }
    [[nodiscard]] constexpr std::uint64_t granule() const { return field(granule_offset, granule_width); }
    [[nodiscard]] constexpr std::uint32_t serial() const
    {
        return static_cast<std::uint32_t>(field(serial_offset, serial_width));
    }
    [[nodiscard]] constexpr std::uint32_t sequence() const
    {
        return static_cast<std::uint32_t>(field(sequence_offset, sequence_width));
    }
    [[nodiscard]] constexpr std::uint32_t checksum() const
    {
        return static_cast<std::uint32_t>(field(checksum_offset, checksum_width));
    }
    [[nodiscard]] constexpr std::uint8_t segments() const { return bytes_[segment_count_offset]; }
    [[nodiscard]] constexpr std::uint8_t lacing(std::size_t segment) const { return bytes_[lacing_offset + segment]; }
    [[nodiscard]] constexpr std::uint32_t header_length() const { return lacing_offset + segments(); }
    [[nodiscard]] constexpr std::span<const std::uint8_t> header() const { return bytes_.first(header_length()); }
    // The bytes held after the header: the body, where the view holds the whole page.
    [[nodiscard]] constexpr std::span<const std::uint8_t> body() const { return bytes_.subspan(header_length()); }

private:
    [[nodiscard]] constexpr std::uint64_t field(std::size_t offset, std::size_t width) const
    {
        return read_le(bytes_.subspan(offset, width));
    }

    std::span<const std::uint8_t> bytes_;
};

// Reads the segment count and lacing values into header bytes 26 onwards, from a stream standing at
// byte 26 of a page. Returns the body length (sum of the lacing values) and sets header_length to
// 27 + segments, leaving the stream at the first body byte. A short read gives 0 and header_length 0.
std::uint32_t read_segment_table(std::streambuf& stream, ogg_page_header& header,
                                 std::uint32_t& header_length);

}  // namespace kestrune
