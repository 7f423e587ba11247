#include "print/json.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>

#include "print/shown_name.h"
#include "print/messages.h"
#include "print/text.h"

namespace kestrune {
namespace {

// `text` as a JSON string; `text` must be valid UTF-8.
void put_string(std::ostream& out, std::string_view text)
{
    constexpr std::string_view hex = "0123456789abcdef";
    out << '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (c == '\n') {
            out << "\\n";
        } else if (c == '\t') {
            out << "\\t";
        } else if (c == '\r') {
            out << "\\r";
        } else if (byte < 0x20) {
            out << "\\u00" << hex[byte >> 4U] << hex[byte & 0xFU];
        } else {
            out << c;
        }
    }
    out << '"';
}

// `bytes` in base64 (RFC 4648), with its padding.
std::string base64(std::string_view bytes)
{
    constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = 0;
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < 3; ++k) {
            group = (group << 8U) | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0U);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            text.push_back(k <= count ? digits[(group >> (18U - 6U * k)) & 0x3FU] : '=');
        }
    }
    return text;
}

// The path as {"text": ...} or, when its name is no valid Unicode, {"bytes": ...}: its own bytes,
// or on Windows its UTF-16 code units, little-endian.
void put_path(std::ostream& out, const std::filesystem::path& path)
{
    if (const auto text = unicode_name(path)) {
        out << "{\"text\":";
        put_string(out, *text);
        out << '}';
        return;
    }
#ifdef _WIN32
    std::string bytes;
    for (const wchar_t unit : path.native()) {
        bytes.push_back(static_cast<char>(static_cast<std::uint16_t>(unit) & 0xFFU));
        bytes.push_back(static_cast<char>(static_cast<std::uint16_t>(unit) >> 8U));
    }
#else
    const std::string& bytes = path.native();
#endif
    out << "{\"bytes\":\"" << base64(bytes) << "\"}";
}

// A number of seconds, with its fraction: the fewest decimals that read back as the same double,
// never in exponent form. The C library's own locale, "C", which the tool never changes, writes '.'.
void put_seconds(std::ostream& out, std::uint64_t samples, std::uint32_t rate)
{
    const double seconds = static_cast<double>(samples) / static_cast<double>(rate);
    std::array<char, 64> text{};
    for (int decimals = 0; decimals <= 30; ++decimals) {
        if (std::snprintf(text.data(), text.size(), "%.*f", decimals, seconds) > 0 &&
            std::strtod(text.data(), nullptr) == seconds) {
            break;
        }
    }
    out << text.data();
}

// "NAME":{"position":P,"seconds":S}, lengths measured from the stream's start and pre-skip.
void put_position(std::ostream& out, std::string_view name, std::uint64_t position, const file_report& report)
{
    out << ",\"" << name << "\":{\"position\":" << position << ",\"seconds\":";
    put_seconds(out, length_at(report, position), *report.sample_rate);
    out << '}';
}

// The names the objects give modes, outcomes, causes and codecs (doc/kestrune.schema.json).
std::string_view mode_name(mode how)
{
    switch (how) {
    case mode::patch:
        return "patch";
    case mode::check:
        return "check";
    case mode::restore:
        break;
    }
    return "restore";
}

std::string_view outcome_name(outcome result, mode how)
{
    switch (result) {
    case outcome::written:
        return how == mode::patch ? "patched" : "restored";
    case outcome::agrees:
        return "agrees";
    case outcome::differs:
        return "differs";
    case outcome::unchanged:
        return "unchanged";
    case outcome::not_vorbis:
        return "not_vorbis";
    case outcome::refused:
        break;
    }
    return "refused";
}

// Each by a switch, so that the compiler names a value that is given none.
std::string_view cause_name(refusal_cause cause)
{
    switch (cause) {
    case refusal_cause::none:
        return "none";
    case refusal_cause::cannot_open:
        return "cannot_open";
    case refusal_cause::cannot_read_header:
        return "cannot_read_header";
    case refusal_cause::not_ogg:
        return "not_ogg";
    case refusal_cause::not_vorbis:
        return "not_vorbis";
    case refusal_cause::no_last_page:
        return "no_last_page";
    case refusal_cause::cannot_read_last_header:
        return "cannot_read_last_header";
    case refusal_cause::chained:
        return "chained";
    case refusal_cause::unmeasured:
        return "unmeasured";
    case refusal_cause::write_failed:
        return "write_failed";
    case refusal_cause::changed:
        return "changed";
    case refusal_cause::output_lost:
        break;
    }
    return "output_lost";
}

std::string_view codec_name(stream_codec codec)
{
    switch (codec) {
    case stream_codec::vorbis:
        return "vorbis";
    case stream_codec::opus:
        return "opus";
    case stream_codec::flac:
        return "flac";
    case stream_codec::speex:
        return "speex";
    case stream_codec::theora:
        return "theora";
    case stream_codec::daala:
        return "daala";
    case stream_codec::dirac:
        return "dirac";
    case stream_codec::vp8:
        return "vp8";
    case stream_codec::kate:
        return "kate";
    case stream_codec::cmml:
        return "cmml";
    case stream_codec::skeleton:
        return "skeleton";
    case stream_codec::unknown:
        break;
    }
    return "unknown";
}

}  // namespace

