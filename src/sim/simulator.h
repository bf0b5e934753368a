// kestrive-sim: loads a program (a source it assembles, or an object file),
// sets the machine up from the options, runs it on the CPU model and prints
// or checks the result.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kestrive::sim {

// The whole program. arguments are the command line without the program's
// own name. Results go to out; the assembler's console text and every
// bad-input message go to err. Returns the exit status: 0 when the run
// returned, halted or reached its step limit and every check held, else 1.
int simulator_main(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

class LineInput;

// The same with the command lines of --debug taken from input; null takes
// them from standard input, opened only when --debug is given.
int simulator_main(const std::vector<std::string>& arguments, LineInput* input, std::ostream& out,
                   std::ostream& err);

}  // namespace kestrive::sim
