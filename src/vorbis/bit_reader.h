// Reads a Vorbis packet as a bit stream: least significant bit of each byte first (Vorbis I, 2.1).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrune {

class bit_reader {
public:
    explicit bit_reader(std::span<const std::uint8_t> bytes, std::size_t from_byte = 0)
        : bytes_(bytes), next_(std::min(from_byte, bytes.size()))
    {
    }

    // The next `count` bits (at most 32), the first read as the lowest. Past the end of the packet
    // it gives 0 and the reader stays exhausted.
    std::uint32_t read(unsigned count)
    {
        if (cached_ < count) {
            refill();
            if (cached_ < count) {
                exhaust();
                return 0;
            }
        }
        const auto value = static_cast<std::uint32_t>(cache_ & ((std::uint64_t{1} << count) - 1U));
        drop(count);
        return value;
    }

    // Passes over `count` bits; false, and exhausted, when fewer are left.
    bool skip(std::uint64_t count)
    {
        if (count <= cached_) {
            drop(static_cast<unsigned>(count));
            return !exhausted_;
        }
        // Whole bytes are passed over without loading them, then the bits left of the last one.
        count -= cached_;
        drop(cached_);
        if (exhausted_ || count > std::uint64_t{bytes_.size() - next_} * 8U) {
            exhaust();
            return false;
        }
        next_ += static_cast<std::size_t>(count / 8U);
        read(static_cast<unsigned>(count % 8U));
        return true;
    }

    // Passes over `count` flagged fields: each a flag bit and, when it is set, `width` more bits
    // (at most 31). A run of clear flags is passed over in one step. False when the bits run out.
    bool skip_flagged(std::uint32_t count, unsigned width)
    {
        while (count > 0 && !exhausted_) {
            if (cached_ <= width) {
                refill();
                if (cached_ <= width) {  // the last bits of the packet: one field at a time
                    if (read(1) != 0) {
                        read(width);
                    }
                    --count;
                    continue;
                }
            }
            if ((cache_ & 1U) != 0) {
                drop(width + 1);
                --count;
                continue;
            }
            // Bits above those held are 0 in the cache, so the run is cut where they end.
            const auto run = std::min({static_cast<unsigned>(std::countr_zero(cache_)), cached_,
                                       static_cast<unsigned>(std::min<std::uint32_t>(count, 64))});
            drop(run);
            count -= run;
        }
        return !exhausted_;
    }

    [[nodiscard]] bool exhausted() const { return exhausted_; }

private:
    // Loads whole bytes above the bits held, up to 64 bits or the end of the packet.
    void refill()
    {
        for (; cached_ <= 56 && next_ < bytes_.size(); cached_ += 8) {
            cache_ |= std::uint64_t{bytes_[next_++]} << cached_;
        }
    }

    void drop(unsigned count)
    {
        cache_ = count < 64 ? cache_ >> count : 0;
        cached_ -= count;
    }

    void exhaust()
    {
        exhausted_ = true;
        next_ = bytes_.size();
        cache_ = 0;
        cached_ = 0;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t next_;         // the first byte not yet loaded into the cache
    std::uint64_t cache_ = 0;  // the next bits to read, the first as the lowest
    unsigned cached_ = 0;      // how many bits the cache holds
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
