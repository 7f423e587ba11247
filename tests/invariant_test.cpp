#include <gtest/gtest.h>

#include "invariant.h"
#include "ogg_builder.h"

namespace {

// The fuzzer and the fault tests trust this check; make sure it does reject what it must.
TEST(Invariant, AcceptsOnlyAnUnchangedFileOrOneVerifiedGranulePatch)
{
    const std::string before = test::minimal_file(8000, 1234);
    std::string patched = before;
    test::put_le(patched, 58 + 6, 6, 105 * 8000);
    test::put_le(patched, 58 + 22, 4, 0);
    test::put_le(patched, 58 + 22, 4, test::bitwise_crc(patched.substr(58)));
    std::string body_changed = patched;
    body_changed.back() ^= 1;
    std::string checksum_wrong = patched;
    checksum_wrong[58 + 22] ^= 1;

    EXPECT_EQ(test::invariant_violation(before, before, 1), std::nullopt);
    EXPECT_EQ(test::invariant_violation(before, patched, 0), std::nullopt);
    EXPECT_NE(test::invariant_violation(before, patched, 1), std::nullopt);
    EXPECT_NE(test::invariant_violation(before, body_changed, 0), std::nullopt);
    EXPECT_NE(test::invariant_violation(before, checksum_wrong, 0), std::nullopt);
    EXPECT_NE(test::invariant_violation(before, before + "x", 0), std::nullopt);
    EXPECT_NE(test::invariant_violation(before, before, 2), std::nullopt);
}

}  // namespace
