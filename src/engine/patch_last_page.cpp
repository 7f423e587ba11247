#include "engine/engine.h"

namespace kestrune {

void patch_last_page(std::streambuf& file, const last_page& page, const audio_stream& stream, file_report& report)
{
    const std::uint64_t last = report.stored.value_or(0);
    // Players measure from the stream's first sample, after the samples an Opus decoder drops.
    const std::uint64_t length = std::uint64_t{stream.identity.rate} * TARGET_SECONDS;
    const std::uint64_t target = length + stream.identity.pre_skip;

    // A start beyond the last position, or one that would carry the new position past the six
    // bytes written, is taken as 0.
    std::uint64_t start =
        stream.codec->measure(file, stream.serial, page.position, page.end(), reach::start, page.bytes).start;
    if (start > last || start + target > max_written_granule) {
        start = 0;
    }
    report.start = start;
    report.target = start + target;
}

}  // namespace kestrune
