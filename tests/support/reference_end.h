// The audio's end of a Vorbis stream counted independently of the tool, with libogg's framing
// (ogg_sync, ogg_stream) and libvorbis's header parse and vorbis_packet_blocksize, by the rules the
// tool follows: for the differential fuzz target and the tests on real files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace test {

struct reference_end {
    std::optional<std::uint64_t> end;
    bool chained = false;
    long long_block = 0;
};

// The count over the bytes up to `limit`, the end of the last page, which starts at `last_page`:
// bytes that are no page are passed over as libogg's sync passes them, but no page of the stream
// may be lost among them; the stream's own pages must be of version 0 and in order after the first
// audio packet, packets continue across pages exactly when the flags say so, no stream may begin
// after the first audio packet nor this one again after the headers, and the headers must be ones
// libvorbis accepts.
reference_end reference(const std::string& bytes, std::uint32_t serial, long last_page, long limit);

}  // namespace test
