/*
 * Carries out one kestrive-tape command line and returns its exit status; the input's extension
 * decides between writing and reading. Writing gets the program's bytes from the assembler or an
 * object file, builds the tape stream and stores it raw as a .tap or modulated as a WAV. Reading
 * parses a WAV or a .tap with the same tape parser, then stores an object file or the raw stream
 * and prints a result line. Both directions build the whole output in memory first, so a refusal
 * on the way there leaves the output file untouched.
 */
#include "tapecmd/tape_command.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "base/diagnostics.h"
#include "base/files.h"
#include "base/hex_text.h"
#include "base/paths.h"
#include "base/version.h"
#include "objects/object_file.h"
#include "objects/object_reader.h"
#include "run/assemble.h"
#include "symbols/constants.h"
#include "tape/demodulate.h"
#include "tape/modulate.h"
#include "tape/stream.h"
#include "tapecmd/options.h"
#include "tapecmd/wav_file.h"

namespace kestrive::tapecmd {

namespace {

constexpr std::string_view PROGRAM = "kestrive-tape";

// Returns the status it was given, so that a caller can report and leave in one return statement.
// The message is escaped as a whole because it quotes arguments, paths and names.
int refuse(std::ostream& err, int status, const std::string& message) {
    err << PROGRAM << ": " << hex_escaped(message) << '\n';
    return status;
}

// A warning does not change the exit status: the run goes on and can still return 0.
void warn(std::ostream& err, const std::string& message) {
    err << PROGRAM << ": warning: " << hex_escaped(message) << '\n';
}

// Accepts plain digits only, no sign or blank. The limit of six characters keeps the value at
// 999999 at most, so the sum cannot overflow; leading zeros count towards it, so "008000" passes
// and "0008000" does not.
std::optional<unsigned> decimal(const std::string& text, unsigned low, unsigned high) {
    if (text.empty() || text.size() > 6) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

// ---- writing -------------------------------------------------------------

struct Program {
    // The address of bytes[0]; the other bytes follow without gaps.
    std::uint16_t address = 0;
    std::vector<std::uint8_t> bytes;
};

// The program's bytes as one range: an object whose runs leave gaps has
// them filled with 00, each gap named in a warning.
Program one_range(const std::vector<ObjectSegment>& segments, std::ostream& err) {
    // The segments must be in ascending order and must not overlap, since the size comes from the
    // first and the last one alone. Runs at 3800 to 380F and 3820 to 382F give first 3800 and end
    // 3830, so 30 (hex) bytes are laid out, the second run is copied to offset 20, and the warning
    // names the gap 3810-381F.
    Program program;
    if (segments.empty()) return program;
    const std::uint32_t first = segments.front().address;
    // end() is one past the last byte, so it can be 10000 (hex), which needs more than 16 bits.
    const std::uint32_t end = segments.back().end();
    program.address = static_cast<std::uint16_t>(first);
    program.bytes.assign(end - first, 0x00);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const ObjectSegment& segment = segments[i];
        std::copy(segment.bytes.begin(), segment.bytes.end(), program.bytes.begin() + (segment.address - first));
        if (i + 1 < segments.size()) {
            std::string gap = "the gap ";
            append_hex4(gap, segment.end());
            gap += '-';
            append_hex4(gap, segments[i + 1].address - 1);
            gap += " between the object's runs is filled with 00";
            warn(err, gap);
        }
    }
    return program;
}

// The options are checked before the input is opened, so a bad command line is refused without
// assembling anything.
int write_tape(const TapeOptions& options, std::ostream& out, std::ostream& err) {
    if (!options.model)
        return refuse(err, EXIT_USAGE, "--model MODEL is required for writing (one of " + tape::model_list() + ")");
    std::string error;
    const std::optional<tape::Model> model = tape::find_model(*options.model, error);
    if (!model) return refuse(err, EXIT_USAGE, "--model " + *options.model + ": " + error);
    unsigned rate = 44100;
    if (options.rate) {
        const std::optional<unsigned> value = decimal(*options.rate, 8000, 96000);
        if (!value) return refuse(err, EXIT_USAGE, "--rate " + *options.rate + ": a rate of 8000 to 96000 Hz");
        rate = *value;
    }
    unsigned bits = 8;
    if (options.bits) {
        if (*options.bits != "8" && *options.bits != "16")
            return refuse(err, EXIT_USAGE, "--bits " + *options.bits + ": 8 or 16");
        bits = *options.bits == "8" ? 8 : 16;
    }
    std::size_t lead_cells = tape::DEFAULT_LEAD_CELLS;
    if (options.lead) {
        char* end = nullptr;
        const double seconds = std::strtod(options.lead->c_str(), &end);
        // The range test is written as a negation so that "nan", which strtod accepts, fails it.
        // The test of *end refuses trailing text such as "2s".
        if (options.lead->empty() || *end != '\0' || !(seconds >= 0.5 && seconds <= 60))
            return refuse(err, EXIT_USAGE, "--lead " + *options.lead + ": 0.5 to 60 seconds");
        lead_cells = static_cast<std::size_t>(std::lround(seconds * tape::CELLS_PER_SECOND));
    }

    // The output first: its kind decides what is written.
    const std::string output = options.output.value_or(without_extension(options.input) + ".wav");
    // "-" has no extension to go by, so it is kept as a flag of its own; further down it selects
    // the WAV branch.
    const bool to_standard_output = output == "-";
    const std::string out_extension = lower_extension(output);
    if (!to_standard_output && out_extension != ".wav" && out_extension != ".tap")
        return refuse(err, EXIT_USAGE, "-o " + output + ": the output must end in .wav or .tap (or be - for a WAV)");

    // No format means that the input is taken for a source and assembled.
    const std::optional<ObjectFormat> format = object_format_of_path(options.input);
    if (format && !options.definitions.empty())
        return refuse(err, EXIT_USAGE, options.definitions.front() + ": a definition needs a source program");
    // An empty format also differs from BIN, so --addr is refused for a source as well as for the
    // other object formats.
    if (format != ObjectFormat::BIN && options.address)
        return refuse(err, EXIT_USAGE, "--addr " + *options.address + ": only a .bin program takes a load address");
    if (format == ObjectFormat::BIN && !options.address)
        return refuse(err, EXIT_USAGE, options.input + ": a .bin program needs --addr ADDR");
    // Stays 0 unless the program is a .bin, the one kind that gets past the checks above with an
    // address.
    std::uint16_t address = 0;
    if (options.address && parse_constant(*options.address, address) != OK)
        return refuse(err, EXIT_USAGE, "--addr " + *options.address + ": not an address ($3800, 0x3800, 14336)");

    Program program;
    if (!format) {
        // Tested ahead of the assembly so that an unreadable source ends with EXIT_USAGE, while a
        // failed assembly ends with EXIT_FAULT.
        if (const std::optional<FileFailure> failure = check_readable(options.input))
            return refuse(err, EXIT_USAGE, describe_failure(*failure, options.input));
        AssembledProgram assembled;
        // The assembler is given err for its own messages, so no further one is added here.
        if (assemble_in_memory(options.input, options.definitions, err, assembled) != 0) return EXIT_FAULT;
        program.address = assembled.load_address;
        program.bytes = std::move(assembled.image);
    } else {
        std::string contents;
        if (const std::optional<FileFailure> failure = read_whole_file(options.input, contents))
            return refuse(err, EXIT_USAGE, describe_failure(*failure, options.input));
        // A program may end exactly at FFFF: FF00 with 100 (hex) bytes gives 10000 and passes, one
        // byte more is refused.
        if (*format == ObjectFormat::BIN && address + contents.size() > 0x10000)
            return refuse(err, EXIT_FAULT,
                          options.input + ": " + std::to_string(contents.size()) + " bytes from the address run past FFFF");
        const ObjectReadResult read = read_object(*format, contents, address);
        if (!read.ok()) return refuse(err, EXIT_FAULT, describe_read_error(options.input, *read.error));
        program = one_range(read.segments, err);
    }
    // These two checks cover both ways of getting the program and keep to the 1 to 65536 bytes
    // that build_stream requires. The header holds the length minus one, so it has no way to
    // express an empty program.
    if (program.bytes.empty()) return refuse(err, EXIT_FAULT, options.input + ": the program holds no bytes");
    if (program.bytes.size() > tape::MAX_PROGRAM_BYTES)
        return refuse(err, EXIT_FAULT, options.input + ": more than 65536 bytes");

    const std::string name = options.name.value_or(file_name(without_extension(options.input)));
    const tape::NameCoding coding = tape::encode_name(name, model->series);
    // A refused character makes the block unusable, so this must come before build_stream. A cut
    // name or an uncoded character still leaves a usable block and only warns.
    if (!coding.refused.empty())
        return refuse(err, EXIT_USAGE, "the name \"" + name + "\" holds characters that a tape name cannot (ASCII 20 to 7E " +
                                           "only); give another with --name");
    if (coding.cut)
        warn(err, "the name \"" + name + "\" is cut to \"" + name.substr(0, tape::NAME_LENGTH) +
                      "\" (a tape name has 7 characters at most)");
    if (!coding.uncoded.empty())
        warn(err, "the old series has no code for \"" + coding.uncoded + "\" in the name: sent as a blank");

    const tape::TapeStream stream = tape::build_stream(*model, coding.block, program.address, program.bytes);
    std::string file;
    // A .tap holds the bare stream bytes, without framing or lead-in, so --rate, --bits, --lead
    // and --invert are checked but have no effect on it.
    if (out_extension == ".tap" && !to_standard_output) {
        file.assign(stream.bytes.begin(), stream.bytes.end());
    } else {
        // modulate and format_wav must be given the same rate, or the tones would play back at the
        // wrong pitch and speed.
        const std::vector<tape::Level> levels =
            tape::modulate(tape::stream_cells(stream, lead_cells), rate, options.invert);
        if (!format_wav(levels, rate, bits, file, error))
            return refuse(err, EXIT_USAGE, "cannot make the WAV: " + error);
    }
    if (to_standard_output) {
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        out.flush();
        if (!out) return refuse(err, EXIT_USAGE, "cannot write the standard output");
        return 0;
    }
    // The input is no .wav or .tap here but the output is, so the two can only be one file under
    // two names, such as a link.
    if (same_file(output, options.input))
        return refuse(err, EXIT_USAGE, output + ": the output would overwrite the input");
    if (const std::optional<FileFailure> failure = write_whole_file(output, file))
        return refuse(err, EXIT_USAGE, describe_failure(*failure, output));
    return 0;
}

// ---- reading -------------------------------------------------------------

// A file name from the tape's name: letters, digits, "-" and "_" kept,
// anything else "_"; an empty name gives "tape".
std::string file_name_of(const std::string& name) {
    // Used for the default output name only. "MY PROG" gives "MY_PROG" and "A/B" gives "A_B", so a
    // name on the tape cannot lead into another directory or bring its own extension.
    std::string out;
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_';
        out += plain ? c : '_';
    }
    return out.empty() ? "tape" : out;
}

// Asked only for files that are not machine code; the result line of machine code shows the
// address instead.
std::string kind_word(tape::FileKind kind) {
    switch (kind) {
    case tape::FileKind::BASIC:
    case tape::FileKind::BASIC_PASSWORD: return "BASIC";
    case tape::FileKind::DATA: return "data";
    default: return "unknown";
    }
}

int read_tape(const TapeOptions& options, std::ostream& out, std::ostream& err) {
    if (const std::string_view writing = options.first_writing_option(); !writing.empty())
        return refuse(err, EXIT_USAGE, std::string(writing) + " is for writing a program, not for reading " +
                                           options.input);
    const bool wav = lower_extension(options.input) == ".wav";
    // HEX matches the .hex of the default output name. With a .tap output the value is not used.
    std::optional<ObjectFormat> format = ObjectFormat::HEX;
    bool whole_stream = false;
    if (options.output) {
        if (*options.output == "-")
            return refuse(err, EXIT_USAGE, "-o -: reading writes a file (standard output has the result line)");
        if (lower_extension(*options.output) == ".tap") {
            whole_stream = true;
        } else {
            format = object_format_of_path(*options.output);
            if (!format)
                return refuse(err, EXIT_USAGE,
                              "-o " + *options.output + ": the output must end in .hex, .ihx, .dmp, .pbf, .bin or .tap");
        }
    }
    // The goal follows from the output: a .tap asks the parser for the whole stream, an object
    // file for machine code.
    const tape::ParseGoal goal = whole_stream ? tape::ParseGoal::WHOLE_STREAM : tape::ParseGoal::MACHINE_CODE;

    RecordingRead read;
    if (wav) {
        if (const std::optional<FileFailure> failure = check_readable(options.input))
            return refuse(err, EXIT_USAGE, describe_failure(*failure, options.input));
        std::string error;
        const std::unique_ptr<WavSamples> samples = WavSamples::open_file(options.input, error);
        if (!samples) return refuse(err, EXIT_USAGE, options.input + ": " + error);
        tape::Demodulator demodulator(*samples);
        read.parse = tape::parse_tape(demodulator, goal);
    } else {
        std::string contents;
        if (const std::optional<FileFailure> failure = read_whole_file(options.input, contents))
            return refuse(err, EXIT_USAGE, describe_failure(*failure, options.input));
        // With wav false, file_error is never set, so the parse result is all there is to check.
        read = read_recording(contents, false, goal);
    }
    const tape::ParseResult& parse = read.parse;
    if (!parse.ok()) return refuse(err, EXIT_FAULT, options.input + ": " + parse.message);
    const tape::TapeFile& tape_file = parse.file;
    const bool machine = tape_file.info.kind == tape::FileKind::MACHINE_CODE;
    // Only a .tap sets bytes_after; for a WAV it keeps its 0 and this warning cannot appear.
    if (read.bytes_after > 0)
        warn(err, options.input + ": " + std::to_string(read.bytes_after) +
                      " bytes after the end of the tape file are not read");
    if (tape_file.odd_header) warn(err, options.input + ": the header's first four bytes are not 00");
    // The last byte may lie at FFFF but not beyond. Other kinds of file skip the check, as their
    // address is not used as a load address.
    if (machine && tape_file.address + tape_file.data.size() > 0x10000)
        return refuse(err, EXIT_FAULT, options.input + ": the program runs past FFFF");

    // Without -o the file goes next to the recording: tapes/a.wav with the tape name GAME gives
    // tapes/GAME.hex.
    const std::string output =
        options.output.value_or(directory_part(options.input) + file_name_of(tape_file.name) + ".hex");
    std::string file;
    if (whole_stream) {
        file.assign(tape_file.stream.begin(), tape_file.stream.end());
    } else {
        ObjectLayout layout;
        layout.load_address = tape_file.address;
        // One past the last byte: 3800 with 100 (hex) bytes gives 3900. The cast turns 10000 into
        // 0000 for a program that ends at FFFF.
        layout.location_counter = static_cast<std::uint16_t>(tape_file.address + tape_file.data.size());
        layout.exec_address = tape_file.address;
        std::string program_name;
        // Upper case is made by hand for a to z only, so the locale plays no part. The name comes
        // from the output file, not from the tape.
        for (char c : file_name(output)) program_name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        file = format_object(*format, tape_file.data, layout, pbf_program_name(program_name, false));
    }
    // Reading a.tap with -o a.tap would end up here.
    if (same_file(output, options.input))
        return refuse(err, EXIT_USAGE, output + ": the output would overwrite the input");
    if (const std::optional<FileFailure> failure = write_whole_file(output, file))
        return refuse(err, EXIT_USAGE, describe_failure(*failure, output));

    // The result line is printed only once the file has been written, so a script that sees it can
    // rely on the file.
    std::string line = "name=" + tape_file.name;
    if (machine) {
        line += " addr=";
        append_hex4(line, tape_file.address);
    } else {
        line += " kind=" + kind_word(tape_file.info.kind);
    }
    line += " length=" + std::to_string(machine ? tape_file.data.size() : tape_file.body_length);
    line += " series=" + std::string(tape::series_name(tape_file.info.series)) + "\n";
    out << line;
    out.flush();
    // By now the output file is stored and stays, even though the status reports a failure.
    if (!out) return refuse(err, EXIT_USAGE, "cannot write the standard output");
    return 0;
}

}  // namespace

