#include "symbol_table.h"

#include <new>

namespace kestrive {

Status SymbolTable::define(std::string_view name, std::uint16_t value) {
    if (index_.find(name) != index_.end()) return ERR_LABEL_ALREADY_DEFINED;
    bool indexed = false;
    try {
        index_.emplace(std::string(name), entries_.size());
        indexed = true;
        entries_.push_back(SymbolEntry{value, std::string(name)});
    } catch (const std::bad_alloc&) {
        // A failed definition leaves the table as it was.
        if (indexed) index_.erase(index_.find(name));
        return ERR_COULD_NOT_DEFINE_LABEL;
    }
    return OK;
}

const std::uint16_t* SymbolTable::find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second].value;
}

void SymbolTable::clear() {
    entries_.clear();
    index_.clear();
}

}  // namespace kestrive
