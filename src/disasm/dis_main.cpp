#include <iostream>

#include "disasm/dis_command_line.h"

int main(int argc, char** argv) {
    return kestrive::kestrive_dis_main(argc, argv, std::cout, std::cerr);
}
