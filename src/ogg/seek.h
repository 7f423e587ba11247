// Positioning the file stream by 64-bit offsets from the start of the file.
#pragma once

#include <cstdint>
#include <ios>
#include <limits>
#include <streambuf>

namespace kestrune {

// The largest file the tool reads: 2^63 bytes less 1 MiB. Offsets up to it, with a largest page or a
// window of the tail added, still fit in 63 bits; a larger file is refused before it is read.
inline constexpr std::int64_t max_file_size = std::numeric_limits<std::int64_t>::max() - (std::int64_t{1} << 20) + 1;

// Moves `stream` to `position`, counted from the start of the file. False when it can't get there.
inline bool seek_to(std::streambuf& stream, std::int64_t position)
{
    const auto target = std::streampos(static_cast<std::streamoff>(position));
    return stream.pubseekpos(target) == target;
}

}  // namespace kestrune
