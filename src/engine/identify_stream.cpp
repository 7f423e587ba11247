#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "engine/engine.h"
#include "engine/stream_codec.h"
#include "ogg/page_check.h"

namespace kestrune {
namespace {

// The codec of a first page that is whole, verifies and begins a stream of a codec the engine
// does not patch; nothing for any other page, which may be a damaged audio file.
std::optional<stream_codec> other_codec_of(std::span<const std::uint8_t> header, std::span<const std::uint8_t> body)
{
    if (!page_view(header).begins_stream() || !page_verifies(header, body)) {
        return std::nullopt;
    }
    const stream_codec codec = codec_of(body);
    return audio_codec_of(codec) != nullptr ? std::nullopt : std::optional(codec);
}

// The codec that reads a first page's body: Opus's when it starts "OpusHead", else Vorbis's,
// which refuses anything but a Vorbis header.
const audio_codec& reading_codec(std::span<const std::uint8_t> body)
{
    const audio_codec* codec = audio_codec_of(codec_of(body));
    return codec != nullptr ? *codec : *audio_codec_of(stream_codec::vorbis);
}

// The stream whose first page is `header` and `body`, when that holds an identification header
// `codec` accepts; else nothing, with the reason in `report`.
std::optional<audio_stream> identified(const audio_codec& codec, std::span<const std::uint8_t> header,
                                       std::span<const std::uint8_t> body, file_report& report)
{
    const page_view page(header);
    const auto identity = codec.identify(body, header.subspan(lacing_offset, page.segments()), report.header_fault);
    if (!identity) {
        report.cause = refusal_cause::not_vorbis;
        return std::nullopt;
    }
    // The smallest first page, of one lacing value and the shortest header, ends here.
    return audio_stream{&codec, *identity, page.serial(), std::int64_t{lacing_offset} + 1 + codec.shortest_header};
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

// The first audio stream among the pages that begin streams after a Skeleton track's first page,
// where `stream` stands, when each of them is Skeleton's or an audio codec's. Else nothing, with
// the codec of the first other stream, or Skeleton's when there is no audio stream, in
// `report.other_codec`.
std::optional<audio_stream> behind_skeleton(std::streambuf& stream, std::int64_t at, file_report& report)
{
    std::optional<audio_stream> found;
    ogg_page_header header{};
    std::vector<std::uint8_t> body;
    // The opening pages end at the first page that begins no stream; the last page lies above.
    while (read_beginning_page(stream, header, body)) {
        const stream_codec codec = codec_of(body);
        const audio_codec* audio = audio_codec_of(codec);
        if (audio == nullptr && codec != stream_codec::skeleton) {
            report.cause = refusal_cause::not_vorbis;
            report.other_codec = codec;
            return std::nullopt;
        }
        const auto length = page_view(header).header_length();
        if (audio != nullptr && !found) {
            found = identified(*audio, std::span(header).first(length), body, report);
            if (!found) {
                return std::nullopt;
            }
        }
        at += static_cast<std::int64_t>(length + body.size());
    }
    if (!found) {
        report.cause = refusal_cause::not_vorbis;
        report.other_codec = stream_codec::skeleton;
        return std::nullopt;
    }
    found->lowest_last_page = at;
    return found;
}

}  // namespace

std::optional<audio_stream> identify_stream(std::streambuf& stream, file_report& report)
{
    report.other_codec.reset();
    ogg_page_header header{};
    auto* fixed = reinterpret_cast<char*>(header.data());
    if (stream.sgetn(fixed, fixed_header_length) != static_cast<std::streamsize>(fixed_header_length)) {
        report.cause = refusal_cause::cannot_read_header;
        return std::nullopt;
    }
    if (!std::equal(capture_pattern.begin(), capture_pattern.end(), header.begin() + capture_offset)) {
        report.cause = refusal_cause::not_ogg;
        return std::nullopt;
    }

    std::uint32_t header_length = 0;
    const std::uint32_t body_length = read_segment_table(stream, header, header_length);
    if (body_length == 0) {
        report.cause = refusal_cause::not_ogg;
        return std::nullopt;
    }

    // The whole first page body, as one read. A body holds at most 255 × 255 bytes, a count that
    // std::streamsize holds even where it is 32-bit.
    const auto length = static_cast<std::streamsize>(body_length);
    const std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[body_length]);
    const bool read = bytes && stream.sgetn(reinterpret_cast<char*>(bytes.get()), length) == length;
    const std::span body(bytes.get(), read ? body_length : 0);
    const auto first_header = std::span<const std::uint8_t>(header).first(header_length);
    if (read) {
        report.other_codec = other_codec_of(first_header, body);
    }
    // Below the shortest identification header a codec has, the page cannot hold one; a page that
    // claims more than the file holds is refused.
    const audio_codec& codec = reading_codec(body);
    if (body_length < codec.shortest_header) {
        report.cause = refusal_cause::not_ogg;
        return std::nullopt;
    }
    if (!read) {
        report.cause = refusal_cause::cannot_read_header;
        return std::nullopt;
    }
    // Players read the audio stream behind a Skeleton track, which cutters and muxers put first.
    if (report.other_codec == stream_codec::skeleton) {
        report.other_codec.reset();
        return behind_skeleton(stream, std::int64_t{header_length} + body_length, report);
    }
    return identified(codec, first_header, body, report);
}

}  // namespace kestrune
