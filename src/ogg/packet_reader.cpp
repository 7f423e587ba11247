#include "ogg/packet_reader.h"

#include <algorithm>
#include <new>
#include <span>

#include "ogg/byte_order.h"
#include "ogg/page_check.h"
#include "ogg/seek.h"

namespace kestrune {

packet_reader::packet_reader(std::streambuf& stream, std::uint32_t serial, std::int64_t limit, std::int64_t verified)
    : stream_(stream),
      serial_(serial),
      limit_(limit),
      verified_(verified),
      body_(new (std::nothrow) std::uint8_t[max_body_length])  // not zeroed: each page fills what it uses
{
    stopped_ = !seek_to(stream_, 0);
}

bool packet_reader::next_page()
{
    while (!stopped_) {
        stopped_ = true;  // until this page has proved whole and in order
        constexpr auto fixed = static_cast<std::streamsize>(lacing_offset);
        if (position_ + fixed > limit_ || stream_.sgetn(reinterpret_cast<char*>(header_.data()), fixed) != fixed) {
            return false;
        }
        const auto segments = static_cast<std::streamsize>(header_[segment_count_offset]);
        if (stream_.sgetn(reinterpret_cast<char*>(header_.data() + lacing_offset), segments) != segments) {
            return false;
        }
        const auto header = std::span(header_).first(lacing_offset + static_cast<std::size_t>(segments));
        const auto extent = page_extent_at(header, limit_ - position_);
        if (!extent) {
            return false;
        }
        const std::uint32_t header_length = extent->header_length;
        const std::uint32_t body_length = extent->body_length;
        const auto length = static_cast<std::streamsize>(body_length);
        if (!body_ || stream_.sgetn(reinterpret_cast<char*>(body_.get()), length) != length) {
            return false;
        }
        // The page that the backward scan verified is not checked a second time.
        if (position_ != verified_ && !page_verifies(header, std::span(body_.get(), body_length))) {
            return false;
        }
        position_ += std::int64_t{header_length} + std::int64_t{body_length};
        beginnings_ += (header_[flags_offset] & begins_stream_flag) != 0 ? 1U : 0U;

        if (read_le(std::span(header_).subspan(serial_offset, serial_width)) != serial_) {
            stopped_ = false;  // another stream's page
            continue;
        }
        const auto sequence = static_cast<std::uint32_t>(read_le(std::span(header_).subspan(sequence_offset, sequence_width)));
        after_gap_ = sequence_ && sequence != static_cast<std::uint32_t>(*sequence_ + 1);
        gaps_ += after_gap_ ? 1U : 0U;
        sequence_ = sequence;
        segments_ = header_[segment_count_offset];
        segment_ = 0;
        body_at_ = 0;
        last_packet_end_ = 0;
        for (std::size_t i = 0; i < segments_; ++i) {
            if (header_[lacing_offset + i] < 255) {
                last_packet_end_ = i + 1;
            }
        }
        stopped_ = false;
        return true;
    }
    return false;
}

std::optional<packet_reader::packet> packet_reader::next(std::vector<std::uint8_t>& bytes, std::size_t keep)
{
    bytes.clear();
    std::uint64_t size = 0;
    bool begun = false;
    while (true) {
        if (segment_ == segments_) {
            if (!next_page()) {
                return std::nullopt;
            }
            const bool continued = (header_[flags_offset] & continued_flag) != 0;
            if (after_gap_) {
                // The packet in progress lost its middle, and a continued one its beginning.
                bytes.clear();
                size = 0;
                begun = false;
                for (; continued && segment_ < segments_; ++segment_) {
                    body_at_ += header_[lacing_offset + segment_];
                    if (header_[lacing_offset + segment_] < 255) {
                        ++segment_;
                        break;
                    }
                }
            } else if (continued != begun) {  // a page continues a packet exactly when one is in progress
                stopped_ = true;
                return std::nullopt;
            }
            continue;
        }
        begun = true;
        const std::uint8_t lacing = header_[lacing_offset + segment_];
        const auto kept = std::min<std::size_t>(lacing, keep - std::min(keep, bytes.size()));
        const auto* from = body_.get() + body_at_;
        bytes.insert(bytes.end(), from, from + static_cast<std::ptrdiff_t>(kept));
        body_at_ += lacing;
        size += lacing;
        ++segment_;
        if (lacing < 255) {
            const auto granule = read_le(std::span(header_).subspan(granule_offset, granule_width));
            return packet{size, segment_ == last_packet_end_, granule};
        }
    }
}

}  // namespace kestrune
