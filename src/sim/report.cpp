/*
 * Builds a run's text by appending to a string the caller passes in; nothing here prints or
 * changes the machine. The state block and the trace line share one register formatter, so the two
 * write PC to Z alike. Stop reasons go both ways: a switch holds the spellings, and a table drives
 * both the search by name and the list of names through that switch. A new reason therefore needs
 * an entry in both.
 */
#include "sim/report.h"

#include <array>

namespace kestrive::sim {

namespace {

// Four bytes in hex with blanks between take 4*2 + 3 = 11 columns, so up to four fit with a column
// to spare.
constexpr std::size_t BYTES_COLUMNS = 12;
constexpr std::size_t BYTES_PER_LINE = 16;

void append_bit(std::string& out, bool bit) { out += bit ? '1' : '0'; }

// "PC=XXXX DP=XXXX P=XX Q=XX R=XX C=b Z=b", shared by the state block and
// the trace lines.
void append_registers(std::string& out, const cpu::Machine& m) {
    out += "PC=";
    append_hex4(out, m.pc);
    out += " DP=";
    append_hex4(out, m.dp);
    out += " P=";
    append_hex2(out, m.p);
    out += " Q=";
    append_hex2(out, m.q);
    out += " R=";
    append_hex2(out, m.r);
    out += " C=";
    append_bit(out, m.c);
    out += " Z=";
    append_bit(out, m.z);
}

}  // namespace

std::string_view stop_reason_name(cpu::StopReason reason) {
    switch (reason) {
    case cpu::StopReason::RETURNED: return "returned";
    case cpu::StopReason::HALTED: return "halted";
    case cpu::StopReason::STEPS: return "steps";
    case cpu::StopReason::CYCLES: return "cycles";
    case cpu::StopReason::ROM: return "rom";
    case cpu::StopReason::ILLEGAL: return "illegal";
    case cpu::StopReason::UNMODELLED: return "unmodelled";
    case cpu::StopReason::UNLOADED: return "unloaded";
    case cpu::StopReason::BREAK: return "break";
    }
    // Reached only by a value without a case above. With no default label, a compiler can still
    // warn about an enumerator that was left out.
    return "?";
}

namespace {

// The order here is the order of stop_reason_names(). A reason missing from the table still prints
// by name, but can be neither found by that name nor listed.
constexpr std::array<cpu::StopReason, 9> STOP_REASONS = {
    cpu::StopReason::RETURNED, cpu::StopReason::HALTED,     cpu::StopReason::STEPS,
    cpu::StopReason::CYCLES,   cpu::StopReason::ROM,        cpu::StopReason::ILLEGAL,
    cpu::StopReason::UNMODELLED, cpu::StopReason::UNLOADED, cpu::StopReason::BREAK,
};

// Folds ASCII letters only, whatever the locale. The lengths are compared first, so the loop may
// index b by the size of a.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::optional<cpu::StopReason> find_stop_reason(std::string_view name) {
    for (cpu::StopReason reason : STOP_REASONS) {
        if (same_ignoring_case(name, stop_reason_name(reason))) return reason;
    }
    return std::nullopt;
}

// A reason not listed here counts as a bad stop.
bool is_good_stop(cpu::StopReason reason) {
    return reason == cpu::StopReason::RETURNED || reason == cpu::StopReason::HALTED ||
           reason == cpu::StopReason::STEPS || reason == cpu::StopReason::BREAK;
}

std::string stop_reason_names() {
    std::string names;
    for (cpu::StopReason reason : STOP_REASONS) {
        if (!names.empty()) names += ", ";
        names += stop_reason_name(reason);
    }
    return names;
}

void append_stop_line(std::string& out, cpu::StopReason reason, std::uint16_t pc, std::uint64_t steps,
                      std::uint64_t cycles) {
    out += "stop=";
    out += stop_reason_name(reason);
    out += " pc=";
    append_hex4(out, pc);
    out += " steps=";
    out += std::to_string(steps);
    out += " cycles=";
    out += std::to_string(cycles);
    out += '\n';
}

// One register line, six lines of internal RAM and one of ports. The C of the last line is the
// port out_c, two hex digits; the C of the first line is the flag, one bit.
void append_state_block(std::string& out, const cpu::Machine& m) {
    append_registers(out, m);
    out += '\n';
    append_iram_lines(out, m);
    out += "OUT IA=";
    append_hex2(out, m.out_ia);
    out += " IB=";
    append_hex2(out, m.out_ib);
    out += " F0=";
    append_hex2(out, m.out_f0);
    out += " C=";
    append_hex2(out, m.out_c);
    out += '\n';
}

void append_iram_lines(std::string& out, const cpu::Machine& m) {
    // Each row is written in full, so IRAM_VISIBLE must stay a multiple of 16 or the last row
    // would show cells past it.
    for (std::size_t row = 0; row < cpu::IRAM_VISIBLE; row += BYTES_PER_LINE) {
        out += "IRAM ";
        append_hex2(out, static_cast<std::uint8_t>(row));
        out += ':';
        for (std::size_t i = row; i < row + BYTES_PER_LINE; ++i) {
            out += ' ';
            append_hex2(out, m.iram[i]);
        }
        out += '\n';
    }
}

void append_trace_line(std::string& out, std::uint16_t pc0, std::span<const std::uint8_t> bytes, std::string_view text,
                       const cpu::Machine& m, std::uint32_t cycles) {
    // The address comes in as pc0 because m already holds the state after the instruction, its pc
    // included.
    append_hex4(out, pc0);
    out += "  ";
    const std::size_t bytes_start = out.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out += ' ';
        append_hex2(out, bytes[i]);
    }
    // The width is measured on the text just written: three bytes take 8 columns and get 4 blanks.
    // A longer run is not cut, it pushes the text to the right.
    const std::size_t written = out.size() - bytes_start;
    if (written < BYTES_COLUMNS) out.append(BYTES_COLUMNS - written, ' ');
    out += ' ';
    out += text;
    out += " | ";
    append_registers(out, m);
    out += " A=";
    append_hex2(out, m.iram[cpu::IRAM_A]);
    out += " B=";
    append_hex2(out, m.iram[cpu::IRAM_B]);
    out += " I=";
    append_hex2(out, m.iram[cpu::IRAM_I]);
    out += " J=";
    append_hex2(out, m.iram[cpu::IRAM_J]);
    out += " X=";
    append_hex4(out, m.x());
    out += " Y=";
    append_hex4(out, m.y());
    out += " cyc=";
    out += std::to_string(cycles);
    out += '\n';
}

void append_dump(std::string& out, const cpu::Machine& m, std::uint16_t address, std::uint32_t length) {
    // The offset has 32 bits so that a length of 65536 can end the loop; only the address is cut
    // to 16 bits. From FFF8 with length 32, the lines start at FFF8 and 0008. A length of 0 writes
    // nothing.
    for (std::uint32_t offset = 0; offset < length; offset += BYTES_PER_LINE) {
        const auto line_address = static_cast<std::uint16_t>(address + offset);
        append_hex4(out, line_address);
        out += ':';
        // Shortens the last line: a length of 20 gives lines of 16 and 4 bytes.
        const std::uint32_t end = std::min<std::uint32_t>(length, offset + BYTES_PER_LINE);
        for (std::uint32_t i = offset; i < end; ++i) {
            out += ' ';
            append_hex2(out, m.memory.read(static_cast<std::uint16_t>(address + i)));
        }
        out += '\n';
    }
}

}  // namespace kestrive::sim
