// The table of every symbol of a run, kept in definition order (the order of
// the map listing). Names are compared exactly, letter case included.
//
// A symbol costs about 25 to 31 bytes: its name (at most 16 characters) and
// its value lie in a 20-byte entry of a deque, and a hash index of 32-bit
// entry numbers, at most three quarters full, finds a name. A standard
// hash map would cost about twice as much per symbol, more than a run of
// 400,000 symbols may take.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error_codes.h"

namespace kestrive {

// One symbol as the table shows it; the name stays valid until the table
// is cleared.
struct SymbolEntry {
    std::string_view name;
    std::uint16_t value = 0;
};

class SymbolTable {
public:
    static constexpr std::size_t MAX_NAME_CHARS = 16;

    // 0, or 13 when the name exists, or 16 when no memory is left, the
    // name is longer than a slot holds or the table holds MAX_SYMBOLS
    // (67,108,863) names already.
    Status define(std::string_view name, std::uint16_t value);
    // The symbol's value, or nothing when the name is not defined.
    std::optional<std::uint16_t> find(std::string_view name) const;
    std::size_t size() const { return symbols_.size(); }
    bool empty() const { return symbols_.empty(); }
    // Symbol i in definition order, i < size().
    SymbolEntry entry(std::size_t i) const { return {symbols_[i].name(), symbols_[i].value}; }
    void clear();

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SymbolEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = SymbolEntry;

        Iterator() = default;
        Iterator(const SymbolTable* table, std::size_t i) : table_(table), i_(i) {}
        SymbolEntry operator*() const { return table_->entry(i_); }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const Iterator& other) const { return i_ == other.i_; }

    private:
        const SymbolTable* table_ = nullptr;
        std::size_t i_ = 0;
    };

    // Every symbol in definition order, for range-for.
    struct Entries {
        const SymbolTable* table;
        Iterator begin() const { return {table, 0}; }
        Iterator end() const { return {table, table->size()}; }
        std::size_t size() const { return table->size(); }
        bool empty() const { return table->empty(); }
    };
    Entries entries() const { return Entries{this}; }

private:
    struct Symbol {
        std::array<char, MAX_NAME_CHARS> text;
        std::uint8_t length;
        std::uint16_t value;
        std::string_view name() const { return {text.data(), length}; }
    };
    // Free places of the index.
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFF;
    // The most symbols a table holds.
    static constexpr std::size_t MAX_SYMBOLS = (std::size_t{1} << 26) - 1;

    // The index position where the name is, or the free position where it
    // would go; the index must not be empty.
    std::size_t position_of(std::string_view name) const;
    // Doubles the index (or makes its first one) and enters every symbol
    // anew.
    void grow_index();

    std::deque<Symbol> symbols_;
    // Entry numbers of symbols_, EMPTY where free, found by linear probing
    // from the name's hash; its size is 0 or a power of two, at least 4/3 of
    // the number of symbols.
    std::vector<std::uint32_t> index_;
};

}  // namespace kestrive
