// A line on standard error that tells how far a long run has come: the files done of those found,
// and the bytes read of a large file being read. It shows only on a terminal, only once the run
// has taken a while, is redrawn at most ten times a second, and is erased before anything else is
// written to that terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "cli/clearing_buffer.h"
#include "cli/terminal.h"
#include "engine/reporter.h"

namespace kestrune {

class progress_meter {
public:
    using clock = std::function<std::chrono::steady_clock::time_point()>;
    using columns = std::function<std::size_t()>;

    // Shows on `terminal` once `delay` has passed since it was made, by `now`. `shares_output`:
    // standard output goes to the same terminal, so the line is erased before each of its lines.
    // The line is cut to the terminal's `width` less one column, so that it never wraps onto a
    // second row that erasing would leave behind, and is not shown where too little of it fits.
    progress_meter(std::ostream& terminal, std::chrono::milliseconds delay, clock now = std::chrono::steady_clock::now,
                   bool shares_output = true, columns width = error_terminal_columns);

    // The run has done `done` files of the `found` it knows of.
    void files(std::size_t done, std::size_t found);
    // The file being handled has had `read` of its `size` bytes read.
    void bytes(std::int64_t read, std::int64_t size);
    // Erases the line, if shown, so that other lines can be written.
    void clear();
    // Erases the line before a line on standard output, where that shares the terminal.
    void clear_for_output()
    {
        if (shares_output_) {
            clear();
        }
    }

private:
    void show();

    std::ostream terminal_;  // over the terminal's own buffer, whatever its stream is given later
    clock now_;
    columns columns_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::milliseconds delay_;
    bool shares_output_;
    std::optional<std::chrono::steady_clock::time_point> shown_at_;  // when the line was last drawn
    std::size_t done_ = 0;
    std::size_t found_ = 0;
    std::int64_t read_ = 0;
    std::int64_t size_ = 0;
    std::size_t width_ = 0;  // of the line shown; 0 when none is
};

// A reporter that keeps a progress line up to date while passing everything on to `inner`, which
// it owns. While it
// lives, `out` and `err` write through buffers that erase the line first, so that it is never left
// among their lines; it erases the line when it ends.
class progress_reporter final : public reporter {
public:
    progress_reporter(std::unique_ptr<reporter> inner, progress_meter& meter, std::ostream& out, std::ostream& err);
    progress_reporter(const progress_reporter&) = delete;
    progress_reporter& operator=(const progress_reporter&) = delete;
    progress_reporter(progress_reporter&&) = delete;
    progress_reporter& operator=(progress_reporter&&) = delete;
    ~progress_reporter() override;

    void begin_file(const std::filesystem::path& path, bool named, const run_totals& so_far) override
    {
        meter_.files(so_far.done, so_far.found);
        inner_->begin_file(path, named, so_far);
    }
    bool before_write(const file_report& so_far) override { return inner_->before_write(so_far); }
    bool end_file(const file_report& report) override { return inner_->end_file(report); }
    bool same_file(const std::filesystem::path& path, const std::filesystem::path& first) override
    {
        return inner_->same_file(path, first);
    }
    void folder_link(const std::filesystem::path& path) override { inner_->folder_link(path); }
    bool unread_folder(const std::filesystem::path& path, const std::error_code& error) override
    {
        return inner_->unread_folder(path, error);
    }
    void no_files_in(const std::filesystem::path& folder) override { inner_->no_files_in(folder); }
    void bytes_read(std::int64_t read, std::int64_t size) override { meter_.bytes(read, size); }
    bool end_run(const run_totals& totals) override { return inner_->end_run(totals); }
    void output_lost() override { inner_->output_lost(); }

private:
    std::unique_ptr<reporter> inner_;
    progress_meter& meter_;
    std::ostream& out_;
    std::ostream& err_;
    clearing_buffer out_buffer_;
    clearing_buffer err_buffer_;
    std::streambuf* out_was_;
    std::streambuf* err_was_;
};

}  // namespace kestrune
