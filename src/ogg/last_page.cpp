#include "ogg/last_page.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <vector>

#include "ogg/page_check.h"
#include "ogg/seek.h"
#include "ogg/tail_window.h"

namespace kestrune {
namespace {

// An offset at which the capture pattern starts, and what is known of the page it may begin.
struct candidate {
    std::int64_t position;
    std::optional<page_extent> extent;  // nothing when it would not lie whole in the file
    enum class check : std::uint8_t { unknown, verified, failed } state = check::unknown;
};

// A verified page that may lie around candidates above it: its body covers every offset below `end`.
struct cover {
    std::int64_t position;
    std::int64_t end;
};

// Whether the candidate lies whole in the file and its stored checksum matches it, checked once.
bool verifies(tail_window& window, candidate& c)
{
    if (c.extent && c.state == candidate::check::unknown) {
        const auto header = window.bytes(c.position, c.extent->header_length);
        const auto crc = window.feed(fixed_header_crc(header), c.position + static_cast<std::int64_t>(segment_count_offset),
                                     c.position + c.extent->length());
        c.state = crc == stored_crc(header) ? candidate::check::verified : candidate::check::failed;
    }
    return c.state == candidate::check::verified;
}

// Whether a verified page lies around `position`: one of `covers`, or one of the candidates in
// `around` that start less than a largest page below it, which are then taken out of `around`.
// These are verified from the lowest up, and only until one lies around `position`, so that a page
// is found before the chance patterns in its packets: those above it lie inside it, and can cover
// nothing lower that it does not. The verified ones join `covers`, whose positions and ends both
// descend (a page whose end another's passes can cover nothing the other doesn't). `around` must
// hold every such candidate below `position`, highest first.
bool covered(tail_window& window, std::int64_t position, std::deque<candidate*>& around, std::deque<cover>& covers)
{
    while (!covers.empty() && covers.front().position >= position) {
        covers.pop_front();
    }
    if (!covers.empty() && covers.front().end > position) {
        return true;
    }
    // The first `near` of them start less than a largest page below `position`.
    std::size_t near = 0;
    while (near < around.size() && around[near]->position > position - largest_page_length) {
        ++near;
    }
    std::size_t lowest_first = near;
    bool found = false;
    while (lowest_first > 0 && !found) {
        candidate& c = *around[--lowest_first];
        found = verifies(window, c) && c.position + c.extent->length() > position;
    }
    for (std::size_t i = lowest_first; i < near; ++i) {
        const candidate& c = *around[i];
        if (c.state == candidate::check::verified) {
            const cover page{c.position, c.position + c.extent->length()};
            while (!covers.empty() && covers.back().end <= page.end) {
                covers.pop_back();
            }
            covers.push_back(page);
        }
    }
    for (; near > 0; --near) {
        around.pop_front();
    }
    return found;
}

enum class verdict { look_lower, found, at_zero, chained, out_of_range };

// Decides whether `c` is the stream's last page, or a page of the stream at position 0 (`at_zero`,
// which readers take for the end if audio lies below it). A verified candidate that a lower page's
// body covers is no page: bytes inside a packet that happen to form one. `around` holds the candidates
// below `c`, highest first, that claim a page with another pattern inside it, not yet verified.
verdict decide(tail_window& window, candidate& c, std::deque<candidate*>& around, std::deque<cover>& covers,
               std::uint32_t serial, std::uint64_t highest)
{
    if (!c.extent) {
        return verdict::look_lower;  // it would run past the end of the file
    }
    // Only a candidate that would end the scan needs to be a page. One that begins a stream above
    // the last page would be a chained file's next link, whose rate may differ from the first
    // page's. Pages of other multiplexed streams give no length, nor do pages on which no packet
    // ends (-1) or that end no sample (0, as the header pages do).
    // A page of another version of the format is never the stream's own, which readers refuse;
    // it may still lie around others, or begin a stream.
    const page_view page(window.bytes(c.position, c.extent->header_length));
    const bool own = page.serial() == serial && page.version() == 0;
    const bool positioned = own && page.granule() != no_granule_position && page.granule() != 0;
    const bool at_zero = own && page.granule() == 0;
    if (!page.begins_stream() && !positioned && !at_zero) {
        return verdict::look_lower;
    }
    // One that a page covers is passed over before its own checksum is worked out.
    if (covered(window, c.position, around, covers) || !verifies(window, c)) {
        return verdict::look_lower;  // chance bytes inside a packet, a damaged or a cut page
    }
    if (at_zero && !page.begins_stream()) {
        return verdict::at_zero;  // a page of the stream's own that ends no sample, as the headers do
    }
    if (page.begins_stream()) {
        return verdict::chained;
    }
    // A position the caller can't write over (such as a negative one) would keep what it holds.
    return page.granule() <= highest ? verdict::found : verdict::out_of_range;
}

// The offsets in [from, to) at which "OggS" starts, in ascending order, whatever the version byte
// after it: libogg's sync, and the forward read, take a page of any version for a page, which
// lies around what is inside it. The pattern may run on into the bytes held above `to`.
void find_patterns(const tail_window& window, std::int64_t from, std::int64_t to, std::vector<std::int64_t>& found)
{
    constexpr std::size_t length = capture_length - 1;
    const auto bytes = window.bytes(from, to - from + static_cast<std::int64_t>(length) - 1);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string_view pattern(reinterpret_cast<const char*>(capture_pattern.data()), length);
    found.clear();
    // A forward search finds the pattern's first byte with memchr, far faster than a byte loop.
    for (auto at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + 1)) {
        found.push_back(from + static_cast<std::int64_t>(at));
    }
}

}  // namespace

