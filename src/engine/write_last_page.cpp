#include <algorithm>
#include <memory>
#include <new>

#include "ogg/byte_order.h"
#include "ogg/page_crc.h"
#include "ogg/seek.h"
#include "engine/engine.h"

namespace kestrune {

write_result write_last_page(std::streambuf& file, const last_page& page, std::uint64_t granule)
{
    // Another program may have changed the file since it was read: look again right before the
    // write, so that stale bytes never land on a file that is no longer the one verified.
    const auto looked = look_again(file, page);
    return looked ? *looked : write_header(file, page, granule);
}

std::optional<write_result> look_again(std::streambuf& file, const last_page& page)
{
    const auto size = file.pubseekoff(0, std::ios::end);
    if (size == std::streampos(std::streamoff(-1))) {
        return write_result::unreadable;
    }
    if (std::streamoff(size) != page.file_size) {
        return write_result::changed;
    }
    const auto length = static_cast<std::streamsize>(page.bytes.size());
    const std::unique_ptr<std::uint8_t[]> now(new (std::nothrow) std::uint8_t[page.bytes.size()]);
    if (!now || !seek_to(file, page.position) || file.sgetn(reinterpret_cast<char*>(now.get()), length) != length) {
        return write_result::unreadable;
    }
    if (!std::equal(page.bytes.begin(), page.bytes.end(), now.get())) {
        return write_result::changed;
    }
    return std::nullopt;
}

write_result write_header(std::streambuf& file, const last_page& page, std::uint64_t granule)
{
    // The new header is the one looked at, changed in its position. The stored checksum has been
    // verified over the whole page; the new one follows from it and the change to the header alone.
    const page_view read = page.view();
    ogg_page_header header{};
    std::copy(read.header().begin(), read.header().end(), header.begin());
    const auto changed = std::span(header).first(read.header_length());
    write_le(changed.subspan(granule_offset, granule_patch_width), granule);
    write_le(changed.subspan(checksum_offset, checksum_width),
             page_crc_after_change(read.checksum(), read.header(), changed, page.body_length));

    // With a buffered stream an I/O error may show only at the flush (or at the close, which the
    // owner of a file checks), so the flush is checked too.
    const auto count = static_cast<std::streamsize>(changed.size());
    return seek_to(file, page.position) && file.sputn(reinterpret_cast<const char*>(changed.data()), count) == count &&
                   file.pubsync() == 0
               ? write_result::written
               : write_result::failed;
}

}  // namespace kestrune
