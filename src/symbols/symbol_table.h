// The table of every symbol of a run, kept in definition order (the order of
// the map listing). Names are compared exactly, letter case included.
//
// A symbol costs 25 to 31 bytes: its name (at most 16 characters) lies in
// a fixed 20-byte slot with its value, the slots are allocated in blocks
// and never move, and an open-addressing index of 32-bit slot numbers, at
// most three quarters full, finds a name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "error_codes.h"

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
    // The symbol's value, or nullptr when the name is not defined.
    const std::uint16_t* find(std::string_view name) const;
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Symbol i in definition order, i < size().
    SymbolEntry entry(std::size_t i) const {
        const Slot& s = slot(i);
        return {std::string_view(s.name, s.length), s.value};
    }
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
    // The name zero-padded to 16 bytes, so that two names compare as two
    // pairs of 8-byte words.
    struct Slot {
        char name[MAX_NAME_CHARS];
        std::uint16_t value;
        std::uint8_t length;
    };
    static constexpr std::size_t BLOCK_SHIFT = 10;
    static constexpr std::size_t BLOCK_SLOTS = std::size_t{1} << BLOCK_SHIFT;
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFF;

    // An index entry holds a slot number in its low SLOT_BITS bits and, above
    // them, a few bits of the name's hash, so that a probe reads only the
    // slots whose tag matches. All bits set is a free entry.
    static constexpr unsigned SLOT_BITS = 26;
    static constexpr std::uint32_t SLOT_MASK = (std::uint32_t{1} << SLOT_BITS) - 1;
    // The slot number SLOT_MASK would make a tag-63 entry look free.
    static constexpr std::size_t MAX_SYMBOLS = SLOT_MASK;
    static std::uint32_t tag_of(std::uint64_t hash) {
        return static_cast<std::uint32_t>(hash >> (64 - (32 - SLOT_BITS))) << SLOT_BITS;
    }

    // A name as the two 8-byte words of its zero-padded slot form, and its
    // length.
    struct Key {
        std::uint64_t first;
        std::uint64_t second;
        std::uint8_t length;
    };
    // The key of a name of at most MAX_NAME_CHARS characters.
    static Key key_of(std::string_view name);
    static bool holds(const Slot& s, const Key& key);
    const Slot& slot(std::size_t i) const { return blocks_[i >> BLOCK_SHIFT][i & (BLOCK_SLOTS - 1)]; }
    // Index position where the name is, or the empty position where it
    // would go.
    std::size_t probe(const Key& key, std::uint64_t hash) const;
    void grow_index();

    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::size_t count_ = 0;
    // Tagged slot numbers, EMPTY where free; its size is 0 or a power of
    // two, at least 4/3 of the number of symbols.
    std::unique_ptr<std::uint32_t[]> index_;
    std::size_t index_size_ = 0;
};

}  // namespace kestrive
