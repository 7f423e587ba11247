// A line on standard error that tells how far a long run has come: the files done of those found,
// and the bytes read of a large file being read. It shows only on a terminal, only once the run
// has taken a while, is redrawn at most ten times a second, and is erased before anything else is
// written to that terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "cli/terminal.h"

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

    std::ostream& terminal_;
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

}  // namespace kestrune
