// The 64 KB address space the CPU reads and writes. Every access of an
// instruction goes through read() and write(): FlatMemory is one flat
// array of RAM that cannot change size; a run given a MemoryMap applies
// the map's rules to the CPU's own writes and to where code may run.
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

// What the CPU's own accesses find at an address under a machine's memory
// map.
enum class Access : std::uint8_t {
    MEMORY,    // RAM, display RAM, latches: read and written, and code runs there
    ROM,       // read; a write changes nothing; control reaching it stops the run
    UNMAPPED,  // nothing there: reads give 00, writes change nothing, control stops
};

// The access of every address. A run on a map ignores the CPU's writes
// outside MEMORY and stops when control leaves MEMORY. Unmapped addresses
// read 00 because nothing is ever placed there: loading through place()
// skips them, and the CPU cannot write them.
class MemoryMap {
public:
    // Every address MEMORY.
    MemoryMap() { access_.fill(Access::MEMORY); }

    Access at(std::uint16_t address) const { return access_[address]; }
    bool holds_memory(std::uint16_t address) const { return access_[address] == Access::MEMORY; }

    // Sets first..last (inclusive) to access.
    void set(std::uint16_t first, std::uint16_t last, Access access) {
        for (std::uint32_t a = first; a <= last; ++a) access_[a] = access;
    }

    // A loader's byte: it goes into memory and ROM alike, and is dropped in
    // unmapped space. Returns whether it was kept.
    bool place(FlatMemory& memory, std::uint16_t address, std::uint8_t value) const {
        if (access_[address] == Access::UNMAPPED) return false;
        memory.write(address, value);
        return true;
    }

private:
    std::array<Access, MEMORY_SIZE> access_{};
};

}  // namespace kestrive::cpu
