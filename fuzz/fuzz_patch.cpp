// libFuzzer target: any byte string as a file's contents, through the tool's whole run on a
// temporary copy; the run must keep the file invariant, and never crash or hang.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "invariant.h"
#include "ogg_builder.h"

namespace {

const std::filesystem::path& scratch_path()
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kestrune-fuzz-" + std::to_string(std::random_device{}()) + ".ogg");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string before(reinterpret_cast<const char*>(data), size);
    test::write_file(scratch_path(), before);

    const auto result = test::run_tool({scratch_path()});

    const std::string after = test::read_file(scratch_path());
    if (const auto violation = test::invariant_violation(before, after, result.status)) {
        std::cerr << "invariant broken: " << *violation << "\noutput:\n" << result.output;
        std::abort();
    }
    return 0;
}
