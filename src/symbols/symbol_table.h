// The table of every symbol of a run, kept in definition order (the order of
// the map listing). Names are compared exactly, letter case included.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "error_codes.h"

namespace kestrive {

struct SymbolEntry {
    std::uint16_t value = 0;
    std::string name;
};

class SymbolTable {
public:
    // 0, or 13 when the name exists, or 16 when no memory is left.
    Status define(std::string_view name, std::uint16_t value);
    // The symbol's value, or nullptr when the name is not defined.
    const std::uint16_t* find(std::string_view name) const;
    const std::vector<SymbolEntry>& entries() const { return entries_; }
    std::uint16_t size() const { return static_cast<std::uint16_t>(entries_.size()); }
    void clear();

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    std::vector<SymbolEntry> entries_;
    // Name to position in entries_. The list stays the authority for order;
    // the index only makes a lookup independent of the table's size.
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
};

}  // namespace kestrive