std::optional<last_page> find_last_page(std::streambuf& stream, std::uint32_t serial, std::int64_t lowest,
                                        std::uint64_t highest, last_page_error& error, const hole_finder& hole_below)
{
    const auto size = stream.pubseekoff(0, std::ios::end);
    if (size == std::streampos(std::streamoff(-1)) || std::streamoff(size) > max_file_size) {
        error = last_page_error::unreadable;
        return std::nullopt;
    }
    tail_window window(stream, std::streamoff(size));
    if (!window.usable()) {
        error = last_page_error::unreadable;
        return std::nullopt;
    }

    // Candidates are decided from the highest offset down. Deciding one needs every page in the
    // largest page's length below it, so the search for patterns runs that far ahead: `pending`
    // holds the candidates found but not yet decided, highest first; `around` points to those of
    // them that claim a page with another pattern inside it, not yet verified; `covers` holds the
    // verified pages among those.
    std::deque<candidate> pending;  // its elements stay in place while others are added and taken
    std::deque<candidate*> around;
    std::deque<cover> covers;
    std::vector<std::int64_t> patterns;  // in the block being searched, not yet looked at
    std::int64_t above = window.end();   // the nearest pattern above the one looked at
    std::int64_t searched = window.low();  // every pattern from here up has been looked at
    std::int64_t restart = -1;             // where the window goes on below a hole, once it may
    bool zero_above = false;               // a page of the stream at 0 lies above the candidates left
    while (true) {
        while (!pending.empty() && std::max<std::int64_t>(0, pending.front().position - largest_page_length) >= searched) {
            // A page lies around candidates above it only: none from this one up is of more use.
            while (!around.empty() && around.front()->position >= pending.front().position) {
                around.pop_front();
            }
            const verdict v = pending.front().position >= lowest
                                  ? decide(window, pending.front(), around, covers, serial, highest)
                                  : verdict::look_lower;
            const candidate c = pending.front();
            pending.pop_front();
            switch (v) {
            case verdict::look_lower:
                continue;
            case verdict::at_zero:
                zero_above = true;
                continue;
            case verdict::found: {
                // Readers take the stream's length from its highest page with a position: one at 0
                // above its audio, which the tool would neither judge nor write.
                if (zero_above) {
                    error = last_page_error::end_at_zero;
                    return std::nullopt;
                }
                const auto page = window.bytes(c.position, c.extent->length());
                return last_page{c.position, c.extent->header_length, c.extent->body_length, window.end(),
                                 std::vector<std::uint8_t>(page.begin(), page.end())};
            }
            case verdict::chained:
                error = last_page_error::chained;
                return std::nullopt;
            case verdict::out_of_range:
                error = last_page_error::not_found;
                return std::nullopt;
            }
        }

        if (patterns.empty()) {
            if (window.low() == 0) {
                error = last_page_error::not_found;  // every candidate is decided: none was the last page
                return std::nullopt;
            }
            if (restart >= 0) {
                window.restart_below(restart);
                restart = -1;
            } else if (hole_below) {
                // A hole holds zeros, so no page starts in it. One longer than two largest pages is
                // passed over, but for a largest page's length at its foot, where a page that starts
                // below may end. The pending candidates lie above it, a largest page or more: none
                // has a page in the hole below it, so all are decided before the window goes on.
                const std::int64_t top = std::min(window.low(), window.end());
                const std::int64_t foot = hole_below(top);
                if (foot >= 0 && top - foot > 2 * largest_page_length) {
                    restart = foot + largest_page_length;
                    searched = restart;
                    continue;
                }
            }
            // Kept: the pending candidates' pages, and room for pages that start in the new block.
            const std::int64_t upper = pending.empty() ? window.low() : pending.front().position;
            const std::int64_t block_end = window.low();
            if (window.load_below(upper + largest_page_length) < 0) {
                error = last_page_error::unreadable;
                return std::nullopt;
            }
            find_patterns(window, window.low(), block_end, patterns);
            if (patterns.empty()) {
                searched = window.low();
            }
            continue;
        }

        // A pattern with another one inside the page it claims may be a page around that one: it is
        // verified if a page above it would end the scan. Any other only if it comes to be decided.
        // One too low to be the last page is kept too, as a page that may lie around others.
        candidate c{patterns.back(), std::nullopt};
        patterns.pop_back();
        c.extent = claimed_extent(window.bytes(c.position, lacing_offset + 255), window.end() - c.position);
        pending.push_back(c);
        if (c.extent && above < c.position + c.extent->length()) {
            around.push_back(&pending.back());
        }
        above = c.position;
        searched = patterns.empty() ? window.low() : patterns.back() + 1;
    }
}

}  // namespace kestrune
