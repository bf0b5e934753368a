#include "run/assembly.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

#include "base/paths.h"
#include "listing/listing.h"
#include "objects/object_file.h"
#include "run/assemble.h"
#include "source/reader.h"
#include "source/tokenizer.h"
#include "statements/encoder.h"
#include "statements/statement.h"
#include "symbols/symbols.h"

namespace kestrive {

namespace {

// Replaces the extension of the path's file name, or appends one when the
// file name has none. Dots in directory names are left alone.
std::string with_extension(const std::string& path, std::string_view extension) {
    // The last dot counts only when it lies in the file name: in "a.b/prog" it is at 1 and the
    // name starts at 4, so the extension is appended. The npos test must stay, since erase(npos)
    // would throw.
    std::size_t dot = path.rfind('.');
    std::string result = path;
    if (dot != std::string::npos && dot >= file_name_start(path)) result.erase(dot);
    result += extension;
    return result;
}

// DMP leaves the switch and shares the final return, which also covers a value outside the
// enumerators.
std::string_view object_extension(ObjectFormat format) {
    switch (format) {
    case ObjectFormat::PBF: return ".pbf";
    case ObjectFormat::HEX: return ".hex";
    case ObjectFormat::BIN: return ".bin";
    case ObjectFormat::DMP: break;
    }
    return ".dmp";
}

// The per-pass state, before each pass.
void reset_pass_state(Assembly& run) {
    run.sources.restart();
    run.pass.reset();
}

// The statement of the current line as the diagnostics quote it: the
// mnemonic and its operand fields, blanks removed.
std::string statement_text(const LineFields& f) {
    // One blank follows the mnemonic; the fields from index 1 on are then joined with nothing
    // added between them.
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
void report_line_error(Assembly& run, LineNumber line, Status code) {
    report_error(run.listing, run.pass, run.fields, run.output, line, code);
    const LineFields& f = run.fields;
    const std::string fallback = f.has_mnemonic() ? "in " + quoted(statement_text(f)) : std::string{};
    run.diagnostics.line_error(run.sources.current_file(), line, code, error_message(code), fallback);
}

// Places the current pass-2 line's bytes into the object image.
void place_bytes(Assembly& run, std::uint32_t image_offset) {
    LineOutput& o = run.output;
    if (o.length == 0) return;
    if (o.pseudo_op == PSEUDO_ORG || o.pseudo_op == PSEUDO_DS) return;
    std::uint8_t* target = run.object_image.data() + image_offset;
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
Status run_pass1(Assembly& run, LineNumber& line) {
    line = 1;
    run.pass.which = Pass::FIRST;
    StatementContext ctx = run.statement_context();
    for (;;) {
        Status status = assemble_line(ctx);
        if (status != OK && status != END_OF_SOURCE) {
            report_line_error(run, line, status);
            return status;
        }
        line = run.sources.count_step();
        if (status == END_OF_SOURCE) return OK;
    }
}

// Pass 2: the bytes, the listing and the object image.
Status run_pass2(Assembly& run, std::uint16_t image_size, std::uint16_t& image_offset) {
    LineNumber line = 1;
    image_offset = 0;
    StatementContext ctx = run.statement_context();
    for (;;) {
        Status status = assemble_line(ctx);
        if (status != OK && status != END_OF_SOURCE) {
            report_line_error(run, line, status);
            return status;
        }
        if (run.pass.skip_state != 0) {
            if (run.pass.skip_state == 1) {
                write_listing_line(run.listing, run.pass, run.fields, run.output, line);
                run.pass.skip_state = 2;
            }
        } else {
            Status encoded = encode_operands(ctx);
            if (encoded != OK) {
                report_line_error(run, line, encoded);
                return encoded;
            }
            const std::uint16_t length = run.output.length;
            if (static_cast<std::uint32_t>(image_offset) + length > image_size) {
                run.diagnostics.raise(ERR_OUTPUT_BUFFER_OVERFLOW,
                                        std::to_string(length) + " bytes at offset " + std::to_string(image_offset) +
                                            " pass the end of the " + std::to_string(image_size) +
                                            "-byte object image");
                report_line_error(run, line, ERR_OUTPUT_BUFFER_OVERFLOW);
                return ERR_OUTPUT_BUFFER_OVERFLOW;
            }
            write_listing_line(run.listing, run.pass, run.fields, run.output, line);
            place_bytes(run, image_offset);
            image_offset = static_cast<std::uint16_t>(image_offset + length);
        }
        line = run.sources.count_step();
        if (status == END_OF_SOURCE) return OK;
    }
}

void close_all(Assembly& run) {
    run.symbols.clear();
    run.object_image.clear();
    run.object_image.shrink_to_fit();
    run.sources.close_all();
    run.output.clear();
    run.listing.file.close();
}

// Copies what a complete assembly produced, before the clean-up drops it.
void keep_result(const Assembly& run, std::uint16_t byte_count, AssembledProgram& kept) {
    const std::size_t count = std::min<std::size_t>(byte_count, run.object_image.size());
    kept.image.assign(run.object_image.begin(), run.object_image.begin() + static_cast<std::ptrdiff_t>(count));
    kept.load_address = run.pass.load_address;
    kept.start_seen = run.pass.start_seen;
    kept.exec_address = run.pass.start_seen ? run.pass.exec_address : run.pass.load_address;
    kept.map.clear();
    kept.map.reserve(run.symbols.size());
    for (const SymbolEntry entry : run.symbols.entries()) kept.map.push_back({entry.value, std::string(entry.name)});
}

// Writes the object file of a complete pass 2. False, with the message
// printed, when it cannot be written or would go over a file the assembly
// read (an INCLUDE or INCBIN file may bear the object's name).
bool write_object(Assembly& run, std::uint16_t image_offset) {
    if (const std::optional<FileIdentity> object = identity_of(run.object_path);
        object && run.sources.was_read(*object)) {
        run.out() << "File Create Error.\n";
        run.diagnostics.error("File Create Error.", quoted(run.object_path) +
                                                        " is a file this assembly read: writing it would "
                                                        "overwrite an input");
        return false;
    }
    const ObjectLayout layout{run.pass.load_address, run.pass.location_counter, run.pass.exec_address,
                              run.pass.start_seen};
    const std::span<const std::uint8_t> image(run.object_image.data(),
                                              std::min<std::size_t>(image_offset, run.object_image.size()));
    return write_object_file(run.object_path, run.options.object_format, image, layout, run.base_name,
                             run.diagnostics, run.out());
}

// Everything between opening the source and the clean-up. True after a
// complete assembly.
bool assemble(Assembly& run, AssembledProgram* kept) {
    if (run.options.set_definition_count != 0 &&
        define_set_constants(run.options, run.symbols, run.diagnostics, run.out()) != OK)
        return false;

    if (run.options.write_files && !run.listing.file.create(run.listing_path)) {
        const int reason = errno;
        run.out() << "File Create Error.\n";
        run.diagnostics.error("File Create Error.", cannot("create", run.listing_path, reason));
        return false;
    }

    LineNumber line = 1;
    if (run_pass1(run, line) != OK) return false;
    if (run.pass.condition_depth != 0) {
        const PassState::OpenIf& innermost = run.pass.open_ifs[run.pass.condition_depth - 1];
        run.diagnostics.raise(ERR_ILLEGAL_IF_ENDIF,
                                run.pass.condition_depth == 1
                                    ? std::string("the source ends inside an IF block")
                                    : "the source ends inside " + std::to_string(run.pass.condition_depth) +
                                          " IF blocks");
        run.diagnostics.set_note(innermost.file, innermost.line, "this IF has no ENDIF");
        report_line_error(run, line - 1, ERR_ILLEGAL_IF_ENDIF);
        return false;
    }
    const auto image_size = static_cast<std::uint16_t>(run.pass.location_counter - run.pass.load_address);
    if (!run.sources.source_file.rewind_to_start()) {
        const int reason = errno;
        run.out() << "Sorce File Seek Error.\n";
        run.diagnostics.error("Sorce File Seek Error.", cannot("rewind", run.options.source_path, reason));
        return false;
    }
    skip_byte_order_mark(run.sources.source_file);
    run.out() << " PASS 1 END \n";
    try {
        run.object_image.assign(static_cast<std::size_t>(image_size) + 1, 0);
    } catch (const std::bad_alloc&) {
        run.out() << "Output Buffer Not Allocated.\n";
        run.diagnostics.error("Output Buffer Not Allocated.",
                                "no memory for an object image of " + std::to_string(image_size) + " bytes");
        return false;
    }

    reset_pass_state(run);
    write_page_header(run.listing);
    run.pass.which = Pass::SECOND;
    std::uint16_t image_offset = 0;
    if (run_pass2(run, image_size, image_offset) != OK) return false;

    run.out() << " PASS 2 END\n" << "ASSEMBLY COMPLETE, NO ERRORS FOUND\n";
    write_listing_trailer(run.listing, run.symbols, run.pass);
    // The listing is buffered: only closing it shows that all of it reached
    // the file. A listing cut short is a failed run, like a failed object.
    if (!run.listing.file.close()) {
        const int reason = errno;
        run.out() << "File Create Error.\n";
        run.diagnostics.error("File Create Error.", cannot("write", run.listing_path, reason));
        return false;
    }
    if (image_offset == 0) {
        run.diagnostics.warning("no object file written: the program has no bytes");
    } else if (run.options.write_files && !write_object(run, image_offset)) {
        return false;
    }
    if (kept != nullptr) keep_result(run, image_offset, *kept);
    return true;
}

// Derives listing and object names, checks them and opens the source.
// 0 when all is well, 1 otherwise (the message is printed).
int derive_file_names(Assembly& run) {
    run.object_image.clear();
    reset_pass_state(run);
    run.symbols.clear();

    const std::string& source = run.options.source_path;
    run.base_name = upper_ascii(std::string_view(source).substr(file_name_start(source)));
    run.listing_path = with_extension(source, ".lst");
    run.object_path = with_extension(source, object_extension(run.options.object_format));

    run.sources.paths[0] = source;
    run.listing.source_path = source;
    run.listing.tab = run.options.tab_listing;
    run.listing.console = run.console;

    if (run.options.write_files && (run.object_path == source || run.listing_path == source)) {
        run.out() << "Invalid Source File Name.\n";
        run.diagnostics.error("Invalid Source File Name.",
                              quoted(source) + ": the listing or object file would overwrite the source");
        return 1;
    }
    run.sources.source_file = InputFile::open(source);
    if (!run.sources.source_file.is_open()) {
        const int reason = errno;
        run.out() << "Invalid Source File Name.\n";
        run.diagnostics.error("Invalid Source File Name.", cannot("open", source, reason));
        return 1;
    }
    // A listing or object name that is a link to the source (or the source
    // through another spelling of its path) would be written over it.
    for (const std::string* output : {&run.listing_path, &run.object_path}) {
        if (!run.options.write_files || !same_file(*output, source)) continue;
        run.out() << "Invalid Source File Name.\n";
        run.diagnostics.error("Invalid Source File Name.",
                              quoted(*output) + " is the source " + quoted(source) + " itself: writing it would "
                              "overwrite the source");
        return 1;
    }
    run.sources.read_files.clear();
    run.sources.note_read(run.sources.source_file);
    skip_byte_order_mark(run.sources.source_file);
    run.out() << "Input : " << source << " \n";
    std::size_t dot = run.base_name.rfind('.');
    if (dot != std::string::npos && dot > 8) run.out() << "Warning! File Name Over 8 Chracters.\n";
    return 0;
}

}  // namespace

int run_assembly(Assembly& run, AssembledProgram* kept) {
    if (derive_file_names(run) != 0) return 1;
    const bool complete = assemble(run, kept);
    close_all(run);
    return complete ? 0 : 1;
}

}  // namespace kestrive
