// Program entry: hands the arguments to the driver and returns its status. On Windows the
// arguments are taken as UTF-16, so that any file name opens, whatever the console's code page.
#include <filesystem>
#include <iostream>
#include <vector>

#include "patcher/patcher.h"

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[])
#else
int main(int argc, char* argv[])
#endif
{
    const std::vector<std::filesystem::path> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return kestrune::run(arguments, std::cout, std::cerr);
}
