// One logical stream's packets, read forward from the start of the file (RFC 3533).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <streambuf>
#include <vector>

#include "ogg/page_header.h"

namespace kestrune {

// Reads pages one after another from offset 0: each must begin where the one before ended and
// verify its checksum. Pages of other streams are passed over; the stream's own pages are split
// into packets by their lacing values. At a gap in the stream's page sequence numbers the packet
// in progress is dropped, and so is the rest of a packet that the page after the gap continues;
// gaps() counts them. The reader stops for good at the first irregularity: bytes that are no
// verified page, a page that would run past `limit`, or a continuation flag that disagrees with
// the packet in progress. The page at `verified`, whose checksum is known to match, is not checked again.
class packet_reader {
public:
    packet_reader(std::streambuf& stream, std::uint32_t serial, std::int64_t limit, std::int64_t verified = -1);

    struct packet {
        std::uint64_t size;         // the whole packet's length in bytes
        bool last_on_page;          // no later packet ends on the page where this one ends
        std::uint64_t page_granule; // the granule position of that page
    };

    // Reads the next packet of the stream and keeps its first `keep` bytes (or all of a shorter
    // one) in `bytes`; the rest is passed over. Nothing once the stream ends or is irregular.
    std::optional<packet> next(std::vector<std::uint8_t>& bytes, std::size_t keep);

    // The gaps met in the stream's page sequence numbers so far.
    [[nodiscard]] std::uint32_t gaps() const { return gaps_; }
    // The pages read so far that begin a stream, of any stream.
    [[nodiscard]] std::uint32_t beginnings() const { return beginnings_; }

private:
    // Moves to the stream's next page and verifies it; false when there is none to read.
    bool next_page();

    std::streambuf& stream_;
    std::uint32_t serial_;
    std::int64_t limit_;
    std::int64_t verified_;
    std::int64_t position_ = 0;                     // where the next page must begin
    std::optional<std::uint32_t> sequence_;         // of the stream's latest page
    ogg_page_header header_{};
    static constexpr std::size_t max_body_length = std::size_t{255} * 255;
    std::unique_ptr<std::uint8_t[]> body_;          // the current page's body
    std::size_t segment_ = 0;                       // the next lacing value to take
    std::size_t segments_ = 0;
    std::size_t last_packet_end_ = 0;               // one past the page's last lacing value below 255
    std::size_t body_at_ = 0;                       // where the next segment starts in body_
    std::uint32_t gaps_ = 0;
    std::uint32_t beginnings_ = 0;
    bool after_gap_ = false;                        // the current page follows a gap
    bool stopped_ = false;
};

}  // namespace kestrune
