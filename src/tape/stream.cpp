/*
 * Holds what is known of the models and character codes, and assembles the byte stream of a
 * machine-code file. find_model() turns a typed name into a series and its framings, encode_name()
 * makes the name block, and build_stream() joins both with the header, the program and its sums.
 * decode_name() goes the other way for the parser. The placing of sums is spelled out in
 * build_stream(), in stream_length() and again in the parser's machine-code walk, so a change to
 * one has to be made in all three.
 */
#include "tape/stream.h"

namespace kestrive::tape {

namespace {

// Only the body's framing is listed, because the header's follows from the series in find_model().
struct ModelRow {
    std::string_view name;
    Series series;
    Framing body;
};

// Every model that loads machine code from tape. The old series sends the
// whole file with 4 and 5 stop bits; the new series sends the type byte,
// name and header with 1 and 5, and the body with 1 and 3, or 1 and 2 on
// the 1401 family.
constexpr std::array<ModelRow, 18> MODELS = {{
    {"1245", Series::OLD, FRAMING_19}, {"1250", Series::OLD, FRAMING_19}, {"1251", Series::OLD, FRAMING_19},
    {"1255", Series::OLD, FRAMING_19}, {"1260", Series::NEW, FRAMING_14}, {"1261", Series::NEW, FRAMING_14},
    {"1262", Series::NEW, FRAMING_14}, {"1350", Series::NEW, FRAMING_14}, {"1401", Series::NEW, FRAMING_13},
    {"1402", Series::NEW, FRAMING_13}, {"1421", Series::NEW, FRAMING_13}, {"1403", Series::NEW, FRAMING_14},
    {"1450", Series::NEW, FRAMING_14}, {"1425", Series::NEW, FRAMING_14}, {"1460", Series::NEW, FRAMING_14},
    {"1280", Series::NEW, FRAMING_14}, {"1360", Series::NEW, FRAMING_14}, {"1475", Series::NEW, FRAMING_14},
}};

// Models of the family whose 4-bit CPU has no machine-code load.
constexpr std::array<std::string_view, 6> FOUR_BIT_MODELS = {"1211", "1246", "1247", "1248", "1430", "1431"};

// Changes ASCII letters only, whatever the locale, and leaves every other byte as it is.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The old series' character codes: 00 where a character has none.
constexpr std::array<std::uint8_t, 128> old_codes() {
    // The table must start zeroed, since 0 is how encode_name() tells that a character has no
    // code. Lower case letters stay 0 and are raised to capitals before the lookup.
    std::array<std::uint8_t, 128> codes{};
    for (int c = 'A'; c <= 'Z'; ++c) codes[c] = static_cast<std::uint8_t>(0x51 + (c - 'A'));
    for (int c = '0'; c <= '9'; ++c) codes[c] = static_cast<std::uint8_t>(0x40 + (c - '0'));
    const std::string_view punctuation[] = {" \"?!#%", ",;:@&", "()><=+-*/^"};
    const std::uint8_t first[] = {0x11, 0x1B, 0x30};
    // Each string is a run of consecutive codes from its entry in first: the comma is 1B, and the
    // & four places on is 1F. Inserting a character would shift all those after it.
    for (int row = 0; row < 3; ++row) {
        for (std::size_t i = 0; i < punctuation[row].size(); ++i)
            codes[static_cast<unsigned char>(punctuation[row][i])] = static_cast<std::uint8_t>(first[row] + i);
    }
    codes['$'] = 0x18;
    codes['.'] = 0x4A;
    return codes;
}

constexpr std::array<std::uint8_t, 128> OLD_CODES = old_codes();

// These check both ends of the runs while compiling, so a character dropped from or added to a
// string does not go unnoticed.
static_assert(OLD_CODES['A'] == 0x51 && OLD_CODES['Z'] == 0x6A && OLD_CODES['9'] == 0x49);
static_assert(OLD_CODES[' '] == 0x11 && OLD_CODES['%'] == 0x16 && OLD_CODES['$'] == 0x18);
static_assert(OLD_CODES['&'] == 0x1F && OLD_CODES['^'] == 0x39 && OLD_CODES['.'] == 0x4A);

char old_character(std::uint8_t code) {
    for (std::size_t c = 0; c < OLD_CODES.size(); ++c) {
        // A code of 0 is shut out because it would match the first entry without a code, character
        // 0. The codes in use are all different, so the first match is the only one.
        if (OLD_CODES[c] == code && code != 0) return static_cast<char>(c);
    }
    return '?';
}

}  // namespace

std::string_view series_name(Series series) { return series == Series::OLD ? "old" : "new"; }

std::uint8_t machine_code_type(Series series) {
    return series == Series::OLD ? TYPE_OLD_MACHINE_CODE : TYPE_NEW_MACHINE_CODE;
}

// Gives nothing and fills error when the model is unknown or cannot load machine code. On success
// error is left untouched.
std::optional<Model> find_model(std::string_view text, std::string& error) {
    std::string name;
    for (char c : text) name += upper(c);
    std::string_view bare = name;
    // The longer prefix is tried first, or "PC-1360" would keep its dash. "pc-1360h" becomes
    // "PC-1360H", then "1360H" and at last "1360".
    if (bare.starts_with("PC-")) bare.remove_prefix(3);
    else if (bare.starts_with("PC")) bare.remove_prefix(2);
    if (bare.size() > 1 && bare.back() == 'H') bare.remove_suffix(1);
    for (const ModelRow& row : MODELS) {
        if (row.name != bare) continue;
        const Framing header = row.series == Series::OLD ? FRAMING_19 : FRAMING_16;
        // The name comes from the table and not from bare, which points into a local string that
        // is gone after the return.
        return Model{row.name, row.series, header, row.body};
    }
    for (std::string_view four_bit : FOUR_BIT_MODELS) {
        if (four_bit == bare) {
            error = "the " + std::string(bare) + " cannot load machine code from tape (a 4-bit CPU)";
            return std::nullopt;
        }
    }
    error = "unknown model " + std::string(text) + " (known: " + model_list() + ")";
    return std::nullopt;
}

std::string model_list() {
    std::string list;
    for (const ModelRow& row : MODELS) {
        if (!list.empty()) list += ' ';
        list += row.name;
    }
    return list;
}

// A start other than 0 carries on a sum begun over earlier bytes.
std::uint8_t checksum_of(std::span<const std::uint8_t> bytes, std::uint8_t start) {
    std::uint8_t sum = start;
    for (std::uint8_t b : bytes) sum = checksum_add(sum, b);
    return sum;
}

NameCoding encode_name(std::string_view name, Series series) {
    NameCoding coding;
    if (name.size() > NAME_LENGTH) {
        coding.cut = true;
        name = name.substr(0, NAME_LENGTH);
    }
    // Leading 00 bytes for the characters the name is short of, then the
    // characters last first, then the end byte.
    std::size_t at = NAME_LENGTH - name.size();
    for (std::size_t i = name.size(); i-- > 0;) {
        const auto c = static_cast<unsigned char>(name[i]);
        std::uint8_t code = 0;
        if (series == Series::NEW) {
            // The loop runs backwards, so inserting at the front keeps the reported characters in
            // the order of the name. The byte still goes into the block.
            if (c < 0x20 || c > 0x7E) coding.refused.insert(coding.refused.begin(), static_cast<char>(c));
            code = c;
        } else {
            const unsigned char big = static_cast<unsigned char>(upper(static_cast<char>(c)));
            // Bytes from 80 up lie outside the table and count as having no code. A space takes
            // their place, and uncoded keeps the character as it was given.
            code = big < OLD_CODES.size() ? OLD_CODES[big] : 0;
            if (code == 0) {
                coding.uncoded.insert(coding.uncoded.begin(), static_cast<char>(c));
                code = OLD_CODES[' '];
            }
        }
        coding.block[at++] = swap_nibbles(code);
    }
    coding.block[NAME_LENGTH] = 0x5F;
    return coding;
}

std::string decode_name(std::span<const std::uint8_t> block, Series series) {
    std::size_t first = 0;
    while (first < block.size() && block[first] == 0) ++first;
    // A block of nothing but 00 leaves first at the end, and the name comes out empty. A 00 after
    // the first other byte is not skipped and reads as a question mark.
    std::size_t end = block.size();
    if (end > first && block[end - 1] == 0x5F) --end;
    std::string name;
    for (std::size_t i = end; i-- > first;) {
        const std::uint8_t code = swap_nibbles(block[i]);
        if (series == Series::NEW) name += code >= 0x20 && code <= 0x7E ? static_cast<char>(code) : '?';
        else name += old_character(code);
    }
    return name;
}

std::array<std::uint8_t, 8> header_block(std::uint16_t address, std::size_t count) {
    // The header carries the count less one, so count must be 1 to 65536: 300 is sent as 012B, and
    // 65536 just fits as FFFF.
    const auto last = static_cast<std::uint16_t>(count - 1);
    return {0,
            0,
            0,
            0,
            swap_nibbles(static_cast<std::uint8_t>(address >> 8)),
            swap_nibbles(static_cast<std::uint8_t>(address)),
            swap_nibbles(static_cast<std::uint8_t>(last >> 8)),
            swap_nibbles(static_cast<std::uint8_t>(last))};
}

std::size_t stream_length(Series series, std::size_t count) {
    // Counts the sums between blocks, then FF FF and the last sum: 120 bytes have none between and
    // 121 have one. The count must be at least 1, as count - 1 is unsigned.
    if (series == Series::NEW) return HEAD_BYTES + count + (count - 1) / 120 + 3;
    // One sum for each full group of eight, and the F0. 12 bytes have a single sum.
    return HEAD_BYTES + count + count / 8 + 1;
}

TapeStream build_stream(const Model& model, const NameBlock& name, std::uint16_t address,
                        std::span<const std::uint8_t> program) {
    // The two framings travel with the bytes, so that whoever turns them into cells can look up
    // the stop bits of each byte.
    TapeStream stream{{}, model.header_framing, model.body_framing};
    std::vector<std::uint8_t>& out = stream.bytes;
    out.reserve(stream_length(model.series, program.size()));
    out.push_back(machine_code_type(model.series));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(checksum_of(name));
    const std::array<std::uint8_t, 8> header = header_block(address, program.size());
    out.insert(out.end(), header.begin(), header.end());
    out.push_back(checksum_of(header));

    std::uint8_t sum = 0;
    const std::size_t n = program.size();
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(program[i]);
        sum = checksum_add(sum, program[i]);
        const std::size_t done = i + 1;
        if (model.series == Series::NEW) {
            // A sum after every 120 bytes but the last, each block alone.
            if (done % 120 == 0 && done != n) {
                out.push_back(sum);
                sum = 0;
            }
        } else if (done % 8 == 0) {
            // A running sum after every 8 bytes, restarted every 80.
            out.push_back(sum);
            if (done % 80 == 0) sum = 0;
        }
    }
    if (model.series == Series::NEW) {
        out.push_back(0xFF);
        out.push_back(0xFF);
        // Closes the last block, full or not, together with the first FF. The second FF is left
        // out of the sum, just as the parser expects.
        out.push_back(checksum_add(sum, 0xFF));
    } else {
        // No sum follows F0, and bytes after the last full group of eight go out without one.
        out.push_back(0xF0);
    }
    return stream;
}

}  // namespace kestrive::tape