void print_json(const file_report& report, const std::filesystem::path& path, std::ostream& out)
{
    out << "{\"type\":\"file\",\"path\":";
    put_path(out, path);
    out << ",\"mode\":\"" << mode_name(report.how) << "\",\"outcome\":\"" << outcome_name(report.result, report.how)
        << '"';
    if (refused(report.result)) {
        out << ",\"refusal\":{\"cause\":\"" << cause_name(report.cause) << "\",\"message\":";
        put_string(out, last_line_of(report));
        if (report.error) {
            out << ",\"error\":";
            put_string(out, report.error.message());
        }
        if (report.other_codec) {
            out << ",\"codec\":\"" << codec_name(*report.other_codec) << '"';
        }
        out << '}';
    }
    if (report.codec) {
        out << ",\"codec\":\"" << codec_name(*report.codec) << '"';
    }
    if (report.sample_rate) {
        out << ",\"sample_rate\":" << *report.sample_rate;
    }
    if (report.codec == stream_codec::opus) {
        out << ",\"pre_skip\":" << report.pre_skip;
        if (report.input_rate) {
            out << ",\"input_rate\":" << *report.input_rate;
        }
    }
    if (report.last_page_offset) {
        out << ",\"last_page_offset\":" << *report.last_page_offset;
    }
    // The lengths are measured from the start: without it, none is given.
    if (report.stored && report.sample_rate && report.start) {
        out << ",\"start\":" << *report.start;
        put_position(out, "stored", *report.stored, report);
        if (report.audio_end) {
            put_position(out, "audio", *report.audio_end, report);
        }
        if (report.result == outcome::written && report.target) {
            put_position(out, "written", *report.target, report);
        }
    }
    out << "}\n";
}

namespace {

// {"type":"write",...}: see json_reporter::before_write.
void print_write(const file_report& report, const std::filesystem::path& path, std::ostream& out)
{
    out << "{\"type\":\"write\",\"path\":";
    put_path(out, path);
    out << ",\"mode\":\"" << mode_name(report.how) << '"';
    if (report.last_page_offset) {
        out << ",\"last_page_offset\":" << *report.last_page_offset;
    }
    if (report.target) {
        out << ",\"position\":" << *report.target;
    }
    out << "}\n";
}

// {"type":"summary","mode":...,"files":N, a count for each outcome,"status":S}.
void print_summary(const run_totals& totals, mode how, std::ostream& out)
{
    const auto count = [&](outcome result) { return totals.counts[static_cast<std::size_t>(result)]; };
    out << "{\"type\":\"summary\",\"mode\":\"" << mode_name(how)
        << "\",\"files\":" << std::accumulate(totals.counts.begin(), totals.counts.end(), 0U)
        << ",\"patched\":" << (how == mode::patch ? count(outcome::written) : 0U)
        << ",\"restored\":" << (how == mode::restore ? count(outcome::written) : 0U)
        << ",\"agrees\":" << count(outcome::agrees) << ",\"differs\":" << count(outcome::differs)
        << ",\"unchanged\":" << count(outcome::unchanged) << ",\"not_vorbis\":" << count(outcome::not_vorbis)
        << ",\"refused\":" << count(outcome::refused) << ",\"status\":" << totals.status() << "}\n";
}

}  // namespace

void json_reporter::begin_file(const std::filesystem::path& path, bool /*named*/, const run_totals& /*so_far*/)
{
    path_ = path;
}

// Right before the write, so that a script that lost it knows the file may not be as it was, and
// a run whose output is lost writes nothing.
bool json_reporter::before_write(const file_report& so_far)
{
    print_write(so_far, path_, out_);
    return static_cast<bool>(out_.flush());
}

bool json_reporter::end_file(const file_report& report)
{
    print_json(report, path_, out_);
    if (!out_.flush()) {
        return false;
    }
    error_line::refused(path_, report, recursive_, err_);
    return true;
}

bool json_reporter::same_file(const std::filesystem::path& path, const std::filesystem::path& first)
{
    out_ << "{\"type\":\"file\",\"path\":";
    put_path(out_, path);
    out_ << ",\"mode\":\"" << mode_name(how_) << "\",\"outcome\":\"same_file\",\"same_as\":";
    put_path(out_, first);
    out_ << "}\n";
    return static_cast<bool>(out_.flush());
}

void json_reporter::folder_link(const std::filesystem::path& path) { error_line::folder_link(path, err_); }

// {"type":"folder","path":...,"mode":...,"error":...}, and the reason on standard error.
bool json_reporter::unread_folder(const std::filesystem::path& path, const std::error_code& error)
{
    out_ << "{\"type\":\"folder\",\"path\":";
    put_path(out_, path);
    out_ << ",\"mode\":\"" << mode_name(how_) << "\",\"error\":";
    put_string(out_, error.message());
    out_ << "}\n";
    if (!out_.flush()) {
        return false;
    }
    error_line::unread_folder(path, error, err_);
    return true;
}

void json_reporter::no_files_in(const std::filesystem::path& folder) { error_line::no_files_in(folder, err_); }

bool json_reporter::end_run(const run_totals& totals)
{
    print_summary(totals, how_, out_);
    return static_cast<bool>(out_.flush());
}

void json_reporter::output_lost() { err_ << message::output_failed; }

}  // namespace kestrune
