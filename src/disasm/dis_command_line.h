// The kestrive-dis program: options, reading the object, writing the source.
#pragma once

#include <ostream>
#include <string>

namespace kestrive {

// kestrive-dis [--load ADDR] [--data ADDR:LEN]... [-o FILE] OBJECT, or
// kestrive-dis --help | --version.
// The source goes to out unless -o names a file (one that is not OBJECT
// itself); the help and the version line go to out; messages go to err.
// Returns the exit status: 0 on success, 1 on any failure.
int kestrive_dis_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace kestrive
