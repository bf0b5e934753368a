// The records of one assembly run: the run state, the tokenized current line
// and what the current line contributes to the object.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.h"
#include "error_codes.h"
#include "files.h"
#include "../statements/name_index.h"
#include "../symbols/expression.h"
#include "../symbols/symbol_table.h"

namespace kestrive {

inline constexpr int MAX_ARGUMENT_COUNT = 16;
inline constexpr std::size_t MAX_SET_TEXT = 16;
// Room for every definition that the argument limit lets through.
inline constexpr std::size_t MAX_SET_DEFINITIONS = MAX_ARGUMENT_COUNT - 2;

inline constexpr std::size_t LINE_READ_LIMIT = 256;
inline constexpr std::size_t LINE_BUFFER_SIZE = 258;
inline constexpr std::uint16_t MAX_INCLUDE_DEPTH = 255;

inline constexpr std::size_t MAX_FIELDS = 128;
inline constexpr std::size_t MAX_FIELD_CHARS = 255;
inline constexpr std::size_t MAX_LABEL_CHARS = 16;
inline constexpr std::size_t FIELD_TEXT_SIZE = 512;

inline constexpr std::uint16_t MAX_CONDITION_DEPTH = 254;
inline constexpr std::size_t LINE_BYTES = 256;

enum class ObjectFormat : std::uint8_t { DMP = 0, PBF = 1, HEX = 2, BIN = 3 };

struct SetDefinition {
    std::string name;
    std::string value_text;
    // The argument as it was given, for the diagnostics.
    std::string argument;
};

using LineBuffer = std::array<char, LINE_BUFFER_SIZE>;

// The tokenized current line. Every text lies in field_text, ended by a zero
// byte; the references are offsets into it, NO_TEXT when absent.
struct LineFields {
    static constexpr std::int16_t NO_TEXT = -1;

    std::int16_t label = NO_TEXT;
    std::array<std::int16_t, MAX_FIELDS> fields{};
    std::int16_t comment = NO_TEXT;
    std::array<char, FIELD_TEXT_SIZE> field_text{};
    // The first blank run the tokenizer removed between two letters or
    // digits of an operand, with the letters and digits around it, as
    // written ("1 2" of "DB 1 2"); empty when there is none.
    std::string joined_blank;
    // The key of mnemonic_upper() for the name tables; set by the tokenizer.
    NameKey mnemonic_key;

    LineFields() { clear(); }
    // Empties the record for the next line.
    void clear();
    // The tokenizer's record of what it stored: entry i holds n characters
    // (set as each entry is closed), and `used` entries are in use.
    void set_length(std::size_t i, std::size_t n) { lengths_[i] = static_cast<std::uint16_t>(n); }
    void set_field_count(std::size_t used) { used_ = std::min(used, fields.size()); }
    // The lengths of the label's and the comment's texts, set with them.
    void set_label_length(std::size_t n) { label_length_ = static_cast<std::uint16_t>(n); }
    void set_comment_length(std::size_t n) { comment_length_ = static_cast<std::uint16_t>(n); }

    bool has_label() const { return label != NO_TEXT; }
    std::string_view label_text() const { return known_text(label, label_length_); }
    bool has_comment() const { return comment != NO_TEXT; }
    std::string_view comment_text() const { return known_text(comment, comment_length_); }
    // Entries in use: the mnemonic and the operand fields, up to the first
    // empty entry.
    std::size_t field_count() const { return used_; }
    bool has_field(std::size_t i) const { return i < used_; }
    // Entry i (0 the mnemonic); empty when absent.
    std::string_view field(std::size_t i) const {
        return i < used_ ? std::string_view(field_text.data() + fields[i], lengths_[i]) : std::string_view{};
    }
    bool has_mnemonic() const { return has_field(0); }
    std::string_view mnemonic() const { return field(0); }
    // The mnemonic through copy_upper, the form every lookup compares.
    std::string_view mnemonic_upper() const { return {upper_.data(), upper_size_}; }
    // Sets mnemonic_upper() and mnemonic_key from the mnemonic; the
    // tokenizer calls it once it has stored the line.
    void fold_mnemonic();

private:
    // The text at offset with the length recorded for it; empty when absent.
    std::string_view known_text(std::int16_t offset, std::size_t length) const {
        if (offset < 0 || static_cast<std::size_t>(offset) >= field_text.size()) return {};
        return {field_text.data() + offset, length};
    }

