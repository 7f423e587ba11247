// On each crafted tail the tool must give the verdict of a plain scan that checks every candidate
// whole, bit by bit.
#include <gtest/gtest.h>

#include "support/crafted_tails.h"
#include "support/invariant.h"
#include "support/ogg_builder.h"
#include "support/plain_scan.h"

namespace {

class CraftedTail : public ::testing::TestWithParam<test::tail_case> {};

TEST_P(CraftedTail, GivesThePlainScansVerdict)
{
    const auto& c = GetParam();
    const auto expected = test::plain_last_page(c.file);
    const test::temp_file file(c.file);

    const auto result = test::run_tool({file.path()});

    // The search starts just before the final newline, so it finds the one that ends the line
    // before. With a single line rfind gives npos, and npos + 1 wraps to 0, so the whole output is
    // taken.
    const auto last_line = result.output.substr(result.output.rfind('\n', result.output.size() - 2) + 1);
    if (expected.page) {
        EXPECT_EQ(result.status, 0) << result.output;
        const std::string after = file.contents();
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i] != c.file[i]) {
                // ASSERT ends the test at the first byte that had to stay, so a badly damaged file
                // gives one message, not thousands.
                ASSERT_TRUE(test::patchable_byte(i, *expected.page)) << "byte " << i << " changed, page at " << *expected.page;
            }
        }
        EXPECT_TRUE(test::page_verifies(after, *expected.page));
    } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(last_line, expected.message);
        EXPECT_EQ(file.contents(), c.file);
    }
    // Asked after both branches, so a patch and a refusal alike must agree with their exit status.
    EXPECT_EQ(test::invariant_violation(c.file, file.contents(), result.status), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Tails, CraftedTail, ::testing::ValuesIn(test::crafted_tails()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
