// The samples an Opus packet holds, from its table-of-contents byte (RFC 6716, section 3.1), at
// 48 kHz. A multistream packet's first stream starts with its own such byte, and its samples are
// the packet's.
#pragma once

#include <array>
#include <cstdint>

namespace kestrune {

// The most samples a packet may hold: 120 ms at 48 kHz.
inline constexpr std::uint32_t max_packet_samples = 5760;

// Samples of one frame for each configuration, the TOC byte's upper five bits: SILK 10, 20, 40,
// 60 ms; hybrid 10, 20 ms; CELT 2.5, 5, 10, 20 ms.
inline constexpr std::array<std::uint16_t, 32> frame_samples{
    480, 960, 1920, 2880, 480, 960, 1920, 2880, 480, 960, 1920, 2880,  // SILK
    480, 960, 480, 960,                                                  // hybrid
    120, 240, 480, 960, 120, 240, 480, 960, 120, 240, 480, 960, 120, 240, 480, 960,  // CELT
};

// The samples of a packet whose first byte is `toc` and whose second is `second` (-1 for a packet
// of one byte, and both -1 for an empty one); 0 for no valid packet: empty, code 3 without its
// frame count or with none, or more than 120 ms.
constexpr std::uint32_t opus_packet_samples(int toc, int second)
{
    if (toc < 0) {
        return 0;
    }
    const std::uint32_t frame = frame_samples[static_cast<unsigned>(toc) >> 3U];
    std::uint32_t frames = 1;
    switch (static_cast<unsigned>(toc) & 3U) {
    case 0:
        break;
    case 1:
    case 2:
        frames = 2;
        break;
    default:
        frames = second < 0 ? 0 : static_cast<unsigned>(second) & 0x3FU;
        break;
    }
    const std::uint32_t samples = frames * frame;
    return samples <= max_packet_samples ? samples : 0;
}

}  // namespace kestrune
