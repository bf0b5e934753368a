/*
 * Passes the arguments after the program's name to tape_main and returns its status as the exit
 * code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tapecmd/tape_command.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = kestrive::tapecmd::tape_main(arguments, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
