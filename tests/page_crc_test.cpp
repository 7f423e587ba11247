#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ogg/page_crc.h"
#include "ogg_builder.h"

namespace {

using kestrune::ogg_page_header;
using kestrune::page_crc;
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

// Splits a page into the header buffer and a stream standing at its body, as the tool reads them.
struct split_page {
    ogg_page_header header{};
    std::uint32_t header_length = 0;
    std::uint32_t body_length = 0;
    std::stringbuf body;
};

void split(const std::string& page, split_page& out)
{
    out.header_length = 27U + static_cast<unsigned char>(page[26]);
    std::copy_n(page.begin(), out.header_length, out.header.begin());
    out.body_length = static_cast<std::uint32_t>(page.size()) - out.header_length;
    out.body.str(page.substr(out.header_length));
}

TEST(PageCrc, ReproducesTheStoredChecksumOfAPage)
{
    for (const std::size_t body_size : {std::size_t{1}, std::size_t{4096}, std::size_t{4097}, std::size_t{255 * 255}}) {
        test::page_fields fields;
        fields.granule = 0x0123456789ABCDEFU;
        fields.body = test::filler(body_size, 7);
        const auto page = test::build_page(fields);
        split_page p;
        split(page, p);
        std::ostringstream out;

        EXPECT_EQ(page_crc(p.header, p.header_length, p.body_length, p.body, out), test::get_le(page, 22, 4))
            << body_size;
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(p.body.sgetc(), std::char_traits<char>::eof()) << "the whole body is read";
    }
}

TEST(PageCrc, OldChecksumFieldHasNoInfluence)
{
    test::page_fields fields;
    fields.body = "some body";
    fields.checksum = 0xFFFFFFFFU;
    split_page p;
    split(test::build_page(fields), p);
    std::ostringstream out;

    fields.checksum.reset();
    EXPECT_EQ(page_crc(p.header, p.header_length, p.body_length, p.body, out),
              test::get_le(test::build_page(fields), 22, 4));
    EXPECT_EQ(test::get_le({reinterpret_cast<const char*>(p.header.data()), 27}, 22, 4), 0U) << "field zeroed";
}

TEST(PageCrc, EmptyBodyCoversHeaderAloneAndReadsNothing)
{
    test::page_fields fields;
    fields.lacing = std::vector<std::uint8_t>{};
    const auto page = test::build_page(fields);
    split_page p;
    split(page + "next", p);
    std::ostringstream out;

    EXPECT_EQ(page_crc(p.header, p.header_length, 0, p.body, out), test::bitwise_crc(page.substr(0, 22) + std::string(5, '\0')));
    EXPECT_EQ(p.body.sgetc(), 'n');
}

TEST(PageCrc, BodyCutShortSaysSoOnceAndGivesNothing)
{
    test::page_fields fields;
    fields.body = test::filler(5000);
    const auto page = test::build_page(fields);
    split_page p;
    split(page.substr(0, page.size() - 1), p);
    std::ostringstream out;

    EXPECT_EQ(page_crc(p.header, p.header_length, p.body_length + 1, p.body, out), std::nullopt);
    EXPECT_EQ(out.str(), "Could not calculate crc.\n");
    for (std::size_t i = 22; i < 26; ++i) {
        EXPECT_EQ(p.header[i], 0);
    }
}

}  // namespace
