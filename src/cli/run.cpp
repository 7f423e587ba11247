#include "cli/run.h"

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <string_view>
#include <system_error>

#include "cli/clearing_buffer.h"
#include "cli/command_line.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "print/shown_name.h"
#include "engine/engine.h"
#include "files/file_error.h"
#include "files/file_handle.h"
#include "files/folder_handle.h"
#include "files/walk.h"
#include "ogg/seek.h"
#include "print/json.h"
#include "print/messages.h"
#include "print/text.h"

namespace kestrune {
namespace {

// The run's status after one more file: any failure gives 1, else any difference 2, else 0.
int combined_status(int status, int file_status)
{
    return status == 1 || file_status == 1 ? 1 : std::max(status, file_status);
}

// The refused command line's lines on standard error, then the usage lines.
int refuse_command_line(const command_line& command, std::ostream& err)
{
    switch (command.what) {
    case request::unknown_option:
        err << message::unknown_option << shown_name(command.unknown);
        if (!command.near.empty()) {
            err << message::did_you_mean << command.near << "'?\n";
        } else if (command.short_options_together) {
            err << "'\n" << message::one_at_a_time;
        } else {
            err << "'\n" << message::dash_file_hint << typed_name("./" / command.unknown) << '\n';
        }
        break;
    case request::both_modes:
        err << message::both_modes;
        break;
    default:
        err << message::no_files;
        break;
    }
    err << message::usage << synopsis() << std::flush;
    return 1;
}

// Opens the file `name`, relative to `folder` when given, for reading; leave to write is asked only
// once there is something to write. Only a regular file is opened, since a FIFO or a device could
// wait for ever or never end: it is looked at before it is opened, and what opened is checked.
// Nothing, with the reason in `report`, when it can't be opened or is no regular file.
std::unique_ptr<file_handle> open_file(const folder_handle* folder, const std::filesystem::path& name,
                                       file_report& report)
{
    auto file = file_handle::open(folder, name, file_access::read, report.error);
    if (!file) {
        report.why = failure::cannot_open;
    }
    return file;
}

// Whether `path` still leads to the file `id`: the same file, not a new one given its number.
bool still_leads_to(const std::filesystem::path& path, const file_id& id)
{
    std::error_code ignored;
    const auto again = file_handle::open(nullptr, path, file_access::read, ignored);
    return again && again->id() == id;
}

// Handles the open file, unless it is larger than max_file_size ("File too large"), and closes it
// on every path. The file is never created or truncated. `ops.before_write` is passed on.
file_report process_open_file(file_handle& file, mode what, file_ops ops, progress_meter* progress)
{
    // Offsets past max_file_size could overflow: such a file is refused before it is read.
    const std::streamoff size = file.pubseekoff(0, std::ios::end);
    file.pubseekpos(0);
    if (size > max_file_size) {
        file_report too_large;
        too_large.how = what;
        too_large.why = failure::cannot_open;
        too_large.error = std::make_error_code(std::errc::file_too_large);
        return too_large;
    }
    if (progress != nullptr) {
        file.on_read([progress, size](std::int64_t read) { progress->bytes(read, size); });
    }
    ops.make_writable = [&file](bool& changed) {
        std::error_code reason;
        file.reopen_for_writing(reason);
        changed = reason == file_error::changed;
        return reason;
    };
    ops.io_error = [&file] { return file.io_error(); };
    ops.close = [&file] {
        std::error_code reason;
        file.close(reason);
        return reason;
    };
    ops.hole_below = [&file](std::int64_t at) { return file.hole_below(at); };
    return process_file(file, what, ops);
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
        return say(message::usage, synopsis(),
                   std::string(message::help).append(options_help()).append(message::help_end));
    case request::version:
        return say(message::version);
    case request::both_modes:
    case request::unknown_option:
    case request::no_files:
        return refuse_command_line(command, err);
    case request::files:
        break;
    }

    // `out` writes through `lines` until the run ends: the progress line is erased before anything
    // is written to its terminal.
    clearing_buffer lines(out.rdbuf(), [progress] {
        if (progress != nullptr) {
            progress->clear_for_output();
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
    std::map<file_id, std::filesystem::path> handled;  // the files handled, and the path each was handled by
    // Handles one file, or reports an entry that a walk could not examine. In a walk, a file of
    // another codec is passed over: it is counted apart and leaves the status as it is.
    const auto handle = [&](const found_file& file, bool named, bool walked) {
        // A link to a folder is not followed, as find and ripgrep don't without -L: it is said so.
        if (file.link_to_folder) {
            if (progress != nullptr) {
                progress->clear();
            }
            err << message::program << shown_name(file.path) << message::folder_link_passed_over;
            return true;
        }
        if (progress != nullptr) {
            progress->files(done, found + listed);
        }
        file_report report;
        report.how = command.how;
        std::unique_ptr<file_handle> opened;
        if (file.error) {
            report.why = failure::cannot_open;
            report.error = file.error;
        } else {
            opened = open_file(file.folder, file.folder != nullptr ? file.name : file.path, report);
        }
        // A file the run has handled already, reached again by any route (given twice, given and
        // walked, through a link or a hard link), is passed over: it is counted once. Only while
        // the path it was handled by still leads to it, since the system gives a deleted file's
        // number to the next new one.
        if (opened) {
            const auto [first, fresh] = handled.try_emplace(opened->id(), file.path);
            if (!fresh && !still_leads_to(first->second, opened->id())) {
                first->second = file.path;
            } else if (!fresh) {
                ++done;
                if (command.json) {
                    print_json_same_file(file.path, first->second, command.how, out);
                } else {
                    print_text_same_file(shown_name(file.path), shown_name(first->second), out);
                }
                return static_cast<bool>(out.flush());
            }
        }
        if (named && !command.json) {
            out << shown_name(file.path) << ":\n";
        }
        // The lines known before the write reach standard output first, or with --json an object
        // that announces the write: a file whose lines are lost is not written. JSON's object for
        // the file comes once it is done.
        bool told = false;
        file_ops ops;
        ops.before_write = [&](const file_report& so_far) {
            told = true;
            if (command.json) {
                print_json_write(so_far, file.path, out);
            } else {
                print_text(so_far, out, text_part::before_write);
            }
            return static_cast<bool>(out.flush());
        };
        if (opened) {
            report = process_open_file(*opened, command.how, ops, progress);
        }
        if (report.result == outcome::not_vorbis && !walked) {
            report.result = outcome::failed;
        }
        ++counts[static_cast<std::size_t>(report.result)];
        ++done;
        status = combined_status(status, report.result == outcome::not_vorbis ? 0 : exit_status(report.result));
        if (command.json) {
            print_json(report, file.path, out);
        } else {
            print_text(report, out, told ? text_part::last : text_part::all);
        }
        if (!out.flush()) {
            return false;
        }
        if (refused(report.result)) {
            if (progress != nullptr) {
                progress->clear();
            }
            err << message::program << shown_name(file.path) << ": " << reason_of(report);
            if (report.error == std::errc::is_a_directory && !command.recursive) {
                err << message::use_recursive;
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
    if (command.json) {
        print_json_summary(counts, command.how, status, out);
    } else if ((command.how != mode::patch || command.recursive) &&
               std::accumulate(counts.begin(), counts.end(), 0U) > 1) {
        print_text_summary(counts, command.how, out);
    }
    if (!out.flush()) {
        return lost();
    }
    if (progress != nullptr) {
        progress->clear();
    }
    return status;
}

}  // namespace kestrune
