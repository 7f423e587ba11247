// The terminal on POSIX systems: standard error's descriptor.
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/terminal.h"

namespace kestrune {

bool error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

bool output_is_error_terminal()
{
    struct stat output {};
    struct stat error {};
    // Device numbers are compared last: st_rdev tells terminals apart only once both descriptors
    // are known to be terminals. A failed fstat counts as no.
    return isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           ::fstat(STDERR_FILENO, &error) == 0 && output.st_rdev == error.st_rdev;
}

std::size_t error_terminal_columns()
{
    struct winsize size {};
    // A terminal with no size set gives 0 columns, as a failed call does.
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace kestrune
