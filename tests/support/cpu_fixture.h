// Helpers for the CPU model tests: a machine with code at an address, a
// number of instructions stepped, and a comparison of two whole states.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "cpu/machine.h"
#include "isa/isa.h"

namespace kestrive::testing {

inline constexpr std::uint16_t ORIGIN = 0x4000;

inline void put_memory(cpu::Machine& m, std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) m.memory.write(address++, b);
}

inline void put_iram(cpu::Machine& m, std::uint8_t address, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) m.iram[address++ & 0x7F] = b;
}

// A power-on machine with code at origin and PC there.
inline cpu::Machine with_code(std::initializer_list<std::uint8_t> code, std::uint16_t origin = ORIGIN) {
    cpu::Machine m;
    put_memory(m, origin, code);
    m.pc = origin;
    return m;
}

// Steps count instructions, each of which must run normally; the sum of
// their cycles.
inline std::uint32_t execute(cpu::Machine& m, int count = 1) {
    std::uint32_t cycles = 0;
    for (int i = 0; i < count; ++i) {
        const cpu::StepResult r = cpu::step(m);
        EXPECT_EQ(r.status, cpu::StepStatus::EXECUTED) << "instruction " << i + 1;
        cycles += r.cycles;
    }
    return cycles;
}

inline std::string hex(unsigned value, int digits = 2) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Every field of the state, all 128 internal cells and all 64 KB compared;
// the failure names each field that differs.
inline ::testing::AssertionResult same_state(const cpu::Machine& actual, const cpu::Machine& expected) {
    std::string differences;
    auto field = [&](const char* name, unsigned got, unsigned want, int digits = 2) {
        if (got != want) differences += std::string(" ") + name + "=" + hex(got, digits) + " want " + hex(want, digits);
    };
    field("PC", actual.pc, expected.pc, 4);
    field("DP", actual.dp, expected.dp, 4);
    field("P", actual.p, expected.p);
    field("Q", actual.q, expected.q);
    field("R", actual.r, expected.r);
    field("C", actual.c, expected.c, 1);
    field("Z", actual.z, expected.z, 1);
    field("d", actual.d, expected.d);
    field("outIA", actual.out_ia, expected.out_ia);
    field("outIB", actual.out_ib, expected.out_ib);
    field("outF0", actual.out_f0, expected.out_f0);
    field("outC", actual.out_c, expected.out_c);
    for (std::size_t i = 0; i < actual.iram.size(); ++i) {
        std::string name = "(";
        name += hex(static_cast<unsigned>(i));
        name += ')';
        field(name.c_str(), actual.iram[i], expected.iram[i]);
    }
    int shown = 0;
    for (std::size_t i = 0; i < cpu::MEMORY_SIZE && shown < 8; ++i) {
        const auto address = static_cast<std::uint16_t>(i);
        if (actual.memory.read(address) != expected.memory.read(address)) {
            std::string name = "[";
            name += hex(static_cast<unsigned>(i), 4);
            name += ']';
            field(name.c_str(), actual.memory.read(address), expected.memory.read(address));
            ++shown;
        }
    }
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "state differs:" << differences;
}

// The bytes of one instruction of a row, with n as its 8-bit operand; a
// 16-bit operand is 5000, LP's operand 15 and CAL's high bits 03.
inline std::vector<std::uint8_t> instruction(const OpcodeEntry& row, std::uint8_t n) {
    switch (row.operand_kind) {
    case OperandKind::OPERAND_IMM8:
    case OperandKind::OPERAND_REL_PLUS:
    case OperandKind::OPERAND_REL_MINUS: return {row.opcode, n};
    case OperandKind::OPERAND_ADDR16: return {row.opcode, 0x50, 0x00};
    case OperandKind::OPERAND_LP6: return {static_cast<std::uint8_t>(row.opcode + 0x15)};
    case OperandKind::OPERAND_CAL13: return {static_cast<std::uint8_t>(row.opcode + 0x03), n};
    case OperandKind::OPERAND_IMM8_ADDR16: return {row.opcode, n, 0x50, 0x00};
    case OperandKind::OPERAND_NONE:
    case OperandKind::OPERAND_NONE_ALT: break;
    }
    return {row.opcode};
}

}  // namespace kestrive::testing
