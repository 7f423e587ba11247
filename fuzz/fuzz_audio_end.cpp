// Differential libFuzzer target: the audio's end that check and restore trust, against the same
// count made independently with libogg and libvorbis (tests/support/reference_end.cpp), or for an
// Opus stream with libogg, libopusfile and libopus (tests/support/reference_opus_end.cpp). For any byte
// string whose last page the tool finds, both must agree on whether the end can be known, on the
// end itself, on a chained file, and so on the verdict, but where the tool gives up passing over
// bytes that are no page. The rules the reference follows are the guide's, written again over the
// libraries.
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "opus/audio_span.h"
#include "support/reference_end.h"
#include "support/reference_opus_end.h"
#include "vorbis/audio_span.h"

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::cerr << "the tool and the reference (libogg with libvorbis, or with libopus) disagree: " << what << '\n';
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
    kestrune::file_report report;
    const auto stream = kestrune::identify_stream(file, report);
    if (!stream) {
        return;
    }
    kestrune::last_page_error error{};
    const auto page = kestrune::find_last_page(file, stream->serial, stream->lowest_last_page,
                                               kestrune::max_written_granule, error);
    if (!page) {
        return;
    }
    const auto offset = static_cast<long>(page->position);
    const auto limit = static_cast<long>(page->end());
    const auto tool =
        stream->codec->measure(file, stream->serial, page->position, page->end(), kestrune::reach::end, page->bytes);
    // Past what the tool gives up passing over, libogg reads on: the tool's unknown end stands.
    if (tool.gave_up && !tool.end) {
        return;
    }
    bool chained = false;
    std::optional<std::uint64_t> end;
    long tolerance = 0;
    if (stream->codec->codec == kestrune::stream_codec::opus) {
        const auto expected = test::reference_opus(bytes, stream->serial, offset, limit);
        if (!expected.judged) {
            return;  // a channel mapping family that libopusfile does not parse
        }
        chained = expected.chained;
        end = expected.end;
        tolerance = expected.last_packet;
    } else {
        const auto expected = test::reference(bytes, stream->serial, offset, limit);
        chained = expected.chained;
        end = expected.end;
        tolerance = expected.long_block;
    }
    if (tool.chained != chained) {
        fail(std::string("chained: tool ") + (tool.chained ? "yes" : "no"));
    }
    if (tool.end != end) {
        fail("end: tool " + (tool.end ? std::to_string(*tool.end) : std::string("unknown")) + ", reference " +
             (end ? std::to_string(*end) : std::string("unknown")));
    }
    if (tool.end && static_cast<long>(tool.tolerance) != tolerance) {
        fail("tolerance: tool " + std::to_string(tool.tolerance) + ", reference " + std::to_string(tolerance));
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
