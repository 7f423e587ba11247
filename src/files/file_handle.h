// One open regular file, read and written through the operating system's own handle: POSIX in
// file_handle_posix.cpp, Windows in file_handle_windows.cpp. Everything the tool does to a file
// goes through the handle it examined, so the file examined is the file written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <streambuf>
#include <system_error>

#include "files/folder_handle.h"

namespace kestrune {

enum class file_access : std::uint8_t { read, read_write };

// A stream buffer over the open file: reads are buffered, a write goes straight to the file at
// the current position. Positions are 64-bit offsets from the start; the end is the file's size
// as it is now. Closes the handle when destroyed.
class file_handle final : public std::streambuf {
public:
    // Opens `name`, relative to `folder` (or as a path of its own when null), following a link to
    // a file, without waiting on a FIFO or taking a terminal; then checks that what opened is a
    // regular file. Nothing, with the reason in `error`, when it can't be opened or is none.
    static std::unique_ptr<file_handle> open(const folder_handle* folder, const std::filesystem::path& name,
                                             file_access access, std::error_code& error);

    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;
    ~file_handle() override;

    // Which file is open: the device and the file's number on it, as the system gives them when
    // it is opened. A link and a hard link to a file open the same one.
    [[nodiscard]] file_id id() const;

    // Opens the same file again for reading and writing, by the name it was opened by, and goes on
    // through the new handle only if it is the very file opened first; each time it is asked, so
    // that a second call checks the name again. False, with the reason, when it can't be opened,
    // or file_error::changed when the name leads to another file now, or to none.
    bool reopen_for_writing(std::error_code& error);

    // Closes the handle; false, with the reason, when the system reports that a write failed.
    bool close(std::error_code& error);

    // The lowest offset from which the file is a hole (zeros, nothing stored) up to `at`, as the
    // system tells; `at` where data lies just below it, or the system can't say. At most 127
    // questions to the system (one, then up to 63 doubling the span and 63 halving it), whatever
    // the hole's length.
    std::int64_t hole_below(std::int64_t at);

    // The first read or write of the file that failed, with the system's reason; none while none
    // has. The end of the file is no failure.
    [[nodiscard]] std::error_code io_error() const { return io_error_; }

    // Calls `told(total)` after each read from the file with the count of bytes read so far.
    void on_read(std::function<void(std::int64_t)> told) { on_read_ = std::move(told); }

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* bytes, std::streamsize count) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode /*which*/) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode /*which*/) override;

private:
    struct native;  // the handle, the folder and name it was opened by

    file_handle(std::unique_ptr<native> handle, file_access access);

    // Opens the file again for reading and writing and goes on through the new handle, only if it
    // is the very file opened first; false, with the reason, otherwise.
    bool reopen_handle(std::error_code& error);
    // Whether any data is stored from `from` up to `to`; nothing when the system can't say.
    std::optional<bool> holds_data(std::int64_t from, std::int64_t to);
    // Reads up to `count` bytes at `offset`: the count read, 0 at the end, -1 on failure, whose
    // reason io_error() then keeps if it is the first.
    std::int64_t read_at(std::int64_t offset, char* bytes, std::int64_t count);
    // Writes all `count` bytes at `offset`; false on failure, kept as read_at keeps it.
    bool write_at(std::int64_t offset, const char* bytes, std::int64_t count);
    std::int64_t size();
    [[nodiscard]] std::int64_t tell() const { return position_ + (gptr() - eback()); }
    pos_type seek(std::int64_t target);

    static constexpr std::int64_t buffer_size = std::int64_t{64} * 1024;
    std::unique_ptr<native> native_;
    file_access access_;
    std::int64_t position_ = 0;  // the offset of the get area's first byte, or of the next read
    std::unique_ptr<char[]> buffer_;
    std::int64_t read_ = 0;
    std::error_code io_error_;
    std::function<void(std::int64_t)> on_read_;

    // Keeps the first failure's reason.
    void failed(std::error_code reason)
    {
        if (!io_error_) {
            io_error_ = reason;
        }
    }

    // Reports what read_at gave.
    void count_read(std::int64_t got)
    {
        if (got > 0 && on_read_) {
            read_ += got;
            on_read_(read_);
        }
    }
};

}  // namespace kestrune
