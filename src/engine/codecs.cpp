#include "engine/codecs.h"

#include <algorithm>
#include <array>
#include <variant>

#include "ogg/byte_order.h"
#include "opus/audio_span.h"
#include "opus/identification.h"
#include "vorbis/audio_span.h"
#include "vorbis/identification.h"

namespace kestrune {
namespace {

// A Vorbis identification header at the start of the body: its sample rate, which Vorbis forbids
// to be 0, and which the old length is divided by.
std::optional<stream_identity> identify_vorbis(std::span<const std::uint8_t> body, std::span<const std::uint8_t> /*lacing*/,
                                               header_fault& /*fault*/)
{
    if (body.size() < identification_length || !std::equal(vorbis_id_prefix.begin(), vorbis_id_prefix.end(), body.begin())) {
        return std::nullopt;
    }
    const auto rate = static_cast<std::uint32_t>(read_le(body.subspan(sample_rate_offset, sample_rate_width)));
    return rate != 0 ? std::optional(stream_identity{rate}) : std::nullopt;
}

// An Opus identification header, alone on its page: its lacing values end that one packet.
std::optional<stream_identity> identify_opus(std::span<const std::uint8_t> body, std::span<const std::uint8_t> lacing,
                                             header_fault& fault)
{
    if (lacing.empty() || lacing.back() == 255 ||
        std::any_of(lacing.begin(), lacing.end() - 1, [](std::uint8_t value) { return value != 255; })) {
        fault = header_fault::opus_not_alone;
        return std::nullopt;
    }
    const auto head = read_opus_head(body);
    if (const auto* id = std::get_if<opus_identification>(&head)) {
        return stream_identity{opus_rate, id->pre_skip, id->input_rate};
    }
    switch (std::get<opus_head_fault>(head)) {
    case opus_head_fault::short_header:
        fault = header_fault::opus_short_header;
        break;
    case opus_head_fault::unknown_version:
        fault = header_fault::opus_unknown_version;
        break;
    case opus_head_fault::no_channels:
        fault = header_fault::opus_no_channels;
        break;
    case opus_head_fault::too_many_channels:
        fault = header_fault::opus_too_many_channels;
        break;
    case opus_head_fault::extra_bytes:
        fault = header_fault::opus_extra_bytes;
        break;
    case opus_head_fault::no_streams:
        fault = header_fault::opus_no_streams;
        break;
    case opus_head_fault::bad_mapping:
        fault = header_fault::opus_bad_mapping;
        break;
    }
    return std::nullopt;
}

constexpr std::array codecs{
    audio_codec{stream_codec::vorbis, identification_length, identify_vorbis, measure_audio},
    audio_codec{stream_codec::opus, 19, identify_opus, measure_opus_audio},
};

}  // namespace

const audio_codec* audio_codec_of(stream_codec codec)
{
    const auto* found = std::find_if(codecs.begin(), codecs.end(), [&](const audio_codec& c) { return c.codec == codec; });
    return found != codecs.end() ? found : nullptr;
}

}  // namespace kestrune
