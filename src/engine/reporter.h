// The sink a run hands each file's report to, as it goes. The run chooses one reporter at its
// start (the words for people, JSON for scripts, or what the page captures); a progress line may
// wrap it. A reporter owns what it has said, and its lines on both streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "engine/report.h"

namespace kestrune {

// What a run has done so far, and from which its exit status comes.
struct run_totals {
    outcome_counts counts{};
    std::size_t done = 0;            // files handled, and files passed over as reached again
    std::size_t found = 0;           // files known of: the paths given, less the folders, plus what walks listed
    std::size_t unread_folders = 0;  // folders a walk could not list or enter: refusals, not files

    // One more file handled, to `result`.
    void count(outcome result)
    {
        ++counts[static_cast<std::size_t>(result)];
        ++done;
    }
    // The exit status: 1 when a file was refused (in a walk, a file of another codec is not) or a
    // folder could not be read, else 2 when a checked file differs, else 0.
    [[nodiscard]] int status() const;
};

class reporter {
public:
    reporter() = default;
    reporter(const reporter&) = delete;
    reporter& operator=(const reporter&) = delete;
    virtual ~reporter() = default;

    // A file is about to be handled; `named`: its path heads its lines (two or more paths were
    // given, or a walk found it). `so_far` counts the files before it.
    virtual void begin_file(const std::filesystem::path& path, bool named, const run_totals& so_far) = 0;
    // Right before the file's one write, with its report so far. False when what was said could not
    // be delivered: the file is then left unwritten.
    virtual bool before_write(const file_report& so_far) = 0;
    // The file begun is done. False when what was said could not be delivered.
    virtual bool end_file(const file_report& report) = 0;
    // The file at `path` was handled already, by the path `first`, and is passed over.
    virtual bool same_file(const std::filesystem::path& path, const std::filesystem::path& first) = 0;
    // A walk passes over a link to a folder, which it does not follow.
    virtual void folder_link(const std::filesystem::path& path) = 0;
    // A walk could not list or enter the folder at `path`, for `error`.
    virtual bool unread_folder(const std::filesystem::path& path, const std::error_code& error) = 0;
    // A folder given with -r held no file to handle.
    virtual void no_files_in(const std::filesystem::path& folder) = 0;
    // The file being handled has had `read` of its `size` bytes read.
    virtual void bytes_read(std::int64_t /*read*/, std::int64_t /*size*/) {}
    // The run is done. False when what was said could not be delivered.
    virtual bool end_run(const run_totals& totals) = 0;
    // Standard output could not be written: the run stops.
    virtual void output_lost() = 0;

protected:
    reporter(reporter&&) = default;
    reporter& operator=(reporter&&) = default;
};

}  // namespace kestrune
