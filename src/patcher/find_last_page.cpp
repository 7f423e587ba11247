#include <algorithm>
#include <vector>

#include "ogg/byte_order.h"
#include "ogg/page_crc.h"
#include "patcher/messages.h"
#include "patcher/patcher.h"
#include "patcher/seek.h"

namespace kestrune {
namespace {

// The smallest first page the tool accepts (27 + 1 + 30 bytes) ends here: no page can start lower.
constexpr std::int64_t lowest_candidate = 58;
// The first candidate lies this many bytes before the end of the file.
constexpr std::int64_t first_candidate_from_end = 6;
// The tail is read in blocks this large: one holds the largest page (27 + 255 + 255 × 255 bytes).
constexpr std::int64_t block_size = std::int64_t{66} * 1024;

enum class verdict { page, not_a_page, unreadable, checksum_unreadable };

// Reads the header, segment table and body of the candidate page at `position`, whose first five
// bytes matched the capture pattern, and compares its checksum with the one it stores. On a match
// `header` holds the page header as stored and `page` says where it lies.
verdict check_candidate(std::streambuf& stream, std::int64_t position, ogg_page_header& header, last_page& page,
                        std::ostream& out)
{
    constexpr auto rest = static_cast<std::streamsize>(fixed_header_length - capture_length);
    std::copy(capture_pattern.begin(), capture_pattern.end(), header.begin() + capture_offset);
    if (!seek_to(stream, position + static_cast<std::int64_t>(capture_length)) ||
        stream.sgetn(reinterpret_cast<char*>(header.data() + capture_length), rest) != rest) {
        return verdict::unreadable;
    }
    std::uint32_t header_length = 0;
    const std::uint32_t body_length = read_segment_table(stream, header, header_length);
    if (body_length == 0) {
        return verdict::unreadable;
    }

    const auto checksum = std::span(header).subspan(checksum_offset, checksum_width);
    const auto stored = read_le(checksum);
    const auto computed = page_crc(header, header_length, body_length, stream, out);
    if (!computed) {
        return verdict::checksum_unreadable;
    }
    if (*computed != stored) {
        return verdict::not_a_page;
    }
    write_le(checksum, stored);
    page = {position, header_length, body_length};
    return verdict::page;
}

}  // namespace

std::optional<last_page> find_last_page(std::streambuf& stream, ogg_page_header& header, std::ostream& out)
{
    const auto end = stream.pubseekoff(0, std::ios::end);
    if (end == std::streampos(std::streamoff(-1))) {
        out << message::cannot_read_last_header;
        return std::nullopt;
    }

    // Candidates run from the highest offset down. `block` holds the file bytes from block_start
    // to block_end; each load overlaps the one above by four bytes, so a capture pattern that
    // straddles two blocks is still seen whole.
    std::vector<std::uint8_t> block;
    std::int64_t block_start = 0;
    std::int64_t block_end = 0;
    constexpr auto pattern_length = static_cast<std::int64_t>(capture_length);

    for (std::int64_t position = std::streamoff(end) - first_candidate_from_end; position >= lowest_candidate;) {
        if (position < block_start || position + pattern_length > block_end) {
            block_end = position + pattern_length;
            block_start = std::max(lowest_candidate, block_end - block_size);
            const auto length = static_cast<std::streamsize>(block_end - block_start);
            block.resize(static_cast<std::size_t>(length));
            if (!seek_to(stream, block_start) ||
                stream.sgetn(reinterpret_cast<char*>(block.data()), length) != length) {
                out << message::cannot_read_last_header;
                return std::nullopt;
            }
        }

        // The highest match that starts at or below `position`.
        const auto first = block.begin();
        const auto last = first + (position - block_start + pattern_length);
        const auto match = std::find_end(first, last, capture_pattern.begin(), capture_pattern.end());
        if (match == last) {
            position = block_start - 1;
            continue;
        }
        const std::int64_t candidate = block_start + (match - first);

        last_page page{};
        switch (check_candidate(stream, candidate, header, page, out)) {
        case verdict::page:
            return page;
        case verdict::not_a_page:  // chance bytes inside a packet, or a damaged page: look lower
            position = candidate - 1;
            break;
        case verdict::unreadable:
            out << message::cannot_read_last_header;
            return std::nullopt;
        case verdict::checksum_unreadable:  // page_crc has said why
            return std::nullopt;
        }
    }
    out << message::no_last_page;
    return std::nullopt;
}

}  // namespace kestrune
