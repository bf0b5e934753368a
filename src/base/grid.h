// A picture of dots, each dark or blank: what a pocket computer's LCD shows,
// and what its picture files hold. Dots are stored row by row from the top,
// each row from the left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrive {

struct Grid {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots;  // width * height entries, 1 = dark

    Grid() = default;
    Grid(int w, int h) : width(w), height(h), dots(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0) {}

    bool dark(int x, int y) const { return dots[index(x, y)] != 0; }
    void set(int x, int y, bool is_dark) { dots[index(x, y)] = is_dark ? 1 : 0; }

    bool operator==(const Grid&) const = default;

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
};

}  // namespace kestrive
