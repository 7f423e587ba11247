#include "ogg/byte_order.h"
#include "patcher/patcher.h"
#include "vorbis/audio_span.h"

namespace kestrune {

page_plan patch_last_page(std::streambuf& file, const last_page& page, const ogg_page_header& header,
                          const vorbis_stream& stream, std::ostream& out)
{
    const std::uint64_t last = read_le(std::span(header).subspan(granule_offset, granule_patch_width));
    const std::uint64_t target = std::uint64_t{stream.sample_rate} * TARGET_SECONDS;

    // Players measure from the stream's first sample. A start beyond the last position, or one
    // that would carry the new position past the six bytes written, is taken as 0.
    std::uint64_t start = measure_audio(file, stream.serial, page.position, page.end(), reach::start, page.bytes).start;
    if (start > last || start + target > max_written_granule) {
        start = 0;
    }
    out << "Old song length:" << (last - start) / stream.sample_rate << " seconds.\n";
    return {outcome::written, start + target};
}

}  // namespace kestrune
