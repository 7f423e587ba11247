// Where an Ogg Opus stream's audio lies (ogg/stream_span.h), counted from its packets' table-of-
// contents bytes (RFC 7845, sections 4.3 to 4.5).
#pragma once

#include <cstdint>
#include <span>
#include <streambuf>

#include "ogg/stream_span.h"

namespace kestrune {

// Reads the stream `serial` forward from the start of the file, no further than `limit`, the end
// of its last page, which starts at `last_page` and is already verified: its identification
// header, alone on the stream's first page, which begins it; its comment header, which ends its
// page; then its audio packets, each adding the samples its first bytes give (opus_packet_samples).
// Nothing is decoded. The start and the end follow the rules of vorbis/audio_span.h's
// measure_audio; a packet that is no valid Opus packet makes the end unknown, and headers that
// are not as above give start 0 and no end. The tolerance is the last packet's samples, which an
// encoder may trim at the end (RFC 7845, section 4.4).
audio_span measure_opus_audio(std::streambuf& stream, std::uint32_t serial, std::int64_t last_page,
                              std::int64_t limit, reach until, std::span<const std::uint8_t> last_page_bytes = {});

}  // namespace kestrune
