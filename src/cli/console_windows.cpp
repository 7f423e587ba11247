// The console window on Windows, behind cli/console_wait.h.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <limits>

#include "cli/console_wait.h"
#include "print/messages.h"

namespace kestrune {

console_facts this_console()
{
    // The count is that of all processes attached, even when more than the list holds.
    DWORD list[2];
    DWORD mode = 0;
    return {
        .processes_attached = GetConsoleProcessList(list, 2),
        .input_is_console = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0,
        .output_is_console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0,
    };
}

void hold_own_console(std::ostream& out, std::istream& in)
{
    if (!waits_for_enter(this_console())) {
        return;
    }
    out << '\n' << message::press_enter << std::flush;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

}  // namespace kestrune
