#include "ogg/packet_reader.h"

#include <algorithm>
#include <new>

#include "ogg/byte_order.h"
#include "ogg/page_check.h"
#include "ogg/seek.h"

namespace kestrune {

packet_reader::packet_reader(std::streambuf& stream, std::uint32_t serial, std::int64_t limit, std::int64_t verified,
                             std::span<const std::uint8_t> verified_page)
    : stream_(stream),
      serial_(serial),
      limit_(limit),
      verified_(verified),
      verified_page_(verified_page),
      body_(new (std::nothrow) std::uint8_t[max_body_length])  // not zeroed: each page fills what it uses
{
    stopped_ = irregular_ = !seek_to(stream_, 0);
}

bool packet_reader::next_page()
{
    while (!stopped_) {
        // Until this page has proved whole and in order; reaching `limit` exactly is no irregularity.
        stopped_ = true;
        irregular_ = position_ != limit_;
        constexpr auto fixed = static_cast<std::streamsize>(lacing_offset);
        if (position_ + fixed > limit_ || stream_.sgetn(reinterpret_cast<char*>(header_.data()), fixed) != fixed) {
            return false;
        }
        irregular_ = true;
        const auto segments = static_cast<std::streamsize>(header_[segment_count_offset]);
        if (stream_.sgetn(reinterpret_cast<char*>(header_.data() + lacing_offset), segments) != segments) {
            return false;
        }
        // Any version passes here: only the stream's own pages must be version 0.
        const auto header = std::span(header_).first(lacing_offset + static_cast<std::size_t>(segments));
        const auto extent = std::equal(capture_pattern.begin(), capture_pattern.end() - 1, header.begin())
                                ? claimed_extent(header, limit_ - position_)
                                : std::nullopt;
        if (!extent) {
            return false;
        }
        const std::uint32_t header_length = extent->header_length;
        const std::uint32_t body_length = extent->body_length;
        const auto length = static_cast<std::streamsize>(body_length);
        const std::int64_t page_length = std::int64_t{header_length} + std::int64_t{body_length};
        // The page that the backward scan verified, when its header reads as it did then, is taken
        // from the bytes verified.
        if (position_ == verified_ && verified_page_.size() == header_length + std::size_t{body_length} &&
            std::equal(header.begin(), header.end(), verified_page_.begin())) {
            page_body_ = verified_page_.data() + header_length;
            if (!seek_to(stream_, position_ + page_length)) {
                return false;
            }
        } else if (body_ && stream_.sgetn(reinterpret_cast<char*>(body_.get()), length) == length) {
            page_body_ = body_.get();
        } else {
            return false;
        }
        // The page that the backward scan verified is not checked a second time.
        if (position_ != verified_ && !page_verifies(header, std::span(page_body_, body_length))) {
            return false;
        }
        page_ = position_;
        position_ += page_length;
        const bool begins = (header_[flags_offset] & begins_stream_flag) != 0;
        beginnings_ += begins ? 1U : 0U;
        first_begins_ = first_begins_ || (begins && page_ == 0);

        stopped_ = false;
        irregular_ = false;
        if (read_le(std::span(header_).subspan(serial_offset, serial_width)) != serial_) {
            continue;  // another stream's page
        }
        own_beginnings_ += begins ? 1U : 0U;
        if (header_[capture_length - 1] != 0) {
            stopped_ = irregular_ = true;  // a version of the format that this reader doesn't know
            return false;
        }
        const auto sequence = static_cast<std::uint32_t>(read_le(std::span(header_).subspan(sequence_offset, sequence_width)));
        after_gap_ = sequence_ && sequence != static_cast<std::uint32_t>(*sequence_ + 1);
        gaps_ += after_gap_ ? 1U : 0U;
        sequence_ = sequence;
        granule_ = read_le(std::span(header_).subspan(granule_offset, granule_width));
        segments_ = header_[segment_count_offset];
        segment_ = 0;
        body_at_ = 0;
        last_packet_end_ = segments_;
        while (last_packet_end_ > 0 && header_[lacing_offset + last_packet_end_ - 1] == 255) {
            --last_packet_end_;
        }
        return true;
    }
    return false;
}

}  // namespace kestrune
