#include <algorithm>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "ogg/byte_order.h"
#include "ogg/page_crc.h"
#include "ogg/seek.h"
#include "patcher/messages.h"
#include "patcher/patcher.h"

namespace kestrune {
namespace {

// The smallest first page the tool accepts (27 + 1 + 30 bytes) ends here: no page can start lower.
constexpr std::int64_t lowest_candidate = 58;
// The first candidate lies this many bytes before the end of the file.
constexpr std::int64_t first_candidate_from_end = 6;
// The tail is read in blocks this large: one holds the largest page (27 + 255 + 255 × 255 bytes).
constexpr std::int64_t block_size = std::int64_t{66} * 1024;
constexpr auto pattern_length = static_cast<std::int64_t>(capture_length);

enum class verdict { page, not_a_page, unreadable, checksum_unreadable };

// Reads the header, segment table and body of the candidate page at `position`, whose first five
// bytes matched the capture pattern, and compares its checksum with the one it stores. A page whose
// header, lacing values or body would run past `end` is no page: a file cut short inside its last
// page keeps the pages below it. On a match `header` holds the page header as stored and `page`
// says where it lies; the unreadable verdicts mean a read failed inside the file.
verdict check_candidate(std::streambuf& stream, std::int64_t position, std::int64_t end, ogg_page_header& header,
                        last_page& page, std::ostream& out)
{
    constexpr auto rest = static_cast<std::streamsize>(fixed_header_length - capture_length);
    if (position + static_cast<std::int64_t>(lacing_offset) > end) {
        return verdict::not_a_page;
    }
    std::copy(capture_pattern.begin(), capture_pattern.end(), header.begin() + capture_offset);
    if (!seek_to(stream, position + pattern_length) ||
        stream.sgetn(reinterpret_cast<char*>(header.data() + capture_length), rest) != rest) {
        return verdict::unreadable;
    }
    header[segment_count_offset] = 0;
    std::uint32_t header_length = 0;
    const std::uint32_t body_length = read_segment_table(stream, header, header_length);
    if (header_length == 0) {
        // Lacing values that would run past the end make no page; any other short read failed.
        const auto lacing_end = position + static_cast<std::int64_t>(lacing_offset) + header[segment_count_offset];
        return lacing_end > end ? verdict::not_a_page : verdict::unreadable;
    }
    if (position + std::int64_t{header_length} + std::int64_t{body_length} > end) {
        return verdict::not_a_page;
    }

    // A page with an empty body is a page too: its checksum covers its header alone.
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

// One block of the file's tail and the offsets in it at which the capture pattern starts, in
// ascending order; candidates are taken from the back.
struct tail_block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::int64_t start = 0;
    std::vector<std::int64_t> matches;
};

// Reads the bytes from max(lowest_candidate, end - block_size) up to `end` into `block` and lists
// the pattern's starts among them. The stream is left behind the block; false when it can't be read.
bool load_block(std::streambuf& stream, tail_block& block, std::int64_t end)
{
    block.start = std::max(lowest_candidate, end - block_size);
    const auto length = static_cast<std::streamsize>(end - block.start);
    auto* bytes = reinterpret_cast<char*>(block.bytes.get());
    if (!seek_to(stream, block.start) || stream.sgetn(bytes, length) != length) {
        return false;
    }
    // A forward search finds the pattern's first byte with memchr, far faster than a byte loop.
    const std::string_view text(bytes, static_cast<std::size_t>(length));
    const std::string_view pattern(reinterpret_cast<const char*>(capture_pattern.data()), capture_pattern.size());
    block.matches.clear();
    for (auto at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + 1)) {
        block.matches.push_back(block.start + static_cast<std::int64_t>(at));
    }
    return true;
}

}  // namespace

std::optional<last_page> find_last_page(std::streambuf& stream, ogg_page_header& header, std::uint32_t serial,
                                        std::ostream& out)
{
    const auto end = stream.pubseekoff(0, std::ios::end);
    tail_block block;
    block.bytes.reset(new (std::nothrow) std::uint8_t[block_size]);
    if (end == std::streampos(std::streamoff(-1)) || !block.bytes) {
        out << message::cannot_read_last_header;
        return std::nullopt;
    }

    // Candidates run from the highest offset down. Each block ends four bytes above the start of
    // the one before, so a capture pattern that straddles two blocks is still seen whole.
    std::int64_t block_end = std::streamoff(end) - first_candidate_from_end + pattern_length;
    while (true) {
        if (block.matches.empty()) {
            if (block_end - pattern_length < lowest_candidate) {
                out << message::no_last_page;
                return std::nullopt;
            }
            if (!load_block(stream, block, block_end)) {
                out << message::cannot_read_last_header;
                return std::nullopt;
            }
            block_end = block.start + pattern_length - 1;
            continue;
        }
        const std::int64_t candidate = block.matches.back();
        block.matches.pop_back();

        last_page page{};
        switch (check_candidate(stream, candidate, std::streamoff(end), header, page, out)) {
        case verdict::page:
            break;
        case verdict::not_a_page:  // chance bytes inside a packet, a damaged or a cut page: look lower
            continue;
        case verdict::unreadable:
            out << message::cannot_read_last_header;
            return std::nullopt;
        case verdict::checksum_unreadable:  // page_crc has said why
            return std::nullopt;
        }

        // A page that begins a stream above the last one: a new link of a chained file begins
        // here, and its rate may differ from the first page's.
        if ((header[flags_offset] & begins_stream_flag) != 0) {
            out << message::chained;
            return std::nullopt;
        }
        // Pages of other multiplexed streams, and pages on which no packet ends, give no length.
        const auto page_serial = read_le(std::span(header).subspan(serial_offset, serial_width));
        const auto granule = read_le(std::span(header).subspan(granule_offset, granule_width));
        if (page_serial == serial && granule != no_granule_position) {
            return page;
        }
    }
}

}  // namespace kestrune
