// The samples an Opus packet holds, from its table-of-contents byte (RFC 6716, section 3.1), at
// 48 kHz. A multistream packet's first stream starts with its own such byte, and its samples are
// the packet's.
#pragma once

#include <array>
#include <cstddef>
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

// The samples of a packet of code 0, 1 or 2 for each table-of-contents byte, worked out once so
// that most packets cost one look-up; 0 for code 3, whose count is in its second byte.
constexpr std::array<std::uint16_t, 256> make_samples_by_toc()
{
    std::array<std::uint16_t, 256> samples{};
    for (std::size_t toc = 0; toc < samples.size(); ++toc) {
        const std::size_t code = toc & 3U;
        samples[toc] = static_cast<std::uint16_t>(code == 3 ? 0U : frame_samples[toc >> 3U] * (code == 0 ? 1U : 2U));
    }
    return samples;
}
inline constexpr std::array<std::uint16_t, 256> samples_by_toc = make_samples_by_toc();

// The samples of a packet whose first byte is `toc` and whose second is `second` (-1 for a packet
// of one byte, and both -1 for an empty one); 0 for no valid packet: empty, code 3 without its
// frame count or with none, or more than 120 ms.
constexpr std::uint32_t opus_packet_samples(int toc, int second)
{
    if (toc < 0) {
        return 0;
    }
    const auto byte = static_cast<unsigned>(toc);
    if ((byte & 3U) != 3U) {
        return samples_by_toc[byte];
    }
    const std::uint32_t frames = second < 0 ? 0 : static_cast<unsigned>(second) & 0x3FU;
    const std::uint32_t samples = frames * frame_samples[byte >> 3U];
    return samples <= max_packet_samples ? samples : 0;
}

}  // namespace kestrune
