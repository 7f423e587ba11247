// One logical stream's packets, read forward from the start of the file (RFC 3533).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <streambuf>
#include <vector>

#include "ogg/page_header.h"

namespace kestrune {

// Reads pages one after another from offset 0: each must begin where the one before ended and
// verify its checksum. Pages of other streams are passed over, whatever their version byte; the
// stream's own pages must be version 0 and are split into packets by their lacing values. At a
// gap in the stream's page sequence numbers the packet in progress is dropped, and so is the rest
// of a packet that the pages after the gap continue; gaps() counts them. The reader stops for good
// at the first irregularity: bytes that are no verified page, a page that would run past `limit`,
// or a continuation flag that disagrees with the packet in progress. With `resync`, bytes that are
// no verified page after the first page, but for a page that would run past `limit`, are passed
// over instead, as libogg's sync does, up to the next verified page; skipped() counts them, and a
// lost page of the stream shows as a gap. The page at `verified`, whose checksum is known to
// match, is not checked again; when `verified_page` holds its bytes and its header reads as they
// do, the page is taken from there.
class packet_reader {
public:
    packet_reader(std::streambuf& stream, std::uint32_t serial, std::int64_t limit, std::int64_t verified = -1,
                  std::span<const std::uint8_t> verified_page = {}, bool resync = false);

    struct packet {
        std::uint64_t size;         // the whole packet's length in bytes
        bool last_on_page;          // no later packet ends on the page where this one ends
        std::uint64_t page_granule; // the granule position of that page
        std::int64_t page;          // that page's offset in the file
    };

    // Reads the next packet of the stream and keeps its first `keep` bytes (or all of a shorter
    // one) in `bytes`; the rest is passed over. Nothing once the stream ends or is irregular.
    std::optional<packet> next(std::vector<std::uint8_t>& bytes, std::size_t keep);

    // The same, handing each of the packet's segments in turn to `take(span)` instead of keeping
    // bytes; `drop()` says that what was handed over so far is no packet: a gap lost its rest.
    template <typename Take, typename Drop>
    std::optional<packet> next_segments(Take take, Drop drop);

    // The next packet with its first byte in `first`, or -1 for an empty packet; nothing is kept.
    std::optional<packet> next_first_byte(int& first);
    // The same with its second byte too in `second`, or -1 for a packet of fewer bytes.
    std::optional<packet> next_first_bytes(int& first, int& second);

    // Passes over the packets that begin and end on the page at hand, all but the page's last,
    // handing each one's bytes to `take(std::span<const std::uint8_t>)`: one pass over the lacing
    // values, where next_first_byte would be called for each.
    template <typename Take>
    void pass_packets_on_page(Take take);

