// The `storybook` command.

#include "player/Session.h"

#include <iostream>
#include <string>
#include <vector>

// Passes the arguments, minus the program name, to RunCommandLine and returns its exit code.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return player::RunCommandLine(args, std::cout, std::cerr, STORYBOOK_ASSETS);
}
