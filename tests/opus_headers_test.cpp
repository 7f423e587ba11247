// The Opus readers against libopus and libopusfile: the samples of every first two bytes a packet
// can have, as opus_packet_get_nb_samples counts them, and the identification headers that
// opus_head_parse accepts and refuses.
#include <gtest/gtest.h>
#include <opus/opus.h>
#include <opus/opusfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "opus/identification.h"
#include "opus/packet_samples.h"

namespace {

TEST(OpusPacket, SamplesAsLibopusCountsThem)
{
    for (int toc = 0; toc < 256; ++toc) {
        for (int second = -1; second < 256; ++second) {
            std::vector<unsigned char> packet{static_cast<unsigned char>(toc)};
            if (second >= 0) {
                packet.push_back(static_cast<unsigned char>(second));
            }
            const int libopus = opus_packet_get_nb_samples(packet.data(), static_cast<opus_int32>(packet.size()), 48000);
            const auto expected = libopus > 0 ? static_cast<std::uint32_t>(libopus) : 0U;
            ASSERT_EQ(kestrune::opus_packet_samples(toc, second), expected) << "toc " << toc << ", second byte " << second;
        }
    }
    EXPECT_EQ(kestrune::opus_packet_samples(-1, -1), 0U) << "an empty packet is no valid one";
}

// An identification header: the fields, then the table where `family` is not 0.
std::string head(int version, int channels, int family, std::string table = {})
{
    std::string bytes = "OpusHead";
    bytes += static_cast<char>(version);
    bytes += static_cast<char>(channels);
    bytes += std::string("\x38\x01", 2);          // pre-skip 312
    bytes += std::string("\x80\xbb\x00\x00", 4);  // input rate 48000
    bytes += std::string("\x00\x00", 2);          // output gain 0
    bytes += static_cast<char>(family);
    return bytes + table;
}

struct head_case {
    const char* name;
    std::string bytes;
    bool accepted;
};

TEST(OpusHead, AcceptsAndRefusesAsLibopusfile)
{
    const std::vector<head_case> cases{
        {"mono", head(1, 1, 0), true},
        {"stereo", head(1, 2, 0), true},
        {"version 15, a later compatible one, with more bytes", head(15, 2, 0) + "more", true},
        {"version 16", head(16, 2, 0), false},
        {"no channel", head(1, 0, 0), false},
        {"three channels in family 0", head(1, 3, 0), false},
        {"a byte after version 1's fields", head(1, 2, 0) + "x", false},
        {"18 bytes", head(1, 2, 0).substr(0, 18), false},
        {"5.1 in family 1", head(1, 6, 1, std::string("\x04\x02\x00\x04\x01\x02\x03\x05", 8)), true},
        {"family 1 cut in its table", head(1, 6, 1, std::string("\x04\x02\x00\x04\x01", 5)), false},
        {"family 1, no stream", head(1, 2, 1, std::string("\x00\x00\x00\x01", 4)), false},
        {"family 1, more coupled than streams", head(1, 2, 1, std::string("\x01\x02\x00\x01", 4)), false},
        {"family 1, a channel mapped to no stream", head(1, 2, 1, std::string("\x01\x01\x00\x02", 4)), false},
        {"family 1, a silent channel (255)", head(1, 2, 1, std::string("\x01\x01\x00\xff", 4)), true},
        {"nine channels in family 1", head(1, 9, 1, std::string("\x09\x00", 2) + std::string(9, '\0')), false},
    };
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(opus_head_parse(nullptr, data, c.bytes.size()) == 0, c.accepted) << c.name << ": libopusfile";
        EXPECT_EQ(std::holds_alternative<kestrune::opus_identification>(kestrune::read_opus_head(
                      std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()))),
                  c.accepted)
            << c.name;
    }
}

// Families libopusfile does not play (255, and those not yet defined) are read like family 1,
// since a stream's length does not depend on how its channels are laid out.
TEST(OpusHead, TakesAnyFamilyWithAWellFormedTable)
{
    const auto read = [](const std::string& bytes) {
        return kestrune::read_opus_head(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    const auto ambisonic = read(head(1, 4, 2, std::string("\x04\x00\x00\x01\x02\x03", 6)));
    ASSERT_TRUE(std::holds_alternative<kestrune::opus_identification>(ambisonic));
    EXPECT_EQ(std::get<kestrune::opus_identification>(ambisonic).pre_skip, 312);
    EXPECT_EQ(std::get<kestrune::opus_identification>(ambisonic).input_rate, 48000U);
    EXPECT_EQ(std::get<kestrune::opus_head_fault>(read(head(1, 4, 255, std::string("\x04\x00\x00\x01\x02\x07", 6)))),
              kestrune::opus_head_fault::bad_mapping);
}

}  // namespace
