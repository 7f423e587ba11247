// A line on standard error that tells how far a long run has come: the files done of those found,
// and the bytes read of the file being read. It shows only on a terminal, only once the run has
// taken a while, and is erased before anything else is written.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace kestrune {

class progress_meter {
public:
    using clock = std::function<std::chrono::steady_clock::time_point()>;

    // Shows on `terminal` once `delay` has passed since it was made, by `now`.
    progress_meter(std::ostream& terminal, std::chrono::milliseconds delay, clock now = std::chrono::steady_clock::now);

    // The run has done `done` files of the `found` it knows of.
    void files(std::size_t done, std::size_t found);
    // The file being handled has had `read` of its `size` bytes read.
    void bytes(std::int64_t read, std::int64_t size);
    // Erases the line, if shown, so that other lines can be written.
    void clear();

private:
    void show();

    std::ostream& terminal_;
    clock now_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::milliseconds delay_;
    std::chrono::steady_clock::time_point shown_at_{};
    std::size_t done_ = 0;
    std::size_t found_ = 0;
    std::int64_t read_ = 0;
    std::int64_t size_ = 0;
    std::size_t width_ = 0;  // of the line shown; 0 when none is
};

// Whether the process's standard error is a terminal (a console on Windows).
bool error_is_terminal();

}  // namespace kestrune
