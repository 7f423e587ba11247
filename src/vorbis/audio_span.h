// Where a Vorbis stream's audio lies (ogg/stream_span.h), counted from its packets' block sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <streambuf>

#include "ogg/stream_span.h"

namespace kestrune {

// Reads the stream `serial` forward from the start of the file, no further than `limit`, the end
// of its last page, which starts at `last_page` and is already verified: its three headers, then
// its audio packets, each adding (previous block size + its block size) / 4 samples after the
// first (Vorbis I, section 4.3.8 and appendix A.2). Nothing is decoded. The tolerance is
// blocksize_1, 0 when the headers don't parse.
//
// The start is the position of the first page on which an audio packet ends and that carries a
// position, less the samples counted up to there; below 0, at 2^63 or above (negative, as libogg
// reads it), or when that page is the last page, it is 0. Pages missing before the first audio
// packet are allowed, as cutters leave them. Anything else irregular before that page (see
// packet_reader), bytes that are no page, a stream begun after the headers, a gap after the first
// audio packet, a new link (below), a first page of the stream that begins none, or headers that a
// decoder refuses, give 0, as libvorbisfile measures such streams from 0.
//
// The end is the position of the stream's last page with a position between 0 and 2^63 below the
// last page, plus the samples of the packets completed after it up to the end of the last page;
// from 0 when no such audio page exists. With `reach::end`, bytes that are no page are passed over
// up to the next page, as libogg's sync does, but for more than a largest page in a row or at a
// cost beyond the stream's bytes (`gave_up`). The end is unknown then, when a page of the stream is
// lost among them (its page numbers skip), when the pages up to the last page can't all be read in
// order otherwise (a page that would run past `limit`, a gap anywhere from the first audio packet
// up to and including the last page), when a new link begins (a chained file, `chained`), when a
// packet's mode is not in the setup header, when the headers don't parse, or when the count would
// carry the position past 64 bits.
//
// A new link is a page after the headers that begins this serial again, or that begins any stream
// after the page on which the first audio packet ends. Streams of other serials begun before that
// are grouped with this one, as a multiplexer or a merge of files puts them, and passed over.
// `last_page_bytes`, when given, is that page as it was verified, whose body is then not read again.
// Leaves the stream's position unspecified.
audio_span measure_audio(std::streambuf& stream, std::uint32_t serial, std::int64_t last_page, std::int64_t limit,
                         reach until, std::span<const std::uint8_t> last_page_bytes = {});

}  // namespace kestrune
