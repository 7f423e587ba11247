/*
 * Runs waits_for_enter over a table of console facts and compares each answer with the expected
 * one; the one row that expects a wait holds 1, true, true.
 */
#include <gtest/gtest.h>

#include "cli/console_wait.h"

namespace {

struct console_case {
    const char* where;
    // Filled in order: a number that is 1 for the tool's own console, then whether input is on the
    // console, then whether output is.
    kestrune::console_facts console;
    bool waits;
};

// Only a console of the tool's own, with both streams on it, waits for Enter.
TEST(ConsoleWait, OnlyAConsoleOfItsOwnWaits)
{
    const console_case cases[] = {
        {"double-click or drop in Explorer", {1, true, true}, true},
        {"cmd.exe or PowerShell window", {2, true, true}, false},
        {"shell in a terminal, with its host", {3, true, true}, false},
        {"no console: started detached", {0, false, false}, false},
        {"own console, output to a file", {1, true, false}, false},
        {"own console, input from a file", {1, false, true}, false},
        {"own console, both redirected", {1, false, false}, false},
        {"shell's console, output piped", {2, true, false}, false},
        {"no console, facts inconsistent", {0, true, true}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kestrune::waits_for_enter(c.console), c.waits) << c.where;
    }
}

}  // namespace
