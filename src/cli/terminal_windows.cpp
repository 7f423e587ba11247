// The terminal on Windows: the console of standard error's handle.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

#include "cli/terminal.h"

namespace kestrune {

bool error_is_terminal()
{
    DWORD mode = 0;
    // The call fails for a file or a pipe, so its success is the test; the mode itself is not
    // used.
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool output_is_error_terminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0 && error_is_terminal();
}

std::size_t error_terminal_columns()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) == 0) {
        return 0;
    }
    // Both edges lie inside the window: 0 to 119 makes 120 columns. A negative width becomes 0
    // before the cast could make it huge.
    return static_cast<std::size_t>(std::max(0, info.srWindow.Right - info.srWindow.Left + 1));
}

}  // namespace kestrune
