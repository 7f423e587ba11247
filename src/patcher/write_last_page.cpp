#include "ogg/byte_order.h"
#include "ogg/page_crc.h"
#include "ogg/seek.h"
#include "patcher/patcher.h"

namespace kestrune {

bool write_last_page(std::streambuf& file, const last_page& page, ogg_page_header& header, std::uint64_t granule)
{
    const ogg_page_header stored = header;
    write_le(std::span(header).subspan(granule_offset, granule_patch_width), granule);

    // The stored checksum has been verified over the whole page; the new one follows from it and
    // the change to the header alone, so the body is not read a second time.
    const auto length = page.header_length;
    const auto checksum = std::span(header).subspan(checksum_offset, checksum_width);
    write_le(checksum, page_crc_after_change(static_cast<std::uint32_t>(read_le(checksum)),
                                             std::span(stored).first(length), std::span(header).first(length),
                                             page.body_length));

    // With a buffered stream an I/O error may show only at the flush (or at the close, which the
    // owner of a file checks), so the flush is checked too.
    const auto count = static_cast<std::streamsize>(length);
    return seek_to(file, page.position) && file.sputn(reinterpret_cast<const char*>(header.data()), count) == count &&
           file.pubsync() == 0;
}

}  // namespace kestrune
