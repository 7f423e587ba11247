// Reads a Vorbis packet as a bit stream: least significant bit of each byte first (Vorbis I, 2.1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrune {

class bit_reader {
public:
    explicit bit_reader(std::span<const std::uint8_t> bytes, std::size_t from_byte = 0)
        : bytes_(bytes), bit_(std::uint64_t{from_byte} * 8U)
    {
    }

    // The next `count` bits (at most 32), the first read as the lowest. Past the end of the packet
    // it gives 0 and the reader stays exhausted.
    std::uint32_t read(unsigned count)
    {
        if (!skip(count)) {
            return 0;
        }
        // The bytes that hold the field, at most five, all inside the packet since the skip succeeded.
        const std::uint64_t first = bit_ - count;
        const auto byte = static_cast<std::size_t>(first / 8U);
        const auto shift = static_cast<unsigned>(first % 8U);
        std::uint64_t window = 0;
        for (std::size_t k = 0; k < (shift + count + 7U) / 8U; ++k) {
            window |= std::uint64_t{bytes_[byte + k]} << (8U * k);
        }
        return static_cast<std::uint32_t>((window >> shift) & ((std::uint64_t{1} << count) - 1U));
    }

    // Passes over `count` bits; false, and exhausted, when fewer are left.
    bool skip(std::uint64_t count)
    {
        const std::uint64_t size = std::uint64_t{bytes_.size()} * 8U;
        if (exhausted_ || count > size - bit_) {
            exhausted_ = true;
            bit_ = size;
            return false;
        }
        bit_ += count;
        return true;
    }

    [[nodiscard]] bool exhausted() const { return exhausted_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t bit_;
    bool exhausted_ = false;
};

// The number of bits needed to write `value`: 0 for 0, 1 for 1, 2 for 2 and 3, and so on.
constexpr unsigned ilog(std::uint32_t value)
{
    unsigned bits = 0;
    for (; value != 0; value >>= 1U) {
        ++bits;
    }
    return bits;
}

}  // namespace kestrune
