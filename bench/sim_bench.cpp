// Speed of the CPU model: a tight loop of about 100 million instructions,
// run without a trace, reported as simulated instructions per second.
//
//   kestrive-sim-bench [RUNS [MODEL]]
//
// With MODEL (1401, say) the run goes through that machine's memory map,
// as kestrive-sim --model runs it; the loop lies in the RAM of the 1401
// family.
//
// The loop nests three 8-bit counters (K, L, M, each starting at 00 and
// so counting 256 times); the innermost body mixes register arithmetic,
// an internal-RAM add, an exchange and a rotate with the counter step and
// the conditional jump back.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cpu/machine.h"
#include "models/model.h"

namespace {

using kestrive::cpu::Machine;

constexpr std::uint16_t ORIGIN = 0x4000;

// clang-format off
constexpr std::uint8_t PROGRAM[] = {
    0x42,        // 4000 INCA
    0x44,        // 4001 ADM
    0xDA,        // 4002 EXAB
    0x5A,        // 4003 SL
    0x49,        // 4004 DECK
    0x29, 0x06,  // 4005 JRNZM 4000
    0xC9,        // 4007 DECL
    0x29, 0x09,  // 4008 JRNZM 4000
    0x4B,        // 400A DECM
    0x29, 0x0C,  // 400B JRNZM 4000
    0x7B,        // 400D HALT
};
// clang-format on

constexpr std::uint64_t ROUNDS = 256;
constexpr std::uint64_t EXPECTED_STEPS =
    ROUNDS * ROUNDS * ROUNDS * 6 + ROUNDS * ROUNDS * 2 + ROUNDS * 2 + 1;
// INCA 4, ADM 3, EXAB 3, SL 2, DECK 4, JRNZM 7 taken / 4 not; DECL, DECM 4.
constexpr std::uint64_t EXPECTED_CYCLES =
    ROUNDS * ROUNDS * ROUNDS * (4 + 3 + 3 + 2 + 4 + 7) - ROUNDS * ROUNDS * 3 +
    ROUNDS * ROUNDS * (4 + 7) - ROUNDS * 3 + ROUNDS * (4 + 7) - 3;

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const kestrive::models::Model* model = nullptr;
    if (argc > 2 && (model = kestrive::models::find_model(argv[2])) == nullptr) {
        std::fprintf(stderr, "kestrive-sim-bench: no model %s\n", argv[2]);
        return 1;
    }
    const kestrive::cpu::MemoryMap map = model != nullptr ? kestrive::models::memory_map(*model) : kestrive::cpu::MemoryMap{};
    double best = 0;
    for (int run = 0; run < runs; ++run) {
        Machine machine;
        for (std::size_t i = 0; i < sizeof PROGRAM; ++i) machine.memory.write(static_cast<std::uint16_t>(ORIGIN + i), PROGRAM[i]);
        machine.pc = ORIGIN;
        kestrive::cpu::RunLimits limits;
        limits.flat = true;
        if (model != nullptr) limits.map = &map;
        limits.max_cycles = UINT64_MAX;
        const auto start = std::chrono::steady_clock::now();
        const kestrive::cpu::RunResult result = kestrive::cpu::run(machine, limits);
        const auto stop = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(stop - start).count();
        if (result.reason != kestrive::cpu::StopReason::HALTED || result.steps != EXPECTED_STEPS ||
            result.cycles != EXPECTED_CYCLES) {
            std::fprintf(stderr, "kestrive-sim-bench: wrong run: reason %d, %llu steps, %llu cycles\n",
                         static_cast<int>(result.reason), static_cast<unsigned long long>(result.steps),
                         static_cast<unsigned long long>(result.cycles));
            return 1;
        }
        const double rate = static_cast<double>(result.steps) / seconds;
        std::printf("run %d: %llu instructions, %llu cycles in %.3f s: %.1f M instructions/s\n", run + 1,
                    static_cast<unsigned long long>(result.steps), static_cast<unsigned long long>(result.cycles),
                    seconds, rate / 1e6);
        if (rate > best) best = rate;
    }
    std::printf("best: %.1f M instructions/s\n", best / 1e6);
    return 0;
}
