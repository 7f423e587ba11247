#include "invariant.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ogg_builder.h"

namespace test {

bool patchable_byte(std::size_t index, std::size_t page)
{
    if (index < page) {
        return false;
    }
    const std::size_t in_page = index - page;
    return (in_page >= 6 && in_page < 12) || (in_page >= 22 && in_page < 26);
}

namespace {

// The length the page at `page` claims by its segment count and those of its lacing values that
// lie in the file; its 27 fixed header bytes must.
std::size_t claimed_length(const std::string& bytes, std::size_t page)
{
    const std::size_t segments = static_cast<unsigned char>(bytes[page + 26]);
    std::size_t length = 27 + segments;
    for (std::size_t i = 0; i < segments && page + 27 + i < bytes.size(); ++i) {
        length += static_cast<unsigned char>(bytes[page + 27 + i]);
    }
    return length;
}

}  // namespace

bool page_verifies(const std::string& bytes, std::size_t page)
{
    if (page + 27 > bytes.size() || bytes.compare(page, 4, "OggS") != 0) {
        return false;
    }
    const std::size_t segments = static_cast<unsigned char>(bytes[page + 26]);
    if (page + 27 + segments > bytes.size()) {
        return false;
    }
    const std::size_t length = claimed_length(bytes, page);
    if (page + length > bytes.size()) {
        return false;
    }
    // The checksum field counts as zero.
    const std::string_view view(bytes);
    std::uint32_t crc = table_crc(view.substr(page, 22));
    crc = table_crc(std::string_view("\0\0\0\0", 4), crc);
    return table_crc(view.substr(page + 26, length - 26), crc) == get_le(bytes, page + 22, 4);
}

bool verified_pages::at(std::size_t offset)
{
    const auto [entry, added] = known_.try_emplace(offset, false);
    if (added) {
        entry->second = page_verifies(bytes_, offset);
    }
    return entry->second;
}

bool verified_pages::inside_lower_page(std::size_t page)
{
    constexpr std::size_t largest_page = 27 + 255 + 255 * 255;
    if (!found_) {
        // Every offset where "OggS" begins, whatever its version byte, as libogg's sync takes
        // pages, with the end its lacing values claim.
        const std::string capture("OggS");
        for (auto at = bytes_.find(capture); at != std::string::npos; at = bytes_.find(capture, at + 1)) {
            if (at + 27 > bytes_.size()) {
                continue;
            }
            starts_.emplace_back(at, at + claimed_length(bytes_, at));
        }
        found_ = true;
    }
    const std::size_t from = page > largest_page ? page - largest_page : 0;
    auto lower = std::lower_bound(starts_.begin(), starts_.end(), std::pair<std::size_t, std::size_t>{from, 0});
    for (; lower != starts_.end() && lower->first < page; ++lower) {
        // Only a page that claims to run past `page` needs its checksum.
        if (lower->second > page && at(lower->first)) {
            return true;
        }
    }
    return false;
}

namespace {

// The stream whose length is patched: the first page's, or behind a Skeleton track, the first
// Vorbis stream's among the pages that begin streams after it. Its serial, and where its
// identification header lies.
struct audio_stream {
    std::uint64_t serial;
    std::size_t id_header;
};

audio_stream audio_stream_of(const std::string& bytes)
{
    const std::size_t first_body = 27 + static_cast<unsigned char>(bytes.at(26));
    const audio_stream first{get_le(bytes, 14, 4), first_body};
    if (first_body > bytes.size() || bytes.compare(first_body, 8, std::string("fishead\0", 8)) != 0) {
        return first;
    }
    std::size_t at = 0;
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0 &&
           (static_cast<unsigned char>(bytes[at + 5]) & 0x02U) != 0) {
        const std::size_t segments = static_cast<unsigned char>(bytes[at + 26]);
        if (at + 27 + segments > bytes.size()) {
            break;
        }
        if (bytes.compare(at + 27 + segments, 7, "\x01vorbis") == 0 || bytes.compare(at + 27 + segments, 8, "OpusHead") == 0) {
            return {get_le(bytes, at + 14, 4), at + 27 + segments};
        }
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) {
            body += static_cast<unsigned char>(bytes[at + 27 + i]);
        }
        at += 27 + segments + body;
    }
    return first;
}

