#include "ogg/byte_order.h"
#include "ogg/page_crc.h"
#include "ogg/seek.h"
#include "patcher/messages.h"
#include "patcher/patcher.h"
#include "vorbis/stream_start.h"

namespace kestrune {
namespace {
// The largest granule position that header bytes 6 to 11 hold.
constexpr std::uint64_t max_patched_granule = (std::uint64_t{1} << (8U * granule_patch_width)) - 1U;
}  // namespace

int patch_last_page(std::streambuf& file, ogg_page_header& header, const vorbis_stream& stream, std::ostream& out)
{
    const auto page = find_last_page(file, header, stream.serial, out);
    if (!page) {
        return 1;
    }

    // Bytes 12 and 13, the top of the 64-bit granule position, are not changed.
    const ogg_page_header stored = header;
    const auto granule = std::span(header).subspan(granule_offset, granule_patch_width);
    const std::uint64_t last = read_le(granule);
    const std::uint64_t target = std::uint64_t{stream.sample_rate} * TARGET_SECONDS;

    // Players measure from the stream's first sample. A start beyond the last position, or one
    // that would carry the new position past the six bytes written, is taken as 0.
    const std::int64_t page_length = std::int64_t{page->header_length} + std::int64_t{page->body_length};
    std::uint64_t start = find_stream_start(file, stream.serial, page->position, page->position + page_length);
    if (start > last || start + target > max_patched_granule) {
        start = 0;
    }
    // Every line so far must have reached standard output before the file is touched: a run whose
    // report is lost changes nothing.
    out << "Old song length:" << (last - start) / stream.sample_rate << " seconds.\n";
    if (!out.flush()) {
        return 1;
    }
    write_le(granule, start + target);

    // The stored checksum has just been verified over the whole page; the new one follows from it
    // and the change to the header alone, so the body is not read a second time.
    const auto length = page->header_length;
    const auto checksum = std::span(header).subspan(checksum_offset, checksum_width);
    write_le(checksum, page_crc_after_change(static_cast<std::uint32_t>(read_le(checksum)),
                                             std::span(stored).first(length), std::span(header).first(length),
                                             page->body_length));

    // With a buffered stream an I/O error may show only at the flush (or at the close, which the
    // owner of a file checks), so the flush is checked too.
    const auto count = static_cast<std::streamsize>(length);
    const bool written = seek_to(file, page->position) &&
                         file.sputn(reinterpret_cast<const char*>(header.data()), count) == count &&
                         file.pubsync() == 0;
    if (!written) {
        out << message::write_failed;
        return 1;
    }
    return 0;
}

}  // namespace kestrune
