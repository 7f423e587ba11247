#include <fstream>
#include <string_view>
#include <system_error>

#include "patcher/command_line.h"
#include "patcher/messages.h"
#include "patcher/patcher.h"

namespace kestrune {
namespace {

// The path as the user gave it, for the line naming each file: its own bytes on POSIX systems,
// UTF-8 on Windows, where arguments arrive as UTF-16.
void print_path(const std::filesystem::path& path, std::ostream& out)
{
#ifdef _WIN32
    const auto utf8 = path.u8string();
    out.write(reinterpret_cast<const char*>(utf8.data()), static_cast<std::streamsize>(utf8.size()));
#else
    out << path.native();
#endif
}

}  // namespace

int run(std::span<const std::filesystem::path> arguments, std::ostream& out, std::ostream& err)
{
    // Standard output that can't be written ends the run: a file's lines are flushed before its
    // patch is written, so the file being patched is left unchanged, and no other file is begun.
    const auto lost = [&] {
        err << message::output_failed;
        return 1;
    };
    // A text asked for instead of files ends the run with status 0, once it is written out.
    const auto say = [&](std::string_view first, std::string_view second = {}) {
        out << first << second;
        return out.flush() ? 0 : lost();
    };
    const auto command = parse_command_line(arguments);
    switch (command.what) {
    case request::usage:
        return say(message::usage);
    case request::help:
        return say(message::usage, message::help);
    case request::version:
        return say(message::version);
    case request::patch:
        break;
    }
    int status = 0;
    for (const auto& path : command.files) {
        if (command.files.size() > 1) {
            print_path(path, out);
            out << ":\n";
        }
        status = patch_path(path, out) == 0 ? status : 1;
        if (!out.flush()) {
            return lost();
        }
    }
    return status;
}

int patch_path(const std::filesystem::path& path, std::ostream& out)
{
    // Only a regular file (or a link to one) is opened: reading a FIFO or a device could wait for
    // ever or never end. "r+b": read and write an existing file, neither created nor truncated.
    // The filebuf closes the file on every path when it goes out of scope.
    std::error_code error;
    std::filebuf file;
    if (!std::filesystem::is_regular_file(path, error) ||
        file.open(path, std::ios::in | std::ios::out | std::ios::binary) == nullptr) {
        out << message::cannot_open;
        return 1;
    }
    return patch_file(file, out);
}

int patch_file(std::filebuf& file, std::ostream& out)
{
    // The close writes out whatever the stream still holds: only then is the patch done. It is
    // closed here on every path, so that a write that failed is not retried unseen later.
    const int status = patch_stream(file, out);
    const bool closed = file.close() != nullptr;
    if (status != 0) {
        return 1;
    }
    if (!closed) {
        out << message::write_failed;
        return 1;
    }
    out << message::patched;
    return out.flush() ? 0 : 1;
}

int patch_stream(std::streambuf& file, std::ostream& out)
{
    ogg_page_header header{};
    const auto stream = identify_stream(file, header, out);
    if (!stream) {
        return 1;
    }
    return patch_last_page(file, header, *stream, out);
}

}  // namespace kestrune
