/*
 * Builds Ogg pages and Vorbis header packets as byte strings, puts them in temporary files and
 * runs the tool on files in process. The page helpers all end in build_page, which fills the
 * header, the lacing table and the body, then stamps the checksum over the finished page. That
 * stamp comes from bitwise_crc, while table_crc gives the same result faster to code that checks
 * many pages. The temporary file and folder types own what they create on disk and remove it in
 * their destructors. Two stream buffers imitate an output that runs full and one that triggers an
 * action when flushed.
 */
#include "ogg_builder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "cli/run.h"
#include "print/text.h"

namespace test {

// Works from the most significant bit, starting at 0 with no final inversion. The single byte 0x01
// enters as 0x01000000, reaches 0x80000000 after seven shifts, and the eighth gives 0x04C11DB7.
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

// Passing an earlier result as `crc` continues it, so a page can be checked in pieces: its first
// 22 bytes, four zeros for the checksum field, then the rest. Started from 0, the result equals
// bitwise_crc of the whole.
std::uint32_t table_crc(std::string_view bytes, std::uint32_t crc)
{
    // Table 0: a byte's contribution is the bit-by-bit checksum of that byte alone. Table k: the
    // same byte followed by k zero bytes, so that four bytes are taken in one step.
    static const auto tables = [] {
        std::array<std::array<std::uint32_t, 256>, 4> t{};
        for (unsigned i = 0; i < 256; ++i) {
            const char byte = static_cast<char>(i);
            t[0][i] = bitwise_crc({&byte, 1});
        }
        // Appending a zero byte is one ordinary table step, so each table follows from the one
        // before: t[1][1] is 0xC11DB700 ^ t[0][4], which is 0xD219C1DC.
        for (std::size_t k = 1; k < t.size(); ++k) {
            for (unsigned i = 0; i < 256; ++i) {
                t[k][i] = (t[k - 1][i] << 8U) ^ t[0][t[k - 1][i] >> 24U];
            }
        }
        return t;
    }();
    // Going through unsigned char matters: a negative char would spread ones over the higher bytes
    // once four are joined.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    std::size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) {
        // The first of the four bytes has three more after it, hence table 3 for the top byte and
        // table 0 for the last.
        const std::uint32_t r = crc ^ (byte(i) << 24U | byte(i + 1) << 16U | byte(i + 2) << 8U | byte(i + 3));
        crc = tables[3][r >> 24U] ^ tables[2][(r >> 16U) & 0xFFU] ^ tables[1][(r >> 8U) & 0xFFU] ^ tables[0][r & 0xFFU];
    }
    // Takes the up to three bytes left over; a 22-byte prefix makes five steps of four and leaves
    // two.
    for (; i < bytes.size(); ++i) {
        crc = (crc << 8U) ^ tables[0][(crc >> 24U) ^ byte(i)];
    }
    return crc;
}

// Overwrites bytes that must already exist: at() throws past the end rather than growing the
// string. Bits above `width` bytes are dropped, and `width` may be at most 8. 44100 in four bytes
// becomes 44 AC 00 00.
void put_le(std::string& bytes, std::size_t offset, std::size_t width, std::uint64_t value)
{
    for (std::size_t i = 0; i < width; ++i) {
        bytes.at(offset + i) = static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
}

// The inverse of put_le: a field narrower than eight bytes comes back zero-extended, and one that
// runs past the end throws std::out_of_range.
std::uint64_t get_le(std::string_view bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes.at(offset + i))) << (8 * i);
    }
    return value;
}

