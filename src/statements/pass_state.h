// What a pass knows beyond the symbols: the pass itself, the location
// counter and the addresses, the listing switches and the conditional
// blocks. Reset before each pass.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/diagnostics.h"
#include "base/pass.h"

namespace kestrive {

inline constexpr std::uint16_t MAX_CONDITION_DEPTH = 254;

struct PassState {
    Pass which = Pass::FIRST;
    std::uint16_t location_counter = 0;
    std::uint16_t load_address = 0;
    std::uint16_t exec_address = 0;
    bool org_seen = false;
    bool start_seen = false;
    bool listing_enabled = true;
    bool eject_pending = false;

    // Conditional assembly: 0 while lines are assembled; 1 right after the
    // line whose false condition begins a skip (that line is still listed),
    // 2 while lines are skipped.
    std::uint8_t skip_state = 0;
    std::uint16_t condition_depth = 0;
    std::array<std::uint8_t, MAX_CONDITION_DEPTH + 1> condition_stack{};
    // Where each open IF stands, for the note on a missing ENDIF.
    struct OpenIf {
        std::string file;
        LineNumber line = 0;
    };
    std::array<OpenIf, MAX_CONDITION_DEPTH + 1> open_ifs;

    bool first() const { return which == Pass::FIRST; }
    // Everything but the pass itself, as a pass begins.
    void reset() {
        location_counter = 0;
        load_address = 0;
        exec_address = 0;
        org_seen = false;
        start_seen = false;
        listing_enabled = true;
        eject_pending = false;
        skip_state = 0;
        condition_depth = 0;
        condition_stack.fill(0);
    }
};

}  // namespace kestrive
