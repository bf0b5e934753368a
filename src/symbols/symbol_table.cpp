#include "symbol_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace kestrive {

namespace {

std::uint64_t word_at(const char* bytes) {
    std::uint64_t w;
    std::memcpy(&w, bytes, sizeof w);
    return w;
}

std::uint32_t half_word_at(const char* bytes) {
    std::uint32_t w;
    std::memcpy(&w, bytes, sizeof w);
    return w;
}

// Mixes the two name words and the length; the index takes the low bits
// for the position and the top bits for the tag.
std::uint64_t hash_of(std::uint64_t first, std::uint64_t second, std::size_t length) {
    std::uint64_t h = (first * 0x9E3779B97F4A7C15ULL) ^ (second * 0xC2B2AE3D27D4EB4FULL);
    h ^= length;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 32);
}

}  // namespace

SymbolTable::Key SymbolTable::key_of(std::string_view name) {
    const std::size_t n = name.size();
    const char* from = name.data();
    Key key{0, 0, static_cast<std::uint8_t>(n)};
    if constexpr (std::endian::native == std::endian::little) {
        // The words the zero-padded name reads as, put together in
        // registers from loads that stay inside the name: a word stored
        // bytewise and read back at once would stall the processor.
        if (n >= 8) {
            key.first = word_at(from);
            if (n > 8) key.second = word_at(from + n - 8) >> (8 * (16 - n));
        } else if (n >= 4) {
            // Two 4-byte pieces that overlap where the name is shorter
            // than 8; the bytes they share are the same in both.
            key.first = half_word_at(from) | (std::uint64_t{half_word_at(from + n - 4)} << (8 * (n - 4)));
        } else {
            for (std::size_t i = 0; i < n; ++i)
                key.first |= std::uint64_t{static_cast<unsigned char>(from[i])} << (8 * i);
        }
    } else {
        char padded[MAX_NAME_CHARS] = {};
        std::memcpy(padded, from, n);
        key.first = word_at(padded);
        key.second = word_at(padded + 8);
    }
    return key;
}

bool SymbolTable::holds(const Slot& s, const Key& key) {
    return s.length == key.length && word_at(s.name) == key.first && word_at(s.name + 8) == key.second;
}

std::size_t SymbolTable::probe(const Key& key, std::uint64_t hash) const {
    const std::size_t mask = index_size_ - 1;
    const std::uint32_t tag = tag_of(hash);
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
        const std::uint32_t entry = index_[at];
        if (entry == EMPTY) return at;
        // Only a slot whose tag matches is read: most other names are
        // passed over without touching their slots.
        if ((entry & ~SLOT_MASK) == tag && holds(slot(entry & SLOT_MASK), key)) return at;
    }
}

void SymbolTable::grow_index() {
    const std::size_t size = index_size_ == 0 ? 1024 : index_size_ * 2;
    auto grown = std::make_unique<std::uint32_t[]>(size);
    std::fill_n(grown.get(), size, EMPTY);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < count_; ++i) {
        const Slot& s = slot(i);
        const std::uint64_t hash = hash_of(word_at(s.name), word_at(s.name + 8), s.length);
        std::size_t at = static_cast<std::size_t>(hash) & mask;
        while (grown[at] != EMPTY) at = (at + 1) & mask;
        grown[at] = tag_of(hash) | static_cast<std::uint32_t>(i);
    }
    index_ = std::move(grown);
    index_size_ = size;
}

Status SymbolTable::define(std::string_view name, std::uint16_t value) {
    static_assert(sizeof(Slot) <= 20, "a symbol's slot stays within 20 bytes");
    if (name.size() > MAX_NAME_CHARS) return ERR_COULD_NOT_DEFINE_LABEL;
    const Key key = key_of(name);
    const std::uint64_t hash = hash_of(key.first, key.second, key.length);
    if (index_size_ != 0 && index_[probe(key, hash)] != EMPTY) return ERR_LABEL_ALREADY_DEFINED;
    if (count_ >= MAX_SYMBOLS) return ERR_COULD_NOT_DEFINE_LABEL;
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
    Slot& s = blocks_[count_ >> BLOCK_SHIFT][count_ & (BLOCK_SLOTS - 1)];
    std::memcpy(s.name, &key.first, sizeof key.first);
    std::memcpy(s.name + 8, &key.second, sizeof key.second);
    s.value = value;
    s.length = key.length;
    index_[probe(key, hash)] = tag_of(hash) | static_cast<std::uint32_t>(count_);
    ++count_;
    return OK;
}

const std::uint16_t* SymbolTable::find(std::string_view name) const {
    if (name.size() > MAX_NAME_CHARS || index_size_ == 0) return nullptr;
    const Key key = key_of(name);
    const std::uint32_t entry = index_[probe(key, hash_of(key.first, key.second, key.length))];
    return entry == EMPTY ? nullptr : &slot(entry & SLOT_MASK).value;
}

void SymbolTable::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    count_ = 0;
    index_.reset();
    index_size_ = 0;
}

}  // namespace kestrive
