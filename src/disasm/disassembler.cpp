#include "disasm/disassembler.h"

#include <algorithm>
#include <string_view>

#include "base/hex_text.h"

namespace kestrive {

namespace {

constexpr std::size_t ADDRESS_SPACE = 0x10000;
constexpr std::size_t DB_BYTES_PER_LINE = 8;
constexpr std::size_t LABEL_FIELD_WIDTH = 13;
constexpr std::size_t MNEMONIC_FIELD_WIDTH = 8;
constexpr std::size_t COMMENT_COLUMN = 30;

std::string label_name(std::uint16_t address) {
    std::string text = "L";
    append_hex4(text, address);
    return text;
}

// READ/LDPC and READM/MVMP: the CPU takes the byte after the opcode as data.
bool reads_inline_byte(const OpcodeEntry& entry) { return entry.run_length > entry.length; }

bool is_ptc(const OpcodeEntry& entry) { return entry.operand_kind == OperandKind::OPERAND_IMM8_ADDR16; }
bool is_case(const OpcodeEntry& entry) { return entry.operand_kind == OperandKind::OPERAND_NONE_ALT; }

std::uint16_t word_at(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] * 256u + bytes[1]);
}

// What one output line (or, for plain data, one byte of a DB line) holds.
enum class ItemKind : std::uint8_t {
    INSTRUCTION,
    INLINE_DATA,  // the byte after READ/READM: a DB line of its own
    DATA,         // a byte for DB lines, up to 8 on a line
    CASE_VALUE,   // the value byte of a CASE table entry: DB
    CASE_WORD,    // an entry's target or the default: DW
};

struct Item {
    std::uint16_t address = 0;
    std::uint8_t size = 1;
    ItemKind kind = ItemKind::DATA;
    std::int16_t row = -1;
    const std::uint8_t* bytes = nullptr;
    // A jump, call, PTC or CASE target that may take a label.
    std::optional<std::uint16_t> target;
};

class Disassembler {
public:
    Disassembler(std::span<const ObjectSegment> segments, const DisassemblyOptions& options)
        : segments_(segments), options_(options), forced_data_(ADDRESS_SPACE, false),
          line_start_(ADDRESS_SPACE, false), labelled_(ADDRESS_SPACE, false) {
        for (const DataRange& range : options.data_ranges) {
            const std::size_t end = std::min<std::size_t>(ADDRESS_SPACE, std::size_t{range.address} + range.length);
            for (std::size_t a = range.address; a < end; ++a) forced_data_[a] = true;
        }
    }

