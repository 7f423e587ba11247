// The last page as a plain scan finds it, candidate by candidate from the end of the file, each
// checked whole with the bit-by-bit checksum: the reference that the tool's block scan must match.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace test {

struct plain_verdict {
    std::optional<std::size_t> page;  // the page to patch, if any
    std::string message;              // otherwise the line the tool must end with
};

// Every offset from size - 6 down to 58 where "OggS" begins, whatever its version byte, is a
// candidate. One that lies whole in the file with a matching checksum is a page unless a lower
// such page, less than one largest page below it, runs past its start. The highest page that
// begins a stream means a chained file; the highest of the first page's stream, of version 0,
// with a position other than -1 and 0 is the last page, refused when its position needs granule bytes 12 and 13 or a page of the
// stream at 0 lies above it.
plain_verdict plain_last_page(const std::string& bytes);

}  // namespace test
