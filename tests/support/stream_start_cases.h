// Crafted files whose Vorbis stream starts later than position 0, or whose pages are irregular, with
// the start the tool must measure from and the audio's end. Shared by the tool's own tests and the check by libvorbisfile.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace test {

inline constexpr std::uint64_t start_case_rate = 44100;
// Every case's last page carries this position: 300 s.
inline constexpr std::uint64_t start_case_last_position = 300 * start_case_rate;

struct start_case {
    const char* name;
    std::string file;
    std::uint64_t start;  // where the stream starts, in samples, as the tool must measure it
    // Whether libvorbisfile measures the same start: it reads on past damage that makes the tool
    // fall back to 0, and refuses a setup header that does not parse.
    bool as_libvorbisfile;
    // The audio's end as the tool must measure it: the position that the audio packets reach by
    // the end of the last page. Nothing where it must be unknown.
    std::optional<std::uint64_t> end;
    // Whether a stream begins after the headers: check and restore refuse the file as chained.
    bool chained = false;
};

inline void PrintTo(const start_case& c, std::ostream* os) { *os << c.name; }

std::vector<start_case> stream_start_cases();

}  // namespace test
