#include "ogg/byte_order.h"
#include "ogg/page_crc.h"
#include "patcher/messages.h"
#include "patcher/patcher.h"
#include "patcher/seek.h"

namespace kestrune {

int patch_last_page(std::filebuf& file, ogg_page_header& header, std::uint32_t sample_rate, std::ostream& out)
{
    const auto page = find_last_page(file, header, out);
    if (!page) {
        return 1;
    }

    // Bytes 12 and 13, the top of the 64-bit granule position, are neither read nor changed.
    const auto granule = std::span(header).subspan(granule_offset, granule_patch_width);
    out << "Old song length:" << read_le(granule) / sample_rate << " seconds.\n";
    write_le(granule, std::uint64_t{sample_rate} * TARGET_SECONDS);

    if (!seek_to(file, page->position + page->header_length)) {
        out << message::cannot_read_last_header;
        return 1;
    }
    const auto checksum = page_crc(header, page->header_length, page->body_length, file, out);
    if (!checksum) {
        return 1;
    }
    write_le(std::span(header).subspan(checksum_offset, checksum_width), *checksum);

    // With a buffered stream an I/O error may show only at the flush or the close, so all three
    // steps are checked before success is reported.
    const auto length = static_cast<std::streamsize>(page->header_length);
    const bool written = seek_to(file, page->position) &&
                         file.sputn(reinterpret_cast<const char*>(header.data()), length) == length &&
                         file.pubsync() == 0;
    const bool closed = file.close() != nullptr;
    if (!written || !closed) {
        out << message::write_failed;
        return 1;
    }
    out << message::patched;
    return 0;
}

}  // namespace kestrune
