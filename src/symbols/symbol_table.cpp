/*
 * Stores symbols in a deque and finds them through a separate vector of entry numbers. Definition
 * and lookup share one probe, which yields either the name's place or the free one where it
 * belongs. Symbols are only appended, so entry numbers hold until the table is cleared.
 */
#include "symbols/symbol_table.h"

#include <algorithm>
#include <functional>
#include <new>

namespace kestrive {

// The mask needs a power-of-two size, and the search for an absent name ends only because some
// place is still EMPTY.
std::size_t SymbolTable::position_of(std::string_view name) const {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t at = std::hash<std::string_view>{}(name) & mask;; at = (at + 1) & mask) {
        const std::uint32_t entry = index_[at];
        if (entry == EMPTY || symbols_[entry].name() == name) return at;
    }
}

void SymbolTable::grow_index() {
    // The first 1024 places serve 768 symbols; the 769th doubles them, as 769 * 4 > 1024 * 3.
    std::vector<std::uint32_t> grown(index_.empty() ? 1024 : 2 * index_.size(), EMPTY);
    // position_of reads index_, so the new, empty index must be in place before the symbols are
    // entered.
    index_.swap(grown);
    for (std::size_t i = 0; i < symbols_.size(); ++i) index_[position_of(symbols_[i].name())] = static_cast<std::uint32_t>(i);
}

Status SymbolTable::define(std::string_view name, std::uint16_t value) {
    if (name.size() > MAX_NAME_CHARS) return ERR_COULD_NOT_DEFINE_LABEL;
    if (!index_.empty() && index_[position_of(name)] != EMPTY) return ERR_LABEL_ALREADY_DEFINED;
    if (symbols_.size() >= MAX_SYMBOLS) return ERR_COULD_NOT_DEFINE_LABEL;
    Symbol symbol{{}, static_cast<std::uint8_t>(name.size()), value};
    std::copy(name.begin(), name.end(), symbol.text.begin());
    try {
        // Room first, so that a failed allocation leaves the table as it
        // was. At most three quarters of the index in use keeps probes short.
        if ((symbols_.size() + 1) * 4 > index_.size() * 3) grow_index();
        symbols_.push_back(symbol);
    } catch (const std::bad_alloc&) {
        return ERR_COULD_NOT_DEFINE_LABEL;
    }
    // Probed again, since growing the index may have moved the free place found before.
    index_[position_of(name)] = static_cast<std::uint32_t>(symbols_.size() - 1);
    return OK;
}

std::optional<std::uint16_t> SymbolTable::find(std::string_view name) const {
    if (name.size() > MAX_NAME_CHARS || index_.empty()) return std::nullopt;
    const std::uint32_t entry = index_[position_of(name)];
    if (entry == EMPTY) return std::nullopt;
    return symbols_[entry].value;
}

void SymbolTable::clear() {
    symbols_.clear();
    symbols_.shrink_to_fit();
    index_.clear();
    index_.shrink_to_fit();
}

}  // namespace kestrive
