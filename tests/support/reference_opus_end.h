// The audio's end of an Ogg Opus stream counted independently of the tool, with libogg's framing,
// libopusfile's header parse (opus_head_parse) and libopus's opus_packet_get_nb_samples, by the
// rules the tool follows: for the differential fuzz target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace test {

struct reference_opus_end {
    std::optional<std::uint64_t> end;
    bool chained = false;
    bool judged = true;      // false for a header libopusfile does not parse (a family of its own)
    long last_packet = 0;    // the last packet's samples, which may lie above the stored end
};

// The count over the bytes up to `limit`, the end of the last page, which starts at `last_page`:
// the rules of reference_end.h, with Opus's two headers (the identification header alone on the
// stream's first page, the comment header ending its page) and each audio packet's samples.
reference_opus_end reference_opus(const std::string& bytes, std::uint32_t serial, long last_page, long limit);

}  // namespace test
