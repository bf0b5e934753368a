// The command line of kestrive-sim: argument files, option parsing, VALUE
// forms with map names and their ranges, and the machine's set-up before a
// run.
#include <gtest/gtest.h>

#include <map>

#include "sim/options.h"
#include "sim/setup.h"
#include "support/run_program.h"

namespace {

using namespace kestrive::sim;
using kestrive::MapEntry;
using kestrive::cpu::Machine;
using kestrive::testing::TempDir;
using kestrive::testing::write_file;

// "@PATH", built by appending (g++ 12 at -O3 warns falsely on "@" + text).
std::string at_file(const std::filesystem::path& path) {
    // expand_arguments takes a text with this mark in front as a file to read in place; the
    // remainder has to be the bare path.
    std::string argument = "@";
    argument += path.string();
    return argument;
}

std::vector<Argument> plain(const std::vector<std::string>& texts) {
    std::vector<Argument> out;
    for (const std::string& t : texts) out.push_back({t, ""});
    return out;
}

// Parses and resolves against the map; the error text when anything fails.
std::string resolve(const std::vector<std::string>& args, ResolvedOptions& resolved, Options& options,
                    const std::vector<MapEntry>* map = nullptr) {
    // The prefix of the returned text tells which of the two stages refused the arguments, so a
    // test can pin down that a value was parsed and failed later, or the reverse.
    std::string error;
    if (!parse_options(plain(args), options, error)) return "parse: " + error;
    // The true says that map is final: a name not found in it is an error. map may be null, which
    // then means a program without names.
    if (!resolve_options(options, NameSource{map, true}, resolved, error)) return "resolve: " + error;
    return "";
}

// Parsing stores addresses and register values as written, since names such as BUF have no value
// before the map is known. Hex bytes and the two limits are converted at once. No map is given
// here, yet the names pass.
TEST(SimOptions, ParsesEveryOption) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse_options(plain({"--load", "$4000", "--entry", "MAIN", "--flat", "--stub", "$1234", "--set", "A=5",
                                     "--iram", "10=0102", "--poke", "$8000=FF", "--in-a", "1", "--in-b", "2",
                                     "--test-byte", "8", "--xin", "1", "--steps", "100", "--cycles", "2000", "--trace",
                                     "--state", "--dump", "BUF:16", "--expect", "b=3", "--expect-mem", "$8000=FF",
                                     "--expect-iram", "10=01", "--break", "$4010", "--break", "MAIN", "prog.asm"}),
                              o, error))
        << error;
    EXPECT_EQ(o.program, "prog.asm");
    // Asserted because the optional is dereferenced on the next line.
    ASSERT_TRUE(o.load);
    EXPECT_EQ(o.load->value, "$4000");
    // --entry and --set share one list, in the order written. That order decides which of two
    // assignments to PC wins.
    ASSERT_EQ(o.sets.size(), 2u);
    EXPECT_EQ(o.sets[0].reg, Register::PC);  // --entry is an assignment to PC, kept in order
    EXPECT_EQ(o.sets[0].value, "MAIN");
    EXPECT_EQ(o.sets[1].reg, Register::A);
    EXPECT_TRUE(o.flat);
    EXPECT_TRUE(o.trace);
    EXPECT_TRUE(o.state);
    ASSERT_EQ(o.stubs.size(), 1u);
    ASSERT_EQ(o.irams.size(), 1u);
    // The hex text is split into pairs from the left: 0102 becomes 01 and 02.
    EXPECT_EQ(o.irams[0].bytes, (std::vector<std::uint8_t>{0x01, 0x02}));
    ASSERT_EQ(o.pokes.size(), 1u);
    EXPECT_EQ(o.max_steps, 100u);
    EXPECT_EQ(o.max_cycles, 2000u);
    ASSERT_EQ(o.dumps.size(), 1u);
    // VALUE:LEN is cut into two texts here; neither part is evaluated until the options are
    // resolved.
    EXPECT_EQ(o.dumps[0].address, "BUF");
    EXPECT_EQ(o.dumps[0].length, "16");
    ASSERT_EQ(o.expects.size(), 1u);
    EXPECT_EQ(o.expects[0].reg, Register::B);  // register names in any letter case
    ASSERT_EQ(o.expect_mems.size(), 1u);
    ASSERT_EQ(o.expect_irams.size(), 1u);
    ASSERT_EQ(o.breaks.size(), 2u);
    EXPECT_EQ(o.breaks[0].value, "$4010");
    EXPECT_EQ(o.breaks[1].value, "MAIN");
}

// --help, -h and --version end the parsing where they stand: no program is
// needed and what follows is not looked at; before them every argument
// counts as before.
TEST(SimOptions, HelpAndVersionEndTheParsing) {
    // help and version are both expected in each row, so a request that sets the wrong flag, or
    // both, is caught.
    struct Case {
        std::vector<std::string> args;
        bool help;
        bool version;
    };
    // The fourth row has an unknown option and a second program after -h, both of which would be
    // refused if they were looked at. In the fifth --version stands first, so --help after it is
    // not seen.
    const std::vector<Case> cases = {
        {{"--help"}, true, false},
        {{"-h"}, true, false},
        {{"--version"}, false, true},
        {{"prog.asm", "--trace", "-h", "--bogus", "second.asm"}, true, false},
        {{"--version", "--help"}, false, true},
        // A value is no request, even when it looks like one.
        {{"--stub", "--help", "prog.asm"}, false, false},
    };
    for (const Case& c : cases) {
        Options o;
        std::string error;
        // Parsing succeeds although most rows name no program: the need for one is waived once
        // help or version is asked for.
        EXPECT_TRUE(parse_options(plain(c.args), o, error)) << c.args.front() << ": " << error;
        EXPECT_EQ(o.help, c.help) << c.args.front();
        EXPECT_EQ(o.version, c.version) << c.args.front();
    }
    Options o;
    std::string error;
    // The unknown option stands before --help, so its error is reported and the request is not
    // reached.
    EXPECT_FALSE(parse_options(plain({"--bogus", "--help"}), o, error));
    EXPECT_EQ(error, "unknown option --bogus");
}

