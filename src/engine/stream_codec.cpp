/*
 * Tells a stream's codec by comparing the start of its first packet with a fixed table of byte
 * signatures.
 */
#include "engine/stream_codec.h"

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
    using namespace std::string_view_literals;  // the signatures hold zero bytes
    // Two literals are split because a hex escape takes in every hex digit after it: unsplit, the
    // F of FLAC would join \x7f.
    static constexpr signature signatures[] = {
        {"\x01vorbis"sv, stream_codec::vorbis},     {"OpusHead"sv, stream_codec::opus},
        {"\x7f" "FLAC"sv, stream_codec::flac},       {"Speex   "sv, stream_codec::speex},
        {"\x80theora"sv, stream_codec::theora},     {"\x80" "daala"sv, stream_codec::daala},
        {"BBCD\0"sv, stream_codec::dirac},          {"OVP80"sv, stream_codec::vp8},
        {"\x80kate\0\0\0"sv, stream_codec::kate},    {"CMML\0\0\0\0"sv, stream_codec::cmml},
        {"fishead\0"sv, stream_codec::skeleton},
    };
    // The size test comes first, so a short or empty packet is not read past its end. Where char
    // is signed, \x80 is -128 and without the cast would not equal the packet's 128.
    const auto found = std::find_if(std::begin(signatures), std::end(signatures), [&](const signature& s) {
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
