// The setup header's bit reader against a reader that takes one bit at a time, on random packets:
// the same values, the same position after a skip, and the same end.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "vorbis/bit_reader.h"

namespace {

// One bit at a time, least significant first; past the end every read gives 0 and fails.
struct plain_bits {
    const std::vector<std::uint8_t>& bytes;
    std::size_t bit = 0;
    bool exhausted = false;

    std::uint32_t read(unsigned count)
    {
        if (exhausted || bit + count > bytes.size() * 8) {
            exhausted = true;
            return 0;
        }
        std::uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i, ++bit) {
            value |= (static_cast<std::uint32_t>(bytes[bit / 8]) >> (bit % 8) & 1U) << i;
        }
        return value;
    }
};

std::vector<std::uint8_t> random_bytes(std::mt19937& random, std::size_t size, bool sparse)
{
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        // Mostly clear bits, as in a sparse codebook whose entries are mostly unused, or any bits.
        byte = static_cast<std::uint8_t>(sparse ? random() & random() & random() & 0xFFU : random() & 0xFFU);
    }
    return bytes;
}

TEST(BitReader, ReadsAndSkipsAsOneBitAtATime)
{
    std::mt19937 random(20261214);
    const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    for (int round = 0; round < 2000; ++round) {
        const auto bytes = random_bytes(random, below(40), round % 2 == 0);
        kestrune::bit_reader bits(bytes);
        plain_bits plain{bytes};
        while (!plain.exhausted) {
            const unsigned count = below(33);
            switch (below(3)) {
            case 0:
                ASSERT_EQ(bits.read(count), plain.read(count)) << round;
                break;
            case 1: {
                const std::size_t skipped = below(200);
                const bool room = plain.bit + skipped <= bytes.size() * 8;
                ASSERT_EQ(bits.skip(skipped), room) << round;
                plain.bit += room ? skipped : 0;
                plain.exhausted = !room;
                break;
            }
            default: {
                // Codeword lengths of a sparse codebook: a flag, and five bits after a set one.
                const std::uint32_t entries = below(100);
                const unsigned width = 1 + below(8);
                for (std::uint32_t i = 0; i < entries && !plain.exhausted; ++i) {
                    if (plain.read(1) != 0) {
                        plain.read(width);
                    }
                }
                ASSERT_EQ(bits.skip_flagged(entries, width), !plain.exhausted) << round;
                break;
            }
            }
            ASSERT_EQ(bits.exhausted(), plain.exhausted) << round;
        }
        EXPECT_EQ(bits.read(1), 0U);
    }
}

}  // namespace
