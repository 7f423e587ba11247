// The search for the last page of one logical stream, from the end of the file down.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <streambuf>
#include <vector>

#include "ogg/page_header.h"

namespace kestrune {

// Where a file holds no data: given an offset `at`, the lowest offset from which the file is a hole
// (zeros, nothing stored) up to `at`; `at` itself where data lies just below it or nobody can say.
using hole_finder = std::function<std::int64_t(std::int64_t at)>;

// Where the last page lies and how long its header and body are.
struct last_page {
    std::int64_t position;  // offset of the page's first byte
    std::uint32_t header_length;
    std::uint32_t body_length;
    std::int64_t file_size;             // the file's size when the page was found
    std::vector<std::uint8_t> bytes;    // the page as verified, header and body

    [[nodiscard]] std::int64_t end() const { return position + header_length + body_length; }
    [[nodiscard]] page_view view() const { return page_view(bytes); }
};

// Why no last page was found.
enum class last_page_error : std::uint8_t {
    unreadable,  // the file's size or a read failed
    not_found,   // no page qualifies, or the last one's position is above the highest asked for
    chained,     // a verified page above it begins a stream: a chained file
    end_at_zero, // a verified page of the stream at position 0 lies above it, which readers take
                 // for the stream's end
};

// Scans backwards from the end of the file for the highest offset, `lowest` or above, at which a page
// of the stream `serial` starts that carries a granule position other than -1 and 0. A page must
// lie whole in the file, its stored checksum must match, and no lower verified page may lie
// around it; verified pages of other streams, or without a position, are passed over. When no
// such page is found, its position is above `highest` (the largest the caller can write), a read
// fails, a verified page above it begins a stream (a chained file), or one of the stream at
// position 0 lies above it, gives nothing, with the reason in `error`. Reads each
// byte of the tail once, holding a bounded part of it; a long hole that `hole_below` finds is
// passed over unread, since it holds no page.
std::optional<last_page> find_last_page(std::streambuf& stream, std::uint32_t serial, std::int64_t lowest,
                                        std::uint64_t highest, last_page_error& error, const hole_finder& hole_below = {});

}  // namespace kestrune
