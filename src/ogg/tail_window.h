// The tail of a file held in memory, loaded from its end downwards, with the checksum register at
// every sixteenth byte, so that the checksum over any held range costs a few steps whatever its
// length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <streambuf>

namespace kestrune {

class tail_window {
public:
    // Bytes read per load, and the most held at once: a few largest pages and their registers.
    // A smaller file is held whole in a buffer of its own size.
    static constexpr std::int64_t block_size = std::int64_t{64} * 1024;
    static constexpr std::int64_t capacity = std::int64_t{512} * 1024;

    // A window over `stream`, whose size is `end`, holding nothing yet.
    tail_window(std::streambuf& stream, std::int64_t end);

    // False when the memory for the window could not be had; nothing else may then be called.
    [[nodiscard]] bool usable() const { return bytes_ != nullptr && registers_ != nullptr; }

    // Gives up the bytes from `keep_end` upwards, then reads the block below the lowest byte held.
    // Returns the first byte read, or -1 when a read fails; the stream position is left behind the
    // block. Must not be called once low() is 0.
    std::int64_t load_below(std::int64_t keep_end);

    // Gives up every byte held and goes on as if the file's bytes up to `top` were held, no more:
    // the next load reads the block below it. For a hole, whose bytes are zeros and hold no page.
    // `top` must lie below low().
    void restart_below(std::int64_t top);

    // The lowest byte held: every byte from there to the end of the file (or up to what
    // load_below was last told to keep, or restart_below was given) is held.
    [[nodiscard]] std::int64_t low() const { return low_; }
    [[nodiscard]] std::int64_t end() const { return end_; }

    // The held bytes from `at`, `count` of them or fewer where the file ends first.
    [[nodiscard]] std::span<const std::uint8_t> bytes(std::int64_t at, std::int64_t count) const;

    // The checksum register after the file's bytes from `from` up to `to` are fed into `crc`;
    // all of them must be held. Costs a few steps whatever the length, or, while the bytes fed
    // so far are fewer than those loaded, the length's at the fastest checksum.
    std::uint32_t feed(std::uint32_t crc, std::int64_t from, std::int64_t to);

private:
    // The register at `at` that the running registers give; `at` must be held.
    std::uint32_t register_at(std::int64_t at);

    std::streambuf& stream_;
    std::int64_t end_;
    std::int64_t size_;  // of the byte buffer: the capacity, or the file rounded up to 16 bytes
    // bytes_[i] is the file's byte at origin_ + i; registers_[k] the register at origin_ + 16k.
    // Both fill from the back of their buffers as blocks are loaded downwards.
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::unique_ptr<std::uint32_t[]> registers_;
    std::int64_t origin_;
    std::int64_t low_;
    std::int64_t high_;            // one past the highest byte held, a multiple of 16
    std::int64_t registers_low_;   // the registers are known from here up to high_
    std::int64_t straight_budget_ = 0;  // bytes loaded less bytes fed without the registers
};

}  // namespace kestrune
