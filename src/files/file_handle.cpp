// The stream buffer's part of file_handle, the same on every system: a read buffer over read_at,
// writes through write_at, and positions kept here.
#include "files/file_handle.h"

#include <algorithm>

namespace kestrune {

bool file_handle::reopen_for_writing(std::error_code& error)
{
    if (!reopen_handle(error)) {
        return false;
    }
    access_ = file_access::read_write;
    setg(nullptr, nullptr, nullptr);
    return true;
}

std::int64_t file_handle::hole_below(std::int64_t at)
{
    if (at <= 0) {
        return at;
    }
    const auto below = holds_data(at - 1, at);
    if (!below || *below) {
        return at;
    }
    // The hole is known from `hole` up; the span asked about doubles until it meets data, at or
    // above `data` (when that is not -1), and is then halved down to the hole's first byte.
    std::int64_t hole = at - 1;
    std::int64_t data = -1;
    std::int64_t span = 1;
    while (hole > 0 && data < 0) {
        const std::int64_t from = hole - std::min(span, hole);
        const auto found = holds_data(from, at);
        if (!found) {
            return hole;
        }
        (*found ? data : hole) = from;
        span = span <= hole / 2 ? span * 2 : hole;
    }
    while (data >= 0 && hole - data > 1) {
        const std::int64_t middle = data + (hole - data) / 2;
        const auto found = holds_data(middle, at);
        if (!found) {
            break;
        }
        (*found ? data : hole) = middle;
    }
    return hole;
}

file_handle::int_type file_handle::underflow()
{
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    position_ = tell();
    const std::int64_t got = read_at(position_, buffer_.get(), buffer_size);
    count_read(got);
    if (got <= 0) {
        setg(nullptr, nullptr, nullptr);
        return traits_type::eof();
    }
    setg(buffer_.get(), buffer_.get(), buffer_.get() + got);
    return traits_type::to_int_type(*gptr());
}

std::streamsize file_handle::xsgetn(char* bytes, std::streamsize count)
{
    std::streamsize done = 0;
    while (done < count) {
        const auto held = static_cast<std::streamsize>(egptr() - gptr());
        if (held > 0) {
            const auto taken = std::min(held, count - done);
            std::copy(gptr(), gptr() + taken, bytes + done);
            gbump(static_cast<int>(taken));
            done += taken;
            continue;
        }
        // A large read goes straight into the caller's bytes: a block of the tail or a whole
        // page, which copying through the buffer would only pass over a second time.
        if (count - done >= buffer_size / 2) {
            position_ = tell();
            setg(nullptr, nullptr, nullptr);
            const std::int64_t got = read_at(position_, bytes + done, count - done);
            count_read(got);
            if (got <= 0) {
                break;
            }
            position_ += got;
            done += static_cast<std::streamsize>(got);  // at most what was asked
            continue;
        }
        if (traits_type::eq_int_type(underflow(), traits_type::eof())) {
            break;
        }
    }
    return done;
}

std::streamsize file_handle::xsputn(const char* bytes, std::streamsize count)
{
    if (access_ != file_access::read_write || count <= 0) {
        return 0;
    }
    const std::int64_t at = tell();
    setg(nullptr, nullptr, nullptr);
    position_ = at;
    if (!write_at(at, bytes, count)) {
        return 0;
    }
    position_ += count;
    return count;
}

file_handle::pos_type file_handle::seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode /*which*/)
{
    if (from == std::ios_base::beg) {
        return seek(offset);
    }
    if (from == std::ios_base::cur) {
        return seek(tell() + offset);
    }
    const std::int64_t end = size();
    return end < 0 ? pos_type(off_type(-1)) : seek(end + offset);
}

file_handle::pos_type file_handle::seekpos(pos_type position, std::ios_base::openmode /*which*/)
{
    return seek(off_type(position));
}

file_handle::pos_type file_handle::seek(std::int64_t target)
{
    if (target < 0) {
        return pos_type(off_type(-1));
    }
    // Every seek drops the bytes held, so that what is read after it is the file as it is now.
    setg(nullptr, nullptr, nullptr);
    position_ = target;
    return pos_type(off_type(target));
}

}  // namespace kestrune