    // The gaps met in the stream's page sequence numbers so far.
    [[nodiscard]] std::uint32_t gaps() const { return gaps_; }
    // The pages read so far that begin a stream, of any stream.
    [[nodiscard]] std::uint32_t beginnings() const { return beginnings_; }
    // Those of them that begin this stream: more than one is a chain of links of one serial.
    [[nodiscard]] std::uint32_t own_beginnings() const { return own_beginnings_; }
    // Whether the stream's first page, once read, begins a stream.
    [[nodiscard]] bool first_page_begins_stream() const { return first_begins_; }
    // The bytes passed over so far that were no verified page (with `resync`).
    [[nodiscard]] std::int64_t skipped() const { return skipped_; }
    // Whether a gap in the stream's page numbers came after such bytes: a page of it was lost
    // there, a damaged one, not one that a cutter left out.
    [[nodiscard]] bool lost_page() const { return lost_page_; }
    // Whether passing over such bytes was given up: they ran on for more than a largest page, or
    // cost more to pass over than the stream's bytes. libogg would read on; the end is unknown.
    [[nodiscard]] bool gave_up() const { return gave_up_; }
    // Whether the packet just read ends the page it ends on: the next one begins a new page.
    [[nodiscard]] bool page_ended() const { return segment_ == segments_; }
    // Whether every page up to `limit` has been read, with nothing irregular met on the way.
    [[nodiscard]] bool finished() const { return !irregular_ && position_ == limit_ && segment_ == segments_; }

private:
    // Moves to the stream's next page and verifies it; false when there is none to read.
    bool next_page();
    // A verified page; `limit` reached; bytes that are no page; a page that would run past `limit`.
    enum class page_read : std::uint8_t { page, end, no_page, past_limit };
    // Reads and verifies the page that begins at position_: page_header_ and page_body_ then point
    // at it, in the window or in the verified page, and attempted_ holds its length.
    page_read read_page();
    // Moves position_ to the next capture pattern after it, below `limit`; false when there is
    // none. Gives up (gave_up) more than a largest page beyond `run_from`, where the bytes that are
    // no page began (a hole, or bytes that were never Ogg), or once the bytes passed over and those
    // read for patterns that proved no page come to more than the stream holds and a largest page.
    bool find_next_pattern(std::int64_t run_from);
    // The bytes from `offset` up to the window's end: at least `count` of them, unless fewer lie
    // below `limit` or can be read. The window is moved to `offset` and filled when it holds
    // fewer, which ends what earlier spans of it pointed at.
    std::span<std::uint8_t> bytes_from(std::int64_t offset, std::size_t count)
    {
        const auto from = static_cast<std::uint64_t>(offset - window_at_);  // wraps below the window
        if (from <= window_length_ && window_length_ - static_cast<std::size_t>(from) >= count) {
            return {window_.get() + static_cast<std::size_t>(from), window_length_ - static_cast<std::size_t>(from)};
        }
        return fill_window(offset, count);
    }
    // bytes_from when the window holds fewer than `count` bytes from `offset`.
    std::span<std::uint8_t> fill_window(std::int64_t offset, std::size_t count);
    [[nodiscard]] page_view current_page() const { return page_view({page_header_, header_length_}); }

