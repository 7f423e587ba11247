#include <chrono>
#include <optional>

#include "engine/engine.h"
#include "engine/reporter.h"

namespace kestrune {

namespace {

// Why a file is not written: the step, and the system's reason where there is one.
struct refusal {
    refusal_cause cause;
    std::error_code error;
};

// Asks for leave to write: nothing when given, else why not.
std::optional<refusal> make_writable(const file_ops& ops)
{
    if (!ops.make_writable) {
        return std::nullopt;
    }
    bool changed = false;
    const std::error_code error = ops.make_writable(changed);
    if (!error) {
        return std::nullopt;
    }
    // Another file put under its name since it was read is a change, as a write in place is.
    return refusal{changed ? refusal_cause::changed : refusal_cause::cannot_open, error};
}

// The refusal a look at the page again or a write came to; nothing once written.
std::optional<refusal> refusal_of(write_result result, const file_ops& ops)
{
    const auto error = [&] { return ops.io_error ? ops.io_error() : std::error_code{}; };
    switch (result) {
    case write_result::written:
        break;
    case write_result::changed:
        return refusal{refusal_cause::changed, {}};
    case write_result::unreadable:
        return refusal{refusal_cause::cannot_read_last_header, error()};
    case write_result::failed:
        return refusal{refusal_cause::write_failed, error()};
    }
    return std::nullopt;
}

// Tells `report` how the write came out.
void note_write(std::optional<refusal> why_not, file_report& report)
{
    if (why_not) {
        report.cause = why_not->cause;
        report.error = why_not->error;
    } else {
        report.result = outcome::written;
    }
}

// One file at a time: everything known so far reaches its reader before the file is touched, so
// that a run whose report is lost changes nothing; then the file is made writable, looked at
// again and written, with nothing to wait for between the look and the write.
void write_in_turn(std::streambuf& file, const last_page& page, file_report& report, const file_ops& ops)
{
    if (ops.before_write && !ops.before_write(report)) {
        report.cause = refusal_cause::output_lost;
        return;
    }
    std::optional<refusal> why_not = make_writable(ops);
    if (!why_not) {
        why_not = refusal_of(write_last_page(file, page, *report.target), ops);
    }
    note_write(why_not, report);
}

// Looks at the page again: nothing when it is as found, else why it is not written.
std::optional<refusal> look(std::streambuf& file, const last_page& page, const file_ops& ops)
{
    const auto looked = look_again(file, page);
    return looked ? refusal_of(*looked, ops) : std::nullopt;
}

// A file among others, written in turn: it is made writable while the file two before it is
// written and looked at again while the one before it is, so that its own write follows its turn
// at once. When it waited more than twice as long as those two steps took (for a full pipe, a
// pager), they are made again at its turn, as in write_in_turn. Twice: a file before it that made
// them again delays it by about as long, and must not make it make them again too.
void write_ahead_of_turn(std::streambuf& file, const last_page& page, file_report& report, const file_ops& ops)
{
    using clock = std::chrono::steady_clock;
    ops.approach(2);
    const auto opening = clock::now();
    std::optional<refusal> why_not = make_writable(ops);
    const auto opened = clock::now();
    ops.approach(1);
    const auto looking = clock::now();
    if (!why_not) {
        why_not = look(file, page, ops);
    }
    const auto looked = clock::now();
    if (ops.before_write && !ops.before_write(report)) {
        report.cause = refusal_cause::output_lost;
        return;
    }
    const auto took = (opened - opening) + (looked - looking);
    const auto waited = (looking - opened) + (clock::now() - looked);
    if (!why_not && waited > 2 * took) {
        why_not = make_writable(ops);
        if (!why_not) {
            why_not = look(file, page, ops);
        }
    }
    if (!why_not) {
        ops.writing();
        why_not = refusal_of(write_header(file, page, *report.target), ops);
    }
    note_write(why_not, report);
}

}  // namespace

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
    if (ops.approach && ops.writing) {
        write_ahead_of_turn(file, *page, report, ops);
    } else {
        write_in_turn(file, *page, report, ops);
    }
    return report;
}

}  // namespace kestrune
