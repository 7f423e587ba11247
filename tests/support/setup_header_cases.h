// Small setup headers for two channels, each breaking one rule that a decoder checks when it
// unpacks the header (or none), with the section of Vorbis I that states the rule.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ogg_builder.h"

namespace test {

struct setup_case {
    const char* name;
    const char* section;
    setup_fields fields;
    bool accepted;
};

std::vector<setup_case> setup_cases();

inline void PrintTo(const setup_case& c, std::ostream* os) { *os << c.name; }

}  // namespace test
