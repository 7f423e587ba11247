#include "vorbis/audio_span.h"

#include <array>
#include <limits>
#include <span>
#include <vector>

#include "ogg/packet_reader.h"
#include "ogg/page_header.h"
#include "vorbis/bit_reader.h"
#include "vorbis/comment_header.h"
#include "vorbis/identification.h"
#include "vorbis/setup_header.h"

namespace kestrune {
namespace {

// Setup headers hold a few kilobytes of codebooks; one beyond this is not read, so that a damaged
// file cannot make the tool hold a huge packet in memory.
constexpr std::size_t max_setup_length = std::size_t{4} * 1024 * 1024;

// Positions from 2^63 up are negative as a signed 64-bit number, as libogg reads them.
constexpr std::uint64_t max_position = std::uint64_t{1} << 63U;

// What the three header packets tell of the audio packets after them.
struct stream_headers {
    vorbis_identification id;
    std::vector<std::uint8_t> modes;  // each mode's block flag
};

// Reads the identification, comment and setup headers, each checked as a decoder checks it, the
// comment header without keeping it. Nothing when one is missing or refused, a gap lies among
// them, or the first page does not begin the stream.
std::optional<stream_headers> read_headers(packet_reader& packets, std::vector<std::uint8_t>& bytes)
{
    if (!packets.next(bytes, identification_length) || !packets.first_page_begins_stream()) {
        return std::nullopt;
    }
    const auto id = read_identification(bytes);
    comment_check comment;
    if (!id || !packets.next_segments([&](auto segment) { comment.take(segment); }, [&] { comment.restart(); }) ||
        !comment.complete()) {
        return std::nullopt;
    }
    const auto setup = packets.next(bytes, max_setup_length);
    if (!setup || setup->size > max_setup_length) {
        return std::nullopt;
    }
    auto modes = read_mode_block_flags(bytes, id->channels);
    if (!modes || packets.gaps() != 0) {
        return std::nullopt;
    }
    return stream_headers{*id, std::move(*modes)};
}

// What an audio packet's first byte tells of its samples: its first bit is 0 and the next
// ilog(modes - 1) bits choose a mode, whose block flag chooses the block size. 0 for a mode that
// the setup header lacks; `not_audio` for a first bit 1, a packet that decoders pass over.
constexpr std::uint32_t not_audio = std::numeric_limits<std::uint32_t>::max();
using block_sizes = std::array<std::uint32_t, 256>;

// The block size for every first byte, worked out once so that each packet costs one look-up.
block_sizes block_sizes_by_first_byte(const stream_headers& headers)
{
    block_sizes sizes{};
    const auto mode_bits = ilog(static_cast<std::uint32_t>(headers.modes.size() - 1));
    for (std::uint32_t first = 0; first < sizes.size(); ++first) {
        const std::uint32_t mode = (first >> 1U) & ((1U << mode_bits) - 1U);
        sizes[first] = (first & 1U) != 0          ? not_audio
                       : mode < headers.modes.size() ? headers.id.block_size[headers.modes[mode]]
                                                     : 0;
    }
    return sizes;
}

}  // namespace

audio_span measure_audio(std::streambuf& stream, std::uint32_t serial, std::int64_t last_page, std::int64_t limit,
                         reach until, std::span<const std::uint8_t> last_page_bytes)
{
    audio_span span;
    // To the end, bytes that are no page are passed over: the page numbers tell whether a page of
    // the stream was lost among them. The start falls back to 0 after any.
    packet_reader packets(stream, serial, limit, last_page, last_page_bytes, until == reach::end);
    std::vector<std::uint8_t> bytes;
    const auto headers = read_headers(packets, bytes);
    if (!headers) {
        span.gave_up = packets.gave_up();
        return span;
    }
    // A stream begun between the headers and the first audio page makes readers measure from 0.
    const std::uint32_t beginnings_after_headers = packets.beginnings();
    span.long_block = headers->id.block_size[1];

    // Pages missing between the headers and the first audio packet, as a cutter leaves them, lose
    // nothing that is counted; a gap after it, up to and including the last page, loses samples,
    // and neither the start nor the end would be right. Streams of other serials begun after the
    // headers, up to the page on which the first audio packet ends, are grouped with this one (a
    // multiplexed file); one begun after that, or this serial begun again, begins a new link: the
    // file is chained, which is told before anything else that makes the end unknown, so after a
    // gap the read goes on, counting nothing.
    const block_sizes sizes = block_sizes_by_first_byte(*headers);
    bool start_found = false;
    bool end_lost = false;            // a packet's mode is not in the setup header
    std::uint64_t samples = 0;        // since the first audio packet
    std::uint64_t since_anchor = 0;   // since the latest page with a position below the last page
    std::uint64_t anchor = 0;         // that page's position; 0 before the first
    std::uint32_t previous = 0;       // the latest audio packet's block size; 0 before the first
    std::optional<std::uint32_t> gaps_before_audio;
    std::uint32_t beginnings = packets.beginnings();  // of any stream, up to the first audio packet
    const std::uint32_t own_beginnings = packets.own_beginnings();
    // An audio packet's samples, from its first byte.
    const auto count = [&](int first) {
        const std::uint32_t size = first < 0 ? not_audio : sizes[static_cast<std::size_t>(first)];
        if (size == 0) {
            end_lost = true;  // its samples are unknown
        } else if (size != not_audio) {
            const std::uint64_t added = previous != 0 ? (previous + size) / 4 : 0;
            samples += added;
            since_anchor += added;
            previous = size;
        }
    };
    int first = -1;
    while (const auto packet = packets.next_first_byte(first)) {
        if (!gaps_before_audio) {
            gaps_before_audio = packets.gaps();
            // Other streams begun up to here are grouped with this one; this one begun again is not.
            if (packets.own_beginnings() == own_beginnings) {
                beginnings = packets.beginnings();
            }
        }
        if (packets.beginnings() != beginnings) {
            span.chained = true;
            return span;
        }
        if (packets.gaps() != *gaps_before_audio) {
            // The start, if not yet found, falls back to 0, and nothing more is counted.
            if (until == reach::start) {
                return span;
            }
            continue;
        }
        count(first);
        if (!packet->last_on_page) {
            // Those after it on the page but its last change nothing that is checked here.
            packets.pass_packets_on_page(count);
            continue;
        }
        if (packet->page_granule != no_granule_position) {
            if (!start_found) {
                start_found = true;
                // A stream whose audio ends on the last page: after a patch the start could no
                // longer be read from that page, so it is taken as 0 whether patched or not.
                if (packet->page != last_page && packet->page_granule > samples && packet->page_granule < max_position &&
                    packets.beginnings() == beginnings_after_headers && packets.skipped() == 0) {
                    span.start = packet->page_granule - samples;
                }
                if (until == reach::start) {
                    return span;
                }
            }
            // A page at 0 ends no sample that counts, and one at 2^63 or above is negative, as
            // libogg reads it: neither anchors the count.
            if (packet->page != last_page && packet->page_granule != 0 && packet->page_granule < max_position) {
                anchor = packet->page_granule;
                since_anchor = 0;
            }
        }
    }
    span.gave_up = packets.gave_up();
    // What the pages after the last packet hold counts too: a page lost there, or a stream begun.
    span.chained = packets.beginnings() != beginnings && (gaps_before_audio || packets.own_beginnings() != own_beginnings);
    if (span.chained || (gaps_before_audio && packets.gaps() != *gaps_before_audio)) {
        return span;
    }
    // A position so close to 2^64 that the count would carry past it is no end a page can hold.
    if (packets.finished() && !end_lost && !packets.lost_page() && anchor <= std::numeric_limits<std::uint64_t>::max() - since_anchor) {
        span.end = anchor + since_anchor;
    }
    return span;
}

}  // namespace kestrune
