#include "patcher/find_files.h"

#include <algorithm>
#include <array>

namespace kestrune {

bool is_ogg_name(const std::filesystem::path& name)
{
    const auto& text = name.native();
    constexpr std::size_t length = 4;
    if (text.size() < length) {
        return false;
    }
    const auto end = text.substr(text.size() - length);
    const auto lower = [](auto c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    for (const std::array<char, length> ending : {std::array{'.', 'o', 'g', 'g'}, std::array{'.', 'o', 'g', 'a'}}) {
        if (std::equal(end.begin(), end.end(), ending.begin(), [&](auto c, char e) { return lower(c) == e; })) {
            return true;
        }
    }
    return false;
}

std::vector<found_path> find_ogg_files(const std::filesystem::path& folder)
{
    std::vector<found_path> found;
    // Folders still to open, the next one last: a folder's subfolders go on in reverse name order,
    // so that they come off in name order, each before the rest of its parent's entries.
    struct pending {
        std::filesystem::path folder;
        std::vector<std::filesystem::path> entries;  // what is left of it, in reverse name order
        bool opened = false;
    };
    std::vector<pending> stack{{folder, {}, false}};
    while (!stack.empty()) {
        auto& top = stack.back();
        if (!top.opened) {
            top.opened = true;
            std::error_code error;
            for (std::filesystem::directory_iterator it(top.folder, error), end; !error && it != end; it.increment(error)) {
                top.entries.push_back(it->path());
            }
            if (error) {
                found.push_back({top.folder, error});
                stack.pop_back();
                continue;
            }
            std::sort(top.entries.begin(), top.entries.end(),
                      [](const auto& a, const auto& b) { return a.filename().native() > b.filename().native(); });
        }
        if (top.entries.empty()) {
            stack.pop_back();
            continue;
        }
        const auto entry = std::move(top.entries.back());
        top.entries.pop_back();
        std::error_code error;
        const auto own = std::filesystem::symlink_status(entry, error);
        if (std::filesystem::is_directory(own)) {
            stack.push_back({entry, {}, false});  // `top` is not used after this
            continue;
        }
        // A link is followed only to a file: one to a folder could lead back up the tree.
        const bool link_to_folder = std::filesystem::is_symlink(own) && std::filesystem::is_directory(entry, error);
        if (!link_to_folder && is_ogg_name(entry.filename())) {
            found.push_back({entry, {}});
        }
    }
    return found;
}

}  // namespace kestrune
