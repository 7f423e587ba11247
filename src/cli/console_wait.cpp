#include "cli/console_wait.h"

namespace kestrune {

bool waits_for_enter(const console_facts& console)
{
    // A shell, or the terminal's own process, shares any console it started the tool in.
    return console.processes_attached == 1 && console.input_is_console && console.output_is_console;
}

}  // namespace kestrune
