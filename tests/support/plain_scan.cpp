/*
 * Walks down from the end of the file and lets the first page that decides the outcome return the
 * verdict.
 */
#include "plain_scan.h"

#include <cstdint>

#include "invariant.h"
#include "ogg_builder.h"

namespace test {

plain_verdict plain_last_page(const std::string& bytes)
{
    const std::string no_last_page = "Could not find last ogg page.\n";
    const auto serial = get_le(bytes, 14, 4);
    verified_pages pages(bytes);
    bool zero_above = false;
    // For a file under 6 bytes the subtraction wraps to a huge value, which `at < bytes.size()`
    // turns into no pass at all.
    for (std::size_t at = bytes.size() - 6; at >= 58 && at < bytes.size(); --at) {
        if (!pages.at(at) || pages.inside_lower_page(at)) {
            continue;
        }
        if ((static_cast<unsigned char>(bytes[at + 5]) & 0x02U) != 0) {
            return {std::nullopt, "Chained ogg files are not supported.\n"};
        }
        const auto granule = get_le(bytes, at + 6, 8);
        const bool own = get_le(bytes, at + 14, 4) == serial && bytes[at + 4] == '\0';
        // The scan runs downwards, so a zero position met earlier lies above the page that is
        // judged now.
        zero_above = zero_above || (own && granule == 0);
        if (own && granule != ~std::uint64_t{0} && granule != 0) {
            if (get_le(bytes, at + 12, 2) != 0 || zero_above) {
                return {std::nullopt, no_last_page};
            }
            return {at, ""};
        }
    }
    return {std::nullopt, no_last_page};
}

}  // namespace test
