// The Ogg files in a folder and the folders below it, for -r.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

#include "files/folder_handle.h"

namespace kestrune {

// Whether `name` ends in ".ogg", ".oga" or ".opus", in any case.
bool is_ogg_name(const std::filesystem::path& name);

// A file the walk reached, or an entry it could not examine.
struct found_file {
    std::filesystem::path path;              // the folder given, then the names down to the entry
    std::shared_ptr<const folder_handle> folder;  // the open folder the file lies in, for opening it
    std::filesystem::path name;              // the file's own name in that folder
    std::error_code error;                   // why the entry could not be examined (folder is null)
    bool link_to_folder = false;             // a link to a folder, passed over (folder is null)
    bool unread_folder = false;              // a folder that could not be listed or entered, for `error`
};

// Walks the open folder `top`, shown as `path`, depth first, each folder's entries in name order
// (the bytes of the names), its subfolders among them. Calls `visit` for each entry that is_ogg_name
// and is no folder, and for each entry that can't be examined: a folder that can't be opened or
// read, or that is no longer the one listed. Folders are entered only through their parent's
// handle, never through a link; a link to a folder is visited as such and not entered, one to a
// file is visited as the file.
// `visit` returns false to end the walk. `listed` counts the Ogg names seen so far. Holds at most
// folder_handle::max_held(held_by_files) folders open itself, besides those that visited files
// still share, whose descriptors `held_by_files` counts; costs time and memory linear in the
// entries and the depth.
void walk_folder(std::unique_ptr<folder_handle> top, const std::filesystem::path& path,
                 const std::function<bool(const found_file&)>& visit, std::size_t& listed,
                 std::size_t held_by_files = 2);

}  // namespace kestrune
