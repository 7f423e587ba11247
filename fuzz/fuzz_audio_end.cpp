// Differential libFuzzer target: the audio's end that check and restore trust, against the same
// count made independently with libogg's framing (ogg_sync, ogg_stream) and libvorbis's header
// parse and vorbis_packet_blocksize. For any byte string whose last page the tool finds, both must
// agree on whether the end can be known, on the end itself, on a chained file, and so on the
// verdict. The rules the reference follows are the README's, written again over the libraries.
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "patcher/patcher.h"
#include "vorbis/audio_span.h"

namespace {

struct reference_end {
    std::optional<std::uint64_t> end;
    bool chained = false;
    long long_block = 0;
};

// The count over the bytes up to `limit`, the end of the last page, which starts at `last_page`:
// every page must be whole and verify, the stream's own pages be of version 0 and in order after
// the first audio packet, packets continue across pages exactly when the flags say so, no stream
// may begin after the headers, and the headers must be ones libvorbis accepts.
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
    std::optional<long> previous;
    std::uint64_t anchor = 0;
    std::uint64_t since_anchor = 0;
    bool overflow = false;
    long offset = 0;
    ogg_page page;
    // A hole or an unknown mode loses the count, but the pages are read on: a new link after it
    // makes the file chained all the same.
    while (!irregular && !result.chained) {
        const int got = ogg_sync_pageout(&sync, &page);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            irregular = true;  // bytes that are no verified page
            break;
        }
        const long at = offset;
        offset += page.header_len + page.body_len;
        if (first_page && ogg_page_bos(&page) == 0) {
            irregular = true;
        }
        first_page = false;
        if (ogg_page_bos(&page) != 0 && headers == 3) {
            result.chained = true;
            break;
        }
        if (static_cast<std::uint32_t>(ogg_page_serialno(&page)) != serial) {
            continue;
        }
        // libogg drops a continued page's first segments when no packet is in progress, and joins
        // packets when a page that continues none follows one in progress; the tool refuses both.
        const bool continued = ogg_page_continued(&page) != 0;
        const bool after_gap = stream.pageno != -1 && ogg_page_pageno(&page) != stream.pageno;
        if (!after_gap && continued != in_progress) {
            irregular = true;
            break;
        }
        if (ogg_stream_pagein(&stream, &page) != 0) {
            irregular = true;  // a version of the format other than 0
            break;
        }
        const int segments = page.header[26];
        if (segments > 0) {
            in_progress = page.header[27 + segments - 1] == 255;
        }
        const bool last = at == last_page;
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
            if (packet.granulepos != -1 && packet.granulepos != 0 && !last) {
                anchor = static_cast<std::uint64_t>(packet.granulepos);
                since_anchor = 0;
            }
        }
    }
    if (headers == 3) {
        result.long_block = vorbis_info_blocksize(&info, 1);
    }
    overflow = anchor > std::numeric_limits<std::uint64_t>::max() - since_anchor;
    if (!irregular && !result.chained && !lost && headers == 3 && offset == limit && !overflow) {
        result.end = anchor + since_anchor;
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return result;
}

[[noreturn]] void fail(const std::string& what)
{
    std::cerr << "the tool and libogg with libvorbis disagree: " << what << '\n';
    std::abort();
}

// The pages laid end to end from offset 0, each given the checksum that libogg computes for it, so
// that mutated pages still verify and the count goes past them.
std::string with_checksums(std::string bytes)
{
    std::size_t at = 0;
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        const std::size_t segments = static_cast<unsigned char>(bytes[at + 26]);
        if (at + 27 + segments > bytes.size()) {
            break;
        }
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) {
            body += static_cast<unsigned char>(bytes[at + 27 + i]);
        }
        if (at + 27 + segments + body > bytes.size()) {
            break;
        }
        ogg_page page{reinterpret_cast<unsigned char*>(bytes.data() + at), static_cast<long>(27 + segments),
                      reinterpret_cast<unsigned char*>(bytes.data() + at + 27 + segments), static_cast<long>(body)};
        ogg_page_checksum_set(&page);
        at += 27 + segments + body;
    }
    return bytes;
}

// Compares the tool's count with the reference's on one file's bytes.
void compare(const std::string& bytes)
{
    std::stringbuf file(bytes, std::ios::in | std::ios::out | std::ios::binary);
    std::ostringstream out;
    kestrune::ogg_page_header header{};
    std::string_view other_codec;
    const auto stream = kestrune::identify_stream(file, header, out, other_codec);
    if (!stream) {
        return;
    }
    const auto page = kestrune::find_last_page(file, header, stream->serial, out);
    if (!page) {
        return;
    }
    const auto tool =
        kestrune::measure_audio(file, stream->serial, page->position, page->end(), kestrune::reach::end, page->bytes);
    const auto expected = reference(bytes, stream->serial, static_cast<long>(page->position), static_cast<long>(page->end()));
    if (tool.chained != expected.chained) {
        fail(std::string("chained: tool ") + (tool.chained ? "yes" : "no"));
    }
    if (tool.end != expected.end) {
        fail("end: tool " + (tool.end ? std::to_string(*tool.end) : std::string("unknown")) + ", reference " +
             (expected.end ? std::to_string(*expected.end) : std::string("unknown")));
    }
    if (tool.end && static_cast<long>(tool.long_block) != expected.long_block) {
        fail("long block");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    compare(bytes);
    compare(with_checksums(bytes));
    return 0;
}