    DisassemblyResult run() {
        DisassemblyResult result;
        if (segments_.empty()) return result;
        for (std::size_t k = 0; k < segments_.size(); ++k) {
            if (segments_[k].end() > ADDRESS_SPACE || (k > 0 && segments_[k].address < segments_[k - 1].end())) {
                result.error = "the runs of bytes must ascend without overlap and end by FFFF";
                return result;
            }
        }
        if (segments_.size() == 1 && segments_[0].bytes.size() >= ADDRESS_SPACE) {
            result.error = "the image fills all 65536 addresses; an assembled program holds at most 65535 bytes";
            return result;
        }
        std::vector<std::vector<Item>> runs;
        for (const ObjectSegment& segment : segments_) runs.push_back(decode_segment(segment));
        mark_labels(runs);

        // A run at 0000 together with a run that ends at FFFF: the one at
        // the top goes first and the location counter wraps into the others,
        // so that the program's bytes span less than the whole address space.
        std::vector<std::size_t> order(runs.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        if (runs.size() > 1 && segments_.front().address == 0 && segments_.back().end() == ADDRESS_SPACE) {
            std::rotate(order.begin(), order.end() - 1, order.end());
        }
        // START before the first ORG: the assembler tests an execute
        // address against the load address only once an ORG has set it.
        if (options_.start_address) {
            append_line(result.source, "", "START", hex_constant16(*options_.start_address), "");
        }
        for (std::size_t k : order) {
            append_line(result.source, "", "ORG", hex_constant16(segments_[k].address), "");
            emit_run(result.source, runs[k]);
        }
        return result;
    }

private:
    bool any_forced(std::size_t from, std::size_t to) const {
        for (std::size_t a = from; a < to; ++a) {
            if (forced_data_[a]) return true;
        }
        return false;
    }

    // Linear decoding of one run of bytes into items.
    std::vector<Item> decode_segment(const ObjectSegment& segment) {
        std::vector<Item> items;
        const std::uint8_t* base = segment.bytes.data();
        const std::size_t start = segment.address;
        const std::size_t end = segment.end();
        std::optional<std::uint8_t> ptc_count;
        const auto data = [&](std::size_t at, ItemKind kind = ItemKind::DATA, std::uint8_t size = 1) {
            Item item;
            item.address = static_cast<std::uint16_t>(at);
            item.kind = kind;
            item.size = size;
            item.bytes = base + (at - start);
            items.push_back(item);
        };

        std::size_t at = start;
        while (at < end) {
            const std::uint8_t* bytes = base + (at - start);
            const std::int16_t row = OPCODE_ROW_OF_BYTE[bytes[0]];
            if (forced_data_[at] || row < 0) {
                data(at++);
                continue;
            }
            const OpcodeEntry& entry = OPCODE_TABLE[static_cast<std::size_t>(row)];
            const DecodedInstruction decoded =
                decode_instruction(std::span(bytes, end - at), static_cast<std::uint16_t>(at));
            if (!decoded.complete || !decoded.reassembles || any_forced(at + 1, at + entry.length)) {
                data(at++);
                continue;
            }
            Item item;
            item.address = static_cast<std::uint16_t>(at);
            item.size = entry.length;
            item.kind = ItemKind::INSTRUCTION;
            item.row = row;
            item.bytes = bytes;
            // CAL targets lie in 0000-1FFF and are always written as numbers.
            if (entry.operand_kind != OperandKind::OPERAND_CAL13) item.target = decoded.target;
            items.push_back(item);
            at += entry.length;

            if (is_ptc(entry)) ptc_count = bytes[1];
            if (reads_inline_byte(entry) && at < end && !forced_data_[at]) {
                data(at++, ItemKind::INLINE_DATA);
            } else if (is_case(entry) && ptc_count) {
                at = decode_case_table(items, segment, at, *ptc_count);
            }
        }
        return items;
    }

    // The table after CASE: count entries of a value byte and a target
    // word, then the default word. A table that the run does not hold whole
    // is written as plain data bytes.
    std::size_t decode_case_table(std::vector<Item>& items, const ObjectSegment& segment, std::size_t at,
                                  std::size_t count) {
        const std::size_t start = segment.address;
        const std::size_t end = segment.end();
        const std::size_t table_end = at + 3 * count + 2;
        const auto add = [&](std::size_t address, ItemKind kind, std::uint8_t size) {
            Item item;
            item.address = static_cast<std::uint16_t>(address);
            item.kind = kind;
            item.size = size;
            item.bytes = segment.bytes.data() + (address - start);
            if (kind == ItemKind::CASE_WORD) item.target = word_at(item.bytes);
            items.push_back(item);
        };
        if (table_end > end || any_forced(at, table_end)) {
            for (std::size_t a = at; a < std::min(table_end, end); ++a) add(a, ItemKind::DATA, 1);
            return std::min(table_end, end);
        }
        for (std::size_t i = 0; i < count; ++i) {
            add(at + 3 * i, ItemKind::CASE_VALUE, 1);
            add(at + 3 * i + 1, ItemKind::CASE_WORD, 2);
        }
        add(at + 3 * count, ItemKind::CASE_WORD, 2);
        return table_end;
    }

    // Targets get labels where a line of the output starts.
    void mark_labels(const std::vector<std::vector<Item>>& runs) {
        for (const auto& items : runs) {
            for (const Item& item : items) line_start_[item.address] = true;
        }
        for (const auto& items : runs) {
            for (const Item& item : items) {
                if (item.target && line_start_[*item.target]) {
                    labelled_[*item.target] = true;
                    labels_.emplace(*item.target, label_name(*item.target));
                }
            }
        }
    }

    std::string target_text(std::uint16_t target) const {
        return labelled_[target] ? label_name(target) : hex_constant16(target);
    }

    std::string label_at(std::uint16_t address) const {
        return labelled_[address] ? label_name(address) : std::string();
    }

    static std::string comment(std::uint16_t address, std::span<const std::uint8_t> bytes) {
        std::string text = "; ";
        append_hex4(text, address);
        text += ':';
        for (std::uint8_t b : bytes) {
            text += ' ';
            append_hex2(text, b);
        }
        return text;
    }

    void emit_run(std::string& out, const std::vector<Item>& items) const {
        for (std::size_t i = 0; i < items.size();) {
            const Item& item = items[i];
            const std::span<const std::uint8_t> bytes(item.bytes, item.size);
            switch (item.kind) {
            case ItemKind::INSTRUCTION: {
                const DecodedInstruction decoded = decode_instruction(bytes, item.address, &labels_);
                append_line(out, label_at(item.address), decoded.mnemonic, decoded.operands,
                            comment(item.address, bytes));
                ++i;
                break;
            }
            case ItemKind::INLINE_DATA:
            case ItemKind::CASE_VALUE:
                append_line(out, label_at(item.address), "DB", hex_constant8(item.bytes[0]), comment(item.address, bytes));
                ++i;
                break;
            case ItemKind::CASE_WORD:
                append_line(out, label_at(item.address), "DW", target_text(*item.target), comment(item.address, bytes));
                ++i;
                break;
            case ItemKind::DATA: {
                std::size_t n = 1;
                while (n < DB_BYTES_PER_LINE && i + n < items.size() && items[i + n].kind == ItemKind::DATA &&
                       !labelled_[items[i + n].address]) {
                    ++n;
                }
                const std::span<const std::uint8_t> run(item.bytes, n);
                append_line(out, label_at(item.address), "DB", db_operands(run), comment(item.address, run));
                i += n;
                break;
            }
            }
        }
    }

    // One source line in the layout of the listing's source column.
    static void append_line(std::string& out, std::string_view label, std::string_view mnemonic,
                            std::string_view operands, std::string_view comment_text) {
        const std::size_t line_start = out.size();
        if (!label.empty()) {
            out += label;
            out += ':';
        }
        out.append(LABEL_FIELD_WIDTH - (out.size() - line_start), ' ');
        const std::size_t mnemonic_start = out.size();
        out += mnemonic;
        out.append(MNEMONIC_FIELD_WIDTH - mnemonic.size(), ' ');
        out += operands;
        if (!comment_text.empty()) {
            // As the listing aligns it: no blank once the operands reach
            // the comment column (the ";" still starts the comment).
            const std::size_t width = out.size() - mnemonic_start;
            if (width < COMMENT_COLUMN) out.append(COMMENT_COLUMN - width, ' ');
            out += comment_text;
        } else {
            while (out.back() == ' ') out.pop_back();
        }
        out += '\n';
    }

    std::span<const ObjectSegment> segments_;
    const DisassemblyOptions& options_;
    std::vector<bool> forced_data_;
    std::vector<bool> line_start_;
    std::vector<bool> labelled_;
    LabelMap labels_;
};

}  // namespace

std::optional<std::uint16_t> start_address_of(const ObjectReadResult& object) {
    if (!object.execute_address) return std::nullopt;
    bool exe = false;
    if (object.program_name && object.program_name->size() >= 4) {
        std::string extension = object.program_name->substr(object.program_name->size() - 4);
        for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        exe = extension == ".EXE";
    }
    if (!exe && *object.execute_address == 0) return std::nullopt;
    return object.execute_address;
}

DisassemblyResult disassemble(std::span<const ObjectSegment> segments, const DisassemblyOptions& options) {
    return Disassembler(segments, options).run();
}

}  // namespace kestrive
