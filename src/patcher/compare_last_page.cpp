#include <algorithm>

#include "ogg/byte_order.h"
#include "patcher/messages.h"
#include "patcher/patcher.h"
#include "vorbis/audio_span.h"

namespace kestrune {

page_plan compare_last_page(std::streambuf& file, const last_page& page, const ogg_page_header& header,
                            const vorbis_stream& stream, mode what, std::ostream& out)
{
    const std::uint64_t stored = read_le(std::span(header).subspan(granule_offset, granule_patch_width));
    const auto span = measure_audio(file, stream.serial, page.position, page.end(), reach::end, page.bytes);
    if (span.chained) {
        out << message::chained;
        return {outcome::failed, std::nullopt};
    }
    // An end of 0 gives no length. Check judges any other end; restore must also be able to write
    // it, in six bytes.
    if (!span.end || *span.end == 0 || (what == mode::restore && *span.end > max_written_granule)) {
        out << message::unmeasured;
        return {outcome::failed, std::nullopt};
    }
    const std::uint64_t end = *span.end;
    const std::uint64_t start = span.start > std::min(stored, end) ? 0 : span.start;
    out << message::stored_length << (stored - start) / stream.sample_rate << message::seconds
        << message::audio_length << (end - start) / stream.sample_rate << message::seconds;

    // An encoder ends the stream where its input ended, inside the last block: the stored end
    // lies at or below the audio's by at most one long block.
    const bool agree = stored <= end && end - stored <= span.long_block;
    if (what == mode::check) {
        out << (agree ? message::agrees : message::differs);
        return {agree ? outcome::agrees : outcome::differs, std::nullopt};
    }
    if (agree) {
        out << message::unchanged;
        return {outcome::unchanged, std::nullopt};
    }
    return {outcome::written, end};
}

}  // namespace kestrune
