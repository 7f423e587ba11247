// libFuzzer target: any byte string as a file's contents, patched in memory as the tool patches a
// file; the run must keep the file invariant, and never crash or hang. The file stream itself is
// the tests' business: here the bytes live in a string buffer, which keeps each run cheap.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "invariant.h"
#include "patcher/patcher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string before(reinterpret_cast<const char*>(data), size);
    std::stringbuf file(before, std::ios::in | std::ios::out | std::ios::binary);
    std::ostringstream out;

    const int status = kestrune::exit_status(kestrune::process_stream(file, kestrune::mode::patch, out));

    const std::string after = file.str();
    if (const auto violation = test::invariant_violation(before, after, status)) {
        std::cerr << "invariant broken: " << *violation << "\noutput:\n" << out.str();
        std::abort();
    }
    return 0;
}
