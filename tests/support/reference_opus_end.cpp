/*
 * Reads an Ogg Opus stream page by page through libogg and adds up the samples of its packets to
 * find where the audio ends. Pages pass the chaining and continuity checks before their packets
 * are taken out, and the packets go through two header stages before any is counted. The flags
 * gathered on the way decide after the loop whether an end is given at all. A chained file or an
 * irregular one stops the reading, while a lost count does not.
 */
#include "reference_opus_end.h"

#include <ogg/ogg.h>
#include <opus/opus.h>
#include <opus/opusfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace test {

reference_opus_end reference_opus(const std::string& bytes, std::uint32_t serial, long last_page, long limit)
{
    reference_opus_end result;
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_sync_init(&sync);
    ogg_stream_init(&stream, static_cast<int>(serial));
    ogg_stream_reset(&stream);  // a first page of any sequence number follows no gap
    char* buffer = ogg_sync_buffer(&sync, limit);
    std::copy(bytes.begin(), bytes.begin() + limit, buffer);
    ogg_sync_wrote(&sync, limit);

    int headers = 0;
    bool irregular = false;
    bool in_progress = false;  // a packet of the stream continues past the page read last
    bool first_page = true;
    bool own_first_page = true;
    bool counting = false;     // the first audio packet has come
    bool lost = false;
    bool skipped = false;      // bytes were passed over since the stream's latest page
    bool lost_page = false;    // a gap in the stream's page numbers came after such bytes
    bool last_read = false;    // the last page was read as a page, not passed over
    std::uint64_t anchor = 0;
    std::uint64_t since_anchor = 0;
    long offset = 0;
    ogg_page page;
    while (!irregular && !result.chained) {
        const long got = ogg_sync_pageseek(&sync, &page);
        if (got == 0) {
            break;
        }
        // A negative result is the number of bytes passed over. At offset 0 it means that the file
        // does not begin with a page, which ends the count.
        if (got < 0) {
            if (offset == 0) {
                irregular = true;
                break;
            }
            skipped = true;
            offset -= got;
            continue;
        }
        const long at = offset;
        offset += got;
        if (first_page && ogg_page_bos(&page) == 0) {
            irregular = true;
        }
        first_page = false;
        const bool ours = static_cast<std::uint32_t>(ogg_page_serialno(&page)) == serial;
        // With both headers read, a beginning page means a new link if audio has come or if it
        // repeats this serial. Another serial before the first audio packet is only a stream
        // grouped with this one.
        if (ogg_page_bos(&page) != 0 && headers == 2 && (counting || ours)) {
            result.chained = true;
            break;
        }
        if (!ours) {
            continue;
        }
        const bool continued = ogg_page_continued(&page) != 0;
        // After the reset libogg's expected page number is -1, so the stream's first page is never
        // taken for one after a gap.
        const bool after_gap = stream.pageno != -1 && ogg_page_pageno(&page) != stream.pageno;
        lost_page = lost_page || (after_gap && skipped);
        skipped = false;
        if (!after_gap && continued != in_progress) {
            irregular = true;
            break;
        }
        if (ogg_stream_pagein(&stream, &page) != 0) {
            irregular = true;
            break;
        }
        const int segments = page.header[26];
        if (after_gap) {
            in_progress = continued;
        }
        // A last lacing value of 255 leaves the packet open for the next page. A page without
        // segments ends nothing, so the state stays as it was.
        if (segments > 0) {
            in_progress = page.header[27 + segments - 1] == 255;
        }
        const bool last = at == last_page;
        last_read = last_read || last;
        ogg_packet packet;
        int out_on_page = 0;
        // Once the count is lost no more packets are taken out, but the outer loop reads on, since
        // a later page can still show that the file is chained.
        for (int out; !lost && (out = ogg_stream_packetout(&stream, &packet)) != 0;) {
            if (out < 0) {
                if (headers < 2 || counting) {
                    lost = true;
                    break;
                }
                continue;
            }
            ++out_on_page;
            if (headers == 0) {
                // Alone on the stream's first page, and one libopusfile parses.
                const int parsed = opus_head_parse(nullptr, packet.packet, static_cast<std::size_t>(packet.bytes));
                // Byte 18 is the channel mapping family, read only when the packet is long enough
                // to have it.
                const unsigned family = packet.bytes > 18 ? packet.packet[18] : 0;
                if (parsed != 0 && family > 1 && packet.bytes >= 8 && std::memcmp(packet.packet, "OpusHead", 8) == 0) {
                    result.judged = false;
                }
                // `in_progress` already describes the end of this page, so it tells here whether
                // another packet starts after the header and runs on.
                if (parsed != 0 || !own_first_page || in_progress) {
                    irregular = true;
                    break;
                }
                ++headers;
                continue;
            }
            // The peek finds a further whole packet on the page, and `in_progress` an unfinished
            // one.
            if (headers == 1) {
                // The comment header, which ends its page.
                if (packet.bytes < 8 || std::memcmp(packet.packet, "OpusTags", 8) != 0 || in_progress ||
                    ogg_stream_packetpeek(&stream, nullptr) == 1) {
                    irregular = true;
                    break;
                }
                ++headers;
                continue;
            }
            counting = true;
            // Ogg Opus positions count samples at 48 kHz whatever the input rate, so a 20 ms
            // packet adds 960.
            const int samples = opus_packet_get_nb_samples(packet.packet, static_cast<opus_int32>(packet.bytes), 48000);
            if (samples <= 0) {
                lost = true;  // no valid Opus packet
                break;
            }
            since_anchor += static_cast<std::uint64_t>(samples);
            result.last_packet = samples;
            // The last page's own position is left out, as the end is to be counted and not read.
            // With 1920 stored on the page before and three packets of 960 on the last one, the
            // end is 1920 + 2880 = 4800.
            if (packet.granulepos > 0 && !last) {
                anchor = static_cast<std::uint64_t>(packet.granulepos);
                since_anchor = 0;
            }
        }
        // The identification header is the first page's one packet.
        if (own_first_page && (headers != 1 || out_on_page != 1)) {
            irregular = true;
        }
        own_first_page = false;
    }
    const bool overflow = anchor > std::numeric_limits<std::uint64_t>::max() - since_anchor;
    // `offset == limit` also rules out a partial page left over before the limit.
    if (!irregular && !result.chained && !lost && !lost_page && last_read && headers == 2 && offset == limit && !overflow) {
        result.end = anchor + since_anchor;
    }
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return result;
}

}  // namespace test
