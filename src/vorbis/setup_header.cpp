#include "vorbis/setup_header.h"

#include <array>

#include "vorbis/bit_reader.h"
#include "vorbis/identification.h"

namespace kestrune {
namespace {

constexpr std::uint32_t codebook_sync = 0x564342;
constexpr unsigned max_codeword_length = 32;

// The number of values in a type 1 lookup table: the largest r with r^dimensions <= entries.
std::uint64_t lookup1_values(std::uint32_t entries, std::uint32_t dimensions)
{
    if (dimensions == 0) {
        return 0;
    }
    if (dimensions == 1) {
        return entries;
    }
    const auto fits = [&](std::uint64_t r) {
        std::uint64_t power = 1;
        for (std::uint32_t i = 0; i < dimensions; ++i) {
            power *= r;
            if (power > entries) {
                return false;
            }
        }
        return true;
    };
    std::uint64_t r = 0;
    while (fits(r + 1)) {
        ++r;
    }
    return r;
}

// Passes over one codebook (section 3.2.1): its codeword lengths and its lookup table.
bool skip_codebook(bit_reader& bits)
{
    if (bits.read(24) != codebook_sync) {
        return false;
    }
    const std::uint32_t dimensions = bits.read(16);
    const std::uint32_t entries = bits.read(24);
    // Decoders refuse a book this large; the check also bounds the lookup table below.
    if (ilog(dimensions) + ilog(entries) > 24) {
        return false;
    }
    if (bits.read(1) == 0) {  // unordered: a 5-bit length per entry; a sparse book flags each entry first
        if (bits.read(1) == 0) {
            bits.skip(std::uint64_t{entries} * 5U);
        } else {
            for (std::uint32_t i = 0; i < entries && !bits.exhausted(); ++i) {
                if (bits.read(1) != 0) {
                    bits.read(5);
                }
            }
        }
    } else {  // ordered: runs of entries with lengths that grow by one
        unsigned length = bits.read(5) + 1;
        for (std::uint32_t entry = 0; entry < entries;) {
            const std::uint32_t run = bits.read(ilog(entries - entry));
            // No more entries of one length than there are codewords of that length.
            if (bits.exhausted() || length > max_codeword_length || run > entries - entry ||
                (run > 0 && ((run - 1) >> (length - 1)) > 1)) {
                return false;
            }
            entry += run;
            ++length;
        }
    }
    const std::uint32_t lookup = bits.read(4);
    if (lookup == 1 || lookup == 2) {
        bits.skip(64);  // minimum value and delta value
        const unsigned value_bits = bits.read(4) + 1;
        bits.read(1);  // sequence flag
        // Type 1 holds one value per coordinate of a lattice, type 2 one per entry and dimension.
        std::uint64_t values = std::uint64_t{entries} * dimensions;
        if (lookup == 1) {
            values = lookup1_values(entries, dimensions);
        }
        bits.skip(values * value_bits);
    } else if (lookup != 0) {
        return false;
    }
    return !bits.exhausted();
}

// Passes over one floor (section 6.2.1 for type 0, 7.2.2 for type 1).
bool skip_floor(bit_reader& bits)
{
    const std::uint32_t type = bits.read(16);
    if (type == 0) {
        bits.skip(8 + 16 + 16 + 6 + 8);  // order, rate, bark map size, amplitude bits and offset
        const std::uint32_t books = bits.read(4) + 1;
        bits.skip(std::uint64_t{books} * 8U);
        return !bits.exhausted();
    }
    if (type != 1) {
        return false;
    }
    const std::uint32_t partitions = bits.read(5);
    std::array<std::uint32_t, 32> partition_class{};
    std::uint32_t classes = 0;
    for (std::uint32_t p = 0; p < partitions; ++p) {
        partition_class[p] = bits.read(4);
        classes = std::max(classes, partition_class[p] + 1);
    }
    std::array<std::uint32_t, 16> class_dimensions{};
    for (std::uint32_t c = 0; c < classes; ++c) {
        class_dimensions[c] = bits.read(3) + 1;
        const std::uint32_t subclasses = bits.read(2);
        if (subclasses != 0) {
            bits.read(8);  // master book
        }
        bits.skip((std::uint64_t{1} << subclasses) * 8U);  // subclass books
    }
    bits.read(2);  // multiplier
    const std::uint32_t range_bits = bits.read(4);
    for (std::uint32_t p = 0; p < partitions; ++p) {
        bits.skip(std::uint64_t{class_dimensions[partition_class[p]]} * range_bits);
    }
    return !bits.exhausted();
}

// Passes over one residue (section 8.6.1).
bool skip_residue(bit_reader& bits)
{
    if (bits.read(16) > 2) {
        return false;
    }
    bits.skip(24 + 24 + 24);  // begin, end, partition size
    const std::uint32_t classifications = bits.read(6) + 1;
    bits.read(8);  // classbook
    std::uint64_t books = 0;
    for (std::uint32_t i = 0; i < classifications; ++i) {
        std::uint32_t cascade = bits.read(3);
        if (bits.read(1) != 0) {
            cascade |= bits.read(5) << 3U;
        }
        for (; cascade != 0; cascade &= cascade - 1) {
            ++books;
        }
    }
    bits.skip(books * 8U);
    return !bits.exhausted();
}

// Passes over one mapping (section 4.2.4, step 5).
bool skip_mapping(bit_reader& bits, unsigned channels)
{
    if (bits.read(16) != 0) {
        return false;
    }
    const std::uint32_t submaps = bits.read(1) != 0 ? bits.read(4) + 1 : 1;
    if (bits.read(1) != 0) {
        const std::uint32_t steps = bits.read(8) + 1;
        bits.skip(std::uint64_t{steps} * 2U * ilog(channels - 1));  // magnitude and angle channels
    }
    if (bits.read(2) != 0) {
        return false;
    }
    if (submaps > 1) {
        bits.skip(std::uint64_t{channels} * 4U);  // each channel's submap
    }
    bits.skip(std::uint64_t{submaps} * 24U);  // each submap's time configuration, floor and residue
    return !bits.exhausted();
}

// Passes over a list whose length - 1 is the next `count_bits` bits, an item at a time.
template <typename Skip>
bool skip_list(bit_reader& bits, unsigned count_bits, Skip skip_item)
{
    const std::uint32_t count = bits.read(count_bits) + 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!skip_item()) {
            return false;
        }
    }
    return !bits.exhausted();
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_mode_block_flags(std::span<const std::uint8_t> packet, unsigned channels)
{
    if (!is_vorbis_header(packet, 5) || channels == 0) {
        return std::nullopt;
    }
    bit_reader bits(packet, header_prefix_length);
    const bool parsed = skip_list(bits, 8, [&] { return skip_codebook(bits); }) &&
                        skip_list(bits, 6, [&] { return bits.read(16) == 0; }) &&  // time domain transforms
                        skip_list(bits, 6, [&] { return skip_floor(bits); }) &&
                        skip_list(bits, 6, [&] { return skip_residue(bits); });
    if (!parsed) {
        return std::nullopt;
    }
    const std::uint32_t mappings = bits.read(6) + 1;
    for (std::uint32_t i = 0; i < mappings; ++i) {
        if (!skip_mapping(bits, channels)) {
            return std::nullopt;
        }
    }
    std::vector<std::uint8_t> block_flags(bits.read(6) + 1U);
    for (auto& flag : block_flags) {
        flag = static_cast<std::uint8_t>(bits.read(1));
        const std::uint32_t window_type = bits.read(16);
        const std::uint32_t transform_type = bits.read(16);
        if (window_type != 0 || transform_type != 0 || bits.read(8) >= mappings) {
            return std::nullopt;
        }
    }
    if (bits.read(1) != 1 || bits.exhausted()) {  // the framing bit
        return std::nullopt;
    }
    return block_flags;
}

}  // namespace kestrune
