#include <algorithm>
#include <memory>
#include <new>

#include "ogg/byte_order.h"
#include "ogg/page_crc.h"
#include "ogg/seek.h"
#include "engine/engine.h"

namespace kestrune {
namespace {

// Whether the file still holds `page` exactly as it was verified, at the same size. Reads the
// page again through `file`, past any bytes held from earlier reads.
write_result still_as_verified(std::streambuf& file, const last_page& page)
{
    const auto size = file.pubseekoff(0, std::ios::end);
    if (size == std::streampos(std::streamoff(-1))) {
        return write_result::unreadable;
    }
    if (std::streamoff(size) != page.file_size) {
        return write_result::changed;
    }
    const auto length = static_cast<std::streamsize>(page.bytes.size());
    const std::unique_ptr<char[]> now(new (std::nothrow) char[page.bytes.size()]);
    if (!now || !seek_to(file, page.position) || file.sgetn(now.get(), length) != length) {
        return write_result::unreadable;
    }
    return std::equal(page.bytes.begin(), page.bytes.end(), reinterpret_cast<const std::uint8_t*>(now.get()))
               ? write_result::written
               : write_result::changed;
}

}  // namespace

write_result write_last_page(std::streambuf& file, const last_page& page, ogg_page_header& header,
                             std::uint64_t granule)
{
    const ogg_page_header stored = header;
    write_le(std::span(header).subspan(granule_offset, granule_patch_width), granule);

    // The stored checksum has been verified over the whole page; the new one follows from it and
    // the change to the header alone.
    const auto length = page.header_length;
    const auto checksum = std::span(header).subspan(checksum_offset, checksum_width);
    write_le(checksum, page_crc_after_change(static_cast<std::uint32_t>(read_le(checksum)),
                                             std::span(stored).first(length), std::span(header).first(length),
                                             page.body_length));

    // Another program may have changed the file since it was read: look again right before the
    // write, so that stale bytes never land on a file that is no longer the one verified.
    const auto check = still_as_verified(file, page);
    if (check != write_result::written) {
        return check;
    }
    // With a buffered stream an I/O error may show only at the flush (or at the close, which the
    // owner of a file checks), so the flush is checked too.
    const auto count = static_cast<std::streamsize>(length);
    return seek_to(file, page.position) && file.sputn(reinterpret_cast<const char*>(header.data()), count) == count &&
                   file.pubsync() == 0
               ? write_result::written
               : write_result::failed;
}

}  // namespace kestrune
