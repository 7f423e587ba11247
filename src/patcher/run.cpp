#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>
#include <system_error>

#include "patcher/command_line.h"
#include "patcher/find_files.h"
#include "patcher/last_line.h"
#include "patcher/messages.h"
#include "patcher/os/folder_handle.h"
#include "patcher/patcher.h"
#include "patcher/progress.h"
#include "patcher/shown_name.h"

namespace kestrune {
namespace {

// The run's status after one more file: any failure gives 1, else any difference 2, else 0.
int combined_status(int status, int file_status)
{
    return status == 1 || file_status == 1 ? 1 : std::max(status, file_status);
}

using outcome_counts = std::array<unsigned, 6>;

// "N files: A agree, D differ." or "N files: R restored, U unchanged.", with ", V not Vorbis" and
// ", F failed" before the stop when there are any.
void print_summary(const outcome_counts& counts, mode how, std::ostream& out)
{
    const auto count = [&](outcome result) { return counts[static_cast<std::size_t>(result)]; };
    out << std::accumulate(counts.begin(), counts.end(), 0U) << message::files;
    if (how == mode::check) {
        out << count(outcome::agrees) << message::agree_count << count(outcome::differs) << message::differ_count;
    } else {
        out << count(outcome::written) << message::restored_count << count(outcome::unchanged)
            << message::unchanged_count;
    }
    if (count(outcome::not_vorbis) != 0) {
        out << ", " << count(outcome::not_vorbis) << message::not_vorbis_count;
    }
    if (count(outcome::failed) != 0) {
        out << ", " << count(outcome::failed) << message::failed_count;
    }
    out << ".\n";
}

// The refused command line's lines on standard error, then the usage lines.
int refuse_command_line(const command_line& command, std::ostream& err)
{
    switch (command.what) {
    case request::unknown_option:
        err << message::unknown_option << shown_name(command.unknown);
        if (command.near.empty()) {
            err << "'\n" << message::dash_file_hint << typed_name("./" / command.unknown) << '\n';
        } else {
            err << message::did_you_mean << command.near << "'?\n";
        }
        break;
    case request::both_modes:
        err << message::both_modes;
        break;
    default:
        err << message::no_files;
        break;
    }
    err << message::usage << message::synopsis << std::flush;
    return 1;
}

}  // namespace

int run(std::span<const std::filesystem::path> arguments, std::ostream& out, std::ostream& err,
        progress_meter* progress)
{
    // Standard output that can't be written ends the run: a file's lines are flushed before it is
    // written to, so the file being handled is left unchanged, and no other file is begun.
    const auto lost = [&] {
        if (progress != nullptr) {
            progress->clear();
        }
        err << message::output_failed;
        return 1;
    };
    // A text asked for instead of files ends the run once it is written out.
    const auto say = [&](std::string_view first, std::string_view second = {}, std::string_view third = {}) {
        out << first << second << third;
        return out.flush() ? 0 : lost();
    };
    const auto command = parse_command_line(arguments);
    switch (command.what) {
    case request::usage:
        return say(message::usage);
    case request::help:
        return say(message::usage, message::synopsis, message::help);
    case request::version:
        return say(message::version);
    case request::both_modes:
    case request::unknown_option:
    case request::no_files:
        return refuse_command_line(command, err);
    case request::files:
        break;
    }

    // Every file's lines pass through `lines`, which keeps the last one: the file's fate, which a
    // refused file also gets on standard error, with its path. `out` writes through it until the
    // run ends; the progress line is erased before anything is written.
    last_line_buffer lines(out.rdbuf(), [progress] {
        if (progress != nullptr) {
            progress->clear();
        }
    });
    const struct own_buffer {
        std::ostream& stream;
        std::streambuf* buffer;
        ~own_buffer() { stream.rdbuf(buffer); }
    } restore_out{out, out.rdbuf(&lines)};
    outcome_counts counts{};
    int status = 0;
    std::size_t done = 0;
    std::size_t found = command.files.size();  // the paths given, less the folders, plus what they hold
    std::size_t listed = 0;
    // Handles one file, or reports an entry that a walk could not examine. In a walk, a file of
    // another codec is passed over: it is counted apart and leaves the status as it is.
    const auto handle = [&](const found_file& file, bool named, bool walked) {
        if (progress != nullptr) {
            progress->files(done, found + listed);
        }
        if (named) {
            out << shown_name(file.path) << ":\n";
        }
        refusal why{file.error, {}};
        outcome result = outcome::failed;
        if (file.error) {
            out << message::cannot_open;
        } else {
            result = process_path(file.folder, file.folder != nullptr ? file.name : file.path, command.how, out, why,
                                  progress);
        }
        if (result == outcome::not_vorbis && !walked) {
            result = outcome::failed;
        }
        ++counts[static_cast<std::size_t>(result)];
        ++done;
        status = combined_status(status, result == outcome::not_vorbis ? 0 : exit_status(result));
        if (!out.flush()) {
            return false;
        }
        if (result == outcome::failed || result == outcome::not_vorbis) {
            if (progress != nullptr) {
                progress->clear();
            }
            err << message::program << shown_name(file.path) << ": ";
            if (why.error) {
                err << why.error.message();
                if (why.error == std::errc::is_a_directory && !command.recursive) {
                    err << message::use_recursive;
                }
            } else {
                err << (why.words.empty() ? lines.last_line() : why.words);
            }
            err << '\n';
        }
        return true;
    };

    const bool several = command.files.size() > 1;
    for (const auto& path : command.files) {
        // With -r, a path that opens as a folder is walked; anything else is handled as a file.
        std::error_code error;
        auto folder = command.recursive ? folder_handle::open(path, error) : nullptr;
        if (!folder) {
            if (!handle({path, nullptr, {}, {}}, several, false)) {
                return lost();
            }
            continue;
        }
        --found;
        const std::size_t done_before = done;
        bool output_lost = false;
        walk_folder(
            std::move(folder), path,
            [&](const found_file& file) {
                output_lost = !handle(file, true, true);
                return !output_lost;
            },
            listed);
        if (output_lost) {
            return lost();
        }
        // `handle` counts the files as the walk visits them.
        // cppcheck-suppress knownConditionTrueFalse
        if (done == done_before) {
            if (progress != nullptr) {
                progress->clear();
            }
            err << message::program << shown_name(path) << ": " << message::no_ogg_files << '\n';
        }
    }
    if (command.how != mode::patch && std::accumulate(counts.begin(), counts.end(), 0U) > 1) {
        print_summary(counts, command.how, out);
        if (!out.flush()) {
            return lost();
        }
    }
    if (progress != nullptr) {
        progress->clear();
    }
    return status;
}

}  // namespace kestrune
