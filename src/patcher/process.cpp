#include <cerrno>
#include <system_error>

#include "patcher/messages.h"
#include "patcher/patcher.h"

namespace kestrune {

int exit_status(outcome result)
{
    switch (result) {
    case outcome::failed:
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

outcome process_path(const std::filesystem::path& path, mode what, std::ostream& out, std::string& reason)
{
    // Only a regular file (or a link to one) is opened: reading a FIFO or a device could wait for
    // ever or never end. "r+b" reads and writes an existing file, neither created nor truncated;
    // check only reads. The filebuf closes the file on every path when it goes out of scope.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    std::filebuf file;
    if (error) {
        reason = error.message();
    } else if (std::filesystem::is_directory(status)) {
        reason = std::make_error_code(std::errc::is_a_directory).message();
    } else if (!std::filesystem::is_regular_file(status)) {
        reason = "not a regular file";
    } else {
        const auto access = what == mode::check ? std::ios::in : std::ios::in | std::ios::out;
        errno = 0;
        if (file.open(path, access | std::ios::binary) != nullptr) {
            return process_file(file, what, out);
        }
        const int cause = errno;
        reason = cause != 0 ? std::generic_category().message(cause) : "could not be opened";
    }
    out << message::cannot_open;
    return outcome::failed;
}

outcome process_file(std::filebuf& file, mode what, std::ostream& out)
{
    // The close writes out whatever the stream still holds: only then is a write done. It is
    // closed here on every path, so that a write that failed is not retried unseen later.
    const outcome result = process_stream(file, what, out);
    const bool closed = file.close() != nullptr;
    if (result != outcome::written) {
        return result;
    }
    if (!closed) {
        out << message::write_failed;
        return outcome::failed;
    }
    out << (what == mode::patch ? message::patched : message::restored);
    return out.flush() ? outcome::written : outcome::failed;
}

outcome process_stream(std::streambuf& file, mode what, std::ostream& out)
{
    ogg_page_header header{};
    const auto stream = identify_stream(file, header, out);
    if (!stream) {
        return outcome::failed;
    }
    const auto page = find_last_page(file, header, stream->serial, out);
    if (!page) {
        return outcome::failed;
    }
    return what == mode::patch ? patch_last_page(file, *page, header, *stream, out)
                               : compare_last_page(file, *page, header, *stream, what, out);
}

}  // namespace kestrune
