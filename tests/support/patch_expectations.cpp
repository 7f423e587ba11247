/*
 * Compares a patched file with its original byte by byte, then reads the new position and
 * checksum.
 */
#include "patch_expectations.h"

#include <gtest/gtest.h>

#include "invariant.h"
#include "ogg_builder.h"

namespace test {

void expect_patched_page(const std::string& original, const std::string& patched, std::size_t page_offset,
                         std::uint64_t granule)
{
    // Equal sizes come first, since the loop below indexes both strings with one counter.
    ASSERT_EQ(patched.size(), original.size());
    ASSERT_LE(page_offset + 27, patched.size());
    for (std::size_t i = 0; i < patched.size(); ++i) {
        if (!patchable_byte(i, page_offset)) {
            ASSERT_EQ(patched[i], original[i]) << "byte " << i << " changed";
        }
    }
    // Six bytes are read, so `granule` must be below 2^48 to match.
    EXPECT_EQ(get_le(patched, page_offset + 6, 6), granule);
    EXPECT_TRUE(page_verifies(patched, page_offset)) << "the patched page's checksum verifies";
}

}  // namespace test