// What disqualifies the page at `page` in the original file from being the one patched: only the
// last page of the audio stream that carries a granule position, and does not begin a stream,
// gives the stream's length. After the patch `after` must hold start + rate × 105 there (48000
// and the pre-skip added for Opus), for a start between 0 and the page's old position; after restore, a position other than 0.
std::optional<std::string> wrong_page(const std::string& before, const std::string& after, std::size_t page,
                                      run_kind kind)
{
    verified_pages pages(before);
    const auto where = " at " + std::to_string(page);
    const auto serial = audio_stream_of(before).serial;
    if (get_le(before, page + 14, 4) != serial) {
        return "the patched page" + where + " belongs to another stream";
    }
    if ((static_cast<unsigned char>(before[page + 5]) & 0x02U) != 0) {
        return "the patched page" + where + " begins a stream";
    }
    if (before[page + 4] != '\0') {
        return "the patched page" + where + " is of another version of the format";
    }
    const auto old = get_le(before, page + 6, 8);
    if (old == ~std::uint64_t{0} || old == 0) {
        return "the patched page" + where + " had no granule position, or position 0";
    }
    if (get_le(before, page + 12, 2) != 0) {
        return "the patched page" + where + " had a position beyond six bytes";
    }
    if (pages.inside_lower_page(page)) {
        return "the patched page" + where + " lies inside a lower page";
    }
    const std::string capture("OggS\0", 5);
    for (auto later = before.find(capture, page + 1); later != std::string::npos; later = before.find(capture, later + 1)) {
        // The checksums last: they are the costly tests.
        if (later + 27 > before.size()) {
            continue;
        }
        const auto position = get_le(before, later + 6, 8);
        if (get_le(before, later + 14, 4) == serial && position != ~std::uint64_t{0} && position != 0 &&
            pages.at(later) && !pages.inside_lower_page(later)) {
            return "the stream's page at " + std::to_string(later) + " above the patched page" + where +
                   " carries a position";
        }
    }
    const std::uint64_t written = get_le(after, page + 6, 6);
    if (kind == run_kind::restore) {
        // Position 0 would leave the stream without a page that gives its length.
        return written != 0 ? std::nullopt : std::optional<std::string>("restore wrote position 0" + where);
    }
    // Opus counts at 48 kHz, after its pre-skip (identification header bytes 10 and 11).
    const std::size_t id = audio_stream_of(before).id_header;
    const bool opus = before.compare(id, 8, "OpusHead") == 0;
    const std::uint64_t rate = opus ? 48000 : get_le(before, id + 12, 4);
    const std::uint64_t length = rate * 105 + (opus ? get_le(before, id + 10, 2) : 0);
    if (written < length || written - length > get_le(before, page + 6, 6)) {
        return "the patched page" + where + " holds " + std::to_string(written) +
               ", not rate × 105 (and an Opus pre-skip) plus a start up to its old position";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> invariant_violation(const std::string& before, const std::string& after, int status,
                                               run_kind kind)
{
    if (status == 1) {
        if (after != before) {
            return "the run failed but the file changed";
        }
        return std::nullopt;
    }
    if (status != 0) {
        return "exit status " + std::to_string(status);
    }
    if (after.size() != before.size()) {
        return "the file changed size";
    }
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i]) {
            changed.push_back(i);
        }
    }
    if (changed.empty()) {
        return std::nullopt;  // the page already announced the target length
    }
    // The lowest changed byte is one of the ten that may change; try each page start it implies.
    for (const std::size_t back : {6U, 7U, 8U, 9U, 10U, 11U, 22U, 23U, 24U, 25U}) {
        if (changed.front() < back) {
            continue;
        }
        const std::size_t page = changed.front() - back;
        bool inside = true;
        for (const auto index : changed) {
            inside = inside && patchable_byte(index, page);
        }
        if (inside && page_verifies(after, page)) {
            return wrong_page(before, after, page, kind);
        }
    }
    return "bytes changed outside one verified page's granule and checksum, first at " +
           std::to_string(changed.front());
}

}  // namespace test
