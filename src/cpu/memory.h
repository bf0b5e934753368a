// The 64 KB address space the CPU reads and writes. Every access of an
// instruction goes through read() and write(), so a memory map with ROM or
// unmapped ranges can take this class's place; this one is the fastest
// form, one flat array of RAM that cannot change size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrive::cpu {

inline constexpr std::size_t MEMORY_SIZE = 0x10000;

class FlatMemory {
public:
    std::uint8_t read(std::uint16_t address) const { return bytes_[address]; }
    void write(std::uint16_t address, std::uint8_t value) { bytes_[address] = value; }

    // Every byte in address order: for loading an image, filling memory in
    // a test and dumping it. Writes here bypass any memory map.
    std::span<std::uint8_t, MEMORY_SIZE> bytes() { return bytes_; }
    std::span<const std::uint8_t, MEMORY_SIZE> bytes() const { return bytes_; }

    bool operator==(const FlatMemory&) const = default;

private:
    std::array<std::uint8_t, MEMORY_SIZE> bytes_{};
};

}  // namespace kestrive::cpu
