/*
 * Completes a page header from the stream and derives the header and body lengths from its lacing
 * values.
 */
#include "ogg/page_header.h"

#include <string>

namespace kestrune {

std::uint32_t read_segment_table(std::streambuf& stream, ogg_page_header& header,
                                 std::uint32_t& header_length)
{
    header_length = 0;
    const auto count = stream.sbumpc();
    if (count == std::char_traits<char>::eof()) {
        return 0;
    }
    const auto segments = static_cast<std::uint8_t>(count);
    header[segment_count_offset] = segments;

    auto* lacing = reinterpret_cast<char*>(header.data() + lacing_offset);
    if (segments > 0 && stream.sgetn(lacing, segments) != segments) {
        return 0;
    }

    std::uint32_t body_length = 0;
    for (std::size_t i = 0; i < segments; ++i) {
        body_length += header[lacing_offset + i];
    }
    // Set only once the table is complete: an empty body also returns 0, so header_length, 27
    // there, is what tells it from a short read.
    header_length = static_cast<std::uint32_t>(lacing_offset) + segments;
    return body_length;
}

}  // namespace kestrune
