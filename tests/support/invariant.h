// The promise made to every file: after any run, either it failed and the file is byte-identical,
// or it succeeded and the file differs only at bytes 6-11 and 22-25 of one page, whose checksum
// now verifies; that page lies inside no lower verified page, is the last such page of the first
// page's logical stream that carried a granule position (not -1 or 0), had a position that fits
// in six bytes, and does not begin a stream. After the patch it holds start + rate × 105 (for
// Opus, 48000 × 105 and its pre-skip), for a start from 0 up to its old position; after restore, a position other than 0 that fits in six bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace test {

// Whether byte `index` of a file is one the tool may change when it patches the page at `page`:
// the page's bytes 6-11 (granule position) and 22-25 (checksum).
bool patchable_byte(std::size_t index, std::size_t page);

// Whether a whole page lies at `page` in `bytes` and its stored checksum matches it.
bool page_verifies(const std::string& bytes, std::size_t page);

// The verified pages of one file, each offset checked once however often it is asked about.
class verified_pages {
public:
    explicit verified_pages(const std::string& bytes) : bytes_(bytes) {}

    // Whether a whole page with a matching checksum lies at `offset`.
    bool at(std::size_t offset);

    // Whether the page at `page` lies inside a lower verified page: one that starts less than one
    // largest page below it and runs past its start. Such a page is bytes inside a packet.
    bool inside_lower_page(std::size_t page);

private:
    const std::string& bytes_;
    std::unordered_map<std::size_t, bool> known_;
    bool found_ = false;
    std::vector<std::pair<std::size_t, std::size_t>> starts_;  // capture patterns and claimed ends
};

// What the run that changed the file was: the patch, which writes start + rate × 105, or restore,
// which writes the audio's own end into the same page.
enum class run_kind { patch, restore };

// Returns what is wrong with a run that ended with `status` and turned `before` into `after`,
// or nothing when the promise holds. Status 0 after the usage text is not covered here.
std::optional<std::string> invariant_violation(const std::string& before, const std::string& after, int status,
                                               run_kind kind = run_kind::patch);

}  // namespace test
