#include "ogg/packet_reader.h"

#include <algorithm>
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
      body_(new (std::nothrow) std::uint8_t[max_body_length]),  // not zeroed: each page fills what it uses
      resync_(resync)
{
    stopped_ = irregular_ = !seek_to(stream_, 0);
}

packet_reader::page_read packet_reader::read_page()
{
    // As libogg's sync, a page that would run past `limit`, whose bytes are not all there, ends the
    // read; bytes that are plainly no page, or a page that fails its checksum, do not.
    attempted_ = 0;
    constexpr auto fixed = static_cast<std::streamsize>(lacing_offset);
    if (position_ == limit_) {
        return page_read::end;
    }
    if (position_ + fixed > limit_ || stream_.sgetn(reinterpret_cast<char*>(header_.data()), fixed) != fixed) {
        return page_read::past_limit;
    }
    attempted_ = fixed;
    if (!std::equal(capture_pattern.begin(), capture_pattern.end() - 1, header_.begin())) {
        return page_read::no_page;  // any version passes here: only the stream's own pages must be 0
    }
    const auto segments = static_cast<std::streamsize>(page_view(header_).segments());
    const auto header = std::span(header_).first(lacing_offset + static_cast<std::size_t>(segments));
    if (position_ + fixed + segments > limit_ ||
        stream_.sgetn(reinterpret_cast<char*>(header_.data() + lacing_offset), segments) != segments) {
        return page_read::past_limit;
    }
    const auto extent = claimed_extent(header, limit_ - position_);
    if (!extent) {
        return page_read::past_limit;
    }
    const std::uint32_t header_length = extent->header_length;
    const std::uint32_t body_length = extent->body_length;
    const auto length = static_cast<std::streamsize>(body_length);
    attempted_ = extent->length();
    // The page that the backward scan verified, when its header reads as it did then, is taken
    // from the bytes verified, and not checked a second time.
    if (position_ == verified_ && verified_page_.size() == header_length + std::size_t{body_length} &&
        std::equal(header.begin(), header.end(), verified_page_.begin())) {
        page_body_ = verified_page_.data() + header_length;
        return seek_to(stream_, position_ + attempted_) ? page_read::page : page_read::past_limit;
    }
    if (!body_ || stream_.sgetn(reinterpret_cast<char*>(body_.get()), length) != length) {
        return page_read::past_limit;
    }
    page_body_ = body_.get();
    return position_ == verified_ || page_verifies(header, std::span(page_body_, body_length)) ? page_read::page
                                                                                               : page_read::no_page;
}

bool packet_reader::find_next_pattern(std::int64_t run_from)
{
    // Reads in blocks into the body buffer, whose page is no page; a pattern may straddle blocks.
    constexpr auto overlap = static_cast<std::int64_t>(capture_length) - 1;
    std::int64_t from = position_ + 1;
    while (body_ && from + static_cast<std::int64_t>(lacing_offset) <= limit_) {
        // The bytes passed over and those read for patterns that proved no page are bounded, so
        // that bytes made to look like pages can't make the read slow.
        if (resync_cost_ > limit_ + largest_page_length) {
            gave_up_ = true;
            return false;
        }
        const auto wanted = static_cast<std::streamsize>(
            std::min<std::int64_t>(static_cast<std::int64_t>(max_body_length), limit_ - from));
        if (!seek_to(stream_, from)) {
            return false;
        }
        const std::streamsize got = stream_.sgetn(reinterpret_cast<char*>(body_.get()), wanted);
        const auto* begin = body_.get();
        const auto* found = std::search(begin, begin + got, capture_pattern.begin(), capture_pattern.end() - 1);
        resync_cost_ += found - begin;
        // A run longer than a largest page is a hole, or bytes that were never Ogg.
        if (from + (found - begin) - run_from > largest_page_length) {
            gave_up_ = true;
            return false;
        }
        if (found != begin + got) {
            skipped_ += from + (found - begin) - position_;
            skipped_since_own_ = true;
            position_ = from + (found - begin);
            return seek_to(stream_, position_);
        }
        if (got < wanted || got <= overlap) {
            return false;
        }
        from += got - overlap;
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
        const page_view page(header_);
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
