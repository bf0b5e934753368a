// Placeholder execution: every opcode stops as illegal until the
// instruction groups are filled in.
#include "cpu/machine.h"

namespace kestrive::cpu {

StepResult step(Machine&) { return {StepStatus::ILLEGAL, 0}; }

std::uint8_t runtime_length(const Machine&, std::uint16_t) { return 1; }

RunResult run(Machine&, const RunLimits&, TraceSink*) { return {StopReason::ILLEGAL, 0, 0}; }

}  // namespace kestrive::cpu
