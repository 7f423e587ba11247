// libFuzzer target: the search for the last page past a hole. The input's last three bytes place
// a run of zeros inside the rest and give its length, 4 KiB to 1 MiB, so that it is often longer
// than the two largest pages a hole must exceed to be passed over. The patch, told that every
// 512-byte block of zeros is a hole, as a file system may store one, must print the same lines,
// give the same outcome and leave the same bytes as the patch that reads every byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "print/text.h"

namespace {

// The lowest offset from which every 512-byte block up to the one holding `at - 1` is zeros.
std::int64_t zero_blocks_below(const std::string& bytes, std::int64_t at)
{
    constexpr std::int64_t block = 512;
    const auto size = static_cast<std::int64_t>(bytes.size());
    std::int64_t low = std::min(at, size);
    while (low > 0) {
        const std::int64_t start = (low - 1) / block * block;
        const auto first = bytes.begin() + start;
        if (std::any_of(first, first + std::min(block, size - start), [](char c) { return c != 0; })) {
            break;
        }
        low = start;
    }
    return low < std::min(at, size) ? low : at;
}

struct run {
    std::string bytes;
    std::string lines;
    kestrune::outcome result;
};

run patch(const std::string& bytes, const kestrune::file_ops& ops)
{
    std::stringbuf file(bytes, std::ios::in | std::ios::out | std::ios::binary);
    const auto report = kestrune::process_stream(file, kestrune::mode::patch, ops);
    std::ostringstream out;
    kestrune::print_text(report, out);
    return {file.str(), out.str(), report.result};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    const std::string rest(reinterpret_cast<const char*>(data), size - 3);
    const std::uint8_t* knobs = data + size - 3;
    const std::size_t at = (knobs[0] | (std::size_t{knobs[1]} << 8U)) % (rest.size() + 1);
    const std::size_t length = (std::size_t{knobs[2]} + 1) * 4096;
    const std::string bytes = rest.substr(0, at) + std::string(length, '\0') + rest.substr(at);

    const run plain = patch(bytes, {});
    kestrune::file_ops holes;
    holes.hole_below = [&bytes](std::int64_t below) { return zero_blocks_below(bytes, below); };
    const run skipping = patch(bytes, holes);
    if (plain.result != skipping.result || plain.lines != skipping.lines || plain.bytes != skipping.bytes) {
        std::cerr << "passing over holes changed the patch\nreading every byte:\n"
                  << plain.lines << "passing over holes:\n"
                  << skipping.lines << "the bytes are " << (plain.bytes == skipping.bytes ? "" : "not ")
                  << "the same\n";
        std::abort();
    }
    return 0;
}
