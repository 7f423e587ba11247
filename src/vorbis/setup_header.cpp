#include "vorbis/setup_header.h"

#include <algorithm>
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

// What the floors and residues ask of the codebooks they name.
struct codebook {
    std::uint32_t dimensions;
    std::uint32_t entries;
    std::uint32_t lookup;  // 0: no value mapping
};

// What mappings ask of the lists before them.
struct setup_counts {
    std::size_t floors;
    std::size_t residues;
};

// Passes over one codebook (section 3.2.1): its codeword lengths and its lookup table.
bool skip_codebook(bit_reader& bits, std::vector<codebook>& books)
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
            bits.skip_flagged(entries, 5);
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
    books.push_back({dimensions, entries, lookup});
    return !bits.exhausted();
}

// Whether `book` names a codebook that a floor 0 or a residue can take values from.
bool is_value_book(std::uint32_t book, const std::vector<codebook>& books)
{
    return book < books.size() && books[book].lookup != 0;
}

// Passes over one floor of type 0 (section 6.2.1): order, rate and bark map size of at least 1,
// and books that exist, have a value mapping and at least one dimension.
bool skip_floor0(bit_reader& bits, const std::vector<codebook>& books)
{
    const std::uint32_t order = bits.read(8);
    const std::uint32_t rate = bits.read(16);
    const std::uint32_t bark_map_size = bits.read(16);
    bits.skip(6 + 8);  // amplitude bits and offset
    if (order == 0 || rate == 0 || bark_map_size == 0) {
        return false;
    }
    const std::uint32_t count = bits.read(4) + 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t book = bits.read(8);
        if (!is_value_book(book, books) || books[book].dimensions == 0) {
            return false;
        }
    }
    return !bits.exhausted();
}

// Passes over one floor of type 1 (section 7.2.2): master and subclass books that exist, at
// most 63 X values besides the two ends, and no X value twice.
bool skip_floor1(bit_reader& bits, const std::vector<codebook>& books)
{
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
        if (subclasses != 0 && bits.read(8) >= books.size()) {  // master book
            return false;
        }
        for (std::uint32_t s = 0; s < (1U << subclasses); ++s) {
            if (bits.read(8) > books.size()) {  // stored + 1: 0 is no book
                return false;
            }
        }
    }
    bits.read(2);  // multiplier
    const unsigned range_bits = bits.read(4);
    constexpr std::size_t max_x_values = 63;
    // The two ends, 0 and 2^range_bits, then each partition's values.
    std::array<std::uint32_t, max_x_values + 2> x{0, 1U << range_bits};
    std::size_t count = 2;
    for (std::uint32_t p = 0; p < partitions; ++p) {
        if (count - 2 + class_dimensions[partition_class[p]] > max_x_values) {
            return false;
        }
        for (std::uint32_t d = 0; d < class_dimensions[partition_class[p]]; ++d) {
            x[count++] = bits.read(range_bits);
        }
    }
    std::sort(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(count));
    return std::adjacent_find(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(count)) ==
               x.begin() + static_cast<std::ptrdiff_t>(count) &&
           !bits.exhausted();
}

// Passes over one floor of either type (section 4.2.4).
bool skip_floor(bit_reader& bits, const std::vector<codebook>& books)
{
    const std::uint32_t type = bits.read(16);
    return type == 0 ? skip_floor0(bits, books) : type == 1 && skip_floor1(bits, books);
}

// Passes over one residue (section 8.6.1): books that exist and have a value mapping, and a
// classbook of at least one dimension with an entry for every combination of classifications.
bool skip_residue(bit_reader& bits, const std::vector<codebook>& books)
{
    if (bits.read(16) > 2) {
        return false;
    }
    bits.skip(24 + 24 + 24);  // begin, end, partition size
    const std::uint32_t classifications = bits.read(6) + 1;
    const std::uint32_t classbook = bits.read(8);
    std::uint64_t count = 0;
    for (std::uint32_t i = 0; i < classifications; ++i) {
        std::uint32_t cascade = bits.read(3);
        if (bits.read(1) != 0) {
            cascade |= bits.read(5) << 3U;
        }
        for (; cascade != 0; cascade &= cascade - 1) {
            ++count;
        }
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!is_value_book(bits.read(8), books)) {
            return false;
        }
    }
    if (classbook >= books.size() || books[classbook].dimensions == 0) {
        return false;
    }
    // classifications ^ dimensions, stopped as soon as it passes the entries.
    std::uint64_t combinations = 1;
    for (std::uint32_t d = 0; d < books[classbook].dimensions; ++d) {
        combinations *= classifications;
        if (combinations > books[classbook].entries) {
            return false;
        }
    }
    return !bits.exhausted();
}

// Passes over one mapping (section 4.2.4, step 5): distinct coupled channels below the channel
// count, reserved bits 0, and submap, floor and residue numbers in range.
bool skip_mapping(bit_reader& bits, unsigned channels, const setup_counts& counts)
{
    if (bits.read(16) != 0) {
        return false;
    }
    const std::uint32_t submaps = bits.read(1) != 0 ? bits.read(4) + 1 : 1;
    if (bits.read(1) != 0) {
        const std::uint32_t steps = bits.read(8) + 1;
        const unsigned channel_bits = ilog(channels - 1);
        for (std::uint32_t i = 0; i < steps; ++i) {
            const std::uint32_t magnitude = bits.read(channel_bits);
            const std::uint32_t angle = bits.read(channel_bits);
            if (magnitude == angle || magnitude >= channels || angle >= channels) {
                return false;
            }
        }
    }
    if (bits.read(2) != 0) {
        return false;
    }
    for (std::uint32_t c = 0; submaps > 1 && c < channels; ++c) {
        if (bits.read(4) >= submaps) {
            return false;
        }
    }
    for (std::uint32_t i = 0; i < submaps; ++i) {
        bits.read(8);  // time configuration, unused
        if (bits.read(8) >= counts.floors || bits.read(8) >= counts.residues) {
            return false;
        }
    }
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
    std::vector<codebook> books;
    setup_counts counts{};
    const bool parsed =
        skip_list(bits, 8, [&] { return skip_codebook(bits, books); }) &&
        skip_list(bits, 6, [&] { return bits.read(16) == 0; }) &&  // time domain transforms
        skip_list(bits, 6, [&] {
            ++counts.floors;
            return skip_floor(bits, books);
        }) &&
        skip_list(bits, 6, [&] {
            ++counts.residues;
            return skip_residue(bits, books);
        });
    if (!parsed) {
        return std::nullopt;
    }
    const std::uint32_t mappings = bits.read(6) + 1;
    for (std::uint32_t i = 0; i < mappings; ++i) {
        if (!skip_mapping(bits, channels, counts)) {
            return std::nullopt;
        }
    }
    // Modes (section 4.2.4, step 6): window and transform type 0, and a mapping that exists.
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
