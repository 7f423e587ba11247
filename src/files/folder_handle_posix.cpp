// folder_handle on POSIX systems: a descriptor opened with O_DIRECTORY, entries opened relative to
// it with openat, folders never through a link.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "files/file_error.h"
#include "files/folder_handle_posix.h"

namespace kestrune {

std::size_t folder_handle::max_held(std::size_t held_by_files)
{
    // 256 is deep enough for any real collection. Below that, half of what the limit leaves after
    // the standard streams, the files being handled, a folder being listed and one being entered;
    // the other half is left for descriptors the tool was started with.
    constexpr rlim_t most = 256;
    const rlim_t reserved = 3 + held_by_files + 1 + 1;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return most;
    }
    return limit.rlim_cur < reserved + 2 ? 1 : static_cast<std::size_t>(std::min(most, (limit.rlim_cur - reserved) / 2));
}

std::size_t folder_handle::jobs_within_limit(std::size_t jobs, std::size_t per_job)
{
    // Room is kept for the standard streams, a folder being listed and one being entered, and
    // two held by the walk.
    constexpr rlim_t reserved = 3 + 1 + 1 + 2;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || per_job == 0) {
        return jobs;
    }
    const rlim_t room = limit.rlim_cur > reserved ? (limit.rlim_cur - reserved) / per_job : 0;
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::min<rlim_t>(room, jobs)), 1, std::max<std::size_t>(jobs, 1));
}

folder_handle::native::~native()
{
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

file_id id_of(const struct stat& status)
{
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Opens `name` in `folder` as a folder, following a last link only when `follow`. -1, with the
// reason, when it can't be opened or is no folder.
int open_folder_at(int folder, const char* name, bool follow, file_id& id, std::error_code& error)
{
    int descriptor = -1;
    do {
        descriptor = ::openat(folder, name,
                              O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    } while (descriptor < 0 && errno == EINTR);
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
        error = last_error();
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return -1;
    }
    id = id_of(status);
    return descriptor;
}

}  // namespace

folder_handle::folder_handle(std::unique_ptr<native> handle, file_id id) : native_(std::move(handle)), id_(id) {}

folder_handle::~folder_handle() = default;

std::unique_ptr<folder_handle> folder_handle::open(const std::filesystem::path& path, std::error_code& error)
{
    auto opened = std::make_unique<native>();
    file_id opened_id;
    opened->descriptor = open_folder_at(AT_FDCWD, path.c_str(), true, opened_id, error);
    if (opened->descriptor < 0) {
        return nullptr;
    }
    return std::unique_ptr<folder_handle>(new folder_handle(std::move(opened), opened_id));
}

bool folder_handle::list(std::vector<folder_entry>& entries, std::error_code& error) const
{
    // The listing reads through a descriptor of its own, from the start.
    const int descriptor = ::openat(native_->descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const folder = descriptor >= 0 ? ::fdopendir(descriptor) : nullptr;
    if (folder == nullptr) {
        error = last_error();
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return false;
    }
    entries.clear();
    while (true) {
        errno = 0;
        const dirent* const entry = ::readdir(folder);
        if (entry == nullptr) {
            break;
        }
        const char* const name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        // The entry's type, where the listing gives it, spares a look at every file.
        // A link is looked through only to pass over one to a folder: whatever it leads to when
        // it is opened, only a regular file is handled.
        folder_entry found{name, entry_kind::other, {}, {}};
        if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(native_->descriptor, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                found.kind = entry->d_type == DT_DIR ? entry_kind::folder : entry_kind::unknown;
                found.error = last_error();
            } else {
                found.kind = S_ISDIR(status.st_mode) ? entry_kind::folder : entry_kind::other;
                found.id = id_of(status);
            }
        }
        if (entry->d_type == DT_LNK || (entry->d_type == DT_UNKNOWN && found.kind == entry_kind::other)) {
            struct stat status {};
            if (::fstatat(native_->descriptor, name, &status, 0) == 0 && S_ISDIR(status.st_mode)) {
                found.kind = entry_kind::link_to_folder;
            }
        }
        entries.push_back(std::move(found));
    }
    const int cause = errno;
    ::closedir(folder);
    if (cause != 0) {
        error = {cause, std::generic_category()};
        return false;
    }
    return true;
}

std::unique_ptr<folder_handle> folder_handle::open_folder(const folder_entry& entry, std::error_code& error) const
{
    auto opened = std::make_unique<native>();
    file_id opened_id;
    opened->descriptor = open_folder_at(native_->descriptor, entry.name.c_str(), false, opened_id, error);
    if (opened->descriptor < 0) {
        return nullptr;
    }
    if (opened_id != entry.id) {
        error = file_error::moved;
        return nullptr;
    }
    return std::unique_ptr<folder_handle>(new folder_handle(std::move(opened), opened_id));
}

std::unique_ptr<folder_handle> folder_handle::open_parent(file_id parent, std::error_code& error) const
{
    auto opened = std::make_unique<native>();
    file_id opened_id;
    opened->descriptor = open_folder_at(native_->descriptor, "..", false, opened_id, error);
    if (opened->descriptor < 0) {
        return nullptr;
    }
    if (opened_id != parent) {
        error = file_error::moved;
        return nullptr;
    }
    return std::unique_ptr<folder_handle>(new folder_handle(std::move(opened), opened_id));
}

}  // namespace kestrune
