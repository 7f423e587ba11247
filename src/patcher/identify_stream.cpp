#include <algorithm>
#include <memory>
#include <new>

#include "ogg/byte_order.h"
#include "ogg/page_check.h"
#include "ogg/stream_codec.h"
#include "patcher/messages.h"
#include "patcher/patcher.h"
#include "vorbis/identification.h"

namespace kestrune {
namespace {

// The reason for a first page that is whole, verifies and begins a stream of another codec;
// empty for any other page, which may be a damaged Vorbis file.
std::string_view other_codec_reason(std::span<const std::uint8_t> header, std::span<const std::uint8_t> body)
{
    if ((header[flags_offset] & begins_stream_flag) == 0 || !page_verifies(header, body)) {
        return {};
    }
    switch (codec_of(body)) {
    case stream_codec::vorbis:
        return {};
    case stream_codec::opus:
        return message::opus_file;
    case stream_codec::flac:
        return message::flac_file;
    case stream_codec::speex:
        return message::speex_file;
    case stream_codec::theora:
        return message::theora_file;
    case stream_codec::unknown:
        break;
    }
    return message::unknown_stream;
}

}  // namespace

std::optional<vorbis_stream> identify_stream(std::streambuf& stream, ogg_page_header& header, std::ostream& out,
                                             std::string_view& other_codec)
{
    other_codec = {};
    auto* fixed = reinterpret_cast<char*>(header.data());
    if (stream.sgetn(fixed, fixed_header_length) != static_cast<std::streamsize>(fixed_header_length)) {
        out << message::cannot_read_header;
        return std::nullopt;
    }
    if (!std::equal(capture_pattern.begin(), capture_pattern.end(), header.begin() + capture_offset)) {
        out << message::not_ogg;
        return std::nullopt;
    }

    std::uint32_t header_length = 0;
    const std::uint32_t body_length = read_segment_table(stream, header, header_length);
    if (body_length == 0) {
        out << message::not_ogg;
        return std::nullopt;
    }

    // The whole first page body, as one read. A body holds at most 255 × 255 bytes, a count that
    // std::streamsize holds even where it is 32-bit.
    const auto length = static_cast<std::streamsize>(body_length);
    const std::unique_ptr<std::uint8_t[]> body(new (std::nothrow) std::uint8_t[body_length]);
    const bool read = body && stream.sgetn(reinterpret_cast<char*>(body.get()), length) == length;
    if (read) {
        other_codec = other_codec_reason(std::span(header).first(header_length), std::span(body.get(), body_length));
    }
    // Below the identification header's 30 bytes the page cannot hold one; a page that claims more
    // than the file holds is refused.
    if (body_length < identification_length) {
        out << message::not_ogg;
        return std::nullopt;
    }
    if (!read) {
        out << message::cannot_read_header;
        return std::nullopt;
    }
    if (!std::equal(vorbis_id_prefix.begin(), vorbis_id_prefix.end(), body.get())) {
        out << message::not_vorbis;
        return std::nullopt;
    }

    const auto sample_rate = static_cast<std::uint32_t>(
        read_le(std::span(body.get() + sample_rate_offset, sample_rate_width)));
    // Vorbis forbids a rate of 0, and the old length is divided by it later.
    if (sample_rate == 0) {
        out << message::not_vorbis;
        return std::nullopt;
    }
    out << "Audio sample rate is " << sample_rate << ".\n";
    const auto serial = static_cast<std::uint32_t>(read_le(std::span(header).subspan(serial_offset, serial_width)));
    return vorbis_stream{sample_rate, serial};
}

}  // namespace kestrune
