// One open folder, listed and entered through the operating system's own handle: POSIX in
// folder_handle_posix.cpp, Windows in folder_handle_windows.cpp. A walk that enters folders only
// through their parents' handles never leaves the folder it was given.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace kestrune {

// Which file a handle or an entry is: equal ids name the same file on the same device.
struct file_id {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    auto operator<=>(const file_id&) const = default;
};

// What an entry is: a folder to enter, a link to a folder to pass over, anything else (a file, a
// link to one, a FIFO...), or unknown when it could not be examined.
enum class entry_kind : std::uint8_t { folder, link_to_folder, other, unknown };

struct folder_entry {
    std::filesystem::path name;  // the entry's own name, no folder before it
    entry_kind kind;
    file_id id;            // the entry's own, for a folder
    std::error_code error;  // why a folder, or an entry of unknown kind, could not be examined
};

class folder_handle {
public:
    // Opens the folder at `path`, following links, as a walk's top folder given by the user.
    static std::unique_ptr<folder_handle> open(const std::filesystem::path& path, std::error_code& error);

    folder_handle(const folder_handle&) = delete;
    folder_handle& operator=(const folder_handle&) = delete;
    ~folder_handle();

    // The folder's entries but "." and "..", in no particular order; false, with the reason, when
    // it can't be read to the end.
    bool list(std::vector<folder_entry>& entries, std::error_code& error) const;

    // Opens the entry `entry` of this folder, never through a link, and only if it is still the
    // folder that was listed; otherwise nothing, with the reason.
    [[nodiscard]] std::unique_ptr<folder_handle> open_folder(const folder_entry& entry, std::error_code& error) const;

    // Opens this folder's parent through "..", and only if it is the folder `parent`; otherwise
    // nothing, with the reason. Lets a deep walk hold a bounded number of handles.
    [[nodiscard]] std::unique_ptr<folder_handle> open_parent(file_id parent, std::error_code& error) const;

    [[nodiscard]] file_id id() const { return id_; }

    // How many folders a walk may hold open at once, the rest being reopened through "..": on
    // POSIX systems what the limit on open files leaves room for, besides `held_by_files`
    // descriptors that the files being handled hold (one file, twice while it is opened again
    // for writing), 256 at most; on Windows all of them, since a held folder can't be renamed or
    // removed. Asked of the system at each call.
    static std::size_t max_held(std::size_t held_by_files = 2);

    // How many of `jobs` files handled at once, each holding up to `per_job` descriptors, the
    // limit on open files leaves room for beside a walk: at least 1; all of them on Windows.
    static std::size_t jobs_within_limit(std::size_t jobs, std::size_t per_job);

    struct native;  // the handle, and what the system needs besides it to open what lies in it
    [[nodiscard]] const native& handle() const { return *native_; }

private:
    folder_handle(std::unique_ptr<native> handle, file_id id);

    std::unique_ptr<native> native_;
    file_id id_;
};

}  // namespace kestrune
