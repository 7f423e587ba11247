#include "ogg/packet_reader.h"

#include <algorithm>
#include <span>

#include "ogg/byte_order.h"
#include "ogg/page_crc.h"
#include "ogg/seek.h"

namespace kestrune {

packet_reader::packet_reader(std::streambuf& stream, std::uint32_t serial, std::int64_t limit)
    : stream_(stream), serial_(serial), limit_(limit)
{
    stopped_ = !seek_to(stream_, 0);
}

bool packet_reader::next_page()
{
    while (!stopped_) {
        stopped_ = true;  // until this page has proved whole and in order
        constexpr auto fixed = static_cast<std::streamsize>(fixed_header_length);
        if (position_ + static_cast<std::int64_t>(lacing_offset) > limit_ ||
            stream_.sgetn(reinterpret_cast<char*>(header_.data()), fixed) != fixed ||
            !std::equal(capture_pattern.begin(), capture_pattern.end(), header_.begin() + capture_offset)) {
            return false;
        }
        std::uint32_t header_length = 0;
        const std::uint32_t body_length = read_segment_table(stream_, header_, header_length);
        if (header_length == 0 || position_ + std::int64_t{header_length} + std::int64_t{body_length} > limit_) {
            return false;
        }
        body_.resize(body_length);
        const auto length = static_cast<std::streamsize>(body_length);
        if (stream_.sgetn(reinterpret_cast<char*>(body_.data()), length) != length) {
            return false;
        }
        const auto checksum = std::span(header_).subspan(checksum_offset, checksum_width);
        const auto stored = read_le(checksum);
        write_le(checksum, 0);
        if (page_crc_update(page_crc_update(0, std::span(header_).first(header_length)), body_) != stored) {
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
        const auto from = body_.begin() + static_cast<std::ptrdiff_t>(body_at_);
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
