/*
 * Hands the arguments and standard streams to kestrive_main and returns its status.
 */
#include <iostream>

#include "run/command_line.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    int status = kestrive::kestrive_main(argc, argv, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
