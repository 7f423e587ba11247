#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "ogg/byte_order.h"
#include "ogg/page_check.h"
#include "ogg/stream_codec.h"
#include "engine/engine.h"
#include "vorbis/identification.h"

namespace kestrune {
namespace {

// The smallest first page the tool accepts (27 + 1 + 30 bytes) ends here: no last page starts lower.
constexpr std::int64_t lowest_last_page = 58;

// The codec of a first page that is whole, verifies and begins a stream of another codec;
// nothing for any other page, which may be a damaged Vorbis file.
std::optional<stream_codec> other_codec_of(std::span<const std::uint8_t> header, std::span<const std::uint8_t> body)
{
    if (!page_view(header).begins_stream() || !page_verifies(header, body)) {
        return std::nullopt;
    }
    const stream_codec codec = codec_of(body);
    return codec == stream_codec::vorbis ? std::nullopt : std::optional(codec);
}

// The sample rate of a Vorbis identification header at the start of `body`; nothing when it holds
// none, or one of rate 0, which Vorbis forbids and the old length could not be divided by.
std::optional<std::uint32_t> vorbis_rate(std::span<const std::uint8_t> body)
{
    if (body.size() < identification_length || !std::equal(vorbis_id_prefix.begin(), vorbis_id_prefix.end(), body.begin())) {
        return std::nullopt;
    }
    const auto rate = static_cast<std::uint32_t>(read_le(body.subspan(sample_rate_offset, sample_rate_width)));
    return rate != 0 ? std::optional(rate) : std::nullopt;
}

// Reads the page that begins where `stream` stands into `header` and `body`, if it is whole,
// verifies and begins a stream; false for anything else, and where a read fails.
bool read_beginning_page(std::streambuf& stream, ogg_page_header& header, std::vector<std::uint8_t>& body)
{
    auto* fixed = reinterpret_cast<char*>(header.data());
    std::uint32_t header_length = 0;
    if (stream.sgetn(fixed, fixed_header_length) != static_cast<std::streamsize>(fixed_header_length) ||
        !std::equal(capture_pattern.begin(), capture_pattern.end(), header.begin() + capture_offset)) {
        return false;
    }
    body.resize(read_segment_table(stream, header, header_length));
    const auto length = static_cast<std::streamsize>(body.size());
    return header_length != 0 && stream.sgetn(reinterpret_cast<char*>(body.data()), length) == length &&
           page_view(header).begins_stream() && page_verifies(std::span(header).first(header_length), body);
}

// The first Vorbis stream among the pages that begin streams after a Skeleton track's first page,
// where `stream` stands, when each of them is Skeleton's or Vorbis's. Else nothing, with the codec
// of the first other stream, or Skeleton's when there is no Vorbis stream, in `other_codec`.
std::optional<vorbis_stream> behind_skeleton(std::streambuf& stream, std::int64_t at, refusal_cause& cause,
                                             std::optional<stream_codec>& other_codec)
{
    std::optional<vorbis_stream> found;
    ogg_page_header header{};
    std::vector<std::uint8_t> body;
    // The opening pages end at the first page that begins no stream; the last page lies above.
    while (read_beginning_page(stream, header, body)) {
        const stream_codec codec = codec_of(body);
        if (codec != stream_codec::vorbis && codec != stream_codec::skeleton) {
            cause = refusal_cause::not_vorbis;
            other_codec = codec;
            return std::nullopt;
        }
        if (codec == stream_codec::vorbis && !found) {
            const auto rate = vorbis_rate(body);
            if (!rate) {
                cause = refusal_cause::not_vorbis;
                return std::nullopt;
            }
            found = vorbis_stream{*rate, page_view(header).serial(), 0};
        }
        at += static_cast<std::int64_t>(page_view(header).header_length() + body.size());
    }
    if (!found) {
        cause = refusal_cause::not_vorbis;
        other_codec = stream_codec::skeleton;
        return std::nullopt;
    }
    found->lowest_last_page = at;
    return found;
}

}  // namespace

std::optional<vorbis_stream> identify_stream(std::streambuf& stream, refusal_cause& cause, std::optional<stream_codec>& other_codec)
{
    other_codec.reset();
    ogg_page_header header{};
    auto* fixed = reinterpret_cast<char*>(header.data());
    if (stream.sgetn(fixed, fixed_header_length) != static_cast<std::streamsize>(fixed_header_length)) {
        cause = refusal_cause::cannot_read_header;
        return std::nullopt;
    }
    if (!std::equal(capture_pattern.begin(), capture_pattern.end(), header.begin() + capture_offset)) {
        cause = refusal_cause::not_ogg;
        return std::nullopt;
    }

    std::uint32_t header_length = 0;
    const std::uint32_t body_length = read_segment_table(stream, header, header_length);
    if (body_length == 0) {
        cause = refusal_cause::not_ogg;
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
        cause = refusal_cause::not_ogg;
        return std::nullopt;
    }
    if (!read) {
        cause = refusal_cause::cannot_read_header;
        return std::nullopt;
    }
    // Players read the Vorbis stream behind a Skeleton track, which cutters and muxers put first.
    if (other_codec == stream_codec::skeleton) {
        other_codec.reset();
        return behind_skeleton(stream, std::int64_t{header_length} + body_length, cause, other_codec);
    }
    const auto sample_rate = vorbis_rate(std::span(body.get(), body_length));
    if (!sample_rate) {
        cause = refusal_cause::not_vorbis;
        return std::nullopt;
    }
    return vorbis_stream{*sample_rate, page_view(header).serial(), lowest_last_page};
}

}  // namespace kestrune
