#include "files/walk.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace kestrune {

bool is_ogg_name(const std::filesystem::path& name)
{
    const auto& text = name.native();
    const auto lower = [](auto c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    constexpr std::array<std::string_view, 3> endings{".ogg", ".oga", ".opus"};
    return std::any_of(endings.begin(), endings.end(), [&](std::string_view ending) {
        return text.size() >= ending.size() &&
               std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                          [&](char e, auto c) { return lower(c) == e; });
    });
}

void walk_folder(std::unique_ptr<folder_handle> top, const std::filesystem::path& path,
                 const std::function<bool(const found_file&)>& visit, std::size_t& listed,
                 std::size_t held_by_files)
{
    // The folders entered and not yet left, the deepest last. Each holds what is left of its
    // entries, in reverse name order, and where its part of the shown path ends. Only the deepest
    // max_held hold their handles; one above them is reopened through ".." from its child when the
    // walk comes back to it.
    struct level {
        std::shared_ptr<const folder_handle> handle;
        file_id id;  // cppcheck-suppress unusedStructMember ; compared when the level is reopened
        std::vector<folder_entry> entries;
        std::size_t path_length;
    };
    std::vector<level> levels;
    const std::size_t max_held = folder_handle::max_held(held_by_files);
    std::size_t first_held = 0;  // the levels from here down hold their handles, those above not
    // The shown path of the folder being walked, grown and cut as the walk goes down and up.
    auto shown = path.native();
    const auto join = [&](const std::filesystem::path& name) {
        if (!shown.empty() && shown.back() != std::filesystem::path::preferred_separator && shown.back() != '/') {
            shown += std::filesystem::path::preferred_separator;
        }
        shown += name.native();
    };

    // Lists the folder `handle` and puts it at the bottom; false after reporting it when it can't be
    // read.
    const auto enter = [&](std::shared_ptr<const folder_handle> handle) {
        std::vector<folder_entry> entries;
        std::error_code error;
        if (!handle->list(entries, error)) {
            return visit({shown, nullptr, {}, error, false, true});
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.name.native() > b.name.native(); });
        listed += static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const auto& e) {
            return e.kind == entry_kind::other && is_ogg_name(e.name);
        }));
        if (levels.size() - first_held == max_held) {
            // The highest level still holding its handle lets it go.
            levels[first_held++].handle.reset();
        }
        const file_id id = handle->id();
        levels.push_back({std::move(handle), id, std::move(entries), shown.size()});
        return true;
    };

    if (!enter(std::move(top))) {
        return;
    }
    while (!levels.empty()) {
        auto& bottom = levels.back();
        shown.resize(bottom.path_length);
        if (bottom.entries.empty()) {
            // Back up: the level above is reopened through ".." if it let its handle go.
            auto finished = std::move(levels.back());
            levels.pop_back();
            if (levels.empty() || levels.back().handle) {
                continue;
            }
            std::error_code error;
            auto parent = finished.handle->open_parent(levels.back().id, error);
            if (!parent) {
                // The folders above were moved: what is left of them can't be reached safely.
                shown.resize(levels.back().path_length);
                visit({shown, nullptr, {}, error, false, true});
                return;
            }
            levels.back().handle = std::move(parent);
            first_held = levels.size() - 1;
            continue;
        }
        const folder_entry entry = std::move(bottom.entries.back());
        bottom.entries.pop_back();
        join(entry.name);
        switch (entry.kind) {
        case entry_kind::folder: {
            std::error_code error = entry.error;
            auto child = error ? nullptr : bottom.handle->open_folder(entry, error);
            if (!child) {
                if (!visit({shown, nullptr, {}, error, false, true})) {
                    return;
                }
                continue;
            }
            if (!enter(std::move(child))) {
                return;
            }
            continue;
        }
        case entry_kind::link_to_folder:
            if (!visit({shown, nullptr, {}, {}, true})) {
                return;
            }
            continue;
        case entry_kind::unknown:
            if (!visit({shown, nullptr, {}, entry.error})) {
                return;
            }
            continue;
        case entry_kind::other:
            if (is_ogg_name(entry.name) && !visit({shown, bottom.handle, entry.name, {}})) {
                return;
            }
            continue;
        }
    }
}

}  // namespace kestrune
