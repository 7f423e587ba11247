/*
 * Feeds a whole file to libogg's sync layer in one write, then turns each step it reports into an
 * offset, a page record and a choice of audio stream. The view holds copied values only, so it
 * outlives the sync state cleared at the end.
 */
#include "ogg_sync.h"

#include <ogg/ogg.h>

#include <cstring>

namespace test {

std::optional<synced_page> sync_view::last_positioned_page() const
{
    for (auto page = pages.rbegin(); page != pages.rend(); ++page) {
        if (page->serial == audio_serial && page->granule != -1) {
            return *page;
        }
    }
    return std::nullopt;
}

sync_view sync_pages(const std::string& bytes)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));

    sync_view view;
    std::size_t offset = 0;
    ogg_page page;
    bool vorbis_found = false;
    // Zero means libogg needs more bytes, and none will come, so a page cut off at the end is
    // never listed.
    for (long step = 0; (step = ogg_sync_pageseek(&sync, &page)) != 0;) {
        view.steps.push_back(step);
        if (step > 0) {
            view.pages.push_back({offset, ogg_page_granulepos(&page), ogg_page_serialno(&page),
                                  static_cast<std::size_t>(page.header_len + page.body_len)});
            if (view.pages.size() == 1) {
                view.audio_serial = ogg_page_serialno(&page);
            }
            if (!vorbis_found && ogg_page_bos(&page) != 0 && page.body_len >= 7 &&
                std::memcmp(page.body, "\x01vorbis", 7) == 0) {
                vorbis_found = true;
                view.audio_serial = ogg_page_serialno(&page);
            }
        }
        // Skips count towards the offset too: steps -5 and 58 put the page at 5 and the next step
        // at 63.
        offset += static_cast<std::size_t>(step > 0 ? step : -step);
    }
    ogg_sync_clear(&sync);
    return view;
}

}  // namespace test
