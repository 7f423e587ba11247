#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>
#include <system_error>

#include "patcher/command_line.h"
#include "patcher/find_files.h"
#include "patcher/last_line.h"
#include "patcher/messages.h"
#include "patcher/patcher.h"

namespace kestrune {
namespace {

// The path as the user gave it, or as the folder walk made it: its own bytes on POSIX systems,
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

// The run's status after one more file: any failure gives 1, else any difference 2, else 0.
int combined_status(int status, int file_status)
{
    return status == 1 || file_status == 1 ? 1 : std::max(status, file_status);
}

// "N files: A agree, D differ." or "N files: R restored, U unchanged.", with ", F failed" before
// the stop when any failed.
void print_summary(const std::array<unsigned, 5>& counts, mode how, std::ostream& out)
{
    const auto count = [&](outcome result) { return counts[static_cast<std::size_t>(result)]; };
    out << std::accumulate(counts.begin(), counts.end(), 0U) << message::files;
    if (how == mode::check) {
        out << count(outcome::agrees) << message::agree_count << count(outcome::differs) << message::differ_count;
    } else {
        out << count(outcome::written) << message::restored_count << count(outcome::unchanged)
            << message::unchanged_count;
    }
    if (count(outcome::failed) != 0) {
        out << ", " << count(outcome::failed) << message::failed_count;
    }
    out << ".\n";
}

}  // namespace

int run(std::span<const std::filesystem::path> arguments, std::ostream& out, std::ostream& err)
{
    // Standard output that can't be written ends the run: a file's lines are flushed before it is
    // written to, so the file being handled is left unchanged, and no other file is begun.
    const auto lost = [&] {
        err << message::output_failed;
        return 1;
    };
    // A text asked for instead of files ends the run once it is written out.
    const auto say = [&](std::string_view first, std::string_view second = {}, int status = 0) {
        out << first << second;
        return out.flush() ? status : lost();
    };
    const auto command = parse_command_line(arguments);
    switch (command.what) {
    case request::usage:
        return say(message::usage);
    case request::help:
        return say(message::usage, message::help);
    case request::version:
        return say(message::version);
    case request::both_modes:
        err << message::both_modes;
        return say(message::usage, {}, 1);
    case request::files:
        break;
    }

    // Every file's lines pass through `lines`, which keeps the last one: the file's fate, which a
    // refused file also gets on standard error, with its path. `out` writes through it until the
    // run ends.
    last_line_buffer lines(out.rdbuf());
    const struct own_buffer {
        std::ostream& stream;
        std::streambuf* buffer;
        ~own_buffer() { stream.rdbuf(buffer); }
    } restore_out{out, out.rdbuf(&lines)};
    std::array<unsigned, 5> counts{};
    int status = 0;
    const auto handle = [&](const found_path& file, bool named) {
        if (named) {
            print_path(file.path, out);
            out << ":\n";
        }
        std::string reason;
        outcome result = outcome::failed;
        if (file.error) {
            out << message::cannot_open;
            reason = file.error.message();
        } else {
            result = process_path(file.path, command.how, out, reason);
        }
        ++counts[static_cast<std::size_t>(result)];
        status = combined_status(status, exit_status(result));
        if (!out.flush()) {
            return false;
        }
        if (result == outcome::failed) {
            err << message::program;
            print_path(file.path, err);
            err << ": " << (reason.empty() ? lines.last_line() : std::string_view(reason)) << '\n';
        }
        return true;
    };

    const bool several = command.files.size() > 1;
    for (const auto& path : command.files) {
        std::error_code error;
        if (!command.recursive || !std::filesystem::is_directory(path, error)) {
            if (!handle({path, {}}, several)) {
                return lost();
            }
            continue;
        }
        const auto found = find_ogg_files(path);
        if (found.empty()) {
            err << message::program;
            print_path(path, err);
            err << ": " << message::no_ogg_files << '\n';
        }
        for (const auto& file : found) {
            if (!handle(file, true)) {
                return lost();
            }
        }
    }
    if (command.how != mode::patch && std::accumulate(counts.begin(), counts.end(), 0U) > 1) {
        print_summary(counts, command.how, out);
        if (!out.flush()) {
            return lost();
        }
    }
    return status;
}

}  // namespace kestrune
