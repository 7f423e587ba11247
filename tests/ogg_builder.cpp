#include "ogg_builder.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "patcher/patcher.h"

namespace test {

// The register starts at zero, takes each byte at its top end and gets no final XOR, so empty
// input gives 0. The single byte 0x01 reaches the top bit after seven shifts, and the eighth
// leaves 0x04C11DB7.
std::uint32_t bitwise_crc(std::string_view bytes)
{
    std::uint32_t crc = 0;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 24U;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000U) != 0 ? (crc << 1U) ^ 0x04C11DB7U : crc << 1U;
        }
    }
    return crc;
}

// Overwrites bytes that must already exist; at() throws std::out_of_range instead of growing the
// string. Bits of the value above the width are dropped, and width may be at most 8.
void put_le(std::string& bytes, std::size_t offset, std::size_t width, std::uint64_t value)
{
    for (std::size_t i = 0; i < width; ++i) {
        bytes.at(offset + i) = static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
}

std::uint64_t get_le(std::string_view bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // The byte is widened to 64 bits before the shift, since the upper half of an 8-byte field
        // would not fit in an int.
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes.at(offset + i))) << (8 * i);
    }
    return value;
}

// Lacing values that are given are stored as they are, even if they disagree with the body, so a
// test can describe a malformed page.
std::string build_page(const page_fields& fields)
{
    std::vector<std::uint8_t> lacing;
    if (fields.lacing) {
        lacing = *fields.lacing;
    } else {
        std::size_t left = fields.body.size();
        // A value below 255 ends a packet, so 600 bytes give 255, 255, 90 and 510 bytes give 255,
        // 255, 0. An empty body still gets one zero value; a page without segments needs an empty
        // lacing list set explicitly.
        while (left >= 255) {
            lacing.push_back(255);
            left -= 255;
        }
        if (lacing.size() < 255) {  // a full table leaves its packet continued on the next page
            lacing.push_back(static_cast<std::uint8_t>(left));
        }
    }
    // The count is stored in the single byte at offset 26, where 256 would turn into 0.
    if (lacing.size() > 255) {
        throw std::invalid_argument("more than 255 lacing values");
    }

    std::string page = fields.capture;
    // Fixes the header at 27 bytes whatever the length of capture, and zero-fills the rest,
    // including the checksum field at 22.
    page.resize(27);
    page[5] = static_cast<char>(fields.flags);
    put_le(page, 6, 8, fields.granule);
    put_le(page, 14, 4, fields.serial);
    put_le(page, 18, 4, fields.sequence);
    page[26] = static_cast<char>(lacing.size());
    for (const auto value : lacing) {
        page.push_back(static_cast<char>(value));
    }
    page += fields.body;
    // Has to come last: the checksum covers header, lacing values and body, with its own four
    // bytes still zero.
    put_le(page, 22, 4, fields.checksum ? *fields.checksum : bitwise_crc(page));
    return page;
}

std::string vorbis_id_body(std::uint32_t sample_rate, std::uint8_t channels)
{
    // The explicit length keeps the four zero version bytes, at which a plain C string would stop.
    // Channels then land at offset 11 and the sample rate at 12.
    std::string body("\x01vorbis\0\0\0\0", 11);
    body.push_back(static_cast<char>(channels));
    body.append(4, '\0');
    put_le(body, 12, 4, sample_rate);
    body.append(12, '\0');                 // maximum, nominal and minimum bitrate
    // Each half of the byte is a power of two, the smaller block in the low half: 8 gives 256 and
    // 11 gives 2048.
    body.push_back(static_cast<char>(0xB8));  // block sizes 256 and 2048
    body.push_back(1);                     // framing flag
    return body;
}

std::string first_page(std::uint32_t sample_rate)
{
    page_fields fields;
    fields.flags = 2;  // beginning of stream
    fields.body = vorbis_id_body(sample_rate);
    return build_page(fields);
}

std::string filler(std::size_t n, std::uint8_t seed)
{
    std::string bytes(n, '\0');
    std::uint32_t state = seed;
    for (auto& byte : bytes) {
        state = state * 1103515245U + 12345U;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after short cycles.
        // Seed 1 starts with 0xC6.
        auto value = static_cast<char>((state >> 16U) & 0xFFU);
        // Without a capital O the filler cannot contain the capture pattern, so a search for pages
        // finds only the real ones.
        byte = value == 'O' ? 'o' : value;
    }
    return bytes;
}

// Both pages share the default serial number and so belong to one stream. With the default body
// the second page takes 27 + 1 + 100 = 128 bytes, 186 in the whole file.
std::string minimal_file(std::uint32_t sample_rate, std::uint64_t last_granule, std::size_t body_size)
{
    page_fields last;
    last.flags = 4;  // end of stream
    last.granule = last_granule;
    last.sequence = 1;
    last.body = filler(body_size);
    return first_page(sample_rate) + build_page(last);
}

namespace {
// Unique per process (random prefix) and per file (counter), so parallel test processes never collide.
std::string next_temp_name()
{
    static const unsigned prefix = std::random_device{}();
    // Atomic, so threads asking at the same time get different numbers; files and folders draw on
    // the same counter.
    static std::atomic<unsigned> counter{0};
    return "kestrune-test-" + std::to_string(prefix) + "-" + std::to_string(counter++);
}
}  // namespace

temp_file::temp_file(std::string_view contents, std::string_view suffix)
{
    path_ = std::filesystem::temp_directory_path() / (next_temp_name() + std::string(suffix));
    write_file(path_, contents);
}

temp_file::~temp_file()
{
    // The overload with an error code keeps the destructor from throwing when the file is already
    // gone or cannot be removed.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

// Reads the disk again on each call, so it shows what a run has changed since construction.
std::string temp_file::contents() const { return read_file(path_); }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void write_file(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Writes are buffered, so a full disk may show only at the flush; a failed open is caught here
    // too.
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

run_result run_tool(const std::vector<std::filesystem::path>& arguments)
{
    std::ostringstream out;
    const int status = kestrune::run(arguments, out);
    return {status, out.str()};
}

}  // namespace test
