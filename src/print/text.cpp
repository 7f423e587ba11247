/*
 * Turns file reports and run totals into the tool's English lines: results on one stream, refusals
 * and folder problems on another. Private helpers choose the words by outcome, cause, codec or
 * header fault, and both the free functions and the reporter build on them, so their wording
 * agrees. For a file, the reporter keeps its path and whether its early lines are out: begin_file
 * sets both, before_write may print the early lines, and end_file prints what is left. Methods
 * that write results flush and return whether the stream still works.
 */
#include "print/text.h"

#include <numeric>
#include <string>
#include <string_view>

#include "print/messages.h"
#include "print/shown_name.h"

namespace kestrune {
namespace {

// The line that says why a file was refused for `cause`; empty where none is printed.
std::string_view refusal_line(refusal_cause cause)
{
    switch (cause) {
    case refusal_cause::cannot_open:
        return message::cannot_open;
    case refusal_cause::cannot_read_header:
        return message::cannot_read_header;
    case refusal_cause::not_ogg:
        return message::not_ogg;
    case refusal_cause::not_vorbis:
        return message::not_vorbis;
    case refusal_cause::no_last_page:
        return message::no_last_page;
    case refusal_cause::cannot_read_last_header:
        return message::cannot_read_last_header;
    case refusal_cause::chained:
        return message::chained;
    case refusal_cause::unmeasured:
        return message::unmeasured;
    // Both causes share one result line; reason_of tells a changed file apart on the error stream.
    case refusal_cause::write_failed:
    case refusal_cause::changed:
        return message::write_failed;
    // The empty view travels on: last_line prints nothing for these causes, and if reason_of finds
    // no better reason either, error_line::refused stays silent.
    case refusal_cause::none:
    case refusal_cause::output_lost:
        break;
    }
    return {};
}

// The line that tells what became of the file.
std::string_view last_line(const file_report& report)
{
    switch (report.result) {
    case outcome::written:
        // One outcome serves both writing modes, so the mode picks the word; any mode but patch
        // reads as restored.
        return report.how == mode::patch ? message::patched : message::restored;
    case outcome::agrees:
        return message::agrees;
    case outcome::differs:
        return message::differs;
    case outcome::unchanged:
        return message::unchanged;
    case outcome::refused:
    case outcome::not_vorbis:
        break;
    }
    return refusal_line(report.cause);
}

// `samples` at `rate` as seconds rounded down to the millisecond, "139.985": check's two lengths,
// which whole seconds would show apart when they agree. Exact for any 64-bit count.
std::string milliseconds(std::uint64_t samples, std::uint32_t rate)
{
    // The remainder is below a 32-bit rate, so multiplying it by 1000 stays far within 64 bits,
    // where multiplying the whole count might not. 6173339 samples at 44100 leave 43439 after 139
    // seconds, and 43439 * 1000 / 44100 is 985.
    const std::uint64_t thousandths = (samples % rate) * 1000 / rate;
    std::string fraction = std::to_string(thousandths);
    // The remainder is less than the rate, so the thousandths are at most 999 and the padding
    // count can't go below 0. 88421 samples at 44100 give 5 thousandths, padded to "2.005".
    return std::to_string(samples / rate) + "." + std::string(3 - fraction.size(), '0') + fraction;
}

// What a first page holds when it begins a stream of `codec`, not Vorbis.
std::string_view codec_words(stream_codec codec)
{
    switch (codec) {
    case stream_codec::flac:
        return message::flac_file;
    case stream_codec::speex:
        return message::speex_file;
    case stream_codec::theora:
        return message::theora_file;
    case stream_codec::daala:
        return message::daala_file;
    case stream_codec::dirac:
        return message::dirac_file;
    case stream_codec::vp8:
        return message::vp8_file;
    case stream_codec::kate:
        return message::kate_file;
    case stream_codec::cmml:
        return message::cmml_file;
    case stream_codec::skeleton:
        return message::skeleton_only;
    case stream_codec::vorbis:
    case stream_codec::opus:
    case stream_codec::unknown:
        break;
    }
    return message::unknown_stream;
}

// What is wrong with a refused Opus header.
std::string_view fault_words(opus_head_fault fault)
{
    switch (fault) {
    case opus_head_fault::short_header:
        return message::opus_short_header;
    case opus_head_fault::unknown_version:
        return message::opus_unknown_version;
    case opus_head_fault::no_channels:
        return message::opus_no_channels;
    case opus_head_fault::too_many_channels:
        return message::opus_too_many_channels;
    case opus_head_fault::extra_bytes:
        return message::opus_extra_bytes;
    case opus_head_fault::no_streams:
        return message::opus_no_streams;
    case opus_head_fault::bad_mapping:
        return message::opus_bad_mapping;
    case opus_head_fault::not_alone:
        break;
    }
    return message::opus_not_alone;
}

// The lines known before the write: the sample rate, and the lengths the file announces.
void print_before_write(const file_report& report, std::ostream& out)
{
    // Without a rate no length can be turned into seconds, so nothing at all is printed.
    if (!report.sample_rate) {
        return;
    }
    const std::uint32_t rate = *report.sample_rate;
    out << "Audio sample rate is " << rate << ".\n";
    // Integer division drops the fraction: a length of 6173339 samples at 44100 shows as 139. The
    // check line below needs the measured end as well as the stored one, and is left out when
    // either is absent.
    if (report.how == mode::patch && report.stored) {
        out << "Old song length:" << length_at(report, *report.stored) / rate << " seconds.\n";
    } else if (report.stored && report.audio_end) {
        out << message::stored_length << milliseconds(length_at(report, *report.stored), rate) << message::seconds
            << message::audio_length << milliseconds(length_at(report, *report.audio_end), rate) << message::seconds;
    }
}

// "N files: P patched." (patch), "N files: A agree, D differ." (check) or "N files: R restored, U
// unchanged." (restore), with ", V not Vorbis" and ", F failed" before the stop when there are any.
void print_summary(const outcome_counts& counts, mode how, std::ostream& out)
{
    // The counts are indexed by the outcome's numeric value, so the array and the enumeration must
    // keep the same order.
    const auto count = [&](outcome result) { return counts[static_cast<std::size_t>(result)]; };
    // The total takes in every outcome, also those that the current mode doesn't list by name.
    out << std::accumulate(counts.begin(), counts.end(), 0U) << message::files;
    if (how == mode::patch) {
        out << count(outcome::written) << message::patched_count;
    } else if (how == mode::check) {
        out << count(outcome::agrees) << message::agree_count << count(outcome::differs) << message::differ_count;
    } else {
        out << count(outcome::written) << message::restored_count << count(outcome::unchanged)
            << message::unchanged_count;
    }
    if (count(outcome::not_vorbis) != 0) {
        out << ", " << count(outcome::not_vorbis) << message::not_vorbis_count;
    }
    if (count(outcome::refused) != 0) {
        out << ", " << count(outcome::refused) << message::failed_count;
    }
    out << ".\n";
}

}  // namespace

// Unlike the reporter, this prints both parts in one go and leaves flushing to the caller.
void print_text(const file_report& report, std::ostream& out)
{
    print_before_write(report, out);
    out << last_line(report);
}

std::string reason_of(const file_report& report)
{
    // This asks about the outcome; the function of the same name in error_line sits in a nested
    // namespace and is not found from here.
    if (!refused(report.result)) {
        return {};
    }
    // The order matters: the first detail present wins, from the system's own message down to the
    // general result line, so a report holding both an error and another codec shows the error.
    if (report.error) {
        return report.error.message();
    }
    if (report.other_codec) {
        return std::string(codec_words(*report.other_codec));
    }
    if (report.header_fault) {
        return std::string(fault_words(*report.header_fault));
    }
    if (report.cause == refusal_cause::changed) {
        return std::string(message::changed);
    }
    if (report.end_at_zero) {
        return std::string(message::end_at_zero);
    }
    return last_line_of(report);
}

std::string last_line_of(const file_report& report)
{
    std::string_view line = last_line(report);
    // The empty test must come first, since back() on an empty view is undefined.
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    return std::string(line);
}

namespace error_line {

void refused(const std::filesystem::path& path, const file_report& report, bool recursive, std::ostream& err)
{
    const std::string reason = reason_of(report);
    if (reason.empty()) {
        return;
    }
    err << message::program << shown_name(path) << ": " << reason;
    // Comparing with std::errc matches the portable condition, whatever the platform's own error
    // number. The hint follows the reason on the same line.
    if (report.error == std::errc::is_a_directory && !recursive) {
        err << message::use_recursive;
    }
    err << '\n';
}

void folder_link(const std::filesystem::path& path, std::ostream& err)
{
    // No newline is added here or in same_file, so the message text itself has to end the line.
    err << message::program << shown_name(path) << message::folder_link_passed_over;
}

void unread_folder(const std::filesystem::path& path, const std::error_code& error, std::ostream& err)
{
    err << message::program << shown_name(path) << ": " << error.message() << '\n';
}

void no_files_in(const std::filesystem::path& folder, std::ostream& err)
{
    err << message::program << shown_name(folder) << ": " << message::no_ogg_files << '\n';
}

}  // namespace error_line

void text_reporter::begin_file(const std::filesystem::path& path, bool named, const run_totals& /*so_far*/)
{
    // Kept because end_file receives only the report, yet its error line needs the path.
    path_ = path;
    told_ = false;
    if (named) {
        out_ << shown_name(path) << ":\n";
    }
}

bool text_reporter::before_write(const file_report& so_far)
{
    // Set before printing, so that end_file won't repeat these lines.
    told_ = true;
    print_before_write(so_far, out_);
    // The stream converts to false after any failed write, not just a failed flush, so the caller
    // learns of a loss among the lines above too.
    return static_cast<bool>(out_.flush());
}

bool text_reporter::end_file(const file_report& report)
{
    if (!told_) {
        print_before_write(report, out_);
    }
    out_ << last_line(report);
    // Flushing first puts the result lines ahead of the error line when both streams reach one
    // terminal. When it fails, the reason for the refusal is not written.
    if (!out_.flush()) {
        return false;
    }
    error_line::refused(path_, report, recursive_, err_);
    return true;
}

bool text_reporter::same_file(const std::filesystem::path& path, const std::filesystem::path& first)
{
    out_ << shown_name(path) << message::same_file << shown_name(first) << message::passed_over;
    return static_cast<bool>(out_.flush());
}

void text_reporter::folder_link(const std::filesystem::path& path) { error_line::folder_link(path, err_); }

bool text_reporter::unread_folder(const std::filesystem::path& path, const std::error_code& error)
{
    error_line::unread_folder(path, error, err_);
    // Nothing went to the result stream, so there is no loss to report.
    return true;
}

void text_reporter::no_files_in(const std::filesystem::path& folder) { error_line::no_files_in(folder, err_); }

bool text_reporter::end_run(const run_totals& totals)
{
    // A patch run without recursion gets no summary however many files it had, and a recursive run
    // over a single file gets none either.
    if ((how_ != mode::patch || recursive_) && std::accumulate(totals.counts.begin(), totals.counts.end(), 0U) > 1) {
        print_summary(totals.counts, how_, out_);
    }
    return static_cast<bool>(out_.flush());
}

// Goes to the error stream, as the result stream is the one that failed.
void text_reporter::output_lost() { err_ << message::output_failed; }

}  // namespace kestrune
