// A console window of the tool's own, as a double-click or a drop in Explorer opens, closes when
// the tool ends: there it waits for Enter, so that its lines can be read.
#pragma once

#include <istream>
#include <ostream>

namespace kestrune {

// What the process knows of its console when it ends.
struct console_facts {
    unsigned processes_attached = 0;  // processes sharing the console; 0 when there is none
    bool input_is_console = false;    // standard input reads from that console
    bool output_is_console = false;   // standard output writes to it
};

// True only for a console of the tool's own with both streams on it. A terminal, a shell's
// window, a script or any redirected stream never waits.
bool waits_for_enter(const console_facts& console);

#ifdef _WIN32
// The facts of this process's console, from the Windows console API (console_windows.cpp).
console_facts this_console();

// When waits_for_enter says so, prints an empty line and "Press Enter to close this window." on
// `out` and reads `in` up to the end of a line or of the stream.
void hold_own_console(std::ostream& out, std::istream& in);
#endif

}  // namespace kestrune
