// The tokenized current line: label, mnemonic, operand fields and comment.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/name_index.h"

namespace kestrive {

inline constexpr std::size_t LINE_READ_LIMIT = 256;
inline constexpr std::size_t LINE_BUFFER_SIZE = 258;

inline constexpr std::size_t MAX_FIELDS = 128;
inline constexpr std::size_t MAX_FIELD_CHARS = 255;
inline constexpr std::size_t MAX_LABEL_CHARS = 16;
inline constexpr std::size_t FIELD_TEXT_SIZE = 512;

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
    // The characters the first operand field held when the tokenizer
    // dropped the first blank run inside it (2 for "COUNT DB 5", whose
    // field is "DB5"); NO_TEXT when it dropped none there.
    std::int16_t first_operand_blank = NO_TEXT;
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

}  // namespace kestrive
