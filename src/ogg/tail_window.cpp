#include "ogg/tail_window.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ogg/page_crc.h"
#include "ogg/page_crc_fold.h"
#include "ogg/seek.h"

namespace kestrune {
namespace {

constexpr std::int64_t step = 16;  // bytes between two running registers

// Positions are at most max_file_size, far enough below 2^63 for this not to overflow.
constexpr std::int64_t round_up(std::int64_t position) { return (position + step - 1) / step * step; }

}  // namespace

tail_window::tail_window(std::streambuf& stream, std::int64_t end)
    : stream_(stream),
      end_(end),
      size_(std::min(capacity, round_up(end))),
      bytes_(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size_)]),
      registers_(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(size_ / step + 1)]),
      origin_(round_up(end) - size_),
      low_(round_up(end)),
      high_(low_),
      registers_low_(high_)
{
    // The register at the top is 0 by choice: only differences between registers are ever used.
    if (registers_) {
        registers_[static_cast<std::size_t>((high_ - origin_) / step)] = 0;
    }
}

void tail_window::restart_below(std::int64_t top)
{
    low_ = round_up(top);
    high_ = low_;
    registers_low_ = high_;
    origin_ = high_ - size_;
    registers_[static_cast<std::size_t>((high_ - origin_) / step)] = 0;
}

std::int64_t tail_window::load_below(std::int64_t keep_end)
{
    // Bytes above keep_end are given up, and with them any registers there; so is whatever would
    // not fit with the new block. When no register is left below them, the top of what is kept
    // becomes the new reference, at 0.
    const std::int64_t new_low = low_ - std::min(block_size, low_);
    high_ = std::min(std::clamp(round_up(keep_end), low_, high_), new_low + size_);
    if (registers_low_ >= high_) {
        registers_low_ = high_;
        registers_[static_cast<std::size_t>((high_ - origin_) / step)] = 0;
    }

    if (new_low < origin_) {
        // Move what is kept to the back of the buffers, making room below it.
        const std::int64_t new_origin = high_ - size_;
        std::memmove(bytes_.get() + (low_ - new_origin), bytes_.get() + (low_ - origin_),
                     static_cast<std::size_t>(high_ - low_));
        std::memmove(registers_.get() + (registers_low_ - new_origin) / step,
                     registers_.get() + (registers_low_ - origin_) / step,
                     static_cast<std::size_t>((high_ - registers_low_) / step + 1) * sizeof(std::uint32_t));
        origin_ = new_origin;
    }

    // Past the end of the file, up to the first multiple of 16, the bytes are taken as zeros.
    const std::int64_t read_end = std::min(low_, end_);
    std::fill(bytes_.get() + (read_end - origin_), bytes_.get() + (low_ - origin_), std::uint8_t{0});
    const auto length = static_cast<std::streamsize>(read_end - new_low);
    if (!seek_to(stream_, new_low) ||
        stream_.sgetn(reinterpret_cast<char*>(bytes_.get() + (new_low - origin_)), length) != length) {
        return -1;
    }
    low_ = new_low;
    straight_budget_ += length;
    return low_;
}

std::span<const std::uint8_t> tail_window::bytes(std::int64_t at, std::int64_t count) const
{
    const std::int64_t available = std::min(end_, high_) - at;
    return {bytes_.get() + (at - origin_), static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, available))};
}

std::uint32_t tail_window::register_at(std::int64_t at)
{
    // Registers are filled in downwards, sixteen bytes at a time, as far as they are asked for.
    const std::int64_t below = at / step * step;
    if (registers_low_ > below) {
        std::uint32_t* reg = registers_.get() + (registers_low_ - origin_) / step;
        const std::uint8_t* chunk = bytes_.get() + (registers_low_ - origin_);
        std::uint32_t crc = *reg;
        for (const std::uint8_t* stop = bytes_.get() + (below - origin_); chunk != stop;) {
            chunk -= step;
            crc = page_crc_back16(crc, std::span<const std::uint8_t, step>(chunk, step));
            *--reg = crc;
        }
        registers_low_ = below;
    }
    // Fewer than sixteen bytes from there: one table step each.
    std::uint32_t crc = registers_[static_cast<std::size_t>((below - origin_) / step)];
    for (const std::uint8_t* byte = bytes_.get() + (below - origin_); byte != bytes_.get() + (at - origin_); ++byte) {
        crc = (crc << 8U) ^ page_crc_table[(crc >> 24U) ^ *byte];
    }
    return crc;
}

std::uint32_t tail_window::feed(std::uint32_t crc, std::int64_t from, std::int64_t to)
{
    // Most scans verify one page, fastest fed as it stands; pages nested in each other go through
    // the registers once the bytes fed so had come to the bytes loaded, so the cost stays linear.
    if (to - from <= straight_budget_) {
        straight_budget_ -= to - from;
        return page_crc_update_fast(crc, bytes(from, to - from));
    }
    // Feeding bytes into a register r gives r·x^(8n) plus their own checksum, and their own
    // checksum is the register at `to` less the register at `from` carried over them.
    return page_crc_zeros(crc ^ register_at(from), static_cast<std::uint64_t>(to - from)) ^ register_at(to);
}

}  // namespace kestrune