// The help names every option that the parser takes, with its value.
TEST(SimOptions, HelpNamesEveryOption) {
    const std::string help = help_text();
    for (const std::string_view option :
         {"--load ADDR", "--entry VALUE", "--flat", "--stub VALUE", "--set NAME=VALUE", "--iram ADDR=HEX",
          "--poke VALUE=HEX", "--in-a VALUE", "--in-b VALUE", "--test-byte VALUE", "--xin 0|1", "--steps N",
          "--cycles N", "--trace", "--state", "--dump VALUE:LEN", "--expect NAME=VALUE", "--expect-mem VALUE=HEX",
          "--expect-iram ADDR=HEX", "--map FILE.lst", "@FILE", "-h, --help", "--version"}) {
        // The line break and two blanks tie the match to the start of an entry, so an option
        // mentioned inside a description does not count. The blank at the end keeps a longer value
        // name from matching.
        EXPECT_NE(help.find("\n  " + std::string(option) + " "), std::string::npos) << option;
        // Each parses as an option (the value given where one is taken).
        if (option.starts_with("--") && option != "--version" && option != "--help") {
            // The name runs to the first blank. Without a blank find gives npos, and substr then
            // returns the whole text, as for --flat.
            const std::string name(option.substr(0, option.find(' ')));
            std::vector<std::string> args = {name};
            if (option.find(' ') != std::string_view::npos) {
                const std::string_view value = option.substr(option.find(' ') + 1);
                // Picks a value that fits the form shown in the help: "--poke VALUE=HEX" gets
                // 10=00, "--dump VALUE:LEN" gets 1:1, and a plain value gets 1. A new form in the
                // help needs its own branch when 1 does not parse for it.
                args.push_back(value == "NAME=VALUE"       ? "A=1"
                               : value.ends_with("=HEX")   ? "10=00"
                               : value == "VALUE:LEN"      ? "1:1"
                                                           : "1");
            }
            args.push_back("prog.asm");
            Options o;
            std::string error;
            EXPECT_TRUE(parse_options(plain(args), o, error)) << option << ": " << error;
        }
    }
    EXPECT_TRUE(help.starts_with("usage: kestrive-sim [OPTION...] PROGRAM\n")) << help;
    EXPECT_TRUE(help.ends_with("see man kestrive-sim\n")) << help;
}

// Without options a run is bounded by cycles, at a hundred million, and not by steps: the largest
// 64-bit count serves as no limit.
TEST(SimOptions, DefaultsWithoutOptions) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse_options(plain({"p.hex"}), o, error));
    EXPECT_EQ(o.max_cycles, 100'000'000u);
    EXPECT_EQ(o.max_steps, UINT64_MAX);
    EXPECT_FALSE(o.flat);
    EXPECT_FALSE(o.trace);
}

