#include <gtest/gtest.h>

#include "support/setup_header_cases.h"
#include "vorbis/setup_header.h"

namespace {

class SetupHeader : public ::testing::TestWithParam<test::setup_case> {};

TEST_P(SetupHeader, IsReadOnlyWhenADecoderWouldAcceptIt)
{
    const auto& c = GetParam();
    const std::string body = test::vorbis_setup_body(c.fields);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());

    const auto modes = kestrune::read_mode_block_flags(bytes, 2);

    EXPECT_EQ(modes.has_value(), c.accepted) << "Vorbis I, section " << c.section;
    if (modes) {
        // No accepted case touches the modes, so all of them give the same two flags, 0 then 1.
        EXPECT_EQ(*modes, (std::vector<std::uint8_t>{0, 1}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupHeader, ::testing::ValuesIn(test::setup_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