    std::streambuf& stream_;
    std::uint32_t serial_;
    std::int64_t limit_;
    std::int64_t verified_;
    std::span<const std::uint8_t> verified_page_;
    std::int64_t position_ = 0;                     // where the next page must begin
    std::int64_t page_ = 0;                         // where the current page begins
    std::uint64_t granule_ = 0;                     // the current page's granule position
    std::optional<std::uint32_t> sequence_;         // of the stream's latest page
    // Pages are read from a window of the file, filled by large reads: the stream hands them
    // straight to the window, and each page is used where it lies, unless it straddles the
    // window's end, when the window moves to it. A largest page fits it with room to spare.
    static constexpr std::size_t window_capacity = std::size_t{128} * 1024;
    std::unique_ptr<std::uint8_t[]> window_;
    std::int64_t window_at_ = 0;                    // the file offset of the window's first byte
    std::size_t window_length_ = 0;                 // the bytes it holds
    bool window_ended_ = false;                     // a fill fell short: no more bytes can be read
    std::size_t fill_size_ = std::size_t{4} * 1024;  // what the next fill reads at least
    const std::uint8_t* page_header_ = nullptr;     // the current page: in the window, or verified_page_
    std::size_t header_length_ = 0;
    const std::uint8_t* page_body_ = nullptr;
    std::size_t segment_ = 0;                       // the next lacing value to take
    std::size_t segments_ = 0;
    std::size_t last_packet_end_ = 0;               // one past the page's last lacing value below 255
    std::size_t body_at_ = 0;                       // where the next segment starts in page_body_
    std::int64_t skipped_ = 0;
    std::int64_t resync_cost_ = 0;                  // bytes read to pass over what is no page
    std::int64_t attempted_ = 0;                    // what the latest read_page looked at: a page's length
    std::uint32_t gaps_ = 0;
    std::uint32_t beginnings_ = 0;
    std::uint32_t own_beginnings_ = 0;
    bool resync_;
    bool after_gap_ = false;                        // the current page follows a gap
    bool own_seen_ = false;                         // a page of the stream has been read
    bool skipped_since_own_ = false;                // bytes were passed over since its latest page
    bool lost_page_ = false;
    bool gave_up_ = false;
    bool first_begins_ = false;
    bool stopped_ = false;
    bool irregular_ = false;                        // stopped by something other than `limit`
};

template <typename Take, typename Drop>
std::optional<packet_reader::packet> packet_reader::next_segments(Take take, Drop drop)
{
    std::uint64_t size = 0;
    bool begun = false;     // a packet is in progress
    bool dropping = false;  // the rest of a packet whose beginning a gap lost is passed over
    while (true) {
        if (segment_ == segments_) {
            if (!next_page()) {
                return std::nullopt;
            }
            const bool continued = current_page().continued();
            if (after_gap_) {
                // The packet in progress lost its middle, and a continued one its beginning.
                if (begun) {
                    drop();
                }
                size = 0;
                begun = false;
                dropping = continued;
            } else if (continued != (begun || dropping)) {
                // A page continues a packet exactly when one is in progress.
                stopped_ = true;
                irregular_ = true;
                return std::nullopt;
            }
            for (; dropping && segment_ < segments_; ++segment_) {
                body_at_ += current_page().lacing(segment_);
                dropping = current_page().lacing(segment_) == 255;
            }
            continue;
        }
        begun = true;
        const std::uint8_t lacing = current_page().lacing(segment_);
        take(std::span<const std::uint8_t>(page_body_ + body_at_, lacing));
        body_at_ += lacing;
        size += lacing;
        ++segment_;
        if (lacing < 255) {
            return packet{size, segment_ == last_packet_end_, granule_, page_};
        }
    }
}

inline std::optional<packet_reader::packet> packet_reader::next(std::vector<std::uint8_t>& bytes, std::size_t keep)
{
    bytes.clear();
    return next_segments(
        [&](std::span<const std::uint8_t> segment) {
            const auto kept = std::min(segment.size(), keep - std::min(keep, bytes.size()));
            bytes.insert(bytes.end(), segment.begin(), segment.begin() + static_cast<std::ptrdiff_t>(kept));
        },
        [&] { bytes.clear(); });
}

inline std::optional<packet_reader::packet> packet_reader::next_first_byte(int& first)
{
    // Most packets begin and end on the page at hand: one pass over their lacing values.
    if (segment_ < last_packet_end_) {
        const std::uint8_t* lacing = page_header_ + lacing_offset;
        first = lacing[segment_] != 0 ? page_body_[body_at_] : -1;
        std::size_t size = 0;
        std::uint8_t value = 0;
        do {
            value = lacing[segment_++];
            size += value;
        } while (value == 255);
        body_at_ += size;
        return packet{size, segment_ == last_packet_end_, granule_, page_};
    }
    first = -1;
    return next_segments(
        [&](std::span<const std::uint8_t> segment) {
            if (first < 0 && !segment.empty()) {
                first = segment[0];
            }
        },
        [&] { first = -1; });
}

inline std::optional<packet_reader::packet> packet_reader::next_first_bytes(int& first, int& second)
{
    // A packet's first segment holds its first two bytes, unless the packet is shorter.
    if (segment_ < last_packet_end_) {
        second = current_page().lacing(segment_) >= 2 ? page_body_[body_at_ + 1] : -1;
        return next_first_byte(first);
    }
    first = second = -1;
    return next_segments(
        [&](std::span<const std::uint8_t> segment) {
            for (std::size_t i = 0; i < segment.size() && second < 0; ++i) {
                (first < 0 ? first : second) = segment[i];
            }
        },
        [&] { first = second = -1; });
}

template <typename Take>
void packet_reader::pass_packets_on_page(Take take)
{
    if (segment_ >= last_packet_end_) {
        return;
    }
    // Kept in locals: what `take` writes could otherwise be taken to change them.
    const std::uint8_t* lacing = page_header_ + lacing_offset;
    // The page's last packet begins after the last lacing value below 255 before its end; it is
    // left for next_first_byte, which says it is the last.
    std::size_t last_begins = last_packet_end_ - 1;
    while (last_begins > segment_ && lacing[last_begins - 1] == 255) {
        --last_begins;
    }
    const std::uint8_t* at = page_body_ + body_at_;
    std::size_t segment = segment_;
    while (segment < last_begins) {
        std::size_t size = lacing[segment++];
        if (size == 255) {
            std::uint8_t value = 0;
            do {
                value = lacing[segment++];
                size += value;
            } while (value == 255);
        }
        take(std::span<const std::uint8_t>(at, size));
        at += size;
    }
    segment_ = segment;
    body_at_ = static_cast<std::size_t>(at - page_body_);
}

}  // namespace kestrune
