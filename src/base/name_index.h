// Constant lookup tables of short upper-case names (mnemonics, pseudo
// instructions, directives): a name of at most 8 characters becomes one
// 64-bit key, and a table built at compile time finds it with one multiply
// and, nearly always, one comparison.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrive {

inline constexpr std::size_t MAX_INDEXED_NAME = 8;

// The name's bytes, the first in the low byte; 0 for a name that no table
// holds: an empty one, one longer than MAX_INDEXED_NAME, or one with a zero
// byte. Two other names have the same key only when they are equal.
constexpr std::uint64_t name_key(std::string_view name) {
    if (name.empty() || name.size() > MAX_INDEXED_NAME) return 0;
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == 0) return 0;
        key |= std::uint64_t{c} << (8 * i);
    }
    return key;
}

// The key of a name, worked out once and looked up in several tables.
struct NameKey {
    std::uint64_t bits = 0;
};

struct NamedCode {
    std::string_view name;
    std::uint16_t code;
};

// Open addressing with linear probing over 2^BITS places, at most half of
// them used.
template <std::size_t BITS>
class NameIndex {
public:
    static constexpr std::size_t SIZE = std::size_t{1} << BITS;

    template <std::size_t N>
    constexpr explicit NameIndex(const std::array<NamedCode, N>& rows) {
        static_assert(2 * N <= SIZE, "the table must stay at most half full");
        for (const NamedCode& row : rows) {
            const std::uint64_t key = name_key(row.name);
            std::size_t at = place_of(key);
            while (keys_[at] != 0) at = (at + 1) & (SIZE - 1);
            keys_[at] = key;
            codes_[at] = row.code;
        }
    }

    // The code of the name, or nothing when no row holds it.
    constexpr std::optional<std::uint16_t> find(std::string_view name) const { return find(NameKey{name_key(name)}); }
    constexpr std::optional<std::uint16_t> find(NameKey name) const {
        const std::uint64_t key = name.bits;
        if (key == 0) return std::nullopt;
        for (std::size_t at = place_of(key);; at = (at + 1) & (SIZE - 1)) {
            if (keys_[at] == key) return codes_[at];
            if (keys_[at] == 0) return std::nullopt;
        }
    }

    // The code of the name as the table's enum, or nothing.
    template <class Code>
    constexpr std::optional<Code> find_as(NameKey name) const {
        const std::optional<std::uint16_t> code = find(name);
        if (!code) return std::nullopt;
        return static_cast<Code>(*code);
    }

private:
    static constexpr std::size_t place_of(std::uint64_t key) {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - BITS));
    }

    std::array<std::uint64_t, SIZE> keys_{};
    std::array<std::uint16_t, SIZE> codes_{};
};

}  // namespace kestrive
