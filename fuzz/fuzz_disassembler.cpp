// libFuzzer harness for kestrive-dis: fuzzed images (or fuzzed object text)
// are disassembled, the source is assembled again in-process in every
// format, and the objects and the listing must match the image.
//
// Input layout:
//   byte 0    bits 0-1: object format (DMP, PBF, HEX, BIN)
//             bit 2:    the rest is object text for the reader, not bytes
//             bit 3:    force a range to data (bytes 4 and 5)
//   byte 1-2  address of the first run (high byte first); BIN's load address
//   byte 3    runs (1 + value % 3, DMP and HEX only) and the gap between them
//             (1 + value / 3 % 64 bytes)
//   byte 4-5  data range: offset from the first run's address, length - 1
//   the rest  the image bytes, split evenly over the runs, or the object text
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/round_trip.h"
#include "work_dir.h"

namespace fs = std::filesystem;

namespace {

fs::path g_work_dir;

constexpr std::size_t HEADER = 6;
constexpr std::size_t MAX_IMAGE = 8192;

void remove_work_dir() {
    std::error_code ec;
    fs::remove_all(g_work_dir, ec);
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "PROPERTY FAILED: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_work_dir = kestrive::fuzzing::make_work_dir("kestrive-fuzz-dis");
    std::atexit(remove_work_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kestrive::ObjectFormat;
    if (size < HEADER) return 0;
    const auto format = static_cast<ObjectFormat>(data[0] & 3);
    const bool text_mode = (data[0] & 4) != 0;
    const auto address = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
    kestrive::DisassemblyOptions options;
    if ((data[0] & 8) != 0) {
        const std::uint32_t start = (address + data[4]) & 0xFFFF;
        const std::uint32_t length = std::min<std::uint32_t>(data[5] + 1u, 0x10000 - start);
        options.data_ranges.push_back({static_cast<std::uint16_t>(start), length});
    }
    const std::uint8_t* rest = data + HEADER;
    const std::size_t rest_size = size - HEADER;

    std::string text;
    if (text_mode) {
        text.assign(reinterpret_cast<const char*>(rest), rest_size);
        // Damaged or whole-memory objects are refused; that the reader and
        // the disassembler refuse them without a fault is all we ask.
        const kestrive::ObjectReadResult object = kestrive::read_object(format, text, address);
        if (!object.ok()) return 0;
        std::size_t total = 0;
        for (const auto& run : object.segments) total += run.bytes.size();
        if (total > MAX_IMAGE) return 0;  // keeps one input's four assemblies quick
        const auto result = kestrive::disassemble(object.segments, options);
        if (!result.ok()) return 0;
    } else {
        if (rest_size == 0 || rest_size > MAX_IMAGE) return 0;
        const bool single = format == ObjectFormat::PBF || format == ObjectFormat::BIN;
        const std::size_t run_count = single ? 1 : 1 + data[3] % 3;
        const std::size_t gap = 1 + data[3] / 3 % 64;
        const std::size_t per_run = (rest_size + run_count - 1) / run_count;
        std::vector<kestrive::ObjectSegment> runs;
        std::uint32_t at = address;
        for (std::size_t offset = 0; offset < rest_size; offset += per_run) {
            const std::size_t n = std::min(per_run, rest_size - offset);
            runs.push_back({static_cast<std::uint16_t>(at), std::vector<std::uint8_t>(rest + offset, rest + offset + n)});
            at += static_cast<std::uint32_t>(n + gap);
            if (at >= 0x10000) break;  // a further run could meet the first one's wrapped part
        }
        text = kestrive::testing::object_text(format, runs);
    }
    const std::string fault = kestrive::testing::check_round_trip(g_work_dir, format, text, address, options);
    if (!fault.empty()) fail(fault);
    return 0;
}
