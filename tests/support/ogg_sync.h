// What libogg's sync layer makes of a file, for the tests that hold the tool against an
// independent reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test {

// One page as libogg's sync layer sees it.
struct synced_page {
    std::size_t offset;
    std::int64_t granule;
    int serial;
    std::size_t length;  // header and body
};

// Each step's result, a page length when positive or a count of skipped bytes when negative, and
// the pages found.
struct sync_view {
    std::vector<long> steps;
    std::vector<synced_page> pages;
    // The serial of the first stream whose first page begins a Vorbis identification header, as
    // readers choose the audio behind a Skeleton track; the first page's when there is none.
    int audio_serial = 0;

    // The last page of that stream that carries a granule position: where the stream's length is
    // read. Nothing when none does.
    [[nodiscard]] std::optional<synced_page> last_positioned_page() const;
};

// The whole of `bytes`, page by page, with ogg_sync_pageseek.
sync_view sync_pages(const std::string& bytes);

}  // namespace test
