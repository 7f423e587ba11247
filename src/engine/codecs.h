// The codecs whose streams the engine patches, checks and restores: what it needs of each. A new
// codec is a folder beside vorbis/ and opus/, and one entry in audio_codec_of.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <streambuf>

#include "engine/report.h"
#include "engine/stream_codec.h"
#include "ogg/stream_span.h"

namespace kestrune {

// What a stream's identification header says, as the engine uses it.
struct stream_identity {
    std::uint32_t rate;             // the rate its positions count in, never 0
    std::uint16_t pre_skip = 0;     // samples at the start that decoders drop (Opus)
    std::uint32_t input_rate = 0;   // the encoder input's rate, for information (Opus); 0: none
};

struct audio_codec {
    stream_codec codec;
    std::uint32_t shortest_header;  // the bytes of the shortest identification header
    // The stream's identity from its first page's body and lacing values; nothing when the header
    // is refused, with what is wrong with it in `fault` where the codec tells (Opus).
    std::optional<stream_identity> (*identify)(std::span<const std::uint8_t> body, std::span<const std::uint8_t> lacing,
                                               std::optional<opus_head_fault>& fault);
    // The stream's start, its end and the tolerance of its end, read forward (ogg/stream_span.h).
    audio_span (*measure)(std::streambuf& stream, std::uint32_t serial, std::int64_t last_page, std::int64_t limit,
                          reach until, std::span<const std::uint8_t> last_page_bytes);
};

// The codec of that name that the engine patches; nothing for any other.
const audio_codec* audio_codec_of(stream_codec codec);

}  // namespace kestrune
