// The SC61860 instruction set: one constant row per accepted mnemonic, in
// ascending opcode order. A row's position is its opcode_index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "name_index.h"

namespace kestrive {

// Says what operand an instruction takes and, through length_of_kind, fixes the row's length. The
// numbers start at 1, so a zero-initialized kind is none of them and gets length 0. A new kind
// needs a case in length_of_kind, and a span in the OPCODE_ROW_OF_BYTE builder when its operand
// shares the opcode byte.
enum class OperandKind : std::uint8_t {
    OPERAND_NONE = 1,
    OPERAND_IMM8 = 2,
    OPERAND_ADDR16 = 3,
    OPERAND_REL_PLUS = 4,
    OPERAND_REL_MINUS = 5,
    // The operand's 6 bits sit in the opcode itself, 0x80 to 0xBF, so the instruction stays one
    // byte long.
    OPERAND_LP6 = 6,
    // Five operand bits sit in the opcode, 0xE0 to 0xFF, and eight in the byte after it: 13 bits
    // in 2 bytes.
    OPERAND_CAL13 = 7,
    OPERAND_IMM8_ADDR16 = 8,
    // Same length as OPERAND_NONE; only the CASE and CASE2 rows have it.
    OPERAND_NONE_ALT = 9,
};

// table_is_consistent holds each row to this limit. It must not pass MAX_INDEXED_NAME, because
// name_key gives a longer name the key 0, which find never matches.
inline constexpr std::size_t MAX_MNEMONIC_LENGTH = 5;
// Must equal the number of rows below: more rows do not compile, and fewer leave a zero row at the
// end that table_is_consistent refuses.
inline constexpr std::size_t OPCODE_TABLE_ROWS = 144;
inline constexpr std::size_t CYCLE_TEXT_ENTRIES = 28;
// Each cycle text must be shorter than this, so at most 15 characters.
inline constexpr std::size_t CYCLE_TEXT_SIZE = 16;

// One accepted spelling of an instruction. The rows are filled by position, so the order of the
// fields is part of the table's format. length counts the opcode byte too and is what instruction
// adds to the location counter.
struct OpcodeEntry {
    std::uint8_t opcode;
    std::uint8_t length;
    OperandKind operand_kind;
    // An index into CYCLE_TEXT, not a number of cycles: MVW has 14, which selects "5+2I".
    std::uint8_t cycle_index;
    std::string_view mnemonic;
};

// Neighbouring rows may share an opcode, but it must not go down: 0x35 stands for RST, DATA and
// MVWP at rows 49, 50 and 51. A row inserted in the middle shifts the position of those after it,
// so an opcode_index means something only with the table it came from. MNEMONIC_INDEX and
// OPCODE_ROW_OF_BYTE are computed from these rows and follow a change, apart from the list of
// preferred names.
inline constexpr std::array<OpcodeEntry, OPCODE_TABLE_ROWS> OPCODE_TABLE = {{
    {0x00, 2, OperandKind::OPERAND_IMM8, 4, "LII"},
    {0x01, 2, OperandKind::OPERAND_IMM8, 4, "LIJ"},
    {0x02, 2, OperandKind::OPERAND_IMM8, 4, "LIA"},
    {0x03, 2, OperandKind::OPERAND_IMM8, 4, "LIB"},
    {0x04, 1, OperandKind::OPERAND_NONE, 6, "IX"},
    {0x05, 1, OperandKind::OPERAND_NONE, 6, "DX"},
    {0x06, 1, OperandKind::OPERAND_NONE, 6, "IY"},
    {0x07, 1, OperandKind::OPERAND_NONE, 6, "DY"},
    {0x08, 1, OperandKind::OPERAND_NONE, 14, "MVW"},
    {0x09, 1, OperandKind::OPERAND_NONE, 20, "EXW"},
    {0x0A, 1, OperandKind::OPERAND_NONE, 15, "MVB"},
    {0x0B, 1, OperandKind::OPERAND_NONE, 21, "EXB"},
    {0x0C, 1, OperandKind::OPERAND_NONE, 22, "ADN"},
    {0x0D, 1, OperandKind::OPERAND_NONE, 22, "SBN"},
    {0x0E, 1, OperandKind::OPERAND_NONE, 22, "ADW"},
    {0x0F, 1, OperandKind::OPERAND_NONE, 22, "SBW"},
    {0x10, 3, OperandKind::OPERAND_ADDR16, 8, "LIDP"},
    {0x11, 2, OperandKind::OPERAND_IMM8, 5, "LIDL"},
    {0x12, 2, OperandKind::OPERAND_IMM8, 4, "LIP"},
    {0x13, 2, OperandKind::OPERAND_IMM8, 4, "LIQ"},
    {0x14, 1, OperandKind::OPERAND_NONE, 5, "ADB"},
    {0x15, 1, OperandKind::OPERAND_NONE, 5, "SBB"},
    {0x18, 1, OperandKind::OPERAND_NONE, 16, "MVWD"},
    {0x19, 1, OperandKind::OPERAND_NONE, 24, "EXWD"},
    {0x1A, 1, OperandKind::OPERAND_NONE, 17, "MVBD"},
    {0x1B, 1, OperandKind::OPERAND_NONE, 25, "EXBD"},
    {0x1C, 1, OperandKind::OPERAND_NONE, 13, "SRW"},
    {0x1D, 1, OperandKind::OPERAND_NONE, 13, "SLW"},
    {0x1E, 1, OperandKind::OPERAND_NONE, 13, "FILM"},
    {0x1F, 1, OperandKind::OPERAND_NONE, 12, "FILD"},
    {0x20, 1, OperandKind::OPERAND_NONE, 2, "LDP"},
    {0x21, 1, OperandKind::OPERAND_NONE, 2, "LDQ"},
    {0x22, 1, OperandKind::OPERAND_NONE, 2, "LDR"},
    {0x23, 1, OperandKind::OPERAND_NONE, 2, "CLRA"},
    {0x24, 1, OperandKind::OPERAND_NONE, 7, "IXL"},
    {0x25, 1, OperandKind::OPERAND_NONE, 7, "DXL"},
    {0x26, 1, OperandKind::OPERAND_NONE, 7, "IYS"},
    {0x27, 1, OperandKind::OPERAND_NONE, 7, "DYS"},
    {0x28, 2, OperandKind::OPERAND_REL_PLUS, 23, "JRNZP"},
    {0x29, 2, OperandKind::OPERAND_REL_MINUS, 23, "JRNZM"},
    {0x2A, 2, OperandKind::OPERAND_REL_PLUS, 23, "JRNCP"},
    {0x2B, 2, OperandKind::OPERAND_REL_MINUS, 23, "JRNCM"},
    {0x2C, 2, OperandKind::OPERAND_REL_PLUS, 7, "JRP"},
    {0x2D, 2, OperandKind::OPERAND_REL_MINUS, 7, "JRM"},
    {0x2F, 2, OperandKind::OPERAND_REL_MINUS, 26, "LOOP"},
    {0x30, 1, OperandKind::OPERAND_NONE, 2, "STP"},
    {0x31, 1, OperandKind::OPERAND_NONE, 2, "STQ"},
    {0x32, 1, OperandKind::OPERAND_NONE, 2, "STR"},
    {0x34, 1, OperandKind::OPERAND_NONE, 3, "PUSH"},
    {0x35, 1, OperandKind::OPERAND_NONE, 27, "RST"},
    {0x35, 1, OperandKind::OPERAND_NONE, 27, "DATA"},
    {0x35, 1, OperandKind::OPERAND_NONE, 27, "MVWP"},
    {0x37, 1, OperandKind::OPERAND_NONE, 4, "RTN"},
    {0x38, 2, OperandKind::OPERAND_REL_PLUS, 23, "JRZP"},
    {0x39, 2, OperandKind::OPERAND_REL_MINUS, 23, "JRZM"},
    {0x3A, 2, OperandKind::OPERAND_REL_PLUS, 23, "JRCP"},
    {0x3B, 2, OperandKind::OPERAND_REL_MINUS, 23, "JRCM"},
    {0x40, 1, OperandKind::OPERAND_NONE, 4, "INCI"},
    {0x41, 1, OperandKind::OPERAND_NONE, 4, "DECI"},
    {0x42, 1, OperandKind::OPERAND_NONE, 4, "INCA"},
    {0x43, 1, OperandKind::OPERAND_NONE, 4, "DECA"},
    {0x44, 1, OperandKind::OPERAND_NONE, 3, "ADM"},
    {0x45, 1, OperandKind::OPERAND_NONE, 3, "SBM"},
    {0x46, 1, OperandKind::OPERAND_NONE, 3, "ANMA"},
    {0x47, 1, OperandKind::OPERAND_NONE, 3, "ORMA"},
    {0x48, 1, OperandKind::OPERAND_NONE, 4, "INCK"},
    {0x49, 1, OperandKind::OPERAND_NONE, 4, "DECK"},
    {0x4A, 1, OperandKind::OPERAND_NONE, 4, "INCM"},
    {0x4B, 1, OperandKind::OPERAND_NONE, 4, "DECM"},
    {0x4C, 1, OperandKind::OPERAND_NONE, 2, "INA"},
    {0x4D, 1, OperandKind::OPERAND_NONE, 2, "NOPW"},
    {0x4E, 2, OperandKind::OPERAND_IMM8, 19, "WAIT"},
    {0x4F, 1, OperandKind::OPERAND_NONE, 11, "CUP"},
    {0x50, 1, OperandKind::OPERAND_NONE, 2, "INCP"},
    {0x51, 1, OperandKind::OPERAND_NONE, 2, "DECP"},
    {0x52, 1, OperandKind::OPERAND_NONE, 2, "STD"},
    {0x53, 1, OperandKind::OPERAND_NONE, 3, "MVDM"},
    {0x54, 1, OperandKind::OPERAND_NONE, 3, "READM"},
    {0x54, 1, OperandKind::OPERAND_NONE, 3, "MVMP"},
    {0x55, 1, OperandKind::OPERAND_NONE, 3, "MVMD"},
    {0x56, 1, OperandKind::OPERAND_NONE, 3, "READ"},
    {0x56, 1, OperandKind::OPERAND_NONE, 3, "LDPC"},
    {0x57, 1, OperandKind::OPERAND_NONE, 3, "LDD"},
    {0x58, 1, OperandKind::OPERAND_NONE, 2, "SWP"},
    {0x59, 1, OperandKind::OPERAND_NONE, 2, "LDM"},
    {0x5A, 1, OperandKind::OPERAND_NONE, 2, "SL"},
    {0x5B, 1, OperandKind::OPERAND_NONE, 2, "POP"},
    {0x5D, 1, OperandKind::OPERAND_NONE, 3, "OUTA"},
    {0x5F, 1, OperandKind::OPERAND_NONE, 3, "OUTF"},
    {0x60, 2, OperandKind::OPERAND_IMM8, 4, "ANIM"},
    {0x61, 2, OperandKind::OPERAND_IMM8, 4, "ORIM"},
    {0x62, 2, OperandKind::OPERAND_IMM8, 4, "TSIM"},
    {0x63, 2, OperandKind::OPERAND_IMM8, 4, "CPIM"},
    {0x64, 2, OperandKind::OPERAND_IMM8, 4, "ANIA"},
    {0x65, 2, OperandKind::OPERAND_IMM8, 4, "ORIA"},
    {0x66, 2, OperandKind::OPERAND_IMM8, 4, "TSIA"},
    {0x67, 2, OperandKind::OPERAND_IMM8, 4, "CPIA"},
    {0x69, 1, OperandKind::OPERAND_NONE_ALT, 0, "CASE"},
    {0x69, 1, OperandKind::OPERAND_NONE_ALT, 0, "CASE2"},
    {0x6B, 2, OperandKind::OPERAND_IMM8, 4, "TEST"},
    {0x6F, 1, OperandKind::OPERAND_NONE, 11, "CDN"},
    {0x70, 2, OperandKind::OPERAND_IMM8, 4, "ADIM"},
    {0x71, 2, OperandKind::OPERAND_IMM8, 4, "SBIM"},
    {0x72, 2, OperandKind::OPERAND_IMM8, 2, "LIIH"},
    {0x74, 2, OperandKind::OPERAND_IMM8, 4, "ADIA"},
    {0x75, 2, OperandKind::OPERAND_IMM8, 4, "SBIA"},
    {0x78, 3, OperandKind::OPERAND_ADDR16, 8, "CALL"},
    {0x79, 3, OperandKind::OPERAND_ADDR16, 6, "JP"},
    {0x7A, 4, OperandKind::OPERAND_IMM8_ADDR16, 0, "CASE1"},
    {0x7A, 4, OperandKind::OPERAND_IMM8_ADDR16, 0, "SET"},
    {0x7A, 4, OperandKind::OPERAND_IMM8_ADDR16, 0, "PTC"},
    {0x7B, 1, OperandKind::OPERAND_NONE, 0, "HALT"},
    {0x7C, 3, OperandKind::OPERAND_ADDR16, 6, "JPNZ"},
    {0x7D, 3, OperandKind::OPERAND_ADDR16, 6, "JPNC"},
    {0x7E, 3, OperandKind::OPERAND_ADDR16, 6, "JPZ"},
    {0x7F, 3, OperandKind::OPERAND_ADDR16, 6, "JPC"},
    {0x80, 1, OperandKind::OPERAND_LP6, 2, "LP"},
    {0xC0, 1, OperandKind::OPERAND_NONE, 4, "INCJ"},
    {0xC1, 1, OperandKind::OPERAND_NONE, 4, "DECJ"},
    {0xC2, 1, OperandKind::OPERAND_NONE, 4, "INCB"},
    {0xC3, 1, OperandKind::OPERAND_NONE, 4, "DECB"},
    {0xC4, 1, OperandKind::OPERAND_NONE, 3, "ADCM"},
    {0xC5, 1, OperandKind::OPERAND_NONE, 3, "SBCM"},
    {0xC6, 1, OperandKind::OPERAND_NONE, 3, "TSMA"},
    {0xC7, 1, OperandKind::OPERAND_NONE, 3, "CPMA"},
    {0xC8, 1, OperandKind::OPERAND_NONE, 4, "INCL"},
    {0xC9, 1, OperandKind::OPERAND_NONE, 4, "DECL"},
    {0xCA, 1, OperandKind::OPERAND_NONE, 4, "INCN"},
    {0xCB, 1, OperandKind::OPERAND_NONE, 4, "DECN"},
    {0xCC, 1, OperandKind::OPERAND_NONE, 2, "INB"},
    {0xCE, 1, OperandKind::OPERAND_NONE, 3, "NOPT"},
    {0xD0, 1, OperandKind::OPERAND_NONE, 2, "SC"},
    {0xD1, 1, OperandKind::OPERAND_NONE, 2, "RC"},
    {0xD2, 1, OperandKind::OPERAND_NONE, 2, "SR"},
    {0xD4, 2, OperandKind::OPERAND_IMM8, 6, "ANID"},
    {0xD5, 2, OperandKind::OPERAND_IMM8, 6, "ORID"},
    {0xD6, 2, OperandKind::OPERAND_IMM8, 6, "TSID"},
    {0xD6, 2, OperandKind::OPERAND_IMM8, 6, "CPID"},
    {0xD8, 1, OperandKind::OPERAND_NONE, 2, "LEAVE"},
    {0xDA, 1, OperandKind::OPERAND_NONE, 3, "EXAB"},
    {0xDB, 1, OperandKind::OPERAND_NONE, 3, "EXAM"},
    {0xDD, 1, OperandKind::OPERAND_NONE, 2, "OUTB"},
    {0xDF, 1, OperandKind::OPERAND_NONE, 2, "OUTC"},
    {0xE0, 2, OperandKind::OPERAND_CAL13, 7, "CAL"},
}};

// Rows refer to these texts by position, so a new one belongs at the end, with CYCLE_TEXT_ENTRIES
// raised. Two texts occur twice, "7" at 7 and 23 and "10" at 10 and 26. Index 0 is the empty text,
// which HALT and the CASE rows use.
inline constexpr std::array<std::string_view, CYCLE_TEXT_ENTRIES> CYCLE_TEXT = {
"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "1+4I", "4+3I", "5+I", "5+2I", "5+2J", "5+4I", "5+4J", "12", "6+n", "6+3I", "6+3J", "7+3I", "7", "7+6I", "7+6J", "10", "11+4I"};

// The row that names each opcode byte when machine code is read back, or -1
// for a byte that no row has. Opcodes that several rows share are named by
// their usual mnemonic: 35 DATA, 54 MVMP, 56 LDPC, 69 CASE, 7A PTC, D6 TSID.
// LP covers 80-BF and CAL E0-FF, their operand bits in the opcode.
inline constexpr std::array<std::int16_t, 256> OPCODE_ROW_OF_BYTE = [] {
    std::array<std::int16_t, 256> rows{};
    // 0 is a valid row, LII, so a byte without a row needs a negative mark; 0x16 keeps it.
    for (auto& r : rows) r = -1;
    // A name is needed here only where the first row of a shared opcode is not the one wanted;
    // CASE and TSID would win without it. If two names with the same opcode were listed, the later
    // row would win.
    constexpr std::string_view preferred[] = {"DATA", "MVMP", "LDPC", "CASE", "PTC", "TSID"};
    for (std::size_t row = 0; row < OPCODE_TABLE.size(); ++row) {
        const OpcodeEntry& e = OPCODE_TABLE[row];
        std::size_t span = 1;
        // The row covers the bytes that its operand bits can produce: 0x40 bytes for 6 bits, 0x20
        // for the 5 bits of CAL.
        if (e.operand_kind == OperandKind::OPERAND_LP6) span = 0x40;
        if (e.operand_kind == OperandKind::OPERAND_CAL13) span = 0x20;
        bool is_preferred = false;
        for (std::string_view name : preferred) is_preferred = is_preferred || name == e.mnemonic;
        // b is wider than a byte, so the loop for CAL can end at 0x100 rather than wrap to 0.
        for (std::size_t b = e.opcode; b < e.opcode + span; ++b) {
            // The first row to reach a byte takes it, and a preferred row replaces it. For 0x35,
            // RST puts 49, DATA overwrites it with 50, and MVWP finds the place taken and leaves
            // it.
            if (rows[b] < 0 || is_preferred) rows[b] = static_cast<std::int16_t>(row);
        }
    }
    return rows;
}();

// Row of the upper-case mnemonic, or nothing when no row has it.
std::optional<std::uint16_t> find_opcode(std::string_view mnemonic);
// For callers that already have the key. It has no length check and needs none: a name of 6 to 8
// characters has a key that equals no row's, and the key 0 finds nothing.
std::optional<std::uint16_t> find_opcode(NameKey mnemonic);

// Cycle text of a CycleText index; the empty text for an index out of range.
std::string_view cycle_text(std::uint16_t cycle_index);

}  // namespace kestrive
