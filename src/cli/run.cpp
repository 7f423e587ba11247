#include "cli/run.h"

#include <map>
#include <memory>
#include <string_view>
#include <system_error>

#include "cli/command_line.h"
#include "cli/file_jobs.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "engine/engine.h"
#include "engine/reporter.h"
#include "files/file_error.h"
#include "files/file_handle.h"
#include "files/folder_handle.h"
#include "files/walk.h"
#include "ogg/seek.h"
#include "print/json.h"
#include "print/messages.h"
#include "print/shown_name.h"
#include "print/text.h"

namespace kestrune {
namespace {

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
    case request::bad_jobs:
        err << message::bad_jobs;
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
        report.cause = refusal_cause::cannot_open;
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
// on every path. The file is never created or truncated. `ops.before_write` is passed on; `sink`,
// when given, is told the bytes read.
file_report process_open_file(file_handle& file, mode what, file_ops ops, reporter* sink)
{
    // Offsets past max_file_size could overflow: such a file is refused before it is read.
    const std::streamoff size = file.pubseekoff(0, std::ios::end);
    file.pubseekpos(0);
    if (size > max_file_size) {
        file_report too_large;
        too_large.how = what;
        too_large.cause = refusal_cause::cannot_open;
        too_large.error = std::make_error_code(std::errc::file_too_large);
        return too_large;
    }
    if (sink != nullptr) {
        file.on_read([sink, size](std::int64_t read) { sink->bytes_read(read, size); });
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

// The reporter the run tells, chosen once: JSON or text, wrapped by the progress line when given.
std::unique_ptr<reporter> choose_reporter(const command_line& command, std::ostream& out, std::ostream& err,
                                          progress_meter* progress)
{
    std::unique_ptr<reporter> chosen;
    if (command.json) {
        chosen = std::make_unique<json_reporter>(out, err, command.how, command.recursive);
    } else {
        chosen = std::make_unique<text_reporter>(out, err, command.how, command.recursive);
    }
    if (progress == nullptr) {
        return chosen;
    }
    return std::make_unique<progress_reporter>(std::move(chosen), *progress, out, err);
}

}  // namespace

int run(std::span<const std::filesystem::path> arguments, std::ostream& out, std::ostream& err,
        progress_meter* progress)
{
    // A text asked for instead of files ends the run once it is written out.
    const auto say = [&](std::string_view first, std::string_view second = {}, std::string_view third = {}) {
        out << first << second << third;
        if (out.flush()) {
            return 0;
        }
        err << message::output_failed;
        return 1;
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
    case request::bad_jobs:
    case request::unknown_option:
    case request::no_files:
        return refuse_command_line(command, err);
    case request::files:
        break;
    }

    const auto sink = choose_reporter(command, out, err, progress);
    run_totals totals;
    totals.found = command.files.size();  // the paths given, less the folders, plus what they hold
    std::map<file_id, std::filesystem::path> handled;  // the files handled, and the path each was handled by
    // A file the run has handled already, reached again by any route (given twice, given and
    // walked, through a link or a hard link), is passed over: it is counted once. Only while the
    // path it was handled by still leads to it, since the system gives a deleted file's number to
    // the next new one. Gives that path for a file handled already.
    const auto claim = [&](const file_id& id, const std::filesystem::path& path) -> std::optional<std::filesystem::path> {
        const auto [first, fresh] = handled.try_emplace(id, path);
        if (!fresh && !still_leads_to(first->second, id)) {
            first->second = path;
        } else if (!fresh) {
            return first->second;
        }
        return std::nullopt;
    };
    // Opens and handles one file, whose lines `turns.before_write` sends out before it is written;
    // in a walk, a file of another codec is passed over: it is counted apart and leaves the status
    // as it is.
    const auto handle_file = [&](const file_task& task, const file_turns& turns, reporter* told_bytes) {
        const found_file& file = task.file;
        file_result result;
        if (file.link_to_folder || file.unread_folder) {
            return result;
        }
        file_report& report = result.report;
        report.how = command.how;
        std::unique_ptr<file_handle> opened;
        if (file.error) {
            report.cause = refusal_cause::cannot_open;
            report.error = file.error;
        } else {
            opened = open_file(file.folder.get(), file.folder != nullptr ? file.name : file.path, report);
        }
        result.same_as = turns.claim(opened ? std::optional(opened->id()) : std::nullopt);
        if (result.same_as) {
            return result;
        }
        file_ops ops;
        ops.before_write = turns.before_write;
        ops.approach = turns.approach;
        ops.writing = turns.writing;
        if (opened) {
            report = process_open_file(*opened, command.how, ops, told_bytes);
        }
        if (report.result == outcome::not_vorbis && !task.walked) {
            report.result = outcome::refused;
        }
        return result;
    };
    // Handles one entry in this thread and tells the reporter; false once standard output is lost.
    const auto handle_here = [&](const file_task& task) {
        if (const auto told = tell_not_a_file(*sink, totals, task.file)) {
            return *told;
        }
        // What is known before the write goes out first: a file whose report is lost is not written.
        file_turns turns;
        turns.claim = [&](const std::optional<file_id>& id) {
            auto first = id ? claim(*id, task.file.path) : std::nullopt;
            if (!first) {
                sink->begin_file(task.file.path, task.named, totals);
            }
            return first;
        };
        turns.before_write = [&](const file_report& so_far) { return sink->before_write(so_far); };
        const auto result = handle_file(task, turns, sink.get());
        return tell_result(*sink, totals, task.file.path, result);
    };
    // Files side by side with -j, once there are more than one to handle: their workers start
    // with the first of them. Fewer where the limit on open files leaves no room for them beside
    // a walk.
    const std::size_t jobs = folder_handle::jobs_within_limit(command.jobs != 0 ? command.jobs : default_jobs(),
                                                              file_jobs::descriptors_per_job);
    std::optional<file_jobs> side_by_side;
    const auto handle = [&](file_task task, bool many) {
        if (jobs == 1 || !many) {
            return handle_here(task);
        }
        if (!side_by_side) {
            side_by_side.emplace(
                jobs, *sink, totals,
                [&](const file_task& given, const file_turns& turns) { return handle_file(given, turns, nullptr); },
                claim);
        }
        return side_by_side->add(std::move(task));
    };
    // Standard output that can't be written ends the run: a file's lines are flushed before it is
    // written to, so the file being handled is left unchanged, and no other file is begun.
    const auto lost = [&] {
        side_by_side.reset();
        sink->output_lost();
        return 1;
    };

    const bool several = command.files.size() > 1;
    for (const auto& path : command.files) {
        // With -r, a path that opens as a folder is walked; anything else is handled as a file.
        std::error_code error;
        auto folder = command.recursive ? folder_handle::open(path, error) : nullptr;
        if (!folder) {
            if (!handle({{path, nullptr, {}, {}}, several, false, totals.found}, several)) {
                return lost();
            }
            continue;
        }
        --totals.found;
        // The files given before the folder are told first: the count below is the walk's own.
        if (side_by_side && !side_by_side->finish()) {
            return lost();
        }
        const std::size_t done_before = totals.done;
        const std::size_t unread_before = totals.unread_folders;
        bool output_lost = false;
        std::size_t listed = 0;
        const std::size_t found_before = totals.found;
        walk_folder(
            std::move(folder), path,
            [&](const found_file& file) {
                totals.found = found_before + listed;
                output_lost = !handle({file, true, true, totals.found}, true);
                return !output_lost;
            },
            listed, jobs > 1 ? jobs * file_jobs::descriptors_per_job : 2);
        if (output_lost || (side_by_side && !side_by_side->finish())) {
            return lost();
        }
        totals.found = found_before + listed;
        // `handle` counts the files as the walk visits them.
        // cppcheck-suppress knownConditionTrueFalse
        if (totals.done == done_before && totals.unread_folders == unread_before) {
            sink->no_files_in(path);
        }
    }
    if (side_by_side && !side_by_side->finish()) {
        return lost();
    }
    side_by_side.reset();
    return sink->end_run(totals) ? totals.status() : lost();
}

}  // namespace kestrune
