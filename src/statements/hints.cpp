#include "statements/hints.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "base/diagnostics.h"
#include "isa/isa.h"
#include "source/tokenizer.h"
#include "statements/conditional.h"
#include "statements/opcodes.h"
#include "statements/statement.h"
#include "symbols/symbols.h"

namespace kestrive {

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Three rows of the table of distances between the prefixes of a and
    // b: the row of a's current character and the two before it, the
    // oldest for a swap.
    const std::size_t n = b.size();
    std::vector<std::size_t> older(n + 1), previous(n + 1), current(n + 1);
    for (std::size_t j = 0; j <= n; ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= n; ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], older[j - 2] + 1);
        }
        std::swap(older, previous);
        std::swap(previous, current);
    }
    return previous[n];
}

std::vector<std::string_view> suggested_names(std::string_view upper_name) {
    struct Near {
        std::size_t edits;
        bool other_first_character;
        std::string_view name;
    };
    std::vector<Near> near;
    auto consider = [&](std::string_view name) {
        const std::size_t longer = std::max(name.size(), upper_name.size());
        if (longer - std::min(name.size(), upper_name.size()) > MAX_SUGGESTION_EDITS) return;
        const std::size_t edits = edit_distance(upper_name, name);
        if (edits > MAX_SUGGESTION_EDITS || edits >= longer) return;
        const bool other_first = upper_name.empty() || name.front() != upper_name.front();
        near.push_back({edits, other_first, name});
    };
    for (const OpcodeEntry& row : OPCODE_TABLE) consider(row.mnemonic);
    for (const NamedCode& pseudo : PSEUDO_OP_NAMES) consider(pseudo.name);
    for (const NamedCode& directive : CONDITIONAL_NAMES) consider(directive.name);
    std::sort(near.begin(), near.end(), [](const Near& x, const Near& y) {
        return std::tie(x.edits, x.other_first_character, x.name) < std::tie(y.edits, y.other_first_character, y.name);
    });
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < near.size() && i < MAX_SUGGESTED_NAMES; ++i) names.push_back(near[i].name);
    return names;
}

bool reads_as_label_without_colon(const LineFields& fields) {
    if (fields.has_label() || !fields.has_field(1) || validate_name(fields.mnemonic()) != OK) return false;
    const std::string_view operand = fields.field(1);
    auto letter_or_digit = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    std::size_t word = 0;
    while (word < operand.size() && letter_or_digit(operand[word])) ++word;
    if (fields.first_operand_blank != LineFields::NO_TEXT)
        word = std::min(word, static_cast<std::size_t>(fields.first_operand_blank));
    const std::string upper = upper_ascii(operand.substr(0, word));
    return find_opcode(upper).has_value() || find_pseudo_op(upper).has_value();
}

std::string unknown_mnemonic_hints(const LineFields& fields) {
    std::string hints;
    if (reads_as_label_without_colon(fields))
        hints += "; a label needs a colon: " + quoted(std::string(fields.mnemonic()) + ":");
    const std::vector<std::string_view> names = suggested_names(fields.mnemonic_upper());
    if (names.empty()) return hints;
    hints += "; did you mean ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) hints += i + 1 == names.size() ? " or " : ", ";
        hints += names[i];
    }
    hints += '?';
    return hints;
}

}  // namespace kestrive
