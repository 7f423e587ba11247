// The length patcher: one run over its files, each from its first page to its last page, in one
// of three modes over one last-page writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ogg/page_header.h"

namespace kestrune {

// The length in seconds that a patched file announces; the success message states the same number.
inline constexpr std::uint32_t TARGET_SECONDS = 105;

// What the tool does to each file.
enum class mode : std::uint8_t {
    patch,    // make it announce TARGET_SECONDS
    check,    // compare the stored length with the audio's, writing nothing
    restore,  // write the audio's own end where the stored one differs from it
};

// What became of one file.
enum class outcome : std::uint8_t {
    failed,      // a message said why; nothing was written, unless writing itself failed
    written,     // the new header is written: the owner closes the file, then says so
    agrees,      // the stored length agrees with the audio's, and check said so
    differs,     // it differs, and check said so
    unchanged,   // it agrees, restore said so and wrote nothing
    not_vorbis,  // the first page begins a stream of another codec: refused like a failure, but
                 // passed over in a folder walk
};

// The exit status a file's outcome gives: 0, 1 when it failed or is no Vorbis file, 2 when its
// length differs.
int exit_status(outcome result);

// Why a file was refused, for standard error: the system's reason where there is one, else the
// tool's own words; neither when the file's last line says it.
struct refusal {
    std::error_code error;
    std::string_view words;
};

// The whole run: `arguments` are the command-line arguments after the program name, read by
// parse_command_line. Each file's lines follow a line with its path and a colon when there are
// two or more arguments, or the file was found in a folder; check and restore end with a count
// of the outcomes when they handled two or more files. Each refused file also gets one line on
// `err` with its path and the reason. Returns the exit status: 0 when every file was patched,
// agrees or was restored (or after a text), 2 when a checked file differs and none failed, 1 when
// any failed or the command line is refused. When `out` fails, says so once on `err` and stops
// with status 1; the file whose lines were lost is left unchanged, unless only its success line
// was. While it runs, `progress` (when given) is told how far it has come.
class progress_meter;
int run(std::span<const std::filesystem::path> arguments, std::ostream& out, std::ostream& err,
        progress_meter* progress = nullptr);

class folder_handle;

// Handles the file `name`, relative to `folder` when given: prints "Could not open file." unless
// it is a regular file, that opens, of at most max_file_size bytes ("File too large"). It is opened
// for reading; leave to write is asked only when there is something to write. The file is never
// created or truncated, and is closed on every path.
outcome process_path(const folder_handle* folder, const std::filesystem::path& name, mode what, std::ostream& out,
                     refusal& why, progress_meter* progress = nullptr);

// Where a file holds no data: given an offset `at`, the lowest offset from which the file is a hole
// (zeros, nothing stored) up to `at`; `at` itself where data lies just below it or nobody can say.
using hole_finder = std::function<std::int64_t(std::int64_t at)>;

// What the modes need of a file besides its bytes.
struct file_ops {
    std::function<std::error_code()> make_writable;  // before the one write; none: writable already
    std::function<std::error_code()> close;          // after the last use, on every path
    hole_finder hole_below;                          // none: the file is taken to have no holes
};

// Handles the file open at offset 0 and closes it on every path; after a write, says that the
// file is patched or restored once the close has succeeded. Nothing is written when `out` fails
// before the write.
outcome process_file(std::streambuf& file, const file_ops& ops, mode what, std::ostream& out, refusal& why);

// The same on any stream buffer positioned at offset 0, up to the header write: after `written`
// the owner finishes (closes a file) and prints the success line. `ops.make_writable`, when given,
// is asked right before the write; `ops.close` is not called.
outcome process_stream(std::streambuf& file, mode what, std::ostream& out, refusal& why, const file_ops& ops = {});

// What the first page says of the Vorbis stream whose length is patched.
struct vorbis_stream {
    std::uint32_t sample_rate;
    std::uint32_t serial;  // the logical stream's serial number, header bytes 14-17
};

// Reads the first page from a stream at offset 0 and checks that its body starts with a Vorbis
// identification header. Returns the sample rate, after printing it, and the stream's serial
// number, with `header` holding the first page's header. On failure prints one message and
// returns nothing; the stream position is then unspecified. When the first page is whole, verifies
// and begins a stream of another codec, `other_codec` names it ("an Ogg Opus file, not Vorbis").
std::optional<vorbis_stream> identify_stream(std::streambuf& stream, ogg_page_header& header, std::ostream& out,
                                             std::string_view& other_codec);

// Where the last page lies and how long its header and body are.
struct last_page {
    std::int64_t position;  // offset of the page's first byte
    std::uint32_t header_length;
    std::uint32_t body_length;
    std::int64_t file_size;             // the file's size when the page was found
    std::vector<std::uint8_t> bytes;    // the page as verified, header and body

    [[nodiscard]] std::int64_t end() const { return position + header_length + body_length; }
};

// Scans backwards from the end of the file for the highest offset, 58 or above, at which a page
// of the stream `serial` starts that carries a granule position other than -1 and 0. A page must
// lie whole in the file, its stored checksum must match, and no lower verified page may lie
// around it; verified pages of other streams, or without a position, are passed over. `header`
// then holds that page's header as stored. When no such page is found, its position does not fit
// in six bytes, a read fails, or a verified page above it begins a stream (a chained file), prints
// one message and gives nothing. Reads each byte of the tail once, holding a bounded part of it;
// a long hole that `hole_below` finds is passed over unread, since it holds no page.
std::optional<last_page> find_last_page(std::streambuf& stream, ogg_page_header& header, std::uint32_t serial,
                                        std::ostream& out, const hole_finder& hole_below = {});

// The largest granule position that header bytes 6 to 11 hold: bytes 12 and 13 are never written.
inline constexpr std::uint64_t max_written_granule = (std::uint64_t{1} << (8U * 6U)) - 1U;

enum class write_result : std::uint8_t {
    written,
    changed,  // the page or the file's size is no longer as verified: nothing was written
    failed,   // the read again, the write or the flush failed
};

// Stores `granule` in the low six bytes of the verified last page's position, with the checksum
// that follows, and writes the header back in place, flushing `file`. Right before, reads the page
// again and the file's size, and writes only if they are as when the page was found. Only header
// bytes 6-11 and 22-25 can change.
write_result write_last_page(std::streambuf& file, const last_page& page, ogg_page_header& header,
                             std::uint64_t granule);

// What a mode makes of the last page: its outcome, or the position to write there.
struct page_plan {
    outcome result;
    std::optional<std::uint64_t> granule;  // to write; the outcome is then `written` once it is
};

// Patch mode on the last page: prints the length it announces from the stream's start, and plans
// to write start + sample_rate × TARGET_SECONDS there.
page_plan patch_last_page(std::streambuf& file, const last_page& page, const ogg_page_header& header,
                          const vorbis_stream& stream, std::ostream& out);

// Check and restore modes on the last page: print the stored length and the audio's, measured
// by one forward read up to the last page, and whether they agree. Restore then plans to write
// the audio's own end there if they differ. Check plans no write.
page_plan compare_last_page(std::streambuf& file, const last_page& page, const ogg_page_header& header,
                            const vorbis_stream& stream, mode what, std::ostream& out);

}  // namespace kestrune
