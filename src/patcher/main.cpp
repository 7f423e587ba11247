// Program entry: hands the arguments to the driver and returns its status.
#include <filesystem>
#include <iostream>
#include <vector>

#include "patcher/patcher.h"

int main(int argc, char* argv[])
{
    const std::vector<std::filesystem::path> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return kestrune::run(arguments, std::cout);
}
