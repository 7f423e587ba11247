// The engine: one file handled in one of three modes over one last-page writer, from its first
// page to its last, told as a report (report.h). It reads and writes the stream it is given and
// prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <streambuf>
#include <system_error>

#include "engine/codecs.h"
#include "engine/report.h"
#include "ogg/last_page.h"

namespace kestrune {

// What the modes need of a file besides its bytes, and of whoever reports on it.
struct file_ops {
    // Before the one write; none: writable already. The system's reason when it can't be made
    // writable, with `changed` set when the file is no longer the one read.
    std::function<std::error_code(bool& changed)> make_writable;
    std::function<std::error_code()> close;          // after the last use, on every path
    hole_finder hole_below;                          // none: the file is taken to have no holes
    // The first read or write that failed, with the system's reason, where a short read alone
    // can't tell a failure from the end of the file. None: reads end only at the end.
    std::function<std::error_code()> io_error;
    // Right before the write, with the report so far: false (its reader is gone) stops the file
    // unwritten. None: nothing is told.
    std::function<bool(const file_report&)> before_write;
    // For a file among others written in turn: `approach(n)` returns once fewer than n files
    // before it are still to be written, and `writing()` tells that its own write begins. None:
    // the file is made writable and looked at again after before_write.
    std::function<void(std::size_t files)> approach;
    std::function<void()> writing;
};

// Handles the file open at offset 0 and closes it on every path: the outcome `written` only once
// the close has succeeded too.
file_report process_file(std::streambuf& file, mode what, const file_ops& ops);

// The same on any stream buffer positioned at offset 0, up to the header write: after `written`
// the owner finishes (closes a file). `ops.make_writable`, when given, is asked right before the
// write, after `ops.before_write`; `ops.close` is not called.
file_report process_stream(std::streambuf& file, mode what, const file_ops& ops = {});

// What the opening pages say of the audio stream whose length is patched.
struct audio_stream {
    const audio_codec* codec;          // Vorbis or Opus
    stream_identity identity;          // its rate, and Opus's pre-skip and input rate
    std::uint32_t serial;              // the logical stream's serial number, header bytes 14-17
    std::int64_t lowest_last_page;     // the lowest offset at which its last page may start
};

// Reads the first page from a stream at offset 0 and checks that its body starts with an
// identification header of a codec the engine patches (codecs.h). Returns that stream; else
// nothing, with the step that refused it in `report.cause` (and, for an Opus header, what is
// wrong with it in `report.header_fault`), the stream position unspecified. When the first page
// is whole, verifies and begins a stream of another codec, `report.other_codec` names that codec.
// Behind a Skeleton track's first page, the pages that begin streams are read on: when each is
// Skeleton's or an audio codec's, the first audio stream is the one, and its last page lies above
// them; else `other_codec` names the first other codec (Skeleton's when there is no audio stream).
std::optional<audio_stream> identify_stream(std::streambuf& stream, file_report& report);

// The largest granule position that header bytes 6 to 11 hold: bytes 12 and 13 are never written.
inline constexpr std::uint64_t max_written_granule = (std::uint64_t{1} << (8U * 6U)) - 1U;

enum class write_result : std::uint8_t {
    written,
    changed,     // the page or the file's size is no longer as verified: nothing was written
    unreadable,  // the read again failed: nothing was written
    failed,      // the write or the flush failed
};

// Reads the verified last page again, with the file's size, and writes it back in place only if
// both are as when the page was found: its header as read, with `granule` in the low six bytes of
// its position and the checksum that follows, flushing `file`. Only header bytes 6-11 and 22-25
// can change.
write_result write_last_page(std::streambuf& file, const last_page& page, std::uint64_t granule);

// The two halves of write_last_page. The look: nothing when the page and the file's size are as
// when the page was found, else `changed` or `unreadable`.
std::optional<write_result> look_again(std::streambuf& file, const last_page& page);
// The write, of the page looked at: `written` or `failed`.
write_result write_header(std::streambuf& file, const last_page& page, std::uint64_t granule);

// Patch mode on the last page: the length it announces from the stream's start, and the plan to
// write start + pre-skip + rate × TARGET_SECONDS there (`report.target`).
void patch_last_page(std::streambuf& file, const last_page& page, const audio_stream& stream, file_report& report);

// Check and restore modes on the last page: the audio's own end, measured by one forward read up
// to the last page, and whether the stored one agrees with it. Restore then plans to write the
// audio's end there if they differ. Check plans no write.
void compare_last_page(std::streambuf& file, const last_page& page, const audio_stream& stream, file_report& report);

}  // namespace kestrune
