// What makes bytes an Ogg page (RFC 3533): a header whose lacing values say how long the page is,
// lying whole in the file, and a stored checksum that matches. Pages read forward and candidates
// found backward are held to these same rules.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "ogg/page_header.h"

namespace kestrune {

// The largest page: 27 header bytes, 255 lacing values and 255 × 255 body bytes.
inline constexpr std::int64_t largest_page_length = 27 + 255 + std::int64_t{255} * 255;

struct page_extent {
    std::uint32_t header_length;  // 27 + the segment count
    std::uint32_t body_length;    // the sum of the lacing values

    [[nodiscard]] std::int64_t length() const { return std::int64_t{header_length} + body_length; }
};

// Reads the extent of the page whose first bytes are `bytes` (up to its whole header), given that
// `left` bytes of the file remain from its first byte. Nothing when `bytes` does not start with
// the capture pattern, or the page's header, lacing values or body would run past the file's end.
std::optional<page_extent> page_extent_at(std::span<const std::uint8_t> bytes, std::int64_t left);

// The same for bytes whose capture pattern the caller has already judged: the extent that the
// segment count and lacing values claim, or nothing when it would run past `left`.
std::optional<page_extent> claimed_extent(std::span<const std::uint8_t> bytes, std::int64_t left);

// The checksum register after a page's fixed header, bytes 0-25, with the checksum field taken as
// zero: the segment table and the body are fed into it after that.
std::uint32_t fixed_header_crc(std::span<const std::uint8_t> header);

// The checksum stored in header bytes 22-25.
std::uint32_t stored_crc(std::span<const std::uint8_t> header);

// Whether the page made of `header` (its header_length bytes) and `body` matches its stored checksum.
bool page_verifies(std::span<const std::uint8_t> header, std::span<const std::uint8_t> body);

// The same for a whole page in bytes the caller may change: its checksum field is zeroed for the
// count, in one pass over the page, and put back.
bool page_verifies_in_place(std::span<std::uint8_t> page);

}  // namespace kestrune
