// The Ogg files in a folder and the folders below it, for -r.
#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

namespace kestrune {

// A path to handle: a file found, or a folder that could not be read, with the reason.
struct found_path {
    std::filesystem::path path;
    std::error_code error;
};

// Whether `name` ends in ".ogg" or ".oga", in any case.
bool is_ogg_name(const std::filesystem::path& name);

// Every entry below `folder` whose name is_ogg_name and that is no folder, depth first, each
// folder's entries in name order, its subfolders among them. Links to folders are not followed,
// so a link loop ends nothing; links to files are listed. A folder that can't be read is listed
// with its error, and the walk goes on.
std::vector<found_path> find_ogg_files(const std::filesystem::path& folder);

}  // namespace kestrune
