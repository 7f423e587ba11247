#include "cli/progress.h"

#include <algorithm>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrune {
namespace {

// The line is redrawn at most this often, however often it is erased for other lines.
constexpr std::chrono::milliseconds redraw_every{100};
// A file's bytes are shown from this size up: a smaller one is read in a moment.
constexpr std::int64_t large_file = std::int64_t{4} << 20;
// Fewer columns than this leave no room to say anything: the line is not shown.
constexpr std::size_t fewest_columns = 20;

std::string mebibytes(std::int64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

progress_meter::progress_meter(std::ostream& terminal, std::chrono::milliseconds delay, clock now, bool shares_output,
                               columns width)
    : terminal_(terminal),
      now_(std::move(now)),
      columns_(std::move(width)),
      start_(now_()),
      delay_(delay),
      shares_output_(shares_output)
{
}

void progress_meter::files(std::size_t done, std::size_t found)
{
    done_ = done;
    found_ = found;
    read_ = size_ = 0;
    show();
}

void progress_meter::bytes(std::int64_t read, std::int64_t size)
{
    read_ = std::min(read, size);
    size_ = size;
    show();
}

void progress_meter::clear()
{
    if (width_ != 0) {
        // Spaces, not an escape sequence: every terminal and console erases that way.
        terminal_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
        width_ = 0;
    }
}

void progress_meter::show()
{
    const auto now = now_();
    if (now - start_ < delay_ || (shown_at_ && now - *shown_at_ < redraw_every)) {
        return;
    }
    std::string line = "kestrune: ";
    if (found_ > 1) {
        line += std::to_string(done_) + " of " + std::to_string(found_) + " files done";
    }
    const bool large = size_ >= large_file;
    if (large) {
        line += (found_ > 1 ? ", " : "") + mebibytes(read_) + " of " + mebibytes(size_) + " read";
    }
    if (found_ <= 1 && !large) {
        return;
    }
    // A line as wide as the terminal would wrap; one cut to almost nothing says nothing.
    const std::size_t columns = columns_ ? columns_() : 0;
    if (columns != 0) {
        if (columns < fewest_columns) {
            clear();
            return;
        }
        line.resize(std::min(line.size(), columns - 1));
    }
    const std::size_t width = line.size();
    line.append(width_ > width ? width_ - width : 0, ' ');
    terminal_ << '\r' << line << std::flush;
    width_ = width;
    shown_at_ = now;
}

std::size_t error_terminal_columns()
{
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) == 0) {
        return 0;
    }
    return static_cast<std::size_t>(std::max(0, info.srWindow.Right - info.srWindow.Left + 1));
#else
    struct winsize size {};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
#endif
}

bool error_is_terminal()
{
#ifdef _WIN32
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}

bool output_is_error_terminal()
{
#ifdef _WIN32
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0 && error_is_terminal();
#else
    struct stat output {};
    struct stat error {};
    return isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           ::fstat(STDERR_FILENO, &error) == 0 && output.st_rdev == error.st_rdev;
#endif
}

}  // namespace kestrune
