// The window over a file's tail that the search for the last page reads it through.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "ogg/page_crc.h"
#include "ogg/tail_window.h"
#include "support/ogg_builder.h"

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The window's checksum of a range equals the bit-by-bit checksum of those bytes, for ranges
// anywhere in a file larger than the window, across block boundaries, after the top is given up
// and after what is kept moves in the buffer, from any starting register. A block-long range is
// fed twice in a row, more than a block loads, so both ways of feeding are taken: the bytes as
// they stand, then the running registers.
TEST(TailWindow, FeedsAnyHeldRangeAsTheBytesWould)
{
    using kestrune::tail_window;
    const std::int64_t size = tail_window::capacity + 3 * tail_window::block_size + 1007;
    const std::string file = test::filler(static_cast<std::size_t>(size), 9);
    std::stringbuf stream(file);
    tail_window window(stream, size);
    ASSERT_TRUE(window.usable());

    const auto check = [&](std::int64_t from, std::int64_t to) {
        const std::string_view range = std::string_view(file).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        EXPECT_EQ(window.feed(0, from, to), test::table_crc(range)) << from << " to " << to;
        const std::uint32_t start = 0xDEADBEEF;
        EXPECT_EQ(window.feed(start, from, to), kestrune::page_crc_update(start, bytes_of(range))) << from << " to " << to;
    };
    ASSERT_EQ(window.load_below(size), (size + 15) / 16 * 16 - tail_window::block_size);
    check(size - 27, size);  // the last bytes, past which the window pads with zeros
    check(window.low(), size);
    check(window.low() + 5, window.low() + 21);
    // Keep two blocks above each new one: the buffer fills, and what is kept moves to its back.
    while (window.low() > 0) {
        const std::int64_t keep = window.low() + 2 * tail_window::block_size;
        ASSERT_GE(window.load_below(keep), 0);
        check(window.low() + 3, window.low() + tail_window::block_size + 100);  // across a boundary
        check(window.low(), std::min(keep, size));
        check(window.low() + 17, window.low() + 17);
    }
    check(0, 100);
}

}  // namespace
