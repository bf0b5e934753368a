// libFuzzer harness for kestrive-tape's reader: the input is a whole file,
// read as a WAV (first byte odd) or as a .tap stream (first byte even), for
// an object or for the whole stream. Every read must end in a result or a
// fault with its message, never in a crash, a hang or a leak; a stream
// that reads as a success must hold every checksum, so it reads again to
// the same bytes from the .tap it would be written as.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tapecmd/tape_command.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "PROPERTY FAILED: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool wav = (data[0] & 1) != 0;
    const auto goal = (data[0] & 2) != 0 ? kestrive::tape::ParseGoal::WHOLE_STREAM : kestrive::tape::ParseGoal::MACHINE_CODE;
    const std::string_view contents(reinterpret_cast<const char*>(data + 1), size - 1);
    const kestrive::tapecmd::RecordingRead read = kestrive::tapecmd::read_recording(contents, wav, goal);
    if (!read.file_error.empty()) return 0;
    if (!read.parse.ok()) {
        if (read.parse.message.empty()) fail("a fault without a message");
        return 0;
    }
    const std::vector<std::uint8_t>& stream = read.parse.file.stream;
    const std::string_view again(reinterpret_cast<const char*>(stream.data()), stream.size());
    const kestrive::tapecmd::RecordingRead second = kestrive::tapecmd::read_recording(again, false, goal);
    if (!second.parse.ok() || second.parse.file.stream != stream || second.bytes_after != 0)
        fail("the stream read does not read again as itself");
    if (read.parse.file.data != second.parse.file.data) fail("the program differs on the second reading");
    return 0;
}
