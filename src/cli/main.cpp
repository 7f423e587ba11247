// Program entry: hands the arguments to the driver and returns its status. On Windows the
// arguments are taken as UTF-16, so that any file name opens, whatever the console's code page,
// and a console window of the tool's own stays open until Enter.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "cli/console_wait.h"
#include "cli/progress.h"
#include "cli/run.h"
#include "cli/terminal.h"
#include "print/messages.h"

#ifdef __MINGW32__
// Windows shells pass "*.ogg" as it was typed: MinGW-w64's start-up code expands unquoted `*` and
// `?` when this is set, as MSVC's wsetargv.obj does. A pattern that matches nothing stays as given.
extern "C" {
int _dowildcard = -1;  // NOLINT: the name is the C runtime's
}
#endif

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[])
#else
int main(int argc, char* argv[])
#endif
{
#ifdef SIGPIPE
    // A closed pipe must fail the write, so that the run stops and says so, instead of ending it
    // unseen by a signal.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif
    const std::vector<std::filesystem::path> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // How far a long run has come, on a terminal only, once it has taken a second.
    std::optional<kestrune::progress_meter> progress;
    if (kestrune::error_is_terminal()) {
        progress.emplace(std::cerr, std::chrono::seconds(1), std::chrono::steady_clock::now,
                         kestrune::output_is_error_terminal());
    }
    const int status = kestrune::run(arguments, std::cout, std::cerr, progress ? &*progress : nullptr);
#ifdef _WIN32
    // Opened by a double-click, with no file: say how files reach it.
    if (arguments.empty() && kestrune::waits_for_enter(kestrune::this_console())) {
        std::cout << kestrune::message::drop_files;
    }
    kestrune::hold_own_console(std::cout, std::cin);
#endif
    return status;
}
