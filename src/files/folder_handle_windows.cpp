// folder_handle on Windows: each folder of the walk is held open without leave to delete, so that
// neither it nor any folder above it can be renamed, removed or replaced while the walk is below
// it; the path through them keeps leading to the same folders. Folders are opened without
// following reparse points (links, junctions).
#include <limits>

#include "files/file_error.h"
#include "files/folder_handle_windows.h"

namespace kestrune {

std::size_t folder_handle::max_held(std::size_t /*held_by_files*/) { return std::numeric_limits<std::size_t>::max(); }

std::size_t folder_handle::jobs_within_limit(std::size_t jobs, std::size_t /*per_job*/) { return jobs; }

folder_handle::native::~native()
{
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
}

namespace {

// Opens the folder at `path`, following a reparse point only when `follow`. Nothing, with the
// reason, when it can't be opened, is no folder, or is a reparse point itself.
std::unique_ptr<folder_handle::native> open_folder_at(std::wstring path, bool follow, file_id& id, std::error_code& error)
{
    auto folder = std::make_unique<folder_handle::native>();
    folder->handle = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (folder->handle == INVALID_HANDLE_VALUE) {
        error = windows_error();
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(folder->handle, &info) == 0) {
        error = windows_error();
        return nullptr;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = std::make_error_code(std::errc::not_a_directory);
        return nullptr;
    }
    if (!follow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = file_error::moved;
        return nullptr;
    }
    id = {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32U) | info.nFileIndexLow};
    folder->path = std::move(path);
    return folder;
}

}  // namespace

folder_handle::folder_handle(std::unique_ptr<native> handle, file_id id) : native_(std::move(handle)), id_(id) {}

folder_handle::~folder_handle() = default;

std::unique_ptr<folder_handle> folder_handle::open(const std::filesystem::path& path, std::error_code& error)
{
    file_id opened_id;
    auto opened = open_folder_at(path.native(), true, opened_id, error);
    return opened ? std::unique_ptr<folder_handle>(new folder_handle(std::move(opened), opened_id)) : nullptr;
}

bool folder_handle::list(std::vector<folder_entry>& entries, std::error_code& error) const
{
    entries.clear();
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = native_->path + L"\\*";
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        error = windows_error();
        return false;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entries.push_back({name, folder ? (reparse ? entry_kind::link_to_folder : entry_kind::folder) : entry_kind::other,
                           {}, {}});
    } while (FindNextFileW(search, &data) != 0);
    const DWORD code = GetLastError();
    FindClose(search);
    if (code != ERROR_NO_MORE_FILES) {
        error = windows_error(code);
        return false;
    }
    return true;
}

std::unique_ptr<folder_handle> folder_handle::open_folder(const folder_entry& entry, std::error_code& error) const
{
    // The listing gives no ids: a folder that is now a reparse point is refused on opening, and
    // the folders above can't have moved.
    file_id opened_id;
    auto opened = open_folder_at(native_->path + L"\\" + entry.name.native(), false, opened_id, error);
    return opened ? std::unique_ptr<folder_handle>(new folder_handle(std::move(opened), opened_id)) : nullptr;
}

std::unique_ptr<folder_handle> folder_handle::open_parent(file_id, std::error_code& error) const
{
    // Never needed: every folder of a walk stays held.
    error = std::make_error_code(std::errc::function_not_supported);
    return nullptr;
}

}  // namespace kestrune
