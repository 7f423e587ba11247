#include <gtest/gtest.h>

#include <filesystem>

#include "support/invariant.h"
#include "support/ogg_builder.h"

namespace {

// `bytes` with `granule` in the page at 58, the last one, and the page's checksum recomputed.
std::string with_granule_at_58(std::string bytes, std::uint64_t granule)
{
    test::put_le(bytes, 58 + 6, 6, granule);
    test::put_le(bytes, 58 + 22, 4, 0);
    test::put_le(bytes, 58 + 22, 4, test::bitwise_crc(bytes.substr(58)));
    return bytes;
}

// The granule patch the tool makes on a stream that starts at 0: 105 s at 8000 Hz.
std::string patched_at_58(const std::string& bytes) { return with_granule_at_58(bytes, 105 * 8000); }

// The fuzzer and the fault tests trust this check; make sure it does reject what it must.
TEST(Invariant, AcceptsOnlyAnUnchangedFileOrOneVerifiedGranulePatch)
{
    const std::string before = test::minimal_file(8000, 1234);
    const std::string patched = patched_at_58(before);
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

// On Opus the patch counts at 48 kHz after the pre-skip: the copy that libogg and libopusfile
// patched passes, and a position without the pre-skip does not.
TEST(Invariant, HoldsOpusToItsPreSkip)
{
    const std::string before = test::read_file(std::filesystem::path(KESTRUNE_TEST_DATA) / "cli/opus.ogg");
    const std::string patched = test::read_file(std::filesystem::path(KESTRUNE_TEST_DATA) / "cli/patched/opus.ogg");
    const std::size_t last = before.rfind("OggS");
    std::string without_pre_skip = before;
    test::put_le(without_pre_skip, last + 6, 6, 105 * 48000);
    test::put_le(without_pre_skip, last + 22, 4, 0);
    test::put_le(without_pre_skip, last + 22, 4, test::bitwise_crc(without_pre_skip.substr(last)));
    EXPECT_EQ(test::invariant_violation(before, patched, 0), std::nullopt);
    EXPECT_NE(test::invariant_violation(before, without_pre_skip, 0), std::nullopt);
}

// The same verified granule patch, made on a page that gives no length for the first page's stream.
TEST(Invariant, RejectsAPatchOnAPageThatGivesNoLength)
{
    const auto file_with = [](std::uint32_t serial, std::uint8_t flags, std::uint64_t granule) {
        test::page_fields fields;
        fields.serial = serial;
        fields.flags = flags;
        fields.granule = granule;
        fields.body = "audio";
        return test::first_page(8000) + test::build_page(fields);
    };
    const std::uint32_t serial = test::page_fields{}.serial;
    for (const auto& [name, before] : std::vector<std::pair<std::string, std::string>>{
             {"another stream", file_with(99, 0, 5)},
             {"begins a stream", file_with(serial, 2, 5)},
             {"no granule position", file_with(serial, 0, ~std::uint64_t{0})},
         }) {
        EXPECT_NE(test::invariant_violation(before, patched_at_58(before), 0), std::nullopt) << name;
    }
    const std::string fine = file_with(serial, 4, 5);
    EXPECT_EQ(test::invariant_violation(fine, patched_at_58(fine), 0), std::nullopt);

    // The stream goes on above the patched page with a page that carries a position.
    const std::string not_last = fine + file_with(serial, 4, 7).substr(58);
    EXPECT_NE(test::invariant_violation(not_last, patched_at_58(not_last), 0), std::nullopt);
}

// The patched position is rate × 105 from a start no later than the page's old position.
TEST(Invariant, RejectsAPositionThatNoStartExplains)
{
    test::page_fields fields;
    fields.granule = 1000;
    fields.body = "audio";
    const std::string before = test::first_page(8000) + test::build_page(fields);
    const auto patched_to = [&](std::uint64_t granule) { return with_granule_at_58(before, granule); };
    EXPECT_EQ(test::invariant_violation(before, patched_to(105 * 8000 + 1000), 0), std::nullopt);
    EXPECT_NE(test::invariant_violation(before, patched_to(105 * 8000 + 1001), 0), std::nullopt);
    EXPECT_NE(test::invariant_violation(before, patched_to(105 * 8000 - 1), 0), std::nullopt);
}

}  // namespace
