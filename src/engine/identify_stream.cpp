#include <algorithm>
#include <memory>
#include <new>

#include "ogg/byte_order.h"
#include "ogg/page_check.h"
#include "ogg/stream_codec.h"
#include "engine/engine.h"
#include "vorbis/identification.h"

namespace kestrune {
namespace {

// The codec of a first page that is whole, verifies and begins a stream of another codec;
// nothing for any other page, which may be a damaged Vorbis file.
std::optional<stream_codec> other_codec_of(std::span<const std::uint8_t> header, std::span<const std::uint8_t> body)
{
    if ((header[flags_offset] & begins_stream_flag) == 0 || !page_verifies(header, body)) {
        return std::nullopt;
    }
    const stream_codec codec = codec_of(body);
    return codec == stream_codec::vorbis ? std::nullopt : std::optional(codec);
}

}  // namespace

std::optional<vorbis_stream> identify_stream(std::streambuf& stream, ogg_page_header& header, failure& why,
                                             std::optional<stream_codec>& other_codec)
{
    other_codec.reset();
    auto* fixed = reinterpret_cast<char*>(header.data());
    if (stream.sgetn(fixed, fixed_header_length) != static_cast<std::streamsize>(fixed_header_length)) {
        why = failure::cannot_read_header;
        return std::nullopt;
    }
    if (!std::equal(capture_pattern.begin(), capture_pattern.end(), header.begin() + capture_offset)) {
        why = failure::not_ogg;
        return std::nullopt;
    }

    std::uint32_t header_length = 0;
    const std::uint32_t body_length = read_segment_table(stream, header, header_length);
    if (body_length == 0) {
        why = failure::not_ogg;
        return std::nullopt;
    }

    // The whole first page body, as one read. A body holds at most 255 × 255 bytes, a count that
    // std::streamsize holds even where it is 32-bit.
    const auto length = static_cast<std::streamsize>(body_length);
    const std::unique_ptr<std::uint8_t[]> body(new (std::nothrow) std::uint8_t[body_length]);
    const bool read = body && stream.sgetn(reinterpret_cast<char*>(body.get()), length) == length;
    if (read) {
        other_codec = other_codec_of(std::span(header).first(header_length), std::span(body.get(), body_length));
    }
    // Below the identification header's 30 bytes the page cannot hold one; a page that claims more
    // than the file holds is refused.
    if (body_length < identification_length) {
        why = failure::not_ogg;
        return std::nullopt;
    }
    if (!read) {
        why = failure::cannot_read_header;
        return std::nullopt;
    }
    if (!std::equal(vorbis_id_prefix.begin(), vorbis_id_prefix.end(), body.get())) {
        why = failure::not_vorbis;
        return std::nullopt;
    }

    const auto sample_rate = static_cast<std::uint32_t>(
        read_le(std::span(body.get() + sample_rate_offset, sample_rate_width)));
    // Vorbis forbids a rate of 0, and the old length is divided by it later.
    if (sample_rate == 0) {
        why = failure::not_vorbis;
        return std::nullopt;
    }
    const auto serial = static_cast<std::uint32_t>(read_le(std::span(header).subspan(serial_offset, serial_width)));
    return vorbis_stream{sample_rate, serial};
}

}  // namespace kestrune
