// file_handle on POSIX systems: a file descriptor, read and written with pread and pwrite.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_error.h"
#include "files/file_handle.h"
#include "files/folder_handle_posix.h"

namespace kestrune {

struct file_handle::native {
    int descriptor = -1;
    int folder = AT_FDCWD;  // the folder the name is relative to; the walk keeps it open meanwhile
    std::filesystem::path name;
    file_id id;

    ~native()
    {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
};

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// What `status` says of a file that is no regular file; nothing for one that is.
std::error_code not_regular(const struct stat& status)
{
    if (S_ISDIR(status.st_mode)) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    return S_ISREG(status.st_mode) ? std::error_code{} : file_error::not_regular;
}

// Opens `name` in `folder` without waiting on a FIFO or taking a terminal, and checks that it is a
// regular file. A name that plainly leads to something else is not opened at all, since opening a
// FIFO releases a writer waiting on it. -1, with the reason, otherwise.
int open_regular(int folder, const std::filesystem::path& name, file_access access, file_id& id, std::error_code& error)
{
    struct stat looked {};
    if (::fstatat(folder, name.c_str(), &looked, 0) != 0) {
        error = last_error();
        return -1;
    }
    error = not_regular(looked);
    if (error) {
        return -1;
    }
    const int mode = access == file_access::read ? O_RDONLY : O_RDWR;
    int descriptor = -1;
    do {
        descriptor = ::openat(folder, name.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        error = last_error();
        return -1;
    }
    // What was opened may not be what was looked at: it is checked through its handle.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        error = last_error();
    } else if (error = not_regular(status); !error) {
        // A regular file never blocks; the flag is dropped all the same.
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (flags != -1) {
            ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
        }
        id = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
        return descriptor;
    }
    ::close(descriptor);
    return -1;
}

}  // namespace

std::unique_ptr<file_handle> file_handle::open(const folder_handle* folder, const std::filesystem::path& name,
                                               file_access access, std::error_code& error)
{
    auto handle = std::make_unique<native>();
    handle->folder = folder != nullptr ? folder->handle().descriptor : AT_FDCWD;
    handle->name = name;
    handle->descriptor = open_regular(handle->folder, name, access, handle->id, error);
    if (handle->descriptor < 0) {
        return nullptr;
    }
    return std::unique_ptr<file_handle>(new file_handle(std::move(handle), access));
}

file_handle::file_handle(std::unique_ptr<native> handle, file_access access)
    : native_(std::move(handle)), access_(access), buffer_(new char[buffer_size])
{
}

file_handle::~file_handle() = default;

file_id file_handle::id() const { return native_->id; }

bool file_handle::reopen_handle(std::error_code& error)
{
    // The same name, opened again, must still lead to the same device and inode.
    file_id again;
    const int descriptor = open_regular(native_->folder, native_->name, file_access::read_write, again, error);
    if (descriptor < 0) {
        // A name that leads nowhere now, or to no regular file, was renamed or removed meanwhile.
        if (error == std::errc::no_such_file_or_directory || error == std::errc::is_a_directory ||
            error == file_error::not_regular) {
            error = file_error::changed;
        }
        return false;
    }
    if (again != native_->id) {
        ::close(descriptor);
        error = file_error::changed;
        return false;
    }
    ::close(native_->descriptor);
    native_->descriptor = descriptor;
    return true;
}

bool file_handle::close(std::error_code& error)
{
    const int descriptor = native_->descriptor;
    native_->descriptor = -1;
    // After close fails, even with EINTR, the descriptor is gone on Linux: it is not closed twice.
    if (descriptor >= 0 && ::close(descriptor) != 0 && errno != EINTR) {
        error = last_error();
        return false;
    }
    return true;
}

std::int64_t file_handle::read_at(std::int64_t offset, char* bytes, std::int64_t count)
{
    while (true) {
        const auto got = ::pread(native_->descriptor, bytes, static_cast<std::size_t>(count), static_cast<off_t>(offset));
        if (got >= 0) {
            return got;
        }
        if (errno != EINTR) {
            failed(last_error());
            return -1;
        }
    }
}

bool file_handle::write_at(std::int64_t offset, const char* bytes, std::int64_t count)
{
    while (count > 0) {
        const auto put = ::pwrite(native_->descriptor, bytes, static_cast<std::size_t>(count), static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            failed(put < 0 ? last_error() : std::make_error_code(std::errc::io_error));
            return false;
        }
        bytes += put;
        offset += put;
        count -= put;
    }
    return true;
}

std::optional<bool> file_handle::holds_data([[maybe_unused]] std::int64_t from, [[maybe_unused]] std::int64_t to)
{
#ifdef SEEK_DATA
    // The next data at or after `from`; none at all is ENXIO. A system that knows no holes takes
    // the whole file for data.
    const off_t data = ::lseek(native_->descriptor, static_cast<off_t>(from), SEEK_DATA);
    if (data < 0) {
        return errno == ENXIO ? std::optional(false) : std::nullopt;
    }
    return data < to;
#else
    return std::nullopt;
#endif
}

std::int64_t file_handle::size()
{
    struct stat status {};
    return ::fstat(native_->descriptor, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

}  // namespace kestrune
