// The length patcher: one run over one file, from the command line to the patched last page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <span>
#include <streambuf>

#include "ogg/page_header.h"

namespace kestrune {

// The length in seconds that a patched file announces; the success message states the same number.
inline constexpr std::uint32_t TARGET_SECONDS = 105;

// The whole run: `arguments` are the command-line arguments after the program name, read by
// parse_command_line: files to patch in turn, or a request for the usage, help or version text.
// With two or more files, each file's lines follow a line with its path and a colon. Prints its
// lines on `out` and returns the exit status: 0 when every file was patched (or after a text), 1
// otherwise. When `out` fails, says so once on `err` and stops with status 1;
// the file whose lines were lost is left unchanged, unless only its success line was.
int run(std::span<const std::filesystem::path> arguments, std::ostream& out, std::ostream& err);

// Patches one file: prints "Could not open file." unless `path` names a regular file that opens
// for update; it is never created or truncated, and is closed on every path. Returns 0 or 1.
int patch_path(const std::filesystem::path& path, std::ostream& out);

// Identifies the stream in `file`, open for update at offset 0, and patches its last page. Returns
// the exit status after printing the run's lines; `file` is closed on every path. Nothing is
// written when `out` fails before the patch, and the status is 1 when the success line is lost.
int patch_file(std::filebuf& file, std::ostream& out);

// The same on any stream buffer positioned at offset 0, up to the flushed header write: returns 0
// once the new header is written and flushed, and the caller then finishes (closes a file) and
// prints the success line; 1 after a failure message.
int patch_stream(std::streambuf& file, std::ostream& out);

// What the first page says of the Vorbis stream whose length is patched.
struct vorbis_stream {
    std::uint32_t sample_rate;
    std::uint32_t serial;  // the logical stream's serial number, header bytes 14-17
};

// Reads the first page from a stream at offset 0 and checks that its body starts with a Vorbis
// identification header. Returns the sample rate, after printing it, and the stream's serial
// number, with `header` holding the first page's header. On failure prints one message and
// returns nothing; the stream position is then unspecified.
std::optional<vorbis_stream> identify_stream(std::streambuf& stream, ogg_page_header& header, std::ostream& out);

// Where the last page lies and how long its header and body are.
struct last_page {
    std::int64_t position;  // offset of the page's first byte
    std::uint32_t header_length;
    std::uint32_t body_length;
};

// Scans backwards from the end of the file for the highest offset, 58 or above, at which a page
// of the stream `serial` starts that carries a granule position other than -1 and 0. A page must
// lie whole in the file, its stored checksum must match, and no lower verified page may lie
// around it; verified pages of other streams, or without a position, are passed over. `header`
// then holds that page's header as stored. When no such page is found, its position does not fit
// in six bytes, a read fails, or a verified page above it begins a stream (a chained file), prints
// one message and gives nothing. Reads each byte of the tail once, holding a bounded part of it.
std::optional<last_page> find_last_page(std::streambuf& stream, ogg_page_header& header, std::uint32_t serial,
                                        std::ostream& out);

// Finds the stream's last page, prints the length it announces from the stream's start, stores
// start + sample_rate × TARGET_SECONDS there with a new checksum, writes the header back in place
// and flushes `file`. Returns 0 once the header is written, 1 after a failure message. Only header
// bytes 6-11 and 22-25 of that page can change, and nothing is written before the page has verified.
int patch_last_page(std::streambuf& file, ogg_page_header& header, const vorbis_stream& stream, std::ostream& out);

}  // namespace kestrune
