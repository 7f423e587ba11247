#include <gtest/gtest.h>

#include <string>

#include "ogg/page_crc.h"
#include "ogg/page_crc_fold.h"
#include "support/ogg_builder.h"

namespace {

using kestrune::page_crc_table;

std::span<const std::uint8_t> bytes_of(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(PageCrcTable, KnownEntries)
{
    EXPECT_EQ(page_crc_table[0], 0x00000000U);
    EXPECT_EQ(page_crc_table[1], 0x04C11DB7U);
    EXPECT_EQ(page_crc_table[255], 0xB1F740B4U);
}

TEST(PageCrcTable, AgreesWithBitwiseComputationForEveryByte)
{
    for (unsigned i = 0; i < 256; ++i) {
        const char byte = static_cast<char>(i);
        ASSERT_EQ(kestrune::page_crc_update(0, bytes_of({&byte, 1})), test::bitwise_crc({&byte, 1})) << i;
    }
}

// CRC-32/CKSUM (same polynomial, initial value 0) checks "123456789" as 0x765E7680 after its final
// XOR with 0xFFFFFFFF; the page checksum has no final XOR.
TEST(PageCrcUpdate, KnownVector) { EXPECT_EQ(kestrune::page_crc_update(0, bytes_of("123456789")), 0x89A1897FU); }

// The table-driven update takes sixteen bytes a step and the rest one by one; every length and
// every alignment of the data must give the bit-by-bit result, from any starting register.
TEST(PageCrcUpdate, AgreesWithBitwiseComputationOnAnyLengthAndAlignment)
{
    const std::string data = test::filler(300, 11);
    for (std::size_t offset = 0; offset < 17; ++offset) {
        for (std::size_t length = 0; offset + length <= data.size(); length += (length < 80 ? 1 : 37)) {
            const std::string_view piece = std::string_view(data).substr(offset, length);
            ASSERT_EQ(kestrune::page_crc_update(0, bytes_of(piece)), test::bitwise_crc(piece))
                << "offset " << offset << ", length " << length;
        }
    }
    // Fed in two parts, the register carries over: the same as feeding the whole at once.
    const std::string whole = test::filler(255 * 255, 12);
    for (const std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{4099}}) {
        const auto head = kestrune::page_crc_update(0, bytes_of(std::string_view(whole).substr(0, split)));
        EXPECT_EQ(kestrune::page_crc_update(head, bytes_of(std::string_view(whole).substr(split))), test::bitwise_crc(whole))
            << split;
    }
}

TEST(PageCrcZeros, EqualsFeedingZeroBytes)
{
    for (const std::uint32_t crc : {0U, 1U, 0x80000000U, 0xDEADBEEFU}) {
        for (const std::size_t count : {0U, 1U, 2U, 3U, 16U, 255U, 256U, 4097U, 255U * 255U + 282U}) {
            const std::string zeros(count, '\0');
            EXPECT_EQ(kestrune::page_crc_zeros(crc, count), kestrune::page_crc_update(crc, bytes_of(zeros)))
                << std::hex << crc << std::dec << " over " << count;
        }
    }
}

// The new checksum derived from the old one and the header change alone equals the checksum of the
// changed page computed bit by bit, whatever the page's size and the change in bytes 6-11.
TEST(PageCrcAfterChange, EqualsDirectComputationOfTheChangedPage)
{
    for (const std::size_t body_size : {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{5000}, std::size_t{255 * 255}}) {
        for (const std::uint64_t granule : {std::uint64_t{0}, std::uint64_t{105} * 44100, std::uint64_t{0xFFFFFFFFFFFF}}) {
            test::page_fields fields;
            fields.granule = 0x0000123456789ABCU;
            fields.body = test::filler(body_size, 13);
            if (body_size == 0) {
                fields.lacing = std::vector<std::uint8_t>{};
            }
            const std::string before = test::build_page(fields);
            std::string after = before;
            test::put_le(after, 6, 6, granule);
            const std::size_t header_length = 27U + static_cast<unsigned char>(before[26]);

            const auto derived = kestrune::page_crc_after_change(
                static_cast<std::uint32_t>(test::get_le(before, 22, 4)), bytes_of(std::string_view(before).substr(0, header_length)),
                bytes_of(std::string_view(after).substr(0, header_length)), static_cast<std::uint32_t>(body_size));

            test::put_le(after, 22, 4, 0);
            EXPECT_EQ(derived, test::bitwise_crc(after)) << body_size << " body bytes, granule " << granule;
        }
    }
}

// The register run backwards over sixteen bytes is the register before them, from any register.
TEST(PageCrcBack16, UndoesFeedingSixteenBytes)
{
    for (const std::uint32_t before : {0U, 1U, 0x80000000U, 0xDEADBEEFU, 0xFFFFFFFFU}) {
        for (const std::uint8_t seed : {std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}}) {
            const std::string chunk = test::filler(16, seed);
            const std::span<const std::uint8_t, 16> bytes(bytes_of(chunk).data(), 16);
            EXPECT_EQ(kestrune::page_crc_back16(kestrune::page_crc_update(before, bytes), bytes), before)
                << std::hex << before;
        }
    }
}

