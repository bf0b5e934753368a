#include "symbol_table.h"

#include <new>

namespace kestrive {

Status SymbolTable::define(std::string_view name, std::uint16_t value) {
    std::string key(name);
    if (index_.count(key) != 0) return ERR_LABEL_ALREADY_DEFINED;
    try {
        entries_.reserve(entries_.size() + 1);
        index_.emplace(key, entries_.size());
        entries_.push_back(SymbolEntry{value, std::move(key)});
    } catch (const std::bad_alloc&) {
        index_.erase(std::string(name));
        return ERR_COULD_NOT_DEFINE_LABEL;
    }
    return OK;
}

const std::uint16_t* SymbolTable::find(std::string_view name) const {
    auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &entries_[it->second].value;
}

void SymbolTable::clear() {
    entries_.clear();
    index_.clear();
}

}  // namespace kestrive
