// Standard error as a terminal, for the progress line: POSIX in terminal_posix.cpp, Windows in
// terminal_windows.cpp.
#pragma once

#include <cstddef>

namespace kestrune {

// Whether the process's standard error is a terminal (a console on Windows).
bool error_is_terminal();

// Whether standard output is that very terminal too (the one console, on Windows).
bool output_is_error_terminal();

// The width in columns of the terminal on standard error, as it is now; 0 when it can't be told.
std::size_t error_terminal_columns();

}  // namespace kestrune
