#include <gtest/gtest.h>

#include <filesystem>

#include "ogg_builder.h"

namespace {

TEST(CommandLine, NoArgumentPrintsUsageWithStatusZero)
{
    const auto result = test::run_tool({});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "Usage Kestrune <filename.ogg>\n");
}

TEST(CommandLine, MissingFileIsNotCreated)
{
    const auto missing = std::filesystem::temp_directory_path() / "kestrune-test-no-such-file.ogg";
    std::filesystem::remove(missing);

    const auto result = test::run_tool({missing});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Could not open file.\n");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(CommandLine, DirectoryCannotBeOpened)
{
    const auto result = test::run_tool({std::filesystem::temp_directory_path()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Could not open file.\n");
}

TEST(CommandLine, OnlyTheFirstArgumentIsUsed)
{
    const test::temp_file first("RIFF and not Ogg at all, long enough");
    const test::temp_file second(test::first_page(44100));

    const auto result = test::run_tool({first.path(), second.path()});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Not a valid ogg header.\n");
}

}  // namespace
