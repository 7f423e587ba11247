// Where a Vorbis stream's first sample lies: the position that players subtract from the last
// page's to give the stream's length.
#pragma once

#include <cstdint>
#include <streambuf>

namespace kestrune {

// Reads the stream `serial` forward from the start of the file, no further than `limit`, the end
// of its last page, which starts at `last_page` and is already verified: its three headers, then
// its audio packets up to the first page on which one ends and that carries a position. The start is that position less the samples those packets decode to, each packet
// adding (previous block size + its block size) / 4 after the first; below 0 it is 0. Pages
// missing before the first audio packet are allowed, as cutters leave them. Anything else
// irregular before that page (see packet_reader), a gap after the first audio packet, a page
// that begins a stream after the headers, or headers that do not parse, give 0.
// Leaves the stream's position unspecified.
std::uint64_t find_stream_start(std::streambuf& stream, std::uint32_t serial, std::int64_t last_page, std::int64_t limit);

}  // namespace kestrune
