/*
 * Checks symbol names, enters source labels and command-line definitions in the symbol table, and
 * words the diagnostics for failures. Command-line definitions take two steps. A constant is
 * defined at once, while a value that names a symbol is only checked; its definition waits until
 * the label of that name is bound and supplies the number.
 */
#include "symbols/symbols.h"

#include <array>
#include <optional>

#include "symbols/constants.h"

namespace kestrive {

Status validate_name(std::string_view name) {
    if (is_valid_name(name)) return OK;
    // Why it is not: the codes are tested in this order.
    if (name.empty()) return ERR_ILLEGAL_OPERAND;
    if (name.size() > MAX_NAME_CHARS) return ERR_OPERAND_TOO_LONG;
    return ERR_LABEL_TYPE_MISMATCH;
}

Status define_symbol(SymbolTable& symbols, std::string_view name, std::uint16_t value) {
    return symbols.define(name, value);
}

Status lookup_symbol(const SymbolTable& symbols, std::string_view name, std::uint16_t& value) {
    const std::optional<std::uint16_t> found = symbols.find(name);
    if (!found) return ERR_UNDEFINED_LABEL;
    value = *found;
    return OK;
}

std::string undefined_before_use(std::string_view name) {
    return quoted(name) + " is not defined before this line";
}

Status define_label(SymbolTable& symbols, Diagnostics& diagnostics, std::string_view name, std::uint16_t value) {
    Status status = define_symbol(symbols, name, value);
    // The table does not record where a symbol came from, so a command-line constant already
    // entered under this name also counts as the first definition.
    if (status == ERR_LABEL_ALREADY_DEFINED) return diagnostics.raise(status, quoted(name) + " is defined twice");
    if (status != OK) return diagnostics.raise(status, "no room for the symbol " + quoted(name));
    return OK;
}

Status define_set_constants(const Options& options, SymbolTable& symbols, Diagnostics& diagnostics,
                            std::ostream& console) {
    for (std::size_t i = 0; i < options.set_definition_count; ++i) {
        const SetDefinition& definition = options.set_definitions[i];
        std::uint16_t value = 0;
        Status status;
        std::string problem;
        // Read as a constant first: only a text that fails here is checked as a symbol name.
        if (parse_constant(definition.value_text, value) == OK) {
            status = validate_name(definition.name);
            if (status != OK) {
                problem = definition.name.empty() ? "the name is empty"
                                                  : quoted(definition.name) + " is no valid symbol name";
            } else {
                status = define_symbol(symbols, definition.name, value);
                if (status != OK) problem = "no room for the symbol " + quoted(definition.name);
            }
        } else {
            // Not a constant: it must name a symbol that the source defines.
            // The value is quoted as written, before "0x" became "$0".
            status = validate_name(definition.value_text);
            // For the argument A=0x10 with the name A, position 1 holds the '=' and 0x10 is
            // quoted. The length test keeps that index inside the argument; without an '=' there,
            // value_text is quoted instead.
            const std::string_view argument = definition.argument;
            std::string_view written = definition.value_text;
            if (argument.size() > definition.name.size() && argument[definition.name.size()] == '=')
                written = argument.substr(definition.name.size() + 1);
            if (status != OK)
                problem = definition.value_text.empty()
                              ? "the value is empty"
                              : quoted(written) + " is neither a constant nor a symbol name";
        }
        // The first failure ends the loop; constants from earlier definitions stay in the table.
        if (status != OK) {
            console << "Invalid /SET name.\n";
            diagnostics.error("Invalid /SET name.", quoted(definition.argument) + ": " + problem);
            return status;
        }
    }
    return OK;
}

// Runs through all definitions because several may name one label: with X=LAB and Y=LAB, binding
// LAB to 5 defines both X and Y as 5. LAB itself is not defined here, and a failure leaves aliases
// already made in place.
Status bind_set_aliases(const Options& options, SymbolTable& symbols, Diagnostics& diagnostics, std::string_view label,
                        std::uint16_t value) {
    bool label_is_a_name = false;
    for (std::size_t i = 0; i < options.set_definition_count; ++i) {
        const SetDefinition& definition = options.set_definitions[i];
        if (definition.name == label) label_is_a_name = true;
        if (definition.value_text == label) {
            Status status = define_symbol(symbols, definition.name, value);
            if (status == ERR_LABEL_ALREADY_DEFINED)
                return diagnostics.raise(status, quoted(definition.name) +
                                                           " is defined twice: by the source and by the command-line "
                                                           "definition " + quoted(definition.argument));
            if (status != OK) return diagnostics.raise(status, "no room for the symbol " + quoted(definition.name));
        }
    }
    // The 1 is no error and comes only after every matching alias was defined, so callers must
    // tell it from the failure codes.
    return label_is_a_name ? 1 : OK;
}

}  // namespace kestrive
