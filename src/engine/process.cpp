#include "engine/engine.h"
#include "engine/reporter.h"

namespace kestrune {

int exit_status(outcome result)
{
    switch (result) {
    case outcome::refused:
    case outcome::not_vorbis:
        return 1;
    case outcome::differs:
        return 2;
    case outcome::written:
    case outcome::agrees:
    case outcome::unchanged:
        break;
    }
    return 0;
}

int run_totals::status() const
{
    if (counts[static_cast<std::size_t>(outcome::refused)] != 0 || unread_folders != 0) {
        return 1;
    }
    return counts[static_cast<std::size_t>(outcome::differs)] != 0 ? 2 : 0;
}

file_report process_file(std::streambuf& file, mode what, const file_ops& ops)
{
    // Closed here on every path, so that a write that failed is not retried unseen later.
    file_report report = process_stream(file, what, ops);
    const std::error_code closing = ops.close ? ops.close() : std::error_code{};
    if (report.result == outcome::written && closing) {
        report.result = outcome::refused;
        report.cause = refusal_cause::write_failed;
        report.error = closing;
    }
    return report;
}

file_report process_stream(std::streambuf& file, mode what, const file_ops& ops)
{
    file_report report;
    report.how = what;
    // A read that failed is never taken for the end of the file: it refuses the file at the step
    // that read, with the system's reason.
    const auto read_failed = [&](refusal_cause step) {
        const std::error_code error = ops.io_error ? ops.io_error() : std::error_code{};
        if (error) {
            report.result = outcome::refused;
            report.cause = step;
            report.error = error;
        }
        return static_cast<bool>(error);
    };
    const auto stream = identify_stream(file, report);
    if (read_failed(refusal_cause::cannot_read_header)) {
        return report;
    }
    if (!stream) {
        report.result = report.other_codec ? outcome::not_vorbis : outcome::refused;
        return report;
    }
    report.codec = stream->codec->codec;
    report.sample_rate = stream->identity.rate;
    report.pre_skip = stream->identity.pre_skip;
    if (stream->identity.input_rate != 0) {
        report.input_rate = stream->identity.input_rate;
    }
    last_page_error error{};
    const auto page = find_last_page(file, stream->serial, stream->lowest_last_page, max_written_granule, error,
                                     ops.hole_below);
    if (read_failed(refusal_cause::cannot_read_last_header)) {
        return report;
    }
    if (!page) {
        report.end_at_zero = error == last_page_error::end_at_zero;
        report.cause = error == last_page_error::unreadable ? refusal_cause::cannot_read_last_header
                     : error == last_page_error::chained  ? refusal_cause::chained
                                                          : refusal_cause::no_last_page;
        return report;
    }
    report.last_page_offset = page->position;
    report.stored = page->view().granule();  // within six bytes, as find_last_page takes no other
    if (what == mode::patch) {
        patch_last_page(file, *page, *stream, report);
    } else {
        compare_last_page(file, *page, *stream, report);
    }
    // The forward read, for the start and the audio's end, reads the pages from the first on.
    // Without the start no length is known, and none is told.
    if (read_failed(refusal_cause::cannot_read_header)) {
        report.stored.reset();
        report.audio_end.reset();
        report.start.reset();
        report.target.reset();
        return report;
    }
    if (!report.target) {
        return report;
    }
    // A page that holds the position already is left as it is, and so is the file's time, so that
    // backup and sync tools see no change: patching a patched file twice changes nothing.
    if (*report.target == report.stored) {
        report.result = outcome::written;
        return report;
    }
    // Everything known so far must have reached its reader before the file is touched: a run
    // whose report is lost changes nothing.
    if (ops.before_write && !ops.before_write(report)) {
        report.cause = refusal_cause::output_lost;
        return report;
    }
    if (ops.make_writable) {
        bool changed = false;
        report.error = ops.make_writable(changed);
        if (report.error) {
            // Another file put under its name since it was read is a change, as a write in place is.
            report.cause = changed ? refusal_cause::changed : refusal_cause::cannot_open;
            return report;
        }
    }
    switch (write_last_page(file, *page, *report.target)) {
    case write_result::written:
        report.result = outcome::written;
        return report;
    case write_result::changed:
        report.cause = refusal_cause::changed;
        return report;
    case write_result::unreadable:
        report.cause = refusal_cause::cannot_read_last_header;
        break;
    case write_result::failed:
        report.cause = refusal_cause::write_failed;
        break;
    }
    report.error = ops.io_error ? ops.io_error() : std::error_code{};
    return report;
}

}  // namespace kestrune