    std::size_t used_ = 0;
    std::uint16_t label_length_ = 0;
    std::uint16_t comment_length_ = 0;
    std::array<std::uint16_t, MAX_FIELDS> lengths_{};
    // The folded mnemonic, as long as copy_upper lets one be.
    std::array<char, 256> upper_{};
    std::size_t upper_size_ = 0;
};

// What the current line contributes to the object.
struct LineOutput {
    std::uint16_t opcode_index = 0;
    std::uint16_t line_address = 0;
    std::uint16_t length = 0;
    std::uint16_t cycle_index = 0;
    std::array<std::uint8_t, LINE_BYTES> bytes{};
    std::uint16_t operand_count = 0;
    // The pseudo-instruction the line's statement is (PSEUDO_DS, ...), set
    // where the statement is carried out; nothing for an instruction and
    // for a line without a statement.
    std::optional<std::uint16_t> pseudo_op;
    std::uint16_t operand1 = 0;
    std::uint16_t operand2 = 0;
    // Bytes of an INCBIN file, pass 2 only; released when the line is cleared.
    std::vector<std::uint8_t> included_data;

    void clear();
};

struct AssemblerState {
    // Command line.
    std::string source_path;
    ObjectFormat object_format = ObjectFormat::DMP;
    bool tab_listing = false;
    bool echo_to_console = false;
    std::array<SetDefinition, MAX_SET_DEFINITIONS> set_definitions{};
    std::uint16_t set_definition_count = 0;

    // The run.
    std::string listing_path;
    std::string object_path;
    std::string base_name;
    InputFile source_file;
    TextOutputFile listing_file;
    std::uint16_t pass = 0;
    std::vector<std::uint8_t> object_image;

    // Per pass, reset by reset_pass_state.
    std::uint16_t location_counter = 0;
    std::uint16_t load_address = 0;
    std::uint16_t exec_address = 0;
    bool org_seen = false;
    bool start_seen = false;
    bool listing_enabled = true;
    bool eject_pending = false;

    // Include stack: level 0 is the main source, level k the k-th nested
    // INCLUDE file, whose file is in include_files[k - 1]. Line counters are
    // wide enough that no file shows a wrapped line number.
    std::uint16_t include_depth = 0;
    std::array<InputFile, MAX_INCLUDE_DEPTH + 1> include_files;
    std::array<std::int32_t, MAX_INCLUDE_DEPTH + 1> line_counter{};
    // The path of each level's file as the diagnostics name it: level 0 the
    // source path as given, level k the INCLUDE path as it was opened.
    std::array<std::string, MAX_INCLUDE_DEPTH + 1> input_paths;
    // Set when a level's last line had no line feed (or a Ctrl-Z ended it):
    // that line was read, and the level's next read is its end.
    std::array<bool, MAX_INCLUDE_DEPTH + 1> input_ended{};

    // Conditional assembly.
    std::uint8_t skip_state = 0;
    std::uint16_t condition_depth = 0;
    std::array<std::uint8_t, MAX_CONDITION_DEPTH + 1> condition_stack{};
    // Where each open IF stands, for the note on a missing ENDIF.
    struct OpenIf {
        std::string file;
        std::int32_t line = 0;
    };
    std::array<OpenIf, MAX_CONDITION_DEPTH + 1> open_ifs;

    SymbolTable symbols;

    LineFields line_fields;
    LineOutput line_output;

    // Scratch text of the listing writer, kept to reuse its memory.
    std::string listing_text;
    // What the last operand evaluation told beyond its code; kept here so
    // that an evaluation makes no texts of its own when all goes well.
    ExprDiagnosis expression_diagnosis;

    // Where console messages go; standard output in the program.
    std::ostream* console = nullptr;
    // Diagnostics on standard error.
    Diagnostics diagnostics;

    std::uint16_t symbol_count() const { return symbols.size(); }
    // The file that holds the line being read, and that line's number as
    // the listing shows it.
    const std::string& current_file() const { return input_paths[include_depth]; }
    std::int32_t current_line() const { return line_counter[include_depth] + 1; }
    std::ostream& out() const { return *console; }
};

}  // namespace kestrive
