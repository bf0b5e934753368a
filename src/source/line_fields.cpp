/*
 * Empties a line's record for reuse and, once the mnemonic is stored, derives its upper-case form
 * and lookup key.
 */
#include "source/line_fields.h"

#include <cstdint>

namespace kestrive {

void LineFields::clear() {
    label = NO_TEXT;
    fields.fill(NO_TEXT);
    comment = NO_TEXT;
    field_text.fill('\0');
    joined_blank.clear();
    first_operand_blank = NO_TEXT;
    mnemonic_key = NameKey{};
    // lengths_ keeps its old values: with used_ at 0, field() returns empty before reading them.
    used_ = 0;
    label_length_ = 0;
    comment_length_ = 0;
    upper_size_ = 0;
}

void LineFields::fold_mnemonic() {
    const std::string_view m = mnemonic();
    // copy_upper's rule: a text longer than the buffer folds to nothing.
    upper_size_ = m.size() <= upper_.size() ? m.size() : 0;
    for (std::size_t i = 0; i < upper_size_; ++i) {
        const char c = m[i];
        upper_[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // Comes last because mnemonic_upper() views the first upper_size_ characters of upper_.
    mnemonic_key = NameKey{name_key(mnemonic_upper())};
}

}  // namespace kestrive
