#include "ogg/byte_order.h"
#include "patcher/messages.h"
#include "patcher/patcher.h"
#include "vorbis/audio_span.h"

namespace kestrune {

outcome patch_last_page(std::streambuf& file, const last_page& page, ogg_page_header& header,
                        const vorbis_stream& stream, std::ostream& out)
{
    const std::uint64_t last = read_le(std::span(header).subspan(granule_offset, granule_patch_width));
    const std::uint64_t target = std::uint64_t{stream.sample_rate} * TARGET_SECONDS;

    // Players measure from the stream's first sample. A start beyond the last position, or one
    // that would carry the new position past the six bytes written, is taken as 0.
    std::uint64_t start = measure_audio(file, stream.serial, page.position, page.end(), reach::start).start;
    if (start > last || start + target > max_written_granule) {
        start = 0;
    }
    // Every line so far must have reached standard output before the file is touched: a run whose
    // report is lost changes nothing.
    out << "Old song length:" << (last - start) / stream.sample_rate << " seconds.\n";
    if (!out.flush()) {
        return outcome::failed;
    }
    if (!write_last_page(file, page, header, start + target)) {
        out << message::write_failed;
        return outcome::failed;
    }
    return outcome::written;
}

}  // namespace kestrune
