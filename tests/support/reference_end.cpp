#include "reference_end.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <limits>

namespace test {

reference_end reference(const std::string& bytes, std::uint32_t serial, long last_page, long limit)
{
    reference_end result;
    ogg_sync_state sync;
    ogg_stream_state stream;
    vorbis_info info;
    vorbis_comment comment;
    ogg_sync_init(&sync);
    ogg_stream_init(&stream, static_cast<int>(serial));
    ogg_stream_reset(&stream);  // a first page of any sequence number follows no gap
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    char* buffer = ogg_sync_buffer(&sync, limit);
    std::copy(bytes.begin(), bytes.begin() + limit, buffer);
    ogg_sync_wrote(&sync, limit);

    int headers = 0;
    bool irregular = false;
    bool in_progress = false;  // a packet of the stream continues past the page read last
    bool first_page = true;
    bool counting = false;     // the first audio packet has come
    bool lost = false;
    bool skipped = false;      // bytes were passed over since the stream's latest page
    bool lost_page = false;    // a gap in the stream's page numbers came after such bytes
    bool last_read = false;    // the last page was read as a page, not passed over
    std::optional<long> previous;
    std::uint64_t anchor = 0;
    std::uint64_t since_anchor = 0;
    bool overflow = false;
    long offset = 0;
    ogg_page page;
    // A hole or an unknown mode loses the count, but the pages are read on: a new link after it
    // makes the file chained all the same.
    while (!irregular && !result.chained) {
        const long got = ogg_sync_pageseek(&sync, &page);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            // Bytes that are no verified page, which libogg passes over; but the first page must be one.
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
        // Streams of other serials begun before the first audio packet is out are grouped with
        // this one; after it, or this serial again, they begin a new link.
        const bool ours = static_cast<std::uint32_t>(ogg_page_serialno(&page)) == serial;
        if (ogg_page_bos(&page) != 0 && headers == 3 && (counting || ours)) {
            result.chained = true;
            break;
        }
        if (!ours) {
            continue;
        }
        // libogg drops a continued page's first segments when no packet is in progress, and joins
        // packets when a page that continues none follows one in progress; the tool refuses both.
        const bool continued = ogg_page_continued(&page) != 0;
        const bool after_gap = stream.pageno != -1 && ogg_page_pageno(&page) != stream.pageno;
        // A page of the stream lost among bytes that are no page was damaged: what it held is lost,
        // and the end unknown, but the packets are read on as after any gap.
        lost_page = lost_page || (after_gap && skipped);
        skipped = false;
        if (!after_gap && continued != in_progress) {
            irregular = true;
            break;
        }
        if (ogg_stream_pagein(&stream, &page) != 0) {
            irregular = true;  // a version of the format other than 0
            break;
        }
        // After a gap, a continued page goes on with a packet whose beginning is lost, which libogg
        // drops up to its end, on this page or the next ones.
        const int segments = page.header[26];
        if (after_gap) {
            in_progress = continued;
        }
        if (segments > 0) {
            in_progress = page.header[27 + segments - 1] == 255;
        }
        const bool last = at == last_page;
        last_read = last_read || last;
        ogg_packet packet;
        for (int out; !lost && (out = ogg_stream_packetout(&stream, &packet)) != 0;) {
            if (out < 0) {
                // A hole: among the headers or after the first audio packet, it loses what counts.
                if (headers < 3 || counting) {
                    lost = true;
                    break;
                }
                continue;
            }
            if (headers < 3) {
                if (lost || vorbis_synthesis_headerin(&info, &comment, &packet) != 0) {
                    irregular = true;
                    break;
                }
                ++headers;
                continue;
            }
            counting = true;
            const long size = vorbis_packet_blocksize(&info, &packet);
            if (size == OV_EBADPACKET) {
                lost = true;  // a mode the setup header lacks
                break;
            }
            if (size > 0) {
                const std::uint64_t added = previous ? static_cast<std::uint64_t>(*previous + size) / 4 : 0;
                since_anchor += added;
                previous = size;
            }
            // Negative positions, -1 among them, and 0 anchor nothing.
            if (packet.granulepos > 0 && !last) {
                anchor = static_cast<std::uint64_t>(packet.granulepos);
                since_anchor = 0;
            }
        }
    }
    if (headers == 3) {
        result.long_block = vorbis_info_blocksize(&info, 1);
    }
    overflow = anchor > std::numeric_limits<std::uint64_t>::max() - since_anchor;
    if (!irregular && !result.chained && !lost && !lost_page && last_read && headers == 3 && offset == limit && !overflow) {
        result.end = anchor + since_anchor;
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return result;
}

}  // namespace test
