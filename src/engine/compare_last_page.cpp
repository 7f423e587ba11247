#include <algorithm>

#include "engine/engine.h"

namespace kestrune {

void compare_last_page(std::streambuf& file, const last_page& page, const audio_stream& stream, file_report& report)
{
    const std::uint64_t stored = report.stored.value_or(0);
    const auto span = stream.codec->measure(file, stream.serial, page.position, page.end(), reach::end, page.bytes);
    // The start is learnt whether or not the end is; beyond the lower of the two ends it is 0.
    const std::uint64_t lower_end = span.end ? std::min(stored, *span.end) : stored;
    report.start = span.start > lower_end ? 0 : span.start;
    if (span.chained) {
        report.cause = refusal_cause::chained;
        return;
    }
    // An end of 0 gives no length. Check judges any other end; restore must also be able to write
    // it, in six bytes.
    if (!span.end || *span.end == 0 || (report.how == mode::restore && *span.end > max_written_granule)) {
        report.cause = refusal_cause::unmeasured;
        return;
    }
    const std::uint64_t end = *span.end;
    report.audio_end = end;

    // An encoder ends the stream where its input ended, inside its last packet: the stored end
    // lies at or below the audio's by at most the codec's tolerance.
    const bool agree = stored <= end && end - stored <= span.tolerance;
    if (report.how == mode::check) {
        report.result = agree ? outcome::agrees : outcome::differs;
    } else if (agree) {
        report.result = outcome::unchanged;
    } else {
        report.target = end;
    }
}

}  // namespace kestrune
