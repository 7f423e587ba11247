// The modes of a Vorbis setup header, the stream's third packet (Vorbis I, section 4.2.4).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrune {

// Reads a whole setup packet, codebooks, time domain transforms, floors, residues and mappings
// included, to reach the mode list at its end. Returns each mode's block flag (0 for blocksize_0,
// 1 for blocksize_1), 1 to 64 modes; nothing when the packet does not parse as a setup header
// for `channels` channels.
std::optional<std::vector<std::uint8_t>> read_mode_block_flags(std::span<const std::uint8_t> packet,
                                                                unsigned channels);

}  // namespace kestrune
