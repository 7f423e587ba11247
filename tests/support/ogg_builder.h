// Builds small Ogg pages and files in memory for the tests, with a checksum computed bit by bit,
// independently of the table-driven code under test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/report.h"

namespace test {

// The Ogg page checksum computed one bit at a time straight from the polynomial.
std::uint32_t bitwise_crc(std::string_view bytes);

// The same checksum four bytes at a time, from tables made of the bit-by-bit checksums of single
// bytes, fed into the register `crc`: for checks over many large pages.
std::uint32_t table_crc(std::string_view bytes, std::uint32_t crc = 0);

struct page_fields {
    std::string capture = std::string("OggS\0", 5);  // capture pattern and version byte
    std::uint8_t flags = 0;
    std::uint64_t granule = 0;
    std::uint32_t serial = 0x4b455354;
    std::uint32_t sequence = 0;
    std::string body;
    // Lacing values; when unset they are derived from the body (255s and a final shorter one).
    std::optional<std::vector<std::uint8_t>> lacing;
    // When set, stored instead of the correct checksum.
    std::optional<std::uint32_t> checksum;
};

// The page's bytes: header, segment table and body.
std::string build_page(const page_fields& fields);

// A page of the usual serial holding whole packets, at `granule`.
std::string packets_page(const std::vector<std::string>& packets, std::uint64_t granule, std::uint32_t sequence,
                         std::uint8_t flags = 0, std::uint32_t serial = page_fields{}.serial);

// A 30-byte Vorbis identification header.
std::string vorbis_id_body(std::uint32_t sample_rate, std::uint8_t channels = 2);

// A Vorbis comment header with the given vendor string and no comments.
std::string vorbis_comment_body(std::string_view vendor = "kestrune tests");

// The fields of a small setup header for two channels: one codebook (two entries of one bit), one
// time domain transform, floor, residue and mapping, and two modes, mode 0 with short blocks
// (blocksize_0) and mode 1, whose fields are set here, with long ones. As it stands a decoder
// accepts it; each field can break one rule.
struct setup_fields {
    std::uint32_t book_dimensions = 1;
    std::uint32_t book_lookup = 0;           // 0: no value mapping; 1: one bit a value
    std::uint32_t time_type = 0;
    std::uint32_t floor_type = 1;
    std::uint32_t floor0_order = 8;
    std::uint32_t floor0_rate = 8000;
    std::uint32_t floor0_bark_map_size = 64;
    std::uint32_t floor0_book = 0;
    std::uint32_t floor1_class_dimension = 1;  // X values per partition, all of class 0
    std::vector<std::uint32_t> floor1_x{64};  // 7 bits each
    std::optional<std::uint32_t> floor1_master_book;  // with it, class 0 has two subclasses
    std::uint32_t floor1_subclass_book = 1;  // stored + 1: 1 is book 0
    std::uint32_t residue_type = 0;
    std::uint32_t residue_classifications = 1;
    std::uint32_t residue_classbook = 0;
    std::optional<std::uint32_t> residue_book;  // each classification's first-pass book, if any
    std::uint32_t mapping_submaps = 1;
    std::uint32_t mapping_channel_submap = 0;  // channel 1's, when there are two submaps
    std::optional<std::pair<std::uint32_t, std::uint32_t>> mapping_coupling;  // magnitude, angle
    std::uint32_t mapping_reserved = 0;
    std::uint32_t mapping_floor = 0;
    std::uint32_t mapping_residue = 0;
    std::uint32_t mode_window = 0;
    std::uint32_t mode_transform = 0;
    std::uint32_t mode_mapping = 0;
    std::uint32_t extra_modes = 0;  // further modes with short blocks, after the two
    std::uint32_t framing = 1;
};

std::string vorbis_setup_body(const setup_fields& fields = {});

// The usual first page: 27 + 1 + 30 = 58 bytes carrying the identification header.
std::string first_page(std::uint32_t sample_rate);

// The smallest file that the tool patches: the first page, then one audio page at offset 58.
std::string minimal_file(std::uint32_t sample_rate, std::uint64_t last_granule, std::size_t body_size = 100);

// `n` bytes of deterministic filler that contain no 'O'.
std::string filler(std::size_t n, std::uint8_t seed = 1);

// Puts `value` into `bytes` at `offset`, `width` bytes, least significant first.
void put_le(std::string& bytes, std::size_t offset, std::size_t width, std::uint64_t value);
std::uint64_t get_le(std::string_view bytes, std::size_t offset, std::size_t width);

// A file in the temporary directory holding given bytes; removed when the object goes.
class temp_file {
public:
    explicit temp_file(std::string_view contents, std::string_view suffix = ".ogg");
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;
    ~temp_file();
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string contents() const;

private:
    std::filesystem::path path_;
};

// A folder in the temporary directory, removed with all it holds when the object goes.
class temp_folder {
public:
    temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    ~temp_folder();
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    // Writes `bytes` at `relative`, making the folders on the way.
    std::filesystem::path add(const std::filesystem::path& relative, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);

// Writes `bytes` as the whole file at `path`, replacing it; throws when the write fails.
void write_file(const std::filesystem::path& path, std::string_view bytes);

struct run_result {
    int status;
    std::string output;
    std::string errors;  // what went to standard error
};

// Runs the tool's whole run, as the program does, with the given arguments after the program name.
run_result run_tool(const std::vector<std::filesystem::path>& arguments);

// Standard output that calls `act` once, when what it holds ends in `after` as it is flushed: as
// though another program acted at that moment of the run.
class acting_output : public std::stringbuf {
public:
    acting_output(std::string after, std::function<void()> act) : after_(std::move(after)), act_(std::move(act)) {}

protected:
    int sync() override;

private:
    std::string after_;
    std::function<void()> act_;
};

// Standard output that takes `room` bytes and then fails, as a full disk or a closed pipe does.
class full_output : public std::streambuf {
public:
    explicit full_output(std::size_t room) : room_(room) {}
    std::string taken;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int_type overflow(int_type c) override;

private:
    std::size_t room_;
};

// The lines the tool prints for a file with this report.
std::string lines_of(const kestrune::file_report& report);

}  // namespace test