// An explicit lacing table is not compared with the body, so a page can claim a length other than
// its own. Without one, the body is laced as a single packet.
std::string build_page(const page_fields& fields)
{
    std::vector<std::uint8_t> lacing;
    if (fields.lacing) {
        lacing = *fields.lacing;
    } else {
        std::size_t left = fields.body.size();
        // A packet ends at the first value below 255: 300 bytes give 255, 45, while 510 give 255,
        // 255, 0 and an empty body gives a single 0.
        while (left >= 255) {
            lacing.push_back(255);
            left -= 255;
        }
        if (lacing.size() < 255) {  // a full table leaves its packet continued on the next page
            lacing.push_back(static_cast<std::uint8_t>(left));
        }
    }
    // The count has to fit in the one byte at offset 26.
    if (lacing.size() > 255) {
        throw std::invalid_argument("more than 255 lacing values");
    }

    std::string page = fields.capture;
    // Zero-fills the rest of the header, so a four-byte capture gets version 0 while a fifth byte
    // sets the version itself.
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
    // Must come last, since the checksum covers lacing and body, and bytes 22-25 must still be
    // zero while it is computed.
    put_le(page, 22, 4, fields.checksum ? *fields.checksum : bitwise_crc(page));
    return page;
}

std::string packets_page(const std::vector<std::string>& packets, std::uint64_t granule, std::uint32_t sequence,
                         std::uint8_t flags, std::uint32_t serial)
{
    page_fields fields;
    fields.granule = granule;
    fields.sequence = sequence;
    fields.flags = flags;
    fields.serial = serial;
    std::vector<std::uint8_t> lacing;
    for (const auto& packet : packets) {
        // Each packet is closed on this page: one of 510 bytes adds 255, 255, 0 and an empty one
        // adds 0. Together the packets may use 255 values before build_page throws.
        lacing.insert(lacing.end(), packet.size() / 255, 255);
        lacing.push_back(static_cast<std::uint8_t>(packet.size() % 255));
        fields.body += packet;
    }
    fields.lacing = lacing;
    return build_page(fields);
}

std::string vorbis_id_body(std::uint32_t sample_rate, std::uint8_t channels)
{
    // The explicit length keeps the four zero version bytes, which a plain C string would lose.
    std::string body("\x01vorbis\0\0\0\0", 11);
    body.push_back(static_cast<char>(channels));
    // put_le needs these bytes in place; the rate lands at offset 12 of the packet, where the
    // invariant check reads it.
    body.append(4, '\0');
    put_le(body, 12, 4, sample_rate);
    body.append(12, '\0');                 // maximum, nominal and minimum bitrate
    body.push_back(static_cast<char>(0xB8));  // block sizes 256 and 2048
    body.push_back(1);                     // framing flag
    return body;
}

std::string vorbis_comment_body(std::string_view vendor)
{
    std::string body("\x03vorbis", 7);
    body.append(4, '\0');
    put_le(body, 7, 4, vendor.size());
    body += vendor;
    body.append(4, '\0');  // no user comments
    body.push_back(1);     // framing bit
    return body;
}

namespace {
// Packs fields least significant bit first, as Vorbis does.
class bit_writer {
public:
    // The bit count runs on across calls, so fields may straddle bytes: 5 in three bits, then 1 in
    // one bit, leaves the byte 13. Higher bits of `value` are ignored, and `bits` may be at most
    // 32. Unused high bits of the last byte stay zero.
    void put(std::uint32_t value, unsigned bits)
    {
        for (unsigned i = 0; i < bits; ++i, ++count_) {
            if (count_ % 8 == 0) {
                bytes_.push_back('\0');
            }
            if (((value >> i) & 1U) != 0) {
                bytes_.back() = static_cast<char>(bytes_.back() | (1 << (count_ % 8)));
            }
        }
    }
    [[nodiscard]] const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::size_t count_ = 0;
};
}  // namespace

