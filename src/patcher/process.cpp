#include <cerrno>
#include <system_error>

#include "ogg/seek.h"
#include "patcher/messages.h"
#include "patcher/os/file_error.h"
#include "patcher/os/file_handle.h"
#include "patcher/patcher.h"
#include "patcher/progress.h"

namespace kestrune {

int exit_status(outcome result)
{
    switch (result) {
    case outcome::failed:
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

outcome process_path(const folder_handle* folder, const std::filesystem::path& name, mode what, std::ostream& out,
                     refusal& why, progress_meter* progress)
{
    // Only a regular file is read, since a FIFO or a device could wait for ever or never end: it is
    // looked at before it is opened, and what opened is checked. Every mode opens it for reading,
    // and asks for leave to write the same file only when it has something to write.
    std::error_code error;
    const auto file = file_handle::open(folder, name, file_access::read, error);
    if (!file) {
        why.error = error;
        out << message::cannot_open;
        return outcome::failed;
    }
    // Offsets past max_file_size could overflow: such a file is refused before it is read.
    const std::streamoff size = file->pubseekoff(0, std::ios::end);
    file->pubseekpos(0);
    if (size > max_file_size) {
        why.error = std::make_error_code(std::errc::file_too_large);
        out << message::cannot_open;
        return outcome::failed;
    }
    if (progress != nullptr) {
        file->on_read([progress, size](std::int64_t read) { progress->bytes(read, size); });
    }
    const file_ops ops{
        [&file] {
            std::error_code reason;
            file->reopen_for_writing(reason);
            return reason;
        },
        [&file] {
            std::error_code reason;
            file->close(reason);
            return reason;
        },
        [&file](std::int64_t at) { return file->hole_below(at); },
    };
    return process_file(*file, ops, what, out, why);
}

outcome process_file(std::streambuf& file, const file_ops& ops, mode what, std::ostream& out, refusal& why)
{
    // Closed here on every path, so that a write that failed is not retried unseen later.
    const outcome result = process_stream(file, what, out, why, ops);
    const std::error_code closing = ops.close ? ops.close() : std::error_code{};
    if (result != outcome::written) {
        return result;
    }
    if (closing) {
        why.error = closing;
        out << message::write_failed;
        return outcome::failed;
    }
    out << (what == mode::patch ? message::patched : message::restored);
    return out.flush() ? outcome::written : outcome::failed;
}

outcome process_stream(std::streambuf& file, mode what, std::ostream& out, refusal& why, const file_ops& ops)
{
    ogg_page_header header{};
    const auto stream = identify_stream(file, header, out, why.words);
    if (!stream) {
        return why.words.empty() ? outcome::failed : outcome::not_vorbis;
    }
    const auto page = find_last_page(file, header, stream->serial, out, ops.hole_below);
    if (!page) {
        return outcome::failed;
    }
    const auto plan = what == mode::patch ? patch_last_page(file, *page, header, *stream, out)
                                          : compare_last_page(file, *page, header, *stream, what, out);
    if (!plan.granule) {
        return plan.result;
    }
    // Every line so far must have reached standard output before the file is touched: a run whose
    // report is lost changes nothing.
    if (!out.flush()) {
        return outcome::failed;
    }
    if (ops.make_writable) {
        why.error = ops.make_writable();
        if (why.error) {
            out << message::cannot_open;
            return outcome::failed;
        }
    }
    switch (write_last_page(file, *page, header, *plan.granule)) {
    case write_result::written:
        return outcome::written;
    case write_result::changed:
        why.error = file_error::changed;
        break;
    case write_result::failed:
        break;
    }
    out << message::write_failed;
    return outcome::failed;
}

}  // namespace kestrune
