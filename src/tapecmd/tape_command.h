// kestrive-tape as a function: the whole run of one command line, with
// standard output and standard error as streams, so that tests and the
// fuzzer can run it in-process.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tape/parse.h"

namespace kestrive::tapecmd {

inline constexpr int EXIT_FAULT = 1;
inline constexpr int EXIT_USAGE = 2;

// Runs kestrive-tape with the arguments (without the program's name).
// Returns the exit status: 0 success, 1 a fault of the tape or the
// program, 2 a bad command line or an unreadable file.
int tape_main(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// What reading a recording or a .tap gives: the parse, and a refusal of the
// file itself (no WAV, an odd format) in file_error.
struct RecordingRead {
    tape::ParseResult parse;
    std::string file_error;
    // Stream bytes after the end of the file (a .tap only).
    std::size_t bytes_after = 0;
};

// Reads a whole recording file's bytes: a WAV when wav is set, else a
// .tap stream.
RecordingRead read_recording(std::string_view contents, bool wav, tape::ParseGoal goal);

}  // namespace kestrive::tapecmd