// Fields have no separators, so a wrong width or order shifts the meaning of everything after it.
// Values are written unchecked, and many counts and sizes are stored minus one, which is why 0
// often stands for one.
std::string vorbis_setup_body(const setup_fields& f)
{
    bit_writer bits;
    bits.put(0, 8);                          // one codebook
    bits.put(0x564342, 24);                  //   sync pattern
    bits.put(f.book_dimensions, 16);         //   dimensions
    bits.put(2, 24);                         //   entries
    bits.put(0, 1);                          //   not ordered
    bits.put(0, 1);                          //   not sparse
    // Two codewords of length 1 fill the code tree exactly.
    bits.put(0, 5);                          //   entry 0: length 1
    bits.put(0, 5);                          //   entry 1: length 1
    bits.put(f.book_lookup, 4);              //   lookup table type
    if (f.book_lookup == 1) {
        bits.put(0, 32);                     //     minimum value
        bits.put(0, 32);                     //     delta value
        bits.put(0, 4);                      //     one bit a value
        bits.put(0, 1);                      //     not a sequence
        bits.put(0, 2 * f.book_dimensions);  //     two values for two entries in one dimension
    }
    bits.put(0, 6);                          // one time domain transform
    bits.put(f.time_type, 16);               //   of type 0
    bits.put(0, 6);                          // one floor
    bits.put(f.floor_type, 16);              //   of this type
    if (f.floor_type == 0) {
        bits.put(f.floor0_order, 8);         //   order
        bits.put(f.floor0_rate, 16);         //   rate
        bits.put(f.floor0_bark_map_size, 16);
        bits.put(0, 6);                      //   amplitude bits
        bits.put(0, 8);                      //   amplitude offset
        bits.put(0, 4);                      //   one book
        bits.put(f.floor0_book, 8);          //     its number
    } else {
        // Six X values in classes of three give two partitions. The list should be a multiple of
        // the class dimension, because all its values are written below and a remainder would
        // shift the fields that follow.
        const auto partitions = static_cast<std::uint32_t>(f.floor1_x.size()) / f.floor1_class_dimension;
        bits.put(partitions, 5);
        for (std::size_t p = 0; p < partitions; ++p) {
            bits.put(0, 4);                  //   each of class 0
        }
        bits.put(f.floor1_class_dimension - 1, 3);
        // The field holds the base-two logarithm of the subclass count, so 1 calls for two
        // subclass books and 0 for one.
        bits.put(f.floor1_master_book ? 1 : 0, 2);  // subclasses: none, or two with a master book
        if (f.floor1_master_book) {
            bits.put(*f.floor1_master_book, 8);
            bits.put(0, 8);                  //   subclass book -1 (stored + 1)
        }
        bits.put(f.floor1_subclass_book, 8); //   subclass book (stored + 1)
        bits.put(1, 2);                      //   multiplier 2
        // Has to match the seven-bit width of the X values below, which therefore stay under 128.
        bits.put(7, 4);                      //   range bits
        for (const auto x : f.floor1_x) {
            bits.put(x, 7);                  //   the partitions' X values
        }
    }
    bits.put(0, 6);                          // one residue
    bits.put(f.residue_type, 16);            //   of this type
    bits.put(0, 24);                         //   begin
    bits.put(0, 24);                         //   end
    bits.put(31, 24);                        //   partition size 32
    bits.put(f.residue_classifications - 1, 6);
    bits.put(f.residue_classbook, 8);        //   classbook
    for (std::uint32_t c = 0; c < f.residue_classifications; ++c) {
        // Three low cascade bits, then a flag saying that no high bits follow.
        bits.put(f.residue_book ? 1 : 0, 3); //   cascade: one book in the first pass, or none
        bits.put(0, 1);
    }
    // A loop of its own, because the cascades of all classifications come before the first book
    // number.
    for (std::uint32_t c = 0; f.residue_book && c < f.residue_classifications; ++c) {
        bits.put(*f.residue_book, 8);
    }
    bits.put(0, 6);                          // one mapping
    bits.put(0, 16);                         //   of type 0
    bits.put(f.mapping_submaps > 1 ? 1 : 0, 1);
    if (f.mapping_submaps > 1) {
        bits.put(f.mapping_submaps - 1, 4);
    }
    bits.put(f.mapping_coupling ? 1 : 0, 1); //   coupling of the two channels
    if (f.mapping_coupling) {
        bits.put(0, 8);                      //     one step
        // One bit per channel number is the width for a two-channel stream, so the identification
        // header must declare two channels.
        bits.put(f.mapping_coupling->first, 1);
        bits.put(f.mapping_coupling->second, 1);
    }
    bits.put(f.mapping_reserved, 2);         //   reserved
    if (f.mapping_submaps > 1) {
        bits.put(0, 4);                      //   channel 0's submap
        bits.put(f.mapping_channel_submap, 4);
    }
    for (std::uint32_t m = 0; m < f.mapping_submaps; ++m) {
        bits.put(0, 8);                      //   submap: time configuration
        bits.put(f.mapping_floor, 8);        //     floor
        bits.put(f.mapping_residue, 8);      //     residue
    }
    bits.put(1 + f.extra_modes, 6);          // two modes and the extra ones
    for (std::uint32_t mode = 0; mode < 2 + f.extra_modes; ++mode) {
        // Mode 1 alone uses long blocks and takes the mode settings; mode 0 and the extra ones are
        // all zeros.
        const std::uint32_t flag = mode == 1 ? 1 : 0;
        bits.put(flag, 1);                   //   block flag
        bits.put(flag == 1 ? f.mode_window : 0, 16);
        bits.put(flag == 1 ? f.mode_transform : 0, 16);
        bits.put(flag == 1 ? f.mode_mapping : 0, 8);
    }
    bits.put(f.framing, 1);                  // framing bit
    return std::string("\x05vorbis", 7) + bits.bytes();
}