RecordingRead read_recording(std::string_view contents, bool wav, tape::ParseGoal goal) {
    RecordingRead read;
    if (wav) {
        const std::unique_ptr<WavSamples> samples = WavSamples::open_memory(contents, read.file_error);
        // The parse is left at its default here, so a caller that passes wav must look at
        // file_error first.
        if (!samples) return read;
        tape::Demodulator demodulator(*samples);
        read.parse = tape::parse_tape(demodulator, goal);
        return read;
    }
    // A view of the caller's bytes, not a copy, so contents must stay alive until the parse is
    // done.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(contents.data()),
                                              contents.size());
    tape::StreamSource source(bytes);
    read.parse = tape::parse_tape(source, goal);
    // What remains counts as surplus only after a successful parse; after a failed one,
    // bytes_after stays 0.
    if (read.parse.ok()) read.bytes_after = source.remaining();
    return read;
}

// Can be called repeatedly in one process: options and messages are local, and output goes to the
// two streams passed in.
int tape_main(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    TapeOptions options;
    std::string error;
    if (!parse_tape_options(arguments, options, error)) return refuse(err, EXIT_USAGE, error);
    if (options.help || options.version) {
        if (options.help) out << tape_help_text();
        else out << PROGRAM << ' ' << BANNER_TEXT << '\n';
        out.flush();
        // The stream is tested after the flush, so that a failed write of buffered text is noticed
        // too.
        return out ? 0 : refuse(err, EXIT_USAGE, "cannot write the standard output");
    }
    if (is_recording_path(options.input)) return read_tape(options, out, err);
    return write_tape(options, out, err);
}

}  // namespace kestrive::tapecmd
