// What a correct patch looks like, checked against the untouched original.
#pragma once

#include <cstdint>
#include <string>

namespace test {

// Checks that `patched` differs from `original` only at bytes 6-11 and 22-25 of the page at
// `page_offset`, that those granule bytes hold `granule` and that the page's checksum verifies.
void expect_patched_page(const std::string& original, const std::string& patched, std::size_t page_offset,
                         std::uint64_t granule);

}  // namespace test
