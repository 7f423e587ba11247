// Tails crafted to be costly or misleading after a first page: runs of page starts, headers that
// claim the largest body, pages nested in pages, and deterministic mixtures of them with real,
// false and cut pages. Small enough for a scan that checks every candidate bit by bit.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace test {

struct tail_case {
    std::string name;
    std::string file;
};

inline void PrintTo(const tail_case& c, std::ostream* os) { *os << c.name; }

std::vector<tail_case> crafted_tails();

}  // namespace test
