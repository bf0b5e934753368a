// A program's table of options, and its lines in --help: "  --option
// VALUE  what it does", the descriptions starting in one column.
#pragma once

#include <string>
#include <string_view>

namespace kestrive {

// One option: its name, what the parser does with it (a Kind of the
// program's own), whether a value follows, and for the help how the value
// is written and what the option does.
template <class Kind>
struct OptionRow {
    std::string_view name;
    Kind kind;
    bool takes_value;
    std::string_view value;
    std::string_view description;
};

// One line; an option as wide as the column or wider gets one blank.
inline void append_help_line(std::string& out, std::string_view option, std::string_view description,
                             std::size_t width) {
    out += "  ";
    out += option;
    out.append(option.size() < width ? width - option.size() : 1, ' ');
    out += description;
    out += '\n';
}

// The row of an option table that an argument names: "--name", or
// "--name=VALUE", whose name ends at the first "=" (an option that does
// not begin with "--" has no such form). equals is set to the position of
// that "=", or npos. Null when no row has the name.
template <class Table>
const typename Table::value_type* find_option(const Table& options, std::string_view text, std::size_t& equals) {
    equals = text.starts_with("--") ? text.find('=') : std::string_view::npos;
    const std::string_view name = text.substr(0, equals);
    for (const auto& option : options) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

// A line for each row of an option table: the option followed by how its
// value is written.
template <class Table>
void append_option_lines(std::string& out, const Table& options, std::size_t width) {
    for (const auto& option : options) {
        std::string usage(option.name);
        if (option.takes_value) {
            usage += ' ';
            usage += option.value;
        }
        append_help_line(out, usage, option.description, width);
    }
}

}  // namespace kestrive