// The product of two registers agrees with the bit-at-a-time product from the generator.
TEST(PageCrcMultiply, AgreesWithShiftAndAdd)
{
    const auto slow = [](std::uint32_t a, std::uint32_t b) {
        std::uint32_t product = 0;
        for (int bit = 31; bit >= 0; --bit) {
            product = kestrune::times_x(product);
            if (((b >> static_cast<unsigned>(bit)) & 1U) != 0) {
                product ^= a;
            }
        }
        return product;
    };
    for (const std::uint32_t a : {0U, 1U, 2U, 0x04C11DB7U, 0x80000000U, 0xDEADBEEFU, 0xFFFFFFFFU}) {
        for (const std::uint32_t b : {0U, 1U, 0x100U, 0x12345678U, 0x80000001U, 0xFFFFFFFFU}) {
            EXPECT_EQ(kestrune::page_crc_multiply(a, b), slow(a, b)) << std::hex << a << " " << b;
        }
    }
}

// Each path this processor can run gives the portable register: on every length up to 300 bytes,
// where the folding paths switch between tables, four-block and one-block folding and a tail, at
// every alignment, from several registers, and on a page of the largest size. Under qemu the
// aarch64 build runs the PMULL path; s390x has only the portable one.
TEST(PageCrcPaths, EveryPathAgreesWithTheTables)
{
    const std::string data = test::filler(255 * 255 + 282 + 16, 21);
    int hardware = 0;
    for (const auto& path : kestrune::page_crc_paths()) {
        if (!path.available) {
            continue;
        }
        hardware += std::string_view(path.name) == "portable" ? 0 : 1;
        for (std::size_t offset = 0; offset < 16; ++offset) {
            for (std::size_t length = 0; length <= 300; ++length) {
                const auto piece = bytes_of(std::string_view(data).substr(offset, length));
                for (const std::uint32_t crc : {0U, 0xFFFFFFFFU, 0x1EDC6F41U}) {
                    ASSERT_EQ(path.update(crc, piece), kestrune::page_crc_update(crc, piece))
                        << path.name << ": offset " << offset << ", length " << length << ", register " << std::hex << crc;
                }
            }
        }
        for (std::size_t offset = 0; offset < 16; offset += 5) {
            const auto page = bytes_of(std::string_view(data).substr(offset, 255 * 255 + 282));
            EXPECT_EQ(path.update(0x89A1897FU, page), kestrune::page_crc_update(0x89A1897FU, page)) << path.name << " " << offset;
        }
    }
    EXPECT_EQ(kestrune::page_crc_update_fast(0, bytes_of("123456789")), 0x89A1897FU);
    RecordProperty("hardware_paths", hardware);
}

// The folding constants are x^n modulo the generator: x^32 is the generator's low terms, and
// x^(a+b) is the product of x^a and x^b.
TEST(PageCrcFold, ConstantsArePowersOfX)
{
    EXPECT_EQ(kestrune::page_crc_x_power(31), 0x80000000U);
    EXPECT_EQ(kestrune::page_crc_x_power(32), kestrune::page_crc_polynomial);
    EXPECT_EQ(kestrune::page_crc_x_power(576),
              kestrune::page_crc_multiply(kestrune::page_crc_x_power(512), kestrune::page_crc_x_power(64)));
}

}  // namespace
