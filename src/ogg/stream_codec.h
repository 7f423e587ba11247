// Which codec a logical stream carries, from the first packet on its first page.
#pragma once

#include <cstdint>
#include <span>

namespace kestrune {

enum class stream_codec : std::uint8_t { vorbis, opus, flac, speex, theora, unknown };

// The codec whose identification header `packet` starts with: "\x01vorbis", "OpusHead",
// "\x7fFLAC", "Speex   " or "\x80theora"; unknown for anything else.
stream_codec codec_of(std::span<const std::uint8_t> packet);

}  // namespace kestrune
