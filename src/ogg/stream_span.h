// Where a logical stream's audio lies: its first sample, the position that players subtract from
// the last page's to give the stream's length, and its end, the position its own packets reach.
// The count runs over the packets after the headers, whose samples a codec gives (vorbis/, opus/):
// this part knows no codec.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "ogg/packet_reader.h"

namespace kestrune {

// How far the forward read goes: to the first audio page with a position, which gives the start,
// or on to the end of the last page, which gives the end too.
enum class reach : std::uint8_t { start, end };

struct audio_span {
    std::uint64_t start = 0;             // the position of the stream's first sample
    std::optional<std::uint64_t> end;    // the position after its last sample; nothing when unknown
    std::uint32_t tolerance = 0;         // how far below the end a stored end may lie and agree
    bool chained = false;                // a new link begins: the end is unknown
    bool gave_up = false;                // bytes that are no page ran on too long to pass over
};

// Positions from 2^63 up are negative as a signed 64-bit number, as libogg reads them.
inline constexpr std::uint64_t max_position = std::uint64_t{1} << 63U;

// The samples counted so far, which a codec adds its packets' samples to.
struct sample_count {
    std::uint64_t samples = 0;       // since the first audio packet
    std::uint64_t since_anchor = 0;  // since the latest page with a position below the last page
    bool lost = false;               // a packet's samples are unknown

    void add(std::uint64_t added)
    {
        samples += added;
        since_anchor += added;
    }
    void lose() { lost = true; }
};

// Counts the audio packets that follow the headers read from `packets` into `span`: the start is
// the position of the first page on which an audio packet ends and that carries a position, less
// the samples counted up to there; the end is the stream's last page with a position between 0
// and 2^63 below `last_page`, plus the samples completed after it up to the end of the last page
// (see measure_audio in vorbis/audio_span.h for the rules in full). `codec` reads the packets:
//   std::optional<packet_reader::packet> next(packet_reader&)  the next packet, its samples kept;
//   void count(sample_count&)  adds them, or loses the count when they are unknown;
//   void rest_of_page(packet_reader&, sample_count&)  may count the packets that end on the page
//   at hand before the last one, or leave them to next().
template <typename Codec>
void count_stream(packet_reader& packets, std::int64_t last_page, reach until, Codec& codec, audio_span& span)
{
    // A stream begun between the headers and the first audio page makes readers measure from 0.
    const std::uint32_t beginnings_after_headers = packets.beginnings();

    // Pages missing between the headers and the first audio packet, as a cutter leaves them, lose
    // nothing that is counted; a gap after it, up to and including the last page, loses samples,
    // and neither the start nor the end would be right. Streams of other serials begun after the
    // headers, up to the page on which the first audio packet ends, are grouped with this one (a
    // multiplexed file); one begun after that, or this serial begun again, begins a new link: the
    // file is chained, which is told before anything else that makes the end unknown, so after a
    // gap the read goes on, counting nothing.
    bool start_found = false;
    sample_count counted;
    std::uint64_t anchor = 0;         // the latest page with a position below the last page; 0 before the first
    std::optional<std::uint32_t> gaps_before_audio;
    std::uint32_t beginnings = packets.beginnings();  // of any stream, up to the first audio packet
    const std::uint32_t own_beginnings = packets.own_beginnings();
    while (const auto packet = codec.next(packets)) {
        if (!gaps_before_audio) {
            gaps_before_audio = packets.gaps();
            // Other streams begun up to here are grouped with this one; this one begun again is not.
            if (packets.own_beginnings() == own_beginnings) {
                beginnings = packets.beginnings();
            }
        }
        if (packets.beginnings() != beginnings) {
            span.chained = true;
            return;
        }
        if (packets.gaps() != *gaps_before_audio) {
            // The start, if not yet found, falls back to 0, and nothing more is counted.
            if (until == reach::start) {
                return;
            }
            continue;
        }
        codec.count(counted);
        if (!packet->last_on_page) {
            // Those after it on the page but its last change nothing that is checked here.
            codec.rest_of_page(packets, counted);
            continue;
        }
        if (packet->page_granule != no_granule_position) {
            if (!start_found) {
                start_found = true;
                // A stream whose audio ends on the last page: after a patch the start could no
                // longer be read from that page, so it is taken as 0 whether patched or not.
                if (packet->page != last_page && packet->page_granule > counted.samples && packet->page_granule < max_position &&
                    packets.beginnings() == beginnings_after_headers && packets.skipped() == 0) {
                    span.start = packet->page_granule - counted.samples;
                }
                if (until == reach::start) {
                    return;
                }
            }
            // A page at 0 ends no sample that counts, and one at 2^63 or above is negative, as
            // libogg reads it: neither anchors the count.
            if (packet->page != last_page && packet->page_granule != 0 && packet->page_granule < max_position) {
                anchor = packet->page_granule;
                counted.since_anchor = 0;
            }
        }
    }
    span.gave_up = packets.gave_up();
    // What the pages after the last packet hold counts too: a page lost there, or a stream begun.
    span.chained = packets.beginnings() != beginnings && (gaps_before_audio || packets.own_beginnings() != own_beginnings);
    if (span.chained || (gaps_before_audio && packets.gaps() != *gaps_before_audio)) {
        return;
    }
    // A position so close to 2^64 that the count would carry past it is no end a page can hold.
    if (packets.finished() && !counted.lost && !packets.lost_page() &&
        anchor <= std::numeric_limits<std::uint64_t>::max() - counted.since_anchor) {
        span.end = anchor + counted.since_anchor;
    }
}

}  // namespace kestrune
