// file_handle on Windows: a file HANDLE, read and written at given offsets.
#include <algorithm>

#include "files/file_error.h"
#include "files/file_handle.h"
#include "files/folder_handle_windows.h"

#include <winioctl.h>

namespace kestrune {

// Gives the stream buffer its Windows file operations: opening, reopening for writing, positioned
// reads and writes, hole queries, size and close. They share the one HANDLE kept here, which open
// fills only after CreateFileW succeeds and hands on once check_regular has accepted it. Reads and
// writes carry their own offset, so none relies on the system's file pointer. reopen_handle swaps
// the HANDLE in place, and close leaves INVALID_HANDLE_VALUE behind, which the destructor skips.
struct file_handle::native {
    HANDLE handle = INVALID_HANDLE_VALUE;
    file_id id;

    ~native()
    {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};

namespace {

// Sharing write access lets reopen_handle open a writing handle while the reading one is still
// open. Sharing delete lets others rename or remove the file meanwhile.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

DWORD rights(file_access access) { return GENERIC_READ | (access == file_access::read_write ? GENERIC_WRITE : 0); }

// Checks that `handle` is a regular file on a disk, and tells which one in `id`; the reason otherwise.
std::error_code check_regular(HANDLE handle, file_id& id)
{
    BY_HANDLE_FILE_INFORMATION info{};
    // The type comes first: a pipe or console is turned away before it is asked for file
    // information.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return file_error::not_regular;
    }
    if (GetFileInformationByHandle(handle, &info) == 0) {
        return windows_error();
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    // The two 32-bit halves form one number: high 1 and low 2 give 0x100000002.
    id = {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32U) | info.nFileIndexLow};
    return {};
}

// Splits a 64-bit offset into the two 32-bit halves the system takes: 5 GiB, 0x140000000, becomes
// OffsetHigh 1 and Offset 0x40000000.
OVERLAPPED at(std::int64_t offset)
{
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffU);
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32U);
    return where;
}

}  // namespace

std::unique_ptr<file_handle> file_handle::open(const folder_handle* folder, const std::filesystem::path& name,
                                               file_access access, std::error_code& error)
{
    std::wstring path = folder != nullptr ? folder->handle().path + L"\\" + name.native() : name.native();
    auto handle = std::make_unique<native>();
    handle->handle = CreateFileW(path.c_str(), rights(access), share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
    if (handle->handle == INVALID_HANDLE_VALUE) {
        // Saved at once, since GetFileAttributesW below may overwrite the last error.
        const DWORD code = GetLastError();
        // A folder can't be opened as a file: say what it is rather than "access denied".
        const DWORD attributes = code == ERROR_ACCESS_DENIED ? GetFileAttributesW(path.c_str()) : INVALID_FILE_ATTRIBUTES;
        error = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                    ? std::make_error_code(std::errc::is_a_directory)
                    : windows_error(code);
        return nullptr;
    }
    error = check_regular(handle->handle, handle->id);
    // Returning here destroys `handle`, whose destructor closes what was opened.
    if (error) {
        return nullptr;
    }
    // The constructor is private, so std::make_unique can't call it.
    return std::unique_ptr<file_handle>(new file_handle(std::move(handle), access));
}

file_handle::file_handle(std::unique_ptr<native> handle, file_access access)
    : native_(std::move(handle)), access_(access), buffer_(new char[buffer_size])
{
}

// Defaulted here, where native is complete, as its unique_ptr needs in order to delete it.
file_handle::~file_handle() = default;

file_id file_handle::id() const { return native_->id; }

bool file_handle::reopen_handle(std::error_code& error)
{
    // ReOpenFile opens the very file the handle is open on, whatever its name now leads to.
    const HANDLE again = ReOpenFile(native_->handle, rights(file_access::read_write), share_all, 0);
    if (again == INVALID_HANDLE_VALUE) {
        error = windows_error();
        return false;
    }
    // The old handle is closed only once the new one is open, so a failed reopening leaves reading
    // as it was.
    CloseHandle(native_->handle);
    native_->handle = again;
    return true;
}

bool file_handle::close(std::error_code& error)
{
    const HANDLE handle = native_->handle;
    // Cleared before closing, so the destructor won't close it again, and a second call returns
    // true.
    native_->handle = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && CloseHandle(handle) == 0) {
        error = windows_error();
        return false;
    }
    return true;
}

std::int64_t file_handle::read_at(std::int64_t offset, char* bytes, std::int64_t count)
{
    OVERLAPPED where = at(offset);
    DWORD got = 0;
    // ReadFile takes a 32-bit count, so one call asks for 1 GiB at most; a larger request comes
    // back short.
    const auto wanted = static_cast<DWORD>(std::min<std::int64_t>(count, std::int64_t{1} << 30));
    if (ReadFile(native_->handle, bytes, wanted, &got, &where) == 0) {
        const DWORD code = GetLastError();
        // With an offset given, a read starting at the end fails with this code; it must not reach
        // failed(), which would keep it as an I/O error.
        if (code == ERROR_HANDLE_EOF) {
            return 0;
        }
        failed(windows_error(code));
        return -1;
    }
    return got;
}

bool file_handle::write_at(std::int64_t offset, const char* bytes, std::int64_t count)
{
    while (count > 0) {
        OVERLAPPED where = at(offset);
        DWORD put = 0;
        // Capped as in read_at, but the loop goes on: 3 GiB takes at least three passes.
        const auto wanted = static_cast<DWORD>(std::min<std::int64_t>(count, std::int64_t{1} << 30));
        if (WriteFile(native_->handle, bytes, wanted, &put, &where) == 0) {
            failed(windows_error());
            return false;
        }
        // Without this, a write that succeeds but stores nothing would repeat forever.
        if (put == 0) {
            failed(std::make_error_code(std::errc::io_error));
            return false;
        }
        bytes += put;
        offset += put;
        count -= put;
    }
    return true;
}

std::optional<bool> file_handle::holds_data(std::int64_t from, std::int64_t to)
{
    // The allocated ranges in [from, to): one is enough to know. A file that is not sparse is
    // allocated whole; a volume that keeps no such ranges can't say.
    FILE_ALLOCATED_RANGE_BUFFER asked{};
    asked.FileOffset.QuadPart = from;
    asked.Length.QuadPart = to - from;
    FILE_ALLOCATED_RANGE_BUFFER found{};
    DWORD returned = 0;
    if (DeviceIoControl(native_->handle, FSCTL_QUERY_ALLOCATED_RANGES, &asked, sizeof asked, &found, sizeof found,
                        &returned, nullptr) != 0) {
        // No bytes returned means no allocated range: the whole span is a hole.
        return returned != 0;
    }
    // `found` has room for one range; more than that is an error to the system, but proves there
    // is data.
    return GetLastError() == ERROR_MORE_DATA ? std::optional(true) : std::nullopt;
}

std::int64_t file_handle::size()
{
    LARGE_INTEGER size{};
    // A failure gives -1, which no real size can be, and isn't kept in io_error().
    return GetFileSizeEx(native_->handle, &size) != 0 ? size.QuadPart : -1;
}

}  // namespace kestrune
