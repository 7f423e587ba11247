#include "cli/progress.h"

#include <algorithm>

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
    : terminal_(terminal.rdbuf()),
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

progress_reporter::progress_reporter(std::unique_ptr<reporter> inner, progress_meter& meter, std::ostream& out, std::ostream& err)
    : inner_(std::move(inner)),
      meter_(meter),
      out_(out),
      err_(err),
      out_buffer_(out.rdbuf(), [this] { meter_.clear_for_output(); }),
      err_buffer_(err.rdbuf(), [this] { meter_.clear(); }),
      out_was_(out.rdbuf(&out_buffer_)),
      err_was_(err.rdbuf(&err_buffer_))
{
}

progress_reporter::~progress_reporter()
{
    // In the reverse order, should both be one stream.
    err_.rdbuf(err_was_);
    out_.rdbuf(out_was_);
    meter_.clear();
}

}  // namespace kestrune
