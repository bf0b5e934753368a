// The table of models: memory maps, load addresses and LCD symbols.
#include "models/model.h"

#include <array>
#include <cctype>

#include "base/hex_text.h"

namespace kestrive::models {

namespace {

using R = AddressRange;

// Memory of the families.
constexpr std::array<R, 1> ROM_4000{{{0x4000, 0x7FFF}}};
constexpr std::array<R, 1> ROM_8000{{{0x8000, 0xFFFF}}};
// Both ends of a range are inclusive, so C000-C7FF is 0x800 bytes, or 2 KB. RAM_1251 and RAM_1255
// keep the same last address and start lower: B800 gives 4 KB and A000 gives 10 KB.
constexpr std::array<R, 1> RAM_1250{{{0xC000, 0xC7FF}}};
constexpr std::array<R, 1> RAM_1251{{{0xB800, 0xC7FF}}};
constexpr std::array<R, 1> RAM_1255{{{0xA000, 0xC7FF}}};
constexpr std::array<R, 1> RAM_1260{{{0x5800, 0x67FF}}};
constexpr std::array<R, 1> RAM_1261{{{0x4000, 0x67FF}}};
constexpr std::array<R, 1> RAM_1350{{{0x6000, 0x6FFF}}};
constexpr std::array<R, 1> RAM_1401{{{0x3800, 0x47FF}}};
constexpr std::array<R, 1> RAM_1402{{{0x2000, 0x47FF}}};
constexpr std::array<R, 1> RAM_1403{{{0xE000, 0xFFFF}}};
// This RAM fills the half of the address space that ROM_8000 covers, so its model has to be paired
// with ROM_4000. The end FFFF fits in 16 bits only because ranges are inclusive; one past it would
// wrap to 0.
constexpr std::array<R, 1> RAM_1403H{{{0x8000, 0xFFFF}}};
// Wider than the characters need: their columns lie in F800-F83B and F840-F87B, and the symbol
// bytes F83C-F83E sit in the gap between the two.
constexpr std::array<R, 1> DISPLAY_1250{{{0xF800, 0xF8FF}}};
constexpr std::array<R, 2> DISPLAY_1260{{{0x2000, 0x20FF}, {0x2800, 0x28FF}}};
constexpr std::array<R, 1> DISPLAY_1350{{{0x7000, 0x7EFF}}};  // 7E00 is also the keyboard strobe latch
constexpr std::array<R, 1> DISPLAY_1401{{{0x6000, 0x67FF}}};
// Same size as DISPLAY_1401 and 0x1000 above it. The 1401, 1402 and 1421 entries pass it twice,
// because memory_map does not read display_mirrors: without the entry under other, these addresses
// would stay unmapped.
constexpr std::array<R, 1> MIRROR_1401{{{0x7000, 0x77FF}}};
constexpr std::array<R, 1> DISPLAY_1403{{{0x3000, 0x30BF}}};
// The 1403's latches at 3800-3FFF keep what is written, except the ROM
// bank latch at 3C00-3DFF: the model has one ROM bank, so a write there
// goes nowhere.
constexpr std::array<R, 2> LATCHES_1403{{{0x3800, 0x3BFF}, {0x3E00, 0x3FFF}}};

// Symbols, byte by byte and bit by bit.
constexpr std::array<Symbol, 11> SYMBOLS_1250{{
    {0xF83C, 0, "DEF"}, {0xF83C, 1, "PRINT"}, {0xF83C, 2, "G"}, {0xF83C, 3, "DE"},
    {0xF83D, 0, "BUSY"}, {0xF83D, 1, "SHIFT"}, {0xF83D, 2, "RAD"}, {0xF83D, 3, "E"},
    {0xF83E, 0, "PRO"}, {0xF83E, 1, "RUN"}, {0xF83E, 2, "RESERVE"},
}};
// The same bits as in SYMBOLS_1250, less BUSY, E and RESERVE. A bit with no entry is never
// reported by lit_symbols, even when it is set in the display RAM.
constexpr std::array<Symbol, 8> SYMBOLS_1245{{
    {0xF83C, 0, "DEF"}, {0xF83C, 1, "PRINT"}, {0xF83C, 2, "G"}, {0xF83C, 3, "DE"},
    {0xF83D, 1, "SHIFT"}, {0xF83D, 2, "RAD"},
    {0xF83E, 0, "PRO"}, {0xF83E, 1, "RUN"},
}};
constexpr std::array<Symbol, 10> SYMBOLS_1260{{
    {0x203D, 0, "BUSY"}, {0x203D, 1, "PRINT"}, {0x203D, 3, "JAP"}, {0x203D, 4, "SMALL"},
    {0x203D, 5, "SHIFT"}, {0x203D, 6, "DEF"},
    {0x207C, 0, "DEG"}, {0x207C, 1, "RAD"}, {0x207C, 2, "GRAD"}, {0x207C, 5, "ERROR"},
}};
// The fifth block of dots starts at 7000 + 4 * 200 = 7800 and its last column byte is 7800 + 5E +
// 1D = 787B; 783C falls in the unused bytes between its bands, so symbols and dots do not share a
// byte.
constexpr std::array<Symbol, 7> SYMBOLS_1350{{
    {0x783C, 0, "SHIFT"}, {0x783C, 1, "DEF"}, {0x783C, 2, "PRINT"}, {0x783C, 4, "RUN"},
    {0x783C, 5, "PRO"}, {0x783C, 6, "JAP"}, {0x783C, 7, "SML"},
}};
constexpr std::array<Symbol, 15> SYMBOLS_1401{{
    {0x603C, 3, "STAT"},
    {0x603D, 0, "BUSY"}, {0x603D, 1, "DEF"}, {0x603D, 2, "SHIFT"}, {0x603D, 3, "HYP"},
    {0x603D, 4, "PRO"}, {0x603D, 5, "RUN"}, {0x603D, 6, "CAL"},
    {0x607C, 0, "E"}, {0x607C, 1, "M"}, {0x607C, 2, "()"}, {0x607C, 3, "RAD"},
    {0x607C, 4, "G"}, {0x607C, 5, "DE"}, {0x607C, 6, "PRINT"},
}};
// The same three bytes as SYMBOLS_1401 but with other meanings: bit 3 of 603C is STAT there and
// RUN here. This is why the symbols are chosen per model and not by display layout.
constexpr std::array<Symbol, 15> SYMBOLS_1421{{
    {0x603C, 3, "RUN"},
    {0x603D, 0, "BUSY"}, {0x603D, 1, "DEF"}, {0x603D, 2, "SHIFT"}, {0x603D, 3, "BGN"},
    {0x603D, 4, "STAT"}, {0x603D, 5, "FIN"}, {0x603D, 6, "PRINT"},
    {0x607C, 0, "E"}, {0x607C, 1, "M"}, {0x607C, 2, "BAL"}, {0x607C, 3, "INT"},
    {0x607C, 4, "PRN"}, {0x607C, 5, "SUM"}, {0x607C, 6, "PRO"},
}};
constexpr std::array<Symbol, 21> SYMBOLS_1403{{
    {0x303C, 0, "KANA"}, {0x303C, 1, "SMALL"}, {0x303C, 2, "SML"}, {0x303C, 3, "STAT"},
    {0x303C, 4, "MATRIX"}, {0x303C, 5, "BAR5"}, {0x303C, 6, "BAR6"},
    {0x303D, 0, "BUSY"}, {0x303D, 1, "DEF"}, {0x303D, 2, "SHIFT"}, {0x303D, 3, "HYP"},
    {0x303D, 4, "PRO"}, {0x303D, 5, "RUN"}, {0x303D, 6, "CAL"},
    {0x307C, 0, "E"}, {0x307C, 1, "M"}, {0x307C, 2, "()"}, {0x307C, 3, "RAD"},
    {0x307C, 4, "G"}, {0x307C, 5, "DE"}, {0x307C, 6, "PRINT"},
}};

// An empty span, so loops over a list the model does not have simply run zero times.
constexpr std::span<const R> NONE{};
constexpr DisplayOn ALWAYS = DisplayOn::ALWAYS;
constexpr DisplayOn PORT_C = DisplayOn::PORT_C_BIT_0;
using L = DisplayLayout;

// The 1245's and 1250's default load address B830 lies outside their RAM;
// it is the address of their family. The 1350's 2030 needs a RAM card.
// The 1421 has no published load address or BASIC pointer: its RAM is the
// 1401's, so it shares the 1401's load address, and its pointer is unknown
// (0).
constexpr std::array<Model, 13> MODELS{{
    {"1245", RAM_1250, ROM_4000, DISPLAY_1250, NONE, NONE, 0xB830, 0xC6E1, ALWAYS, L::PC1245, SYMBOLS_1245},
    {"1250", RAM_1250, ROM_4000, DISPLAY_1250, NONE, NONE, 0xB830, 0xC6E1, ALWAYS, L::PC1250, SYMBOLS_1250},
    {"1251", RAM_1251, ROM_4000, DISPLAY_1250, NONE, NONE, 0xB830, 0xC6E1, ALWAYS, L::PC1250, SYMBOLS_1250},
    {"1255", RAM_1255, ROM_4000, DISPLAY_1250, NONE, NONE, 0xB830, 0xC6E1, ALWAYS, L::PC1250, SYMBOLS_1250},
    {"1260", RAM_1260, ROM_8000, DISPLAY_1260, NONE, NONE, 0x5880, 0x66E1, ALWAYS, L::PC1260, SYMBOLS_1260},
    {"1261", RAM_1261, ROM_8000, DISPLAY_1260, NONE, NONE, 0x4080, 0x66E1, ALWAYS, L::PC1260, SYMBOLS_1260},
    {"1262", RAM_1261, ROM_8000, DISPLAY_1260, NONE, NONE, 0x4080, 0x66E1, ALWAYS, L::PC1260, SYMBOLS_1260},
    {"1350", RAM_1350, ROM_8000, DISPLAY_1350, NONE, NONE, 0x2030, 0x6F01, ALWAYS, L::PC1350, SYMBOLS_1350},
    {"1401", RAM_1401, ROM_8000, DISPLAY_1401, MIRROR_1401, MIRROR_1401, 0x3800, 0x46E1, PORT_C, L::PC1401,
     SYMBOLS_1401},
    {"1402", RAM_1402, ROM_8000, DISPLAY_1401, MIRROR_1401, MIRROR_1401, 0x2000, 0x46E1, PORT_C, L::PC1401,
     SYMBOLS_1401},
    {"1403", RAM_1403, ROM_4000, DISPLAY_1403, LATCHES_1403, NONE, 0xE030, 0xFF01, PORT_C, L::PC1403, SYMBOLS_1403},
    {"1403H", RAM_1403H, ROM_4000, DISPLAY_1403, LATCHES_1403, NONE, 0x8030, 0xFF01, PORT_C, L::PC1403,
     SYMBOLS_1403},
    {"1421", RAM_1401, ROM_8000, DISPLAY_1401, MIRROR_1401, MIRROR_1401, 0x3800, 0, PORT_C, L::PC1401, SYMBOLS_1421},
}};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::toupper is undefined for negative values other than EOF, and a plain char above 7F
        // may be negative, hence the casts.
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

// The table has static storage, so this span, and the pointers find_model returns into it, stay
// valid for the whole run.
std::span<const Model> all_models() { return MODELS; }

const Model* find_model(std::string_view name) {
    // The prefix is dropped once, and only when something follows it: "pc-1403h" becomes "1403h"
    // and matches "1403H", while a bare "PC-" stays whole and finds nothing. The rest must match
    // in full, so "1403" does not select the 1403H.
    if (name.size() > 3 && equal_ignoring_case(name.substr(0, 3), "PC-")) name.remove_prefix(3);
    for (const Model& model : MODELS) {
        if (equal_ignoring_case(model.name, name)) return &model;
    }
    return nullptr;
}

std::string model_names() {
    std::string out;
    for (const Model& model : MODELS) {
        // The separator goes before each name but the first, so none is left at the end.
        if (!out.empty()) out += ", ";
        out += model.name;
    }
    return out;
}

std::string machine_name(const Model& model) { return "PC-" + std::string(model.name); }

std::string range_text(std::span<const AddressRange> ranges) {
    std::string out;
    for (const AddressRange& range : ranges) {
        if (!out.empty()) out += ", ";
        append_hex4(out, range.first);
        if (range.last == range.first) continue;
        out += '-';
        append_hex4(out, range.last);
    }
    return out;
}

cpu::MemoryMap memory_map(const Model& model) {
    cpu::MemoryMap map;
    // This blanket setting has to come first, since the calls below carve their ranges out of it.
    // For the 1401 that leaves ROM at 0000-1FFF and 8000-FFFF, memory at 3800-47FF, 6000-67FF and
    // 7000-77FF, and the rest unmapped.
    map.set(0x0000, 0xFFFF, cpu::Access::UNMAPPED);
    map.set(0x0000, 0x1FFF, cpu::Access::ROM);
    for (const AddressRange& range : model.system_rom) map.set(range.first, range.last, cpu::Access::ROM);
    for (const auto ranges : {model.ram, model.display_ram, model.other}) {
        for (const AddressRange& range : ranges) map.set(range.first, range.last, cpu::Access::MEMORY);
    }
    return map;
}

// A model's default load address need not pass this test: B830 is in the 1251's RAM (B800-C7FF)
// but not in the 1250's, which starts at C000.
bool in_ram(const Model& model, std::uint16_t address) {
    for (const AddressRange& range : model.ram) {
        if (range.contains(address)) return true;
    }
    return false;
}

}  // namespace kestrive::models
