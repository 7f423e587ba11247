// Which codec a logical stream carries, from the first packet on its first page.
#pragma once

#include <cstdint>
#include <span>

namespace kestrune {

// The audio, video, text and index streams that Ogg carries, as their first packets tell them.
enum class stream_codec : std::uint8_t {
    vorbis, opus, flac, speex, theora, daala, dirac, vp8, kate, cmml, skeleton, unknown
};

// The codec whose identification header `packet` starts with: "\x01vorbis", "OpusHead",
// "\x7fFLAC", "Speex   ", "\x80theora", "\x80daala", "BBCD\0" (Dirac), "OVP80" (VP8),
// "\x80kate\0\0\0", "CMML\0\0\0\0" or "fishead\0" (Skeleton); unknown for anything else.
stream_codec codec_of(std::span<const std::uint8_t> packet);

}  // namespace kestrune