TEST(SimOptions, RefusesMalformedCommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string fragment;  // the message names what is wrong
    };
    // An empty fragment marks a command line that must be accepted. The row with p.asm alone is
    // such a control: it shows that the others fail for their option and not for something they
    // share.
    const std::vector<Case> cases = {
        {{"--bogus", "p.asm"}, "--bogus"},
        {{"p.asm"}, ""},
        {{}, "no program"},
        {{"a.asm", "b.asm"}, "b.asm"},
        {{"p.asm", "--set"}, "--set needs a value"},
        {{"--set", "W=1", "p.asm"}, "unknown register W"},
        {{"--set", "A", "p.asm"}, "NAME=VALUE"},
        {{"--set", "A=", "p.asm"}, "NAME=VALUE"},
        {{"--set", "steps=1", "p.asm"}, "--expect"},
        {{"--set", "stop=returned", "p.asm"}, "stop can only be checked with --expect"},
        {{"p.asm", "--break"}, "--break needs a value"},
        {{"--iram", "10=123", "p.asm"}, "hex"},
        {{"--poke", "$8000=GG", "p.asm"}, "hex"},
        {{"--poke", "$8000", "p.asm"}, "ADDRESS=HEX"},
        {{"--expect-mem", "=01", "p.asm"}, "ADDRESS=HEX"},
        {{"--dump", "$8000", "p.asm"}, "ADDRESS:LENGTH"},
        {{"--steps", "-1", "p.asm"}, "decimal"},
        {{"--cycles", "$10", "p.asm"}, "decimal"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string error;
        const bool ok = parse_options(plain(c.args), o, error);
        if (c.fragment.empty()) {
            EXPECT_TRUE(ok) << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.args.front();
        // A fragment is enough here, as the wording is not the point: the message must name the
        // culprit, such as W or the second program b.asm.
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

// A count too large for 64 bits becomes the largest one instead of an error or a wrapped small
// number. 18446744073709551615 is the last that fits; the longer one after it gives the same
// result. Signs of another notation, as in 1e3, are refused.
TEST(SimOptions, CountsOfAnySizeSaturate) {
    EXPECT_EQ(parse_count("0"), 0u);
    EXPECT_EQ(parse_count("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parse_count("99999999999999999999999"), UINT64_MAX);
    EXPECT_FALSE(parse_count(""));
    EXPECT_FALSE(parse_count("1e3"));
    // Two digits make a byte, in either letter case. An empty text and an odd number of digits
    // give no result, not an empty or padded list.
    EXPECT_EQ(parse_hex_bytes("00aAfF"), (std::vector<std::uint8_t>{0x00, 0xAA, 0xFF}));
    EXPECT_FALSE(parse_hex_bytes(""));
    EXPECT_FALSE(parse_hex_bytes("0"));
}

TEST(SimOptions, ValueFormsAndMapNames) {
    // An entry is written value first, then name, the reverse of the pairs one would read from a
    // listing.
    const std::vector<MapEntry> map = {{0x4010, "BUF"}, {0x4000, "MAIN"}, {0x0012, "small"}};
    // Each form gives 4000 for --entry: the assembler's constants and a name.
    for (const char* text : {"$4000", "&H4000", "0x4000", "16384", "MAIN", "&B100000000000000"}) {
        // Fresh objects for each form, so the one resolved assignment is the one just given.
        Options o;
        ResolvedOptions r;
        ASSERT_EQ(resolve({"--entry", text, "p.asm"}, r, o, &map), "") << text;
        // The size is asserted before sets[0] is read.
        ASSERT_EQ(r.sets.size(), 1u);
        EXPECT_EQ(r.sets[0].value, 0x4000u) << text;
    }
    // A bare number is decimal.
    Options o;
    ResolvedOptions r;
    // Names are taken in an address, in a register value and in a memory check. 4000 without a
    // mark is decimal, 0FA0 in hex, and must not be confused with the $4000 of the loop above; the
    // $20 of the dump length gives 32.
    ASSERT_EQ(resolve({"--load", "4000", "--dump", "BUF:$20", "--poke", "BUF=0102", "--set", "A=small",
                       "--expect-mem", "BUF=01", "p.bin"},
                      r, o, &map),
              "");
    EXPECT_EQ(r.load, 4000u);
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_EQ(r.dumps[0].address, 0x4010u);
    EXPECT_EQ(r.dumps[0].length, 0x20u);
    ASSERT_EQ(r.pokes.size(), 1u);
    EXPECT_EQ(r.pokes[0].address, 0x4010u);
    EXPECT_EQ(r.sets[0].value, 0x12u);
    EXPECT_EQ(r.expect_mems[0].address, 0x4010u);
}

TEST(SimOptions, BreaksAndTheExpectedStopReasonResolve) {
    const std::vector<MapEntry> map = {{0x4010, "BUF"}};
    Options o;
    ResolvedOptions r;
    ASSERT_EQ(resolve({"--break", "BUF", "--break", "0x8000", "--expect", "stop=BREAK", "--expect", "stop=rom",
                       "p.asm"},
                      r, o, &map),
              "");
    // Breakpoints become addresses in the order given, whether they came from a name or from a
    // constant.
    EXPECT_EQ(r.breaks, (std::vector<std::uint16_t>{0x4010, 0x8000}));
    ASSERT_EQ(r.expects.size(), 2u);
    // The stop reason travels in the list of register checks under a register of its own, with the
    // number of the enum as its value. BREAK and rom show that the letter case of the name does
    // not matter.
    EXPECT_EQ(r.expects[0].reg, Register::STOP);
    EXPECT_EQ(r.expects[0].value, static_cast<std::uint64_t>(kestrive::cpu::StopReason::BREAK));
    EXPECT_EQ(r.expects[1].value, static_cast<std::uint64_t>(kestrive::cpu::StopReason::ROM));
}

TEST(SimOptions, RefusesValuesOutOfRange) {
    const std::vector<MapEntry> map = {{0x4000, "MAIN"}};
    struct Case {
        std::vector<std::string> args;
        std::string fragment;
    };
    // Most limits are tried from both sides: $FF fits A and 256 does not, $7F fits Q and $80 is
    // too much for P. Runs of bytes are judged by their last cell: $5F=00 ends at 5F and passes,
    // $5F=0000 would need 60. $FFFE with three bytes would reach 10000.
    const std::vector<Case> cases = {
        {{"--set", "A=256"}, "--set A=256"},
        {{"--set", "A=$FF"}, ""},
        {{"--set", "P=$80"}, "7F"},
        {{"--set", "Q=$7F"}, ""},
        {{"--set", "R=128"}, "7F"},
        {{"--set", "C=2"}, "--set C=2"},
        {{"--set", "Z=1"}, ""},
        {{"--set", "X=$10000"}, "out of range"},
        {{"--set", "DP=$FFFF"}, ""},
        {{"--set", "I=MAIN"}, "above FF"},
        {{"--entry", "NOWHERE"}, "NOWHERE"},
        {{"--entry", "main"}, "main"},  // names keep their letter case
        {{"--iram", "$60=00"}, "--iram"},
        {{"--iram", "$5F=00"}, ""},
        {{"--iram", "$5F=0000"}, "past 5F"},
        {{"--poke", "$FFFF=00"}, ""},
        {{"--poke", "$FFFF=0000"}, "past FFFF"},
        {{"--expect-mem", "$FFFE=000000"}, "past FFFF"},
        {{"--expect-iram", "$5E=000000"}, "past 5F"},
        {{"--in-a", "$100"}, "--in-a"},
        {{"--test-byte", "$FF"}, ""},
        {{"--xin", "2"}, "--xin"},
        {{"--xin", "1"}, ""},
        {{"--dump", "$8000:0"}, "1 to 65536"},
        {{"--dump", "$8000:65536"}, ""},
        {{"--dump", "$8000:65537"}, "1 to 65536"},
        {{"--stub", "$10000"}, "--stub"},
        {{"--expect", "steps=12x"}, "decimal"},
        {{"--expect", "cycles=99999999999"}, ""},
        {{"--break", "$10000"}, "--break $10000"},
        {{"--break", "MAIN"}, ""},
        {{"--break", "NOWHERE"}, "--break NOWHERE: NOWHERE is neither"},
        // The stop reasons by the names of the stop line, in any letter case.
        {{"--expect", "stop=returned"}, ""},
        {{"--expect", "stop=halted"}, ""},
        {{"--expect", "stop=steps"}, ""},
        {{"--expect", "stop=cycles"}, ""},
        {{"--expect", "stop=rom"}, ""},
        {{"--expect", "stop=illegal"}, ""},
        {{"--expect", "stop=unmodelled"}, ""},
        {{"--expect", "STOP=Unloaded"}, ""},
        {{"--expect", "stop=break"}, ""},
        {{"--expect", "stop=done"}, "--expect stop=done: done is not a stop reason"},
        {{"--expect", "stop=MAIN"}, "MAIN is not a stop reason"},
        {{"--expect", "stop=0"}, "0 is not a stop reason"},
    };
    for (const Case& c : cases) {
        // A copy, because the table is const; the program goes last so that parsing does not fail
        // for want of one.
        std::vector<std::string> args = c.args;
        args.push_back("p.asm");
        Options o;
        ResolvedOptions r;
        // Either stage may produce the message: steps=12x and a bad register range are judged by
        // the same fragment test, whatever the prefix.
        const std::string error = resolve(args, r, o, &map);
        if (c.fragment.empty()) {
            EXPECT_EQ(error, "") << c.args[0] << " " << c.args[1];
        } else {
            EXPECT_NE(error.find(c.fragment), std::string::npos) << c.args[1] << ": " << error;
        }
    }
}

// The values an option may store, in one line, to compare two parses.
std::string values_of(const Options& o) {
    // An option left at its default adds nothing, so the text of a single option is a single entry
    // and a stray change elsewhere shows as an extra one. The program is left out; callers compare
    // it themselves.
    std::string out;
    // The address stays as written and the bytes follow in decimal, a comma after each: $10=0102
    // becomes "$10=1,2,".
    const auto bytes = [](const ByteRun& run) {
        std::string text = run.address + "=";
        for (std::uint8_t b : run.bytes) text += std::to_string(b) + ",";
        return text;
    };
    if (o.load) out += "load " + o.load->value + ";";
    // --entry shows up as "set PC=...", because it is stored among these assignments.
    for (const Assignment& a : o.sets) out += "set " + std::string(register_name(a.reg)) + "=" + a.value + ";";
    for (const ValueArgument& v : o.stubs) out += "stub " + v.value + ";";
    for (const ValueArgument& v : o.breaks) out += "break " + v.value + ";";
    for (const std::string& file : o.map_files) out += "map " + file + ";";
    for (const std::string& definition : o.definitions) out += "define " + definition + ";";
    for (const ByteRun& run : o.irams) out += "iram " + bytes(run) + ";";
    for (const ByteRun& run : o.pokes) out += "poke " + bytes(run) + ";";
    if (o.in_a) out += "in-a " + o.in_a->value + ";";
    if (o.in_b) out += "in-b " + o.in_b->value + ";";
    if (o.test_byte) out += "test-byte " + o.test_byte->value + ";";
    if (o.xin) out += "xin " + o.xin->value + ";";
    // Limits and scale are plain numbers with a default, not optionals. An option that gives
    // exactly the default value therefore looks the same as one not given, so the table below uses
    // other values.
    if (o.max_steps != UINT64_MAX) out += "steps " + std::to_string(o.max_steps) + ";";
    if (o.max_cycles != DEFAULT_CYCLE_LIMIT) out += "cycles " + std::to_string(o.max_cycles) + ";";
    for (const DumpRequest& d : o.dumps) out += "dump " + d.address + ":" + d.length + ";";
    for (const Assignment& a : o.expects) out += "expect " + std::string(register_name(a.reg)) + "=" + a.value + ";";
    for (const ByteRun& run : o.expect_mems) out += "expect-mem " + bytes(run) + ";";
    for (const ByteRun& run : o.expect_irams) out += "expect-iram " + bytes(run) + ";";
    if (o.model) out += "model " + o.model->value + ";";
    if (o.lcd) out += "lcd " + o.lcd_path + ";";
    if (o.lcd_scale != DEFAULT_LCD_SCALE) out += "lcd-scale " + std::to_string(o.lcd_scale) + ";";
    for (const FileCheck& check : o.expect_lcds) out += "expect-lcd " + check.path + ";";
    // The names are written one by one after a blank, which shows that RUN,DE was split at its
    // comma.
    for (const SymbolsCheck& check : o.expect_symbols) {
        out += "expect-symbols";
        for (const std::string& name : check.names) out += " " + name;
        out += ";";
    }
    return out;
}

// --option=VALUE is the option and its value, for every option that takes
// one; the value runs from the first = to the end.
TEST(SimOptions, EqualsFormForEveryOptionWithAValue) {
    // stored is the text that values_of must give for both spellings, with "model 1401;" in front
    // where the option needs a model.
    struct Case {
        std::string option;
        std::string value;
        std::string stored;
    };
    // Values with a "=" of their own, such as N=5 or BUF=AB, show that the joined form is cut at
    // the first "=" only. AB is 171 in the decimal output of values_of.
    const std::vector<Case> cases = {
        {"--load", "$4000", "load $4000;"},
        {"--entry", "MAIN", "set PC=MAIN;"},
        {"--stub", "0x1234", "stub 0x1234;"},
        {"--break", "LOOP", "break LOOP;"},
        {"--map", "prog.lst", "map prog.lst;"},
        {"--define", "N=5", "define N=5;"},
        {"--set", "A=5", "set A=5;"},
        {"--iram", "$10=0102", "iram $10=1,2,;"},
        {"--poke", "BUF=AB", "poke BUF=171,;"},
        {"--in-a", "1", "in-a 1;"},
        {"--in-b", "2", "in-b 2;"},
        {"--test-byte", "3", "test-byte 3;"},
        {"--xin", "1", "xin 1;"},
        {"--steps", "12", "steps 12;"},
        {"--cycles", "34", "cycles 34;"},
        {"--dump", "BUF:8", "dump BUF:8;"},
        {"--expect", "A=5", "expect A=5;"},
        {"--expect-mem", "BUF=01", "expect-mem BUF=1,;"},
        {"--expect-iram", "2=05", "expect-iram 2=5,;"},
        {"--model", "pc-1350", "model pc-1350;"},
        // The LCD options are given after --model 1401, which they need.
        {"--lcd", "shot.PNG", "model 1401;lcd shot.PNG;"},
        {"--lcd-scale", "7", "model 1401;lcd-scale 7;"},
        {"--expect-lcd", "want.pbm", "model 1401;expect-lcd want.pbm;"},
        {"--expect-symbols", "RUN,DE", "model 1401;expect-symbols RUN DE;"},
    };
    for (const Case& c : cases) {
        Options separate;
        Options joined;
        std::string error;
        // The expected text doubles as the mark for rows that need --model 1401 first, so such a
        // row is set up by its stored column alone.
        const bool lcd = c.stored.starts_with("model 1401;");
        std::vector<std::string> before;
        if (lcd) before = {"--model", "1401"};
        // Takes its list by value and builds the full line in it: the model if needed, then the
        // option, then the program last.
        const auto args = [&](std::vector<std::string> rest) {
            rest.insert(rest.begin(), before.begin(), before.end());
            rest.push_back("p.asm");
            return plain(rest);
        };
        ASSERT_TRUE(parse_options(args({c.option, c.value}), separate, error)) << c.option << ": " << error;
        ASSERT_TRUE(parse_options(args({c.option + "=" + c.value}), joined, error)) << c.option << ": " << error;
        // Both forms are compared with the fixed text rather than with each other; two parses that
        // dropped the option alike would otherwise agree.
        EXPECT_EQ(values_of(joined), c.stored) << c.option;
        EXPECT_EQ(values_of(separate), c.stored) << c.option;
        EXPECT_EQ(joined.program, "p.asm");
    }
    // Every option that the help shows with a value is in the table.
    const std::string help = help_text();
    // Counts the help's entries that take a value, to hold the table above against the help. The
    // -h line does not start with -- and is not counted.
    std::size_t with_value = 0;
    for (std::size_t at = help.find("\n  --"); at != std::string::npos; at = help.find("\n  --", at + 1)) {
        const std::size_t end = help.find('\n', at + 1);
        // at stands on the line break, so 3 skips it and the two blanks; the text then begins with
        // the option's name.
        const std::string line = help.substr(at + 3, end - at - 3);
        const std::size_t blank = line.find(' ');
        // One blank after the name and then a character means a value name, as in "--load ADDR".
        // Two blanks mean that the description column begins and the option takes no value.
        if (blank + 1 < line.size() && line[blank + 1] != ' ') ++with_value;
    }
    // A new option with a value that is in the help but not in the table makes the counts differ
    // and fails here.
    EXPECT_EQ(with_value, cases.size());

    // Messages name the argument as written.
    struct Bad {
        std::vector<std::string> args;
        std::string error;
    };
    // An empty value after "=" is still a value: --trace= is refused for having one, and --steps=
    // is refused as a count, where the quoted empty text leaves two blanks in the message. -h=1 is
    // not taken as -h.
    const std::vector<Bad> bad = {
        {{"--expect=A", "p.asm"}, "--expect=A: expected NAME=VALUE"},
        {{"--steps=", "p.asm"}, "--steps=:  is not a decimal count"},
        {{"--flat=1", "p.asm"}, "--flat takes no value"},
        {{"--trace=", "p.asm"}, "--trace takes no value"},
        {{"--bogus=1", "p.asm"}, "unknown option --bogus=1"},
        {{"-h=1", "p.asm"}, "unknown option -h=1"},
    };
    for (const Bad& b : bad) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse_options(plain(b.args), o, error)) << b.args[0];
        EXPECT_EQ(error, b.error);
    }
    // A value that itself begins with -- is still taken whole.
    Options o;
    std::string error;
    // The joined form leaves no doubt about where the value is, so --x is stored for --stub and
    // not looked up as an option.
    ASSERT_TRUE(parse_options(plain({"--stub=--x", "p.asm"}), o, error)) << error;
    EXPECT_EQ(o.stubs.at(0).value, "--x");
}

// The same bad value written in an argument file and on the command line:
// from the file the message quotes the value as written and gives a
// decimal limit for a decimal value; from the command line it stays as it
// always was. where names the file and line only for the file.
TEST(SimOptions, MessagesQuoteValuesFromArgumentFiles) {
    const std::vector<MapEntry> map = {{0x8000, "BIG"}};
    // One bad command line with its two messages. Where the value is not quoted, as in --expct or
    // the bytes past 5F, the two columns are the same.
    struct Case {
        std::vector<std::string> args;
        std::string from_file;
        std::string from_command_line;
    };
    // From a file the limit follows the notation of the value: 128 is above 127, $80 is above 7F.
    // A name is quoted with its value in brackets, as 'BIG' (8000). From the command line both
    // numbers are hex, so 300 appears as 012C.
    const std::vector<Case> cases = {
        {{"--expect", "A=300"}, "--expect A=300: '300' is above 255", "--expect A=300: 012C is above FF"},
        {{"--set", "P=$80"}, "--set P=$80: '$80' is above 7F", "--set P=$80: 80 is above 7F"},
        {{"--set", "R=128"}, "--set R=128: '128' is above 127", "--set R=128: 80 is above 7F"},
        {{"--expect", "C=2"}, "--expect C=2: '2' is above 1", "--expect C=2: 02 is above 01"},
        {{"--xin", "0x2"}, "--xin 0x2: '0x2' is above 01", "--xin 0x2: 02 is above 01"},
        {{"--in-a", "BIG"}, "--in-a BIG: 'BIG' (8000) is above FF", "--in-a BIG: 8000 is above FF"},
        {{"--in-b", "70000"}, "--in-b 70000: '70000' is out of range", "--in-b 70000: 70000 is out of range"},
        {{"--entry", "NONE"}, "--entry NONE: 'NONE' is neither a constant nor a name of the program's map",
         "--entry NONE: NONE is neither a constant nor a name of the program's map"},
        {{"--expect", "steps=1x"}, "--expect steps=1x: '1x' is not a decimal count",
         "--expect steps=1x: 1x is not a decimal count"},
        {{"--steps", "1x"}, "--steps 1x: '1x' is not a decimal count", "--steps 1x: 1x is not a decimal count"},
        {{"--poke", "1=GG"}, "--poke 1=GG: 'GG' is not pairs of hex digits",
         "--poke 1=GG: GG is not pairs of hex digits"},
        {{"--iram", "$5F=0102"}, "--iram $5F=0102: the bytes run past 5F", "--iram $5F=0102: the bytes run past 5F"},
        {{"--set=A=256"}, "--set=A=256: '256' is above 255", "--set=A=256: 0100 is above FF"},
        {{"--expct"}, "unknown option --expct", "unknown option --expct"},
    };
    for (const Case& c : cases) {
        for (const bool in_file : {true, false}) {
            std::vector<Argument> args;
            for (const std::string& text : c.args) args.push_back({text, "", in_file ? Origin{"t.sim", 7} : Origin{}});
            args.push_back({"p.asm", "", in_file ? Origin{"t.sim", 8} : Origin{}});
            Options o;
            ResolvedOptions r;
            std::string error;
            // Filled with a wrong place on purpose: a function that leaves where untouched on
            // failure would hand a stale line to the message, and the command-line half of the
            // cases expects it cleared.
            Origin where{"stale", 99};
            // Some cases fail in parsing and others in resolving; && stops at the first failure,
            // so error and where come from that stage.
            const bool ok = parse_options(args, o, error, &where) &&
                            resolve_options(o, NameSource{&map, true}, r, error, &where);
            EXPECT_FALSE(ok) << c.args[0];
            EXPECT_EQ(error, in_file ? c.from_file : c.from_command_line);
            EXPECT_EQ(where.file, in_file ? "t.sim" : "") << c.args[0];
            EXPECT_EQ(where.line, in_file ? 7u : 0u) << c.args[0];
        }
    }
    // An option whose value is on the next line of the file: the value's
    // line is named; an option without its value names the option's line.
    Options o;
    ResolvedOptions r;
    std::string error;
    Origin where;
    ASSERT_TRUE(parse_options({{"--set", "", {"t.sim", 3}}, {"A=$100", "", {"t.sim", 4}}, {"p.asm", "", {"t.sim", 5}}},
                              o, error, &where));
    // No map is needed for this failure: $100 is a constant, and constants are checked even while
    // names are still unknown.
    EXPECT_FALSE(resolve_options(o, NameSource{nullptr, false}, r, error, &where));
    EXPECT_EQ(where.line, 4u);
    EXPECT_FALSE(parse_options({{"p.asm", "", {"t.sim", 1}}, {"--set", "", {"t.sim", 2}}}, o, error, &where));
    EXPECT_EQ(error, "--set needs a value");
    EXPECT_EQ(where.line, 2u);
    // where still holds t.sim from the check before, so the empty file name expected below shows
    // that it is cleared.
    EXPECT_FALSE(parse_options({{"--trace", "", {"t.sim", 1}}}, o, error, &where));
    EXPECT_EQ(where.file, "") << "a missing program is no line's fault";
}

// The same parsed options are resolved twice, as a run does it around loading: first with names
// left open, then with the final answer that there is no map. The flag of NameSource tells the two
// apart; the null pointer is the same in both.
TEST(SimOptions, NamesWithoutAMap) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse_options(plain({"--entry", "MAIN", "p.hex"}), o, error));
    // Before loading, a name passes: it is looked up once the map is known.
    ResolvedOptions early;
    EXPECT_TRUE(resolve_options(o, NameSource{nullptr, false}, early, error)) << error;
    // An object file has no map.
    ResolvedOptions late;
    // The name that passed a moment ago is refused now, since no later map can supply it.
    EXPECT_FALSE(resolve_options(o, NameSource{nullptr, true}, late, error));
    EXPECT_NE(error.find("MAIN"), std::string::npos);
    // Constants are checked early already.
    Options bad;
    ASSERT_TRUE(parse_options(plain({"--set", "A=$100", "p.hex"}), bad, error));
    // Refusing a constant at this stage reports a plain typing error before the program is even
    // loaded.
    EXPECT_FALSE(resolve_options(bad, NameSource{nullptr, false}, early, error));
}

// A VALUE may be an expression of the assembler over constants and the
// map's names; it ends at the option's separator.
TEST(SimOptions, ValueExpressions) {
    const std::vector<MapEntry> map = {{0x4010, "BUF"}, {0x4000, "MAIN"}, {0x0012, "small"}, {0x4018, "BUFEND"}};
    struct Case {
        std::vector<std::string> args;
        std::uint32_t value;  // of the option's one resolved number
    };
    // Worked values: MAIN.H is the high byte of 4000, so 40; small<<2 is 12 hex times 4, so 48;
    // small&$F keeps the low digit 2; MAIN|$8000 sets the top bit and gives C000. A comparison
    // yields 1 when it holds, so BUF=$4010 is 1.
    const std::vector<Case> cases = {
        {{"--entry", "MAIN+2"}, 0x4002},
        {{"--entry", "BUF-16"}, 0x4000},        // a bare number is decimal
        {{"--entry", "BUF-$10"}, 0x4000},
        {{"--entry", "2+3*4"}, 14},              // "*" binds tighter than "+"
        {{"--entry", "(2+3)*4"}, 20},
        {{"--entry", "MAIN.H"}, 0x40},
        {{"--entry", "-1"}, 0xFFFF},             // 16 bits, as in the assembler
        {{"--expect", "DP=MAIN+1"}, 0x4001},     // the register ends at the first "="
        {{"--expect", "C=BUF=$4010"}, 1},        // the rest is one expression with "=" in it
        {{"--expect", "A=small<<2"}, 0x48},
        {{"--set", "I=small&$F"}, 0x02},
        {{"--poke", "BUF+1=AA"}, 0x4011},
        {{"--poke", "BUF=$4010=AA"}, 1},         // HEX begins after the last "="
        {{"--dump", "BUF+8:8"}, 0x4018},
        {{"--dump", "':':1"}, 0x3A},             // a quoted ":" is no separator
        {{"--stub", "MAIN|$8000"}, 0xC000},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("p.asm");
        Options o;
        ResolvedOptions r;
        ASSERT_EQ(resolve(args, r, o, &map), "") << c.args[1];
        // Each row fills exactly one of the five lists looked at here, and the first that is not
        // empty holds the row's number. A row with two such options would leave the second
        // unchecked.
        std::uint32_t got = 0;
        if (!r.sets.empty()) got = static_cast<std::uint32_t>(r.sets[0].value);
        else if (!r.expects.empty()) got = static_cast<std::uint32_t>(r.expects[0].value);
        else if (!r.pokes.empty()) got = r.pokes[0].address;
        else if (!r.dumps.empty()) got = r.dumps[0].address;
        else if (!r.stubs.empty()) got = r.stubs[0];
        else FAIL() << c.args[1] << ": nothing resolved";
        EXPECT_EQ(got, c.value) << c.args[1];
    }
    // The length of a dump may be an expression too.
    Options o;
    ResolvedOptions r;
    // BUFEND-BUF is 4018 less 4010, so the length is 8 and the dump covers the buffer up to its
    // end label.
    ASSERT_EQ(resolve({"--dump", "BUF:BUFEND-BUF", "p.asm"}, r, o, &map), "");
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_EQ(r.dumps[0].length, 8u);
}

TEST(SimOptions, RefusedExpressionsQuoteTheValue) {
    const std::vector<MapEntry> map = {{0x4010, "BUF"}};
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The resolve prefix in each message shows that parsing accepted the text and evaluation
    // refused it. What is quoted is the part at fault: 'NOWHERE' or 'BUF/0', not the whole option,
    // which stands in front as written. 4011 is the evaluated BUF+1.
    const std::vector<Case> cases = {
        {{"--dump", "NOWHERE+8:8"}, "resolve: --dump NOWHERE+8:8: 'NOWHERE' is not defined"},
        {{"--dump", "BUF+8:BUF/0"}, "resolve: --dump BUF+8:BUF/0: division by zero in 'BUF/0'"},
        {{"--set", "A=(1"}, "resolve: --set A=(1: '(' without its ')' in '(1'"},
        {{"--set", "A=BUF+1"}, "resolve: --set A=BUF+1: 4011 is above FF"},
        {{"--set", "A=1+&"}, "resolve: --set A=1+&: '&' is neither a constant nor a symbol name"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("p.asm");
        Options o;
        ResolvedOptions r;
        EXPECT_EQ(resolve(args, r, o, &map), c.error);
    }
}

// Before loading, an expression with a name waits for the map, even one
// that would divide by the name's stand-in 0; one of constants alone is
// checked at once. Without a map, its names are not defined.
TEST(SimOptions, ExpressionsBeforeAndWithoutAMap) {
    std::string error;
    // Resolves with the names still open. error is captured by reference, so the checks after a
    // call can read the message of that call; a failed parse is reported here and not mistaken for
    // a refused value.
    const auto early = [&error](const std::vector<std::string>& args) {
        Options o;
        ResolvedOptions r;
        EXPECT_TRUE(parse_options(plain(args), o, error)) << error;
        return resolve_options(o, NameSource{nullptr, false}, r, error);
    };
    // These two would fail if they were judged now: one divides by a name, the other adds 300 to
    // one where FF is the limit. Both have to wait for the real value of BUF.
    EXPECT_TRUE(early({"--dump", "BUF/BUF:2", "p.hex"})) << error;
    EXPECT_TRUE(early({"--set", "A=BUF+300", "p.hex"})) << error;
    // Here nothing is left to wait for: 255+1 is 256, written 0100, one above the limit of A.
    EXPECT_FALSE(early({"--set", "A=255+1", "p.hex"}));
    EXPECT_EQ(error, "--set A=255+1: 0100 is above FF");
    EXPECT_FALSE(early({"--dump", "4/0:2", "p.hex"}));

    Options o;
    ResolvedOptions r;
    ASSERT_TRUE(parse_options(plain({"--entry", "BUF+1", "p.hex"}), o, error));
    // Now the absence of a map is final, and the message adds --map as the way to give an object
    // file its names.
    EXPECT_FALSE(resolve_options(o, NameSource{nullptr, true}, r, error));
    EXPECT_EQ(error, "--entry BUF+1: 'BUF' is not defined (an object file has no map of names without --map)");
}

// --stub VALUE:REG=VALUE,...: the registers of --set, split at the first
// ":" and at each "," outside quotes, each resolved as a VALUE.
TEST(SimOptions, StubResults) {
    const std::vector<MapEntry> map = {{0x1234, "ROMOUT"}};
    Options o;
    ResolvedOptions r;
    // One stub without results and one with four. The address of the second is an expression,
    // 1234+1, and the last result is a quoted comma, which must not be taken for a separator; its
    // character code is 2C.
    ASSERT_EQ(resolve({"--stub", "ROMOUT", "--stub", "ROMOUT+1:A=5,c=1,X=ROMOUT,B=','", "p.asm"}, r, o, &map), "");
    // Both stubs are in the address list. Results are kept in a second list, found by address, so
    // a stub that sets nothing has no entry there.
    EXPECT_EQ(r.stubs, (std::vector<std::uint16_t>{0x1234, 0x1235}));
    ASSERT_EQ(r.stub_results.size(), 1u);  // the first stub sets nothing
    EXPECT_EQ(r.stub_results[0].address, 0x1235u);
    // Copied into pairs to compare registers and values at once, in the order written.
    std::vector<std::pair<Register, std::uint64_t>> sets;
    for (const RegisterValue& set : r.stub_results[0].sets) sets.emplace_back(set.reg, set.value);
    EXPECT_EQ(sets, (std::vector<std::pair<Register, std::uint64_t>>{
                        {Register::A, 5}, {Register::C, 1}, {Register::X, 0x1234}, {Register::B, 0x2C}}));

    struct Case {
        std::string value;
        std::string error;
    };
    // The form of the list is judged in parsing: an empty address, nothing after the ":", or an
    // empty item between two commas. Ranges and names follow in resolving, with the same wording
    // as for --set: 256 is 0100, above FF.
    const std::vector<Case> cases = {
        {"$1234:", "parse: --stub $1234:: expected VALUE or VALUE:REG=VALUE,..."},
        {":A=1", "parse: --stub :A=1: expected VALUE or VALUE:REG=VALUE,..."},
        {"$1234:A=1,,C=1", "parse: --stub $1234:A=1,,C=1: expected NAME=VALUE"},
        {"$1234:W=1", "parse: --stub $1234:W=1: unknown register W"},
        {"$1234:steps=1", "parse: --stub $1234:steps=1: steps can only be checked with --expect"},
        {"$1234:A=256", "resolve: --stub $1234:A=256: 0100 is above FF"},
        {"$1234:C=NOWHERE", "resolve: --stub $1234:C=NOWHERE: NOWHERE is neither a constant nor a name of the "
                            "program's map"},
    };
    for (const Case& c : cases) {
        Options bad;
        ResolvedOptions none;
        // The whole option value is repeated in the message, so the faulty item can be found in a
        // long list.
        EXPECT_EQ(resolve({"--stub", c.value, "p.asm"}, none, bad, &map), c.error);
    }
}

// Follows arguments from two files and the command line into one flat list, then through the
// parser. The files mix the accepted layouts: option and value on one line, or on two, blanks at
// both ends, and a CR before the line end.
TEST(SimArgumentFiles, ExpandLinesSkippingCommentsAndBlanks) {
    TempDir dir;
    write_file(dir.path() / "run.sim",
               "# a routine's test\n"
               "\n"
               "--set A=5\n"
               "  --poke   $8000=0102  \r\n"
               "--trace\n"
               "@more.sim\n"
               "prog.asm\n");
    write_file(dir.path() / "more.sim", "--expect\nA=6\n");
    std::vector<Argument> expanded;
    std::string error;
    // --state comes from the command line and has to stay in front of what the file supplies.
    ASSERT_TRUE(expand_arguments({"--state", at_file(dir.path() / "run.sim")}, expanded, error)) << error;
    std::vector<std::string> texts;
    for (const Argument& a : expanded) texts.push_back(a.text);
    // The lines of more.sim stand where @more.sim stood, between --trace and prog.asm. A nested
    // file is expanded in place, not appended, so the order of assignments across files is the
    // order of reading.
    EXPECT_EQ(texts, (std::vector<std::string>{"--state", "--set", "A=5", "--poke", "$8000=0102", "--trace",
                                               "--expect", "A=6", "prog.asm"}));

    // The program named in an argument file is found beside that file.
    Options o;
    ASSERT_TRUE(parse_options(expanded, o, error)) << error;
    // The path is made from the directory of the argument file, not the current one. No prog.asm
    // is written in this test: parsing settles the name and does not open the program.
    EXPECT_EQ(o.program, dir.path().string() + "/prog.asm");
}

// Three ways to fail: a file that does not exist, a directory, and a file that names itself.
TEST(SimArgumentFiles, RefusesUnreadableAndEndlessFiles) {
    TempDir dir;
    std::vector<Argument> expanded;
    std::string error;
    EXPECT_FALSE(expand_arguments({at_file(dir.path() / "none.sim")}, expanded, error));
    EXPECT_EQ(error, "cannot open argument file '" + (dir.path() / "none.sim").string() +
                         "': No such file or directory");

    // The message says "cannot read" where the missing file gives "cannot open", so the two
    // failures stay distinguishable.
    EXPECT_FALSE(expand_arguments({at_file(dir.path())}, expanded, error)) << "a directory is no argument file";
    EXPECT_EQ(error, "cannot read argument file '" + dir.path().string() + "': Is a directory");

    // The name is relative and found beside the file that holds it, so reading it leads back to
    // itself. The expansion has to end with an error instead of running on.
    write_file(dir.path() / "self.sim", "@self.sim\n");
    EXPECT_FALSE(expand_arguments({at_file(dir.path() / "self.sim")}, expanded, error));
    EXPECT_NE(error.find("nested"), std::string::npos) << error;
}

// " #" after a blank, outside quotes, starts a comment; the line before it
// is split as any other.
TEST(SimArgumentFiles, CommentsAfterABlankOutsideQuotes) {
    struct Case {
        std::string line;
        std::vector<std::string> arguments;
    };
    // A "#" counts only after a blank or at the start of the line, so A=5#6 and 4000=# keep
    // theirs. Inside quotes it is text, and a quote left open reaches to the end of the line. The
    // quotes stay in the argument, as the value's expression needs them. A line that is no option
    // stays whole: "my prog.asm" is one argument.
    const std::vector<Case> cases = {
        {"--set A=5 # five", {"--set", "A=5"}},
        {"--set A=5\t#\ttab", {"--set", "A=5"}},
        {"--set A=5 #", {"--set", "A=5"}},
        {"--set A=5 ## twice # and again", {"--set", "A=5"}},
        {"--set A=5#6", {"--set", "A=5#6"}},
        {"--poke 4000=#", {"--poke", "4000=#"}},
        {"--set X=' #'", {"--set", "X=' #'"}},
        {"--set X=' #' # after the quote", {"--set", "X=' #'"}},
        {"--set X=\" #\" # double quotes", {"--set", "X=\" #\""}},
        {"--set X=' # unclosed", {"--set", "X=' # unclosed"}},
        {"--set A='#' # a character", {"--set", "A='#'"}},
        {"my prog.asm # a name with a blank", {"my prog.asm"}},
        {"  # indented comment", {}},
        {"#--set A=5", {}},
        {"--trace # --state", {"--trace"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // The one file is written anew for each case, so its content is that case's line alone.
        write_file(dir.path() / "c.sim", c.line + "\n");
        std::vector<Argument> expanded;
        std::string error;
        ASSERT_TRUE(expand_arguments({at_file(dir.path() / "c.sim")}, expanded, error)) << c.line << ": " << error;
        std::vector<std::string> texts;
        for (const Argument& a : expanded) texts.push_back(a.text);
        EXPECT_EQ(texts, c.arguments) << c.line;
    }
    // An @FILE line takes a comment too.
    write_file(dir.path() / "outer.sim", "@inner.sim # more\n");
    write_file(dir.path() / "inner.sim", "--trace\n");
    std::vector<Argument> expanded;
    std::string error;
    ASSERT_TRUE(expand_arguments({at_file(dir.path() / "outer.sim")}, expanded, error)) << error;
    // One argument, so the words of the comment after @inner.sim have neither become part of the
    // file name nor arguments of their own.
    ASSERT_EQ(expanded.size(), 1u);
    EXPECT_EQ(expanded[0].text, "--trace");
}

// Every argument keeps the file (as it was opened) and the line it came
// from; a nested file is named by its path from the file that names it.
TEST(SimArgumentFiles, ArgumentsKeepTheirFileAndLine) {
    TempDir dir;
    // The directory must exist before more.sim is written into it.
    std::filesystem::create_directory(dir.path() / "sub");
    write_file(dir.path() / "run.sim",
               "# checks\n"
               "\n"
               "--set A=5\n"
               "@sub/more.sim\n"
               "prog.asm\n");
    write_file(dir.path() / "sub" / "more.sim", "--trace\r\n# nothing\n--expect\nA=6 # six\n");
    const std::string run = (dir.path() / "run.sim").string();
    // Built by joining text, because the reported name is the directory of run.sim followed by the
    // name exactly as run.sim gives it.
    const std::string more = dir.path().string() + "/sub/more.sim";
    std::vector<Argument> expanded;
    std::string error;
    ASSERT_TRUE(expand_arguments({"--state", "@" + run}, expanded, error)) << error;
    struct Expected {
        std::string text;
        std::string file;
        std::size_t line;
    };
    const std::vector<Expected> wanted = {{"--state", "", 0}, {"--set", run, 3},    {"A=5", run, 3},
                                          {"--trace", more, 1}, {"--expect", more, 3}, {"A=6", more, 4},
                                          {"prog.asm", run, 5}};
    // Asserted first, as the loop indexes both lists by the length of wanted.
    ASSERT_EQ(expanded.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(expanded[i].text, wanted[i].text) << i;
        EXPECT_EQ(expanded[i].origin.file, wanted[i].file) << i;
        EXPECT_EQ(expanded[i].origin.line, wanted[i].line) << i;
    }
    // The origin reaches the parsed options.
    Options o;
    ASSERT_TRUE(parse_options(expanded, o, error)) << error;
    EXPECT_EQ(o.expects.at(0).origin.file, more);
    EXPECT_EQ(o.expects.at(0).origin.line, 4u);
    EXPECT_EQ(o.program_origin.line, 5u);

    // A file named in a file that cannot be read: the naming line is
    // where the fault is; from the command line there is no line.
    write_file(dir.path() / "bad.sim", "--trace\n@none.sim\n");
    // A wrong place beforehand, so that the checks see whether the failing call really sets it.
    Origin where{"stale", 99};
    EXPECT_FALSE(expand_arguments({"@" + (dir.path() / "bad.sim").string()}, expanded, error, &where));
    EXPECT_EQ(where.file, (dir.path() / "bad.sim").string());
    EXPECT_EQ(where.line, 2u);
    EXPECT_NE(error.find("none.sim"), std::string::npos) << error;
    where = Origin{"stale", 99};
    EXPECT_FALSE(expand_arguments({"@" + (dir.path() / "none.sim").string()}, expanded, error, &where));
    // The missing file was named on the command line, so the stale name has to be cleared: the
    // message must not point into a file that was never read.
    EXPECT_EQ(where.file, "");
}

// Options reach the machine by kind first and by position second: the bytes of --iram, then the
// assignments in their order. The return address is pushed last, once R is settled.
TEST(SimSetup, AppliesOptionsInTheOrderGiven) {
    Options o;
    ResolvedOptions r;
    // --entry then --set PC: the later wins. --iram comes before --set, so
    // --set A overrides the byte --iram put at 02.
    ASSERT_EQ(resolve({"--iram", "02=1122", "--poke", "$8000=AB", "--entry", "$4000", "--set", "PC=$4100", "--set",
                       "A=7", "--set", "X=$1234", "--set", "P=$7F", "--set", "C=1", "p.asm"},
                      r, o),
              "");
    Machine m;
    // Written before prepare_machine, as a loaded program would be; the AB read back below shows
    // that --poke acts on top of the image.
    m.memory.write(0x8000, 0x55);  // the image, overwritten by --poke
    // The start address passed here is 4000, while pc ends at 4100: the assignments to PC outrank
    // it, and the later one outranks the earlier.
    const std::uint8_t return_r = prepare_machine(m, r, 0x4000);
    EXPECT_EQ(m.pc, 0x4100);
    // --iram put 11 here and 22 in the next cell. --set A replaces the 11 alone, so the 22 below
    // is still the byte from --iram.
    EXPECT_EQ(m.iram[0x02], 7);
    EXPECT_EQ(m.iram[0x03], 0x22);
    EXPECT_EQ(m.iram[0x04], 0x34);  // X low byte first
    EXPECT_EQ(m.iram[0x05], 0x12);
    EXPECT_EQ(m.p, 0x7F);
    EXPECT_TRUE(m.c);
    EXPECT_EQ(m.memory.read(0x8000), 0xAB);
    // R starts at 5C; the return address 0000 is pushed below it.
    EXPECT_EQ(return_r, 0x5A);
    // The returned value is R after the push. Two bytes were pushed from 5C, so both are 5A, the
    // level at which the program's own frame starts.
    EXPECT_EQ(m.r, 0x5A);
    EXPECT_EQ(m.iram[0x5A], 0);
    EXPECT_EQ(m.iram[0x5B], 0);
}

// The push is not held back from cells that options have set. It starts from whatever R was chosen
// and writes two zero bytes below it.
TEST(SimSetup, ReturnAddressPushOverwritesLowCells) {
    Options o;
    ResolvedOptions r;
    ASSERT_EQ(resolve({"--set", "I=$11", "--set", "J=$22", "--set", "R=02", "--in-a", "$A5", "--xin", "1", "p.asm"},
                      r, o),
              "");
    Machine m;
    EXPECT_EQ(prepare_machine(m, r, 0x4000), 0x00);
    EXPECT_EQ(m.iram[0x00], 0);
    EXPECT_EQ(m.iram[0x01], 0);
    // The input settings are applied in the same call and are not touched by the push.
    EXPECT_EQ(m.in_a, 0xA5);
    EXPECT_TRUE(m.xin);

    // R = 0 wraps: the push writes 7F and 7E.
    ResolvedOptions wrap;
    Options o2;
    ASSERT_EQ(resolve({"--set", "R=0", "p.asm"}, wrap, o2), "");
    Machine w;
    // Filled with a value other than zero, since the pushed return address is 0000: in cells that
    // were zero already, a missing push would go unseen.
    w.iram[0x7F] = 0xEE;
    w.iram[0x7E] = 0xEE;
    // R counts in 7 bits: one below 0 is 7F, and one below that is 7E, the value returned.
    EXPECT_EQ(prepare_machine(w, wrap, 0x4000), 0x7E);
    EXPECT_EQ(w.iram[0x7F], 0);
    EXPECT_EQ(w.iram[0x7E], 0);
}

}  // namespace
