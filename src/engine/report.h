// What became of one file, as a plain value: the engine fills it in, the printers make the words.
// Positions are granule positions, in samples of one channel; seconds are worked out by the printers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <system_error>

#include "engine/stream_codec.h"
#include "opus/identification.h"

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
    refused,     // `cause` says at which step; nothing was written, unless writing itself failed
    written,     // the new position is in the file, written and the file closed, or there already:
                 // patched, or restored
    agrees,      // the stored length agrees with the audio's (check)
    differs,     // it differs (check)
    unchanged,   // it agrees, and restore wrote nothing
    not_vorbis,  // the first page begins a stream of another codec: refused, but
                 // passed over in a folder walk. The last value: outcome_counts counts up to it.
};

// The step at which a file was refused; each has a line of its own.
enum class refusal_cause : std::uint8_t {
    none,
    cannot_open,              // no regular file, can't be opened (for writing too), or too large
    cannot_read_header,       // the first page can't be read
    not_ogg,                  // the first page is no Ogg page that can hold an identification header
    not_vorbis,               // it holds no Vorbis identification header, or one of rate 0
    no_last_page,             // no page of the stream carries a position that fits in six bytes
    cannot_read_last_header,  // a read failed while the last page was looked for
    chained,                  // another stream begins after this one: a chained file
    unmeasured,               // the audio's own end could not be measured, or not written
    write_failed,             // the read again, the write, the flush or the close failed
    changed,                  // the page or the file's size changed since it was read: nothing written
    output_lost,              // the report could not be delivered before the write: nothing written
};

// Everything the engine learnt of one file, in the order it learnt it. A value is set once it is
// known: a refused file holds what was known when it was refused.
struct file_report {
    mode how = mode::patch;
    outcome result = outcome::refused;
    refusal_cause cause = refusal_cause::none;
    std::error_code error;                     // the system's reason, where there is one
    std::optional<stream_codec> other_codec;   // a whole, verified first page of another codec
    std::optional<opus_head_fault> header_fault;  // not_vorbis: what is wrong with an Opus header
    bool end_at_zero = false;                  // no_last_page: a page of the stream at position 0
                                               // lies above its audio, which readers take for the end
    std::optional<stream_codec> codec;         // the audio's, once its identification header is read
    std::optional<std::uint32_t> sample_rate;  // the rate positions count in, never 0: 48000 for Opus
    std::uint16_t pre_skip = 0;                // Opus: samples decoders drop, counted in no length
    std::optional<std::uint32_t> input_rate;   // Opus: the encoder input's rate, when it gives one
    std::optional<std::int64_t> last_page_offset;
    std::optional<std::uint64_t> stored;       // the position the last page holds, six bytes of it
    std::optional<std::uint64_t> start;        // the stream's start, from which lengths are measured
    std::optional<std::uint64_t> audio_end;    // where the audio ends, when check or restore judged it
    std::optional<std::uint64_t> target;       // the position to write; written when result is
};

// The samples from the stream's first sample that players count (its start, then Opus's pre-skip)
// up to `position`: the length a position gives, at `sample_rate`; 0 for one below them.
inline std::uint64_t length_at(const file_report& report, std::uint64_t position)
{
    const std::uint64_t origin = report.start.value_or(0) + report.pre_skip;
    return position > origin ? position - origin : 0;
}

// How many files of a run came to each outcome, indexed by it: one count for each value, the last
// being not_vorbis.
using outcome_counts = std::array<unsigned, static_cast<std::size_t>(outcome::not_vorbis) + 1>;

// The exit status a file's outcome gives: 0, 1 when it was refused or is no Vorbis file, 2 when its
// length differs.
int exit_status(outcome result);

// Whether the file was refused, for a cause or as a file of another codec: it gets a reason.
inline bool refused(outcome result) { return result == outcome::refused || result == outcome::not_vorbis; }

}  // namespace kestrune
