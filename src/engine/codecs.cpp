/*
 * Ties each audio codec's header reader and audio measurer to its name in one constant table. The
 * engine looks a codec up by name and calls through the entry it gets; null marks a codec it does
 * not patch. Both readers fill the same identity type.
 */
#include "engine/codecs.h"

#include <algorithm>
#include <array>
#include <variant>

#include "opus/audio_span.h"
#include "opus/identification.h"
#include "vorbis/audio_span.h"
#include "vorbis/identification.h"

namespace kestrune {
namespace {

std::optional<stream_identity> identify_vorbis(std::span<const std::uint8_t> body, std::span<const std::uint8_t> /*lacing*/,
                                               std::optional<opus_head_fault>& /*fault*/)
{
    const auto rate = identification_rate(body);
    return rate ? std::optional(stream_identity{*rate}) : std::nullopt;
}

std::optional<stream_identity> identify_opus(std::span<const std::uint8_t> body, std::span<const std::uint8_t> lacing,
                                             std::optional<opus_head_fault>& fault)
{
    const auto head = read_opus_first_page(body, lacing);
    if (const auto* id = std::get_if<opus_identification>(&head)) {
        return stream_identity{opus_rate, id->pre_skip, id->input_rate};
    }
    // Reached only for a refused header; an accepted one leaves `fault` as it was.
    fault = std::get<opus_head_fault>(head);
    return std::nullopt;
}

// reading_codec falls back on the Vorbis entry without a null check, so that entry has to stay.
constexpr std::array codecs{
    audio_codec{stream_codec::vorbis, identification_length, identify_vorbis, measure_audio},
    audio_codec{stream_codec::opus, 19, identify_opus, measure_opus_audio},
};

}  // namespace

const audio_codec* audio_codec_of(stream_codec codec)
{
    const auto* found = std::find_if(codecs.begin(), codecs.end(), [&](const audio_codec& c) { return c.codec == codec; });
    // The table has static storage, so an audio_stream can keep this pointer.
    return found != codecs.end() ? found : nullptr;
}

}  // namespace kestrune