std::string first_page(std::uint32_t sample_rate)
{
    page_fields fields;
    fields.flags = 2;  // beginning of stream
    fields.body = vorbis_id_body(sample_rate);
    return build_page(fields);
}

// The same size and seed give the same bytes. No byte is ever 'O', so filler cannot contain a page
// start by accident. Bits 16-23 are used because the lowest bits of such a generator repeat
// quickly; seed 1 starts with 0xC6.
std::string filler(std::size_t n, std::uint8_t seed)
{
    std::string bytes(n, '\0');
    std::uint32_t state = seed;
    for (auto& byte : bytes) {
        state = state * 1103515245U + 12345U;
        auto value = static_cast<char>((state >> 16U) & 0xFFU);
        byte = value == 'O' ? 'o' : value;
    }
    return bytes;
}

// Two pages without comment or setup headers; the second one carries the granule position that
// gives the stream its length.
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
    // Drawn once per process; the atomic counter then separates files made by different threads.
    static const unsigned prefix = std::random_device{}();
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
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

// Reads the disk anew at each call, so it shows what a run has changed.
std::string temp_file::contents() const { return read_file(path_); }

// A file that cannot be opened yields an empty string, just like an empty file.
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
    // Data may sit in the buffer until now, so the flush has to come before the check; a failed
    // open is caught here too.
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

temp_folder::temp_folder()
    : path_(std::filesystem::temp_directory_path() / (next_temp_name() + "-folder"))
{
    std::filesystem::create_directories(path_);
}

temp_folder::~temp_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// `relative` may name subfolders, which are created as needed. An absolute path would replace the
// folder's own and land outside it.
std::filesystem::path temp_folder::add(const std::filesystem::path& relative, std::string_view bytes) const
{
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    write_file(file, bytes);
    return file;
}

std::string lines_of(const kestrune::file_report& report)
{
    std::ostringstream out;
    kestrune::print_text(report, out);
    return out.str();
}

// Takes what still fits and reports the short count, which makes the ostream set its badbit: with
// room for 10 and 8 taken, a write of 5 stores 2.
std::streamsize full_output::xsputn(const char* s, std::streamsize n)
{
    const auto fits = std::min<std::streamsize>(n, static_cast<std::streamsize>(room_ - taken.size()));
    taken.append(s, static_cast<std::size_t>(fits));
    return fits;
}

// The path for single characters, with the same limit; returning eof signals the failure.
full_output::int_type full_output::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()) || taken.size() == room_) {
        return traits_type::eof();
    }
    taken.push_back(traits_type::to_char_type(c));
    return c;
}

int acting_output::sync()
{
    if (act_ && str().ends_with(after_)) {
        // Emptied before the call, so the action runs once even if it flushes this stream again.
        std::exchange(act_, {})();
    }
    return 0;
}

// Calls the tool's entry function directly, so an exception from it reaches the test instead of
// becoming a status.
run_result run_tool(const std::vector<std::filesystem::path>& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = kestrune::run(arguments, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace test
