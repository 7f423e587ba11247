/*
 * Identifies a codec by comparing a packet's first bytes with a table of signatures.
 */
#include "ogg/stream_codec.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace kestrune {

stream_codec codec_of(std::span<const std::uint8_t> packet)
{
    struct signature {
        std::string_view bytes;
        stream_codec codec;
    };
    // "\x7f" stands apart from "FLAC" because the hex escape would take the F as another digit.
    static constexpr signature signatures[] = {
        {"\x01vorbis", stream_codec::vorbis}, {"OpusHead", stream_codec::opus},
        {"\x7f" "FLAC", stream_codec::flac},   {"Speex   ", stream_codec::speex},
        {"\x80theora", stream_codec::theora},
    };
    const auto found = std::find_if(std::begin(signatures), std::end(signatures), [&](const signature& s) {
        // The size test must come first, since std::equal is given no end for the packet and would
        // read past a short one.
        return packet.size() >= s.bytes.size() &&
               std::equal(s.bytes.begin(), s.bytes.end(), packet.begin(),
                          [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    });
    if (found != std::end(signatures)) {
        return found->codec;
    }
    return stream_codec::unknown;
}

}  // namespace kestrune
