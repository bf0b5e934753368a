#include "assembly.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

#include "../output/listing.h"
#include "../output/object_file.h"
#include "../source/reader.h"
#include "../source/tokenizer.h"
#include "../statements/encoder.h"
#include "../statements/statement.h"
#include "../symbols/symbols.h"
#include "assemble.h"

namespace kestrive {

namespace {

std::size_t file_name_start(const std::string& path) {
    std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? 0 : separator + 1;
}

// Replaces the extension of the path's file name, or appends one when the
// file name has none. Dots in directory names are left alone.
std::string with_extension(const std::string& path, std::string_view extension) {
    std::size_t dot = path.rfind('.');
    std::string result = path;
    if (dot != std::string::npos && dot >= file_name_start(path)) result.erase(dot);
    result += extension;
    return result;
}

std::string_view object_extension(ObjectFormat format) {
    switch (format) {
    case ObjectFormat::PBF: return ".pbf";
    case ObjectFormat::HEX: return ".hex";
    case ObjectFormat::BIN: return ".bin";
    case ObjectFormat::DMP: break;
    }
    return ".dmp";
}

// Adds one step to the line counter of the current level and gives the
// 0-based number of the line that the next step reads.
std::int32_t count_step(AssemblerState& state) {
    return ++state.line_counter[state.include_depth];
}

// The statement of the current line as the diagnostics quote it: the
// mnemonic and its operand fields, blanks removed.
std::string statement_text(const LineFields& f) {
    std::string text(f.mnemonic());
    for (std::size_t i = 1; i < f.field_count(); ++i) {
        if (i == 1) text += ' ';
        text += f.field(i);
    }
    return text;
}

// Reports the error of a source line: the console and listing text, then
// the diagnostic with the file that holds the line. A stage that recorded
// no detail is described by the line's statement.
void report_line_error(AssemblerState& state, std::int32_t line_number, Status code) {
    report_error(state, line_number, code);
    const LineFields& f = state.line_fields;
    const std::string fallback = f.has_mnemonic() ? "in " + quoted(statement_text(f)) : std::string{};
    state.diagnostics.line_error(state.current_file(), static_cast<std::int64_t>(line_number) + 1, code,
                                 error_message(code), fallback);
}

// Places the current pass-2 line's bytes into the object image.
void place_bytes(AssemblerState& state, std::uint32_t image_offset) {
    LineOutput& o = state.line_output;
    if (o.length == 0) return;
    if (o.pseudo_op == PSEUDO_ORG || o.pseudo_op == PSEUDO_DS) return;
    std::uint8_t* target = state.object_image.data() + image_offset;
    if (o.pseudo_op == PSEUDO_INCBIN) {
        std::copy_n(o.included_data.begin(), std::min<std::size_t>(o.length, o.included_data.size()), target);
        o.included_data.clear();
        o.included_data.shrink_to_fit();
    } else {
        std::copy_n(o.bytes.begin(), std::min<std::size_t>(o.length, o.bytes.size()), target);
    }
}

// Pass 1: addresses and labels. 0 when the pass ran to the end of the main
// source; any other value has been reported already.
Status run_pass1(AssemblerState& state, std::int32_t& line_number) {
    line_number = 0;
    state.pass = 0;
    for (;;) {
        Status status = assemble_line(state);
        if (status != OK && status != END_OF_SOURCE) {
            report_line_error(state, line_number, status);
            return status;
        }
        line_number = count_step(state);
        if (status == END_OF_SOURCE) return OK;
    }
}

// Pass 2: the bytes, the listing and the object image.
Status run_pass2(AssemblerState& state, std::uint16_t image_size, std::uint16_t& image_offset) {
    std::int32_t line_number = 0;
    image_offset = 0;
    for (;;) {
        Status status = assemble_line(state);
        if (status != OK && status != END_OF_SOURCE) {
            report_line_error(state, line_number, status);
            return status;
        }
        if (state.skip_state != 0) {
            if (state.skip_state == 1) {
                write_listing_line(state, line_number);
                state.skip_state = 2;
            }
        } else {
            Status encoded = encode_operands(state);
            if (encoded != OK) {
                report_line_error(state, line_number, encoded);
                return encoded;
            }
            const std::uint16_t length = state.line_output.length;
            if (static_cast<std::uint32_t>(image_offset) + length > image_size) {
                state.diagnostics.raise(ERR_OUTPUT_BUFFER_OVERFLOW,
                                        std::to_string(length) + " bytes at offset " + std::to_string(image_offset) +
                                            " pass the end of the " + std::to_string(image_size) +
                                            "-byte object image");
                report_line_error(state, line_number, ERR_OUTPUT_BUFFER_OVERFLOW);
                return ERR_OUTPUT_BUFFER_OVERFLOW;
            }
            write_listing_line(state, line_number);
            place_bytes(state, image_offset);
            image_offset = static_cast<std::uint16_t>(image_offset + length);
        }
        line_number = count_step(state);
        if (status == END_OF_SOURCE) return OK;
    }
}

void close_all(AssemblerState& state) {
    state.symbols.clear();
    state.object_image.clear();
    state.object_image.shrink_to_fit();
    for (auto& file : state.include_files) file.close();
    state.include_depth = 0;
    state.line_output.clear();
    state.source_file.close();
    state.listing_file.close();
}

// Copies what a complete assembly produced, before the clean-up drops it.
void keep_result(const AssemblerState& state, std::uint16_t byte_count, AssembledProgram& kept) {
    const std::size_t count = std::min<std::size_t>(byte_count, state.object_image.size());
    kept.image.assign(state.object_image.begin(), state.object_image.begin() + static_cast<std::ptrdiff_t>(count));
    kept.load_address = state.load_address;
    kept.start_seen = state.start_seen;
    kept.exec_address = state.start_seen ? state.exec_address : state.load_address;
    kept.map.clear();
    kept.map.reserve(state.symbols.size());
    for (const SymbolEntry entry : state.symbols.entries()) kept.map.push_back({entry.value, std::string(entry.name)});
}

// Everything between opening the source and the clean-up. True after a
// complete assembly.
bool assemble(AssemblerState& state, AssembledProgram* kept) {
    if (state.set_definition_count != 0 && define_set_constants(state) != OK) return false;

    if (!state.listing_file.create(state.listing_path)) {
        const int reason = errno;
        state.out() << "File Create Error.\n";
        state.diagnostics.error("File Create Error.", cannot("create", state.listing_path, reason));
        return false;
    }

    std::int32_t line_number = 0;
    if (run_pass1(state, line_number) != OK) return false;
    if (state.condition_depth != 0) {
        const AssemblerState::OpenIf& innermost = state.open_ifs[state.condition_depth - 1];
        state.diagnostics.raise(ERR_ILLEGAL_IF_ENDIF,
                                state.condition_depth == 1
                                    ? std::string("the source ends inside an IF block")
                                    : "the source ends inside " + std::to_string(state.condition_depth) +
                                          " IF blocks");
        state.diagnostics.set_note(innermost.file, innermost.line, "this IF has no ENDIF");
        report_line_error(state, line_number - 1, ERR_ILLEGAL_IF_ENDIF);
        return false;
    }
    const auto image_size = static_cast<std::uint16_t>(state.location_counter - state.load_address);
    if (!state.source_file.rewind_to_start()) {
        const int reason = errno;
        state.out() << "Sorce File Seek Error.\n";
        state.diagnostics.error("Sorce File Seek Error.", cannot("rewind", state.source_path, reason));
        return false;
    }
    skip_byte_order_mark(state.source_file);
    state.out() << " PASS 1 END \n";
    try {
        state.object_image.assign(static_cast<std::size_t>(image_size) + 1, 0);
    } catch (const std::bad_alloc&) {
        state.out() << "Output Buffer Not Allocated.\n";
        state.diagnostics.error("Output Buffer Not Allocated.",
                                "no memory for an object image of " + std::to_string(image_size) + " bytes");
        return false;
    }

    reset_pass_state(state);
    write_page_header(state);
    state.pass = 1;
    std::uint16_t image_offset = 0;
    if (run_pass2(state, image_size, image_offset) != OK) return false;

    state.out() << " PASS 2 END\n" << "ASSEMBLY COMPLETE, NO ERRORS FOUND\n";
    write_listing_trailer(state);
    // The listing is buffered: only closing it shows that all of it reached
    // the file. A listing cut short is a failed run, like a failed object.
    if (!state.listing_file.close()) {
        const int reason = errno;
        state.out() << "File Create Error.\n";
        state.diagnostics.error("File Create Error.", cannot("write", state.listing_path, reason));
        return false;
    }
    if (image_offset != 0) {
        if (!write_object_file(state, image_offset)) return false;
    } else {
        state.diagnostics.warning("no object file written: the program has no bytes");
    }
    if (kept != nullptr) keep_result(state, image_offset, *kept);
    return true;
}

}  // namespace

void reset_pass_state(AssemblerState& state) {
    state.line_counter.fill(0);
    state.input_ended.fill(false);
    for (auto& file : state.include_files) file.close();
    state.include_depth = 0;
    state.location_counter = 0;
    state.load_address = 0;
    state.exec_address = 0;
    state.org_seen = false;
    state.start_seen = false;
    state.listing_enabled = true;
    state.eject_pending = false;
    state.skip_state = 0;
    state.condition_depth = 0;
    state.condition_stack.fill(0);
}

int derive_file_names(AssemblerState& state) {
    state.object_image.clear();
    reset_pass_state(state);
    state.symbols.clear();

    const std::string& source = state.source_path;
    state.base_name = upper_ascii(std::string_view(source).substr(file_name_start(source)));
    state.listing_path = with_extension(source, ".lst");
    state.object_path = with_extension(source, object_extension(state.object_format));

    state.input_paths[0] = source;

    if (state.object_path == source || state.listing_path == source) {
        state.out() << "Invalid Source File Name.\n";
        state.diagnostics.error("Invalid Source File Name.",
                                quoted(source) + ": the listing or object file would overwrite the source");
        return 1;
    }
    state.source_file = InputFile::open(source);
    if (!state.source_file.is_open()) {
        const int reason = errno;
        state.out() << "Invalid Source File Name.\n";
        state.diagnostics.error("Invalid Source File Name.", cannot("open", source, reason));
        return 1;
    }
    skip_byte_order_mark(state.source_file);
    state.out() << "Input : " << source << " \n";
    std::size_t dot = state.base_name.rfind('.');
    if (dot != std::string::npos && dot > 8) state.out() << "Warning! File Name Over 8 Chracters.\n";
    return 0;
}

int run_assembly(AssemblerState& state, AssembledProgram* kept) {
    if (derive_file_names(state) != 0) return 1;
    const bool complete = assemble(state, kept);
    close_all(state);
    return complete ? 0 : 1;
}

}  // namespace kestrive
