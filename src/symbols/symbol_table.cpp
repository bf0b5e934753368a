#include "symbol_table.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kestrive {

namespace {

std::uint64_t word_at(const char* bytes) {
    std::uint64_t w;
    std::memcpy(&w, bytes, sizeof w);
    return w;
}

// Mixes the two name words and the length; the index takes the top bits.
std::size_t hash_of(const char* name, std::size_t length) {
    std::uint64_t h = (word_at(name) * 0x9E3779B97F4A7C15ULL) ^ (word_at(name + 8) * 0xC2B2AE3D27D4EB4FULL);
    h ^= length;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

bool same_name(const char* a, const char* b) {
    return word_at(a) == word_at(b) && word_at(a + 8) == word_at(b + 8);
}

}  // namespace

SymbolTable::Slot SymbolTable::key_of(std::string_view name) {
    static_assert(sizeof(Slot) <= 20, "a symbol's slot stays within 20 bytes");
    Slot key{};
    // At most MAX_NAME_CHARS bytes, copied as two fixed-size pieces that
    // overlap where the name is shorter than both together, so that no
    // library call is made for a copy this short.
    const std::size_t n = name.size();
    const char* from = name.data();
    if (n >= 8) {
        std::memcpy(key.name, from, 8);
        std::memcpy(key.name + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(key.name, from, 4);
        std::memcpy(key.name + n - 4, from + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) key.name[i] = from[i];
    }
    key.length = static_cast<std::uint8_t>(name.size());
    return key;
}

std::size_t SymbolTable::probe(const Slot& key, std::size_t hash) const {
    const std::size_t mask = index_size_ - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t number = index_[at];
        if (number == EMPTY) return at;
        const Slot& s = slot(number);
        if (s.length == key.length && same_name(s.name, key.name)) return at;
    }
}

void SymbolTable::grow_index() {
    const std::size_t size = index_size_ == 0 ? 1024 : index_size_ * 2;
    auto grown = std::make_unique<std::uint32_t[]>(size);
    std::fill_n(grown.get(), size, EMPTY);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < count_; ++i) {
        const Slot& s = slot(i);
        std::size_t at = hash_of(s.name, s.length) & mask;
        while (grown[at] != EMPTY) at = (at + 1) & mask;
        grown[at] = static_cast<std::uint32_t>(i);
    }
    index_ = std::move(grown);
    index_size_ = size;
}

Status SymbolTable::define(std::string_view name, std::uint16_t value) {
    if (name.size() > MAX_NAME_CHARS) return ERR_COULD_NOT_DEFINE_LABEL;
    Slot key = key_of(name);
    key.value = value;
    const std::size_t hash = hash_of(key.name, key.length);
    if (index_size_ != 0 && index_[probe(key, hash)] != EMPTY) return ERR_LABEL_ALREADY_DEFINED;
    if (count_ >= EMPTY - 1) return ERR_COULD_NOT_DEFINE_LABEL;
    try {
        // Room first, so that a failed allocation leaves the table as it was.
        if ((count_ & (BLOCK_SLOTS - 1)) == 0 && (count_ >> BLOCK_SHIFT) == blocks_.size()) {
            blocks_.push_back(std::make_unique_for_overwrite<Slot[]>(BLOCK_SLOTS));
        }
        // At most three quarters of the index in use keeps probes short.
        if ((count_ + 1) * 4 > index_size_ * 3) grow_index();
    } catch (const std::bad_alloc&) {
        return ERR_COULD_NOT_DEFINE_LABEL;
    }
    blocks_[count_ >> BLOCK_SHIFT][count_ & (BLOCK_SLOTS - 1)] = key;
    index_[probe(key, hash)] = static_cast<std::uint32_t>(count_);
    ++count_;
    return OK;
}

const std::uint16_t* SymbolTable::find(std::string_view name) const {
    if (name.size() > MAX_NAME_CHARS || index_size_ == 0) return nullptr;
    const Slot key = key_of(name);
    const std::uint32_t number = index_[probe(key, hash_of(key.name, key.length))];
    return number == EMPTY ? nullptr : &slot(number).value;
}

void SymbolTable::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    count_ = 0;
    index_.reset();
    index_size_ = 0;
}

}  // namespace kestrive
