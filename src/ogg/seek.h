// Positioning the file stream by 64-bit offsets from the start of the file.
#pragma once

#include <cstdint>
#include <ios>
#include <streambuf>

namespace kestrune {

// Moves `stream` to `position`, counted from the start of the file. False when it can't get there.
inline bool seek_to(std::streambuf& stream, std::int64_t position)
{
    const auto target = std::streampos(static_cast<std::streamoff>(position));
    return stream.pubseekpos(target) == target;
}

}  // namespace kestrune
