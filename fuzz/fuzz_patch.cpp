// libFuzzer target: any byte string as a file's contents, patched in memory as the tool patches a
// file, then restored, and the original restored too; each run must keep the file invariant, and
// never crash or hang. A restore after the patch must leave a file that checks as agreeing. The
// file stream itself is the tests' business: here the bytes live in a string buffer, which keeps
// each run cheap.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "support/invariant.h"
#include "engine/engine.h"
#include "print/text.h"

namespace {

// Runs the tool on `bytes` in `what` mode; gives the bytes after the run and the outcome.
std::pair<std::string, kestrune::outcome> run_on(const std::string& bytes, kestrune::mode what, std::string& lines)
{
    std::stringbuf file(bytes, std::ios::in | std::ios::out | std::ios::binary);
    const auto report = kestrune::process_stream(file, what);
    std::ostringstream out;
    kestrune::print_text(report, out);
    lines += out.str();
    return {file.str(), report.result};
}

void fail(const std::string& what, const std::string& lines)
{
    std::cerr << "invariant broken: " << what << "\noutput:\n" << lines;
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using kestrune::mode;
    using kestrune::outcome;
    const std::string before(reinterpret_cast<const char*>(data), size);
    std::string lines;

    const auto [patched, patch] = run_on(before, mode::patch, lines);
    if (const auto violation = test::invariant_violation(before, patched, kestrune::exit_status(patch))) {
        fail("patch: " + *violation, lines);
    }
    const auto [restored_original, restore_original] = run_on(before, mode::restore, lines);
    if (const auto violation = test::invariant_violation(before, restored_original, kestrune::exit_status(restore_original),
                                                         test::run_kind::restore)) {
        fail("restore: " + *violation, lines);
    }
    if (patch != outcome::written) {
        return 0;
    }
    const auto [restored, restore] = run_on(patched, mode::restore, lines);
    if (const auto violation =
            test::invariant_violation(patched, restored, kestrune::exit_status(restore), test::run_kind::restore)) {
        fail("restore after the patch: " + *violation, lines);
    }
    if (restore == outcome::written || restore == outcome::unchanged) {
        if (const auto [checked, check] = run_on(restored, mode::check, lines); check != outcome::agrees || checked != restored) {
            fail("a restore after the patch does not check as agreeing", lines);
        }
    }
    return 0;
}
