#include "ogg/packet_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ogg/page_check.h"
#include "ogg/seek.h"

namespace kestrune {

packet_reader::packet_reader(std::streambuf& stream, std::uint32_t serial, std::int64_t limit, std::int64_t verified,
                             std::span<const std::uint8_t> verified_page, bool resync)
    : stream_(stream),
      serial_(serial),
      limit_(limit),
      verified_(verified),
      verified_page_(verified_page),
      window_(new (std::nothrow) std::uint8_t[window_capacity]),  // not zeroed: each fill sets what it holds
      resync_(resync)
{
    stopped_ = irregular_ = !seek_to(stream_, 0);
}

std::span<std::uint8_t> packet_reader::fill_window(std::int64_t offset, std::size_t count)
{
    if (!window_) {
        return {};
    }
    const std::int64_t window_end = window_at_ + static_cast<std::int64_t>(window_length_);
    if (offset < window_at_ || offset > window_end) {
        window_at_ = offset;
        window_length_ = 0;
        window_ended_ = false;
    } else if (!window_ended_) {
        // What the window holds from `offset` on moves to its start, and the rest is read after it.
        const auto kept = static_cast<std::size_t>(window_end - offset);
        std::memmove(window_.get(), window_.get() + (offset - window_at_), kept);
        window_at_ = offset;
        window_length_ = kept;
    }
    if (!window_ended_) {
        // The first fills are small, as the start of a stream is often all that is wanted; then
        // they double, up to the window's size, which a largest page leaves room in.
        const std::int64_t fill_at = window_at_ + static_cast<std::int64_t>(window_length_);
        const std::size_t size = std::min(std::max(fill_size_, count - window_length_), window_capacity - window_length_);
        fill_size_ = std::min(fill_size_ * 2, window_capacity);
        const auto wanted = static_cast<std::streamsize>(std::min(static_cast<std::int64_t>(size), limit_ - fill_at));
        const std::streamsize got = wanted <= 0 || !seek_to(stream_, fill_at)
                                        ? 0
                                        : stream_.sgetn(reinterpret_cast<char*>(window_.get() + window_length_), wanted);
        window_length_ += static_cast<std::size_t>(std::max<std::streamsize>(got, 0));
        window_ended_ = got < wanted || fill_at + got == limit_;
    }
    const auto from = static_cast<std::size_t>(offset - window_at_);
    return {window_.get() + from, window_length_ - from};
}

packet_reader::page_read packet_reader::read_page()
{
    // As libogg's sync, a page that would run past `limit`, whose bytes are not all there, ends the
    // read; bytes that are plainly no page, or a page that fails its checksum, do not.
    attempted_ = 0;
    if (position_ == limit_) {
        return page_read::end;
    }
    auto bytes = bytes_from(position_, lacing_offset);
    if (bytes.size() < lacing_offset) {
        return page_read::past_limit;
    }
    attempted_ = static_cast<std::int64_t>(lacing_offset);
    if (!std::equal(capture_pattern.begin(), capture_pattern.end() - 1, bytes.begin())) {
        return page_read::no_page;  // any version passes here: only the stream's own pages must be 0
    }
    bytes = bytes_from(position_, lacing_offset + page_view(bytes).segments());
    const auto extent = claimed_extent(bytes, limit_ - position_);
    if (!extent) {
        return page_read::past_limit;
    }
    const std::size_t header_length = extent->header_length;
    const auto length = static_cast<std::size_t>(extent->length());
    attempted_ = extent->length();
    header_length_ = header_length;
    // The page that the backward scan verified, when its header reads as it did then, is taken
    // from the bytes verified, and not checked a second time.
    if (position_ == verified_ && verified_page_.size() == length &&
        std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(header_length), verified_page_.begin())) {
        page_header_ = verified_page_.data();
        page_body_ = verified_page_.data() + header_length;
        return page_read::page;
    }
    bytes = bytes_from(position_, length);
    if (bytes.size() < length) {
        return page_read::past_limit;
    }
    page_header_ = bytes.data();
    page_body_ = bytes.data() + header_length;
    return position_ == verified_ || page_verifies_in_place(bytes.first(length)) ? page_read::page : page_read::no_page;
}

bool packet_reader::find_next_pattern(std::int64_t run_from)
{
    // The window is searched as far as it holds; a pattern may straddle its end.
    constexpr auto overlap = capture_length - 1;
    std::int64_t from = position_ + 1;
    while (from + static_cast<std::int64_t>(lacing_offset) <= limit_) {
        // The bytes passed over and those read for patterns that proved no page are bounded, so
        // that bytes made to look like pages can't make the read slow.
        if (resync_cost_ > limit_ + largest_page_length) {
            gave_up_ = true;
            return false;
        }
        const auto bytes = bytes_from(from, lacing_offset);
        const auto found = std::search(bytes.begin(), bytes.end(), capture_pattern.begin(), capture_pattern.end() - 1);
        const auto passed = found - bytes.begin();
        resync_cost_ += passed;
        // A run longer than a largest page is a hole, or bytes that were never Ogg.
        if (from + passed - run_from > largest_page_length) {
            gave_up_ = true;
            return false;
        }
        if (found != bytes.end()) {
            skipped_ += from + passed - position_;
            skipped_since_own_ = true;
            position_ = from + passed;
            return true;
        }
        if (bytes.size() <= overlap) {
            return false;
        }
        from += static_cast<std::int64_t>(bytes.size() - overlap);
    }
    return false;
}

bool packet_reader::next_page()
{
    while (!stopped_) {
        // Until this page has proved whole and in order; reaching `limit` exactly is no irregularity.
        stopped_ = true;
        const std::int64_t run_from = position_;
        page_read got = read_page();
        // The first page must be one: bytes before it are no Ogg stream's start.
        while (got == page_read::no_page && resync_ && position_ > 0) {
            // What each look at bytes that proved no page read counts against the bytes of the stream.
            resync_cost_ += attempted_;
            if (!find_next_pattern(run_from)) {
                break;
            }
            got = read_page();
        }
        if (got != page_read::page) {
            irregular_ = got != page_read::end;
            return false;
        }
        page_ = position_;
        position_ += attempted_;
        const page_view page = current_page();
        const bool begins = page.begins_stream();
        beginnings_ += begins ? 1U : 0U;

        stopped_ = false;
        irregular_ = false;
        if (page.serial() != serial_) {
            continue;  // another stream's page
        }
        first_begins_ = first_begins_ || (begins && !own_seen_);
        own_seen_ = true;
        own_beginnings_ += begins ? 1U : 0U;
        if (page.version() != 0) {
            stopped_ = irregular_ = true;  // a version of the format that this reader doesn't know
            return false;
        }
        const std::uint32_t sequence = page.sequence();
        after_gap_ = sequence_ && sequence != static_cast<std::uint32_t>(*sequence_ + 1);
        gaps_ += after_gap_ ? 1U : 0U;
        lost_page_ = lost_page_ || (after_gap_ && skipped_since_own_);
        skipped_since_own_ = false;
        sequence_ = sequence;
        granule_ = page.granule();
        segments_ = page.segments();
        segment_ = 0;
        body_at_ = 0;
        last_packet_end_ = segments_;
        while (last_packet_end_ > 0 && page.lacing(last_packet_end_ - 1U) == 255) {
            --last_packet_end_;
        }
        return true;
    }
    return false;
}

}  // namespace kestrune
