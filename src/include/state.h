// The records of one assembly run: the run state, the tokenized current line
// and what the current line contributes to the object.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// The encoder of an instruction writes within this many bytes of a line.
inline constexpr std::size_t ENCODED_BYTES = 4;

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
    // Empties the record for the next line; inline, as it runs for every
    // line read.
    void clear();
    // The tokenizer's record of what it stored: entry i holds n characters
    // (set as each entry is closed), `used` entries are in use, no entry
    // of `fields` at or after `touched` was set and no byte at or after
    // `written` was stored.
    void set_length(std::size_t i, std::size_t n) { lengths_[i] = static_cast<std::uint16_t>(n); }
    void set_extent(std::size_t used, std::size_t touched, std::size_t written) {
        used_ = std::min(used, fields.size());
        fields_dirty_ = std::min(touched, fields.size());
        dirty_ = std::min(written, field_text.size());
    }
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
    // tokenizer calls it once it has stored the line. Inline: it is part of
    // the work on every line.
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
    // Entries of `fields` that may have been set and bytes of field_text
    // that may hold text since the last clear: clear() restores only those.
    std::size_t fields_dirty_ = MAX_FIELDS;
    std::size_t dirty_ = FIELD_TEXT_SIZE;
    // The folded mnemonic, as long as copy_upper lets one be.
    std::array<char, 256> upper_{};
    std::size_t upper_size_ = 0;
};

inline void LineFields::clear() {
    label = NO_TEXT;
    // Most lines touch a few entries and a few dozen bytes: those are
    // restored with fixed-size fills, which need no library call.
    if (fields_dirty_ <= 8) std::fill_n(fields.begin(), 8, NO_TEXT);
    else std::fill_n(fields.begin(), std::min(fields_dirty_, fields.size()), NO_TEXT);
    fields_dirty_ = 0;
    comment = NO_TEXT;
    if (dirty_ <= 64) std::fill_n(field_text.begin(), 64, '\0');
    else if (dirty_ <= 128) std::fill_n(field_text.begin(), 128, '\0');
    else std::fill_n(field_text.begin(), std::min(dirty_, field_text.size()), '\0');
    dirty_ = 0;
    used_ = 0;
    label_length_ = 0;
    comment_length_ = 0;
    upper_size_ = 0;
    joined_blank.clear();
    mnemonic_key = NameKey{};
}

inline void LineFields::fold_mnemonic() {
    const std::string_view m = mnemonic();
    if constexpr (std::endian::native == std::endian::little) {
        // A mnemonic that fits a table key, with eight bytes of field text
        // readable where it starts, is folded eight bytes at a time.
        if (!m.empty() && m.size() <= MAX_INDEXED_NAME &&
            static_cast<std::size_t>(m.data() - field_text.data()) + 8 <= field_text.size()) {
            constexpr std::uint64_t ONES = 0x0101010101010101ULL;
            constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
            // The bytes of the name, of one to eight.
            const std::uint64_t valid = ~0ULL >> (64 - 8 * m.size());
#if defined(__SSE2__) && defined(__x86_64__)
            // a to z found by two compares of all eight bytes; bytes from
            // 128 up count as negative and are never taken.
            const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m.data()));
            const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(w, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(w, _mm_set1_epi8('z' + 1)));
            const __m128i upper = _mm_xor_si128(w, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
            const std::uint64_t folded = static_cast<std::uint64_t>(_mm_cvtsi128_si64(upper)) & valid;
#else
            std::uint64_t w;
            std::memcpy(&w, m.data(), sizeof w);
            w &= valid;
            // High bit of each byte that is a to z: its low seven bits are
            // at least 'a' and at most 'z', and its own high bit is clear.
            const std::uint64_t low = w & ~HIGHS;
            const std::uint64_t lower = (low + ONES * (0x80 - 'a')) & ~(low + ONES * (0x80 - 'z' - 1)) & ~w & HIGHS;
            const std::uint64_t folded = w ^ (lower >> 2);
#endif
            std::memcpy(upper_.data(), &folded, sizeof folded);
            upper_size_ = m.size();
            // name_key's rule: a zero byte in the name gives no key. The
            // lowest flag of this test marks the first zero exactly, and
            // the bytes past the name are zeros above it.
            const bool has_zero = (((folded - ONES) & ~folded & HIGHS) & valid) != 0;
            mnemonic_key = NameKey{has_zero ? 0 : folded};
            return;
        }
    }
    // copy_upper's rule: a text longer than the buffer folds to nothing.
    upper_size_ = m.size() <= upper_.size() ? m.size() : 0;
    for (std::size_t i = 0; i < upper_size_; ++i) {
        const char c = m[i];
        upper_[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    mnemonic_key = NameKey{name_key(mnemonic_upper())};
}

// What the current line contributes to the object.
struct LineOutput {
    std::uint16_t opcode_index = 0;
    std::uint16_t line_address = 0;
    std::uint16_t length = 0;
    std::uint16_t cycle_index = 0;
    std::array<std::uint8_t, LINE_BYTES> bytes{};
    // Bytes at the start of `bytes` that may be non-zero since the last
    // clear(): the first ENCODED_BYTES are always emptied, and a writer
    // that stores past them raises this mark.
    std::size_t bytes_dirty = LINE_BYTES;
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
