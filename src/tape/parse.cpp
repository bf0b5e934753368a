/*
 * Walks a tape file front to back, one byte at a time, and checks its sums and end marks on the
 * way. Parser::run reads the type byte and the name block, then hands over to one body walker
 * chosen by kind and series. Whatever take() returns is also appended to the file's stream, so
 * that vector's size doubles as the index used in messages. A fault is stored in the result and
 * comes back as false, and every caller stops at once, so what was read before the fault stays in
 * the result. The walkers differ mainly in where a sum is due and how the end is recognised.
 */
#include "tape/parse.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace kestrive::tape {

ByteRead StreamSource::next() {
    // At the end at_ stays put, so further calls keep giving END. The time of -1 makes at_time()
    // leave the time out of messages.
    if (at_ == bytes_.size()) return {ByteRead::Status::END, 0, -1};
    return {ByteRead::Status::BYTE, bytes_[at_++], -1};
}

TypeInfo type_info(std::uint8_t type) {
    switch (type) {
    case 0x26: return {FileKind::MACHINE_CODE, Series::OLD, "machine code, old series"};
    case 0x76: return {FileKind::MACHINE_CODE, Series::NEW, "machine code, new series"};
    case 0x20: return {FileKind::BASIC, Series::OLD, "BASIC program, old series"};
    case 0x21: return {FileKind::BASIC_PASSWORD, Series::OLD, "BASIC program with password, old series"};
    case 0x24: return {FileKind::DATA, Series::OLD, "data (variables), old series"};
    case 0x70: return {FileKind::BASIC, Series::NEW, "BASIC program, new series"};
    case 0x71: return {FileKind::BASIC_PASSWORD, Series::NEW, "BASIC program with password, new series"};
    // The extended types carry Series::NEW, so run() sends them through new_basic() and decodes
    // their names with the new codes.
    case 0x72: return {FileKind::BASIC, Series::NEW, "BASIC program, extended series"};
    case 0x73: return {FileKind::BASIC_PASSWORD, Series::NEW, "BASIC program with password, extended series"};
    case 0x74: return {FileKind::DATA, Series::NEW, "data (variables), new series"};
    default: return {FileKind::UNKNOWN, type < 0x40 ? Series::OLD : Series::NEW, "unknown type"};
    }
}

namespace {

std::string hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// The mask keeps four digits, so an address that runs past FFFF is shown wrapped to 0000 and up.
std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
    return text;
}

// " at 12.345 s", or nothing for a byte stream.
std::string at_time(double seconds) {
    if (seconds < 0) return {};
    char text[32];
    std::snprintf(text, sizeof text, " at %.3f s", seconds);
    return text;
}

// Reads the parts of one file from a source, recording every byte and the
// first fault.
class Parser {
public:
    // file_ refers to the file inside result, so bytes read before a fault are in the caller's
    // result without any copying. Both source and result must outlive the parser.
    Parser(ByteSource& source, ParseResult& result) : source_(source), result_(result), file_(result.file) {}

    void run(ParseGoal goal);

private:
    // The next byte into b, recorded in the stream; false after a fault.
    bool take(std::uint8_t& b) {
        ByteRead read;
        // A byte that at_end() looked at comes first, or it would be lost and the next one taken
        // in its place.
        if (!pending_.empty()) {
            read = pending_.back();
            pending_.pop_back();
        } else {
            read = source_.next();
        }
        if (read.status != ByteRead::Status::BYTE) return fail_read(read);
        b = read.value;
        last_seconds_ = read.seconds;
        // Checksums and end marks are recorded here as well as data. A byte that could not be read
        // is not, so the stream's size is then the index of the missing byte.
        file_.stream.push_back(b);
        return true;
    }

    // Whether the source has ended here (a file that ends with the signal).
    bool at_end() {
        // This asks the source directly and not pending_, so it may be called only when nothing is
        // waiting there. data_blocks() calls it between blocks, after take() has used up the byte
        // put back before.
        const ByteRead read = source_.next();
        if (read.status == ByteRead::Status::END) return true;
        // A fault is put back just like a byte, so the next take() reports it instead of it
        // passing for a proper end.
        pending_.push_back(read);
        return false;
    }

    bool fail_read(const ByteRead& read) {
        const std::size_t index = file_.stream.size();
        switch (read.status) {
        case ByteRead::Status::NO_SIGNAL:
            return fail(Fault::NO_SIGNAL, "no signal: no lead-in tone found in the recording");
        case ByteRead::Status::FRAMING:
            return fail(Fault::FRAMING, "framing error" + at_time(read.seconds) + ", byte index " +
                                            std::to_string(index) + " of the stream");
        default: {
            std::string text = "the recording ends early: the stream stops at byte index " + std::to_string(index);
            // The full length is known only once a machine-code header has been read. For other
            // kinds, and before that header, it is 0 and left out.
            if (expected_length_ != 0) text += " of " + std::to_string(expected_length_);
            if (read.seconds >= 0) text += at_time(read.seconds);
            return fail(Fault::ENDS_EARLY, text);
        }
        }
    }

    // The false it gives lets a caller write return fail(...). A second call would overwrite the
    // first fault, which is why callers must stop on false.
    bool fail(Fault fault, std::string message) {
        result_.fault = fault;
        result_.message = std::move(message);
        return false;
    }

    // Reads a checksum byte and compares it with sum; block names the block.
    bool check(std::uint8_t sum, const std::string& block) {
        std::uint8_t found = 0;
        if (!take(found)) return false;
        if (found == sum) return true;
        // The time given is that of the checksum byte, the last one taken, not that of the block's
        // first byte.
        return fail(Fault::CHECKSUM, "checksum error in " + block + at_time(last_seconds_) + ": the bytes sum to " +
                                         hex2(sum) + ", the tape says " + hex2(found));
    }

    // Eight bytes and their checksum.
    bool block8(std::array<std::uint8_t, 8>& out, const std::string& block) {
        std::uint8_t sum = 0;
        for (std::uint8_t& b : out) {
            if (!take(b)) return false;
            sum = checksum_add(sum, b);
        }
        return check(sum, block);
    }

    // "body block K (bytes A-B, addresses X-Y)"; first and last count the
    // data bytes from 0.
    std::string body_block(std::size_t k, std::size_t first, std::size_t last) const {
        // For block 2 of a new series program at 4000, first is 120 and last 239, which gives
        // "body block 2 (bytes 120-239, addresses 4078-40EF)".
        std::string text = "body block " + std::to_string(k) + " (bytes " + std::to_string(first) + "-" +
                           std::to_string(last);
        if (file_.info.kind == FileKind::MACHINE_CODE)
            text += ", addresses " + hex4(file_.address + first) + "-" + hex4(file_.address + last);
        return text + ")";
    }

    bool machine_code();
    bool old_basic();
    bool new_basic();
    bool data_blocks();

    ByteSource& source_;
    ParseResult& result_;
    TapeFile& file_;
    // Holds at most one read, put back by at_end() and taken again by the next take().
    std::vector<ByteRead> pending_;
    // When the last byte was found, for messages about a sum or an end mark that was read but is
    // wrong.
    double last_seconds_ = -1;
    std::size_t expected_length_ = 0;
};

// Gives no result of its own: the outcome is in result_.fault, which stays empty when the walk
// reaches the proper end of the file.
void Parser::run(ParseGoal goal) {
    std::uint8_t type = 0;
    if (!take(type)) return;
    file_.type = type;
    file_.info = type_info(type);
    const bool machine = file_.info.kind == FileKind::MACHINE_CODE;
    // An unknown type stops here under either goal, since neither the body's layout nor its sums
    // can be told from it.
    if (file_.info.kind == FileKind::UNKNOWN) {
        fail(Fault::NOT_MACHINE_CODE, "not machine code: unknown type " + hex2(type));
        return;
    }
    std::array<std::uint8_t, 8> name{};
    if (!block8(name, "the name block")) return;
    file_.name = decode_name(name, file_.info.series);
    file_.name_read = true;
    // The test waits until the name is read, so that the message can give the name of the file
    // that was turned down.
    if (!machine && goal == ParseGoal::MACHINE_CODE) {
        fail(Fault::NOT_MACHINE_CODE, "not machine code: type " + hex2(type) + ", " +
                                          std::string(file_.info.description) + ", named \"" + file_.name + "\"");
        return;
    }
    if (file_.info.kind == FileKind::BASIC_PASSWORD) {
        std::array<std::uint8_t, 8> password{};
        // The password is not kept apart. The block is read to verify its sum and to bring the
        // source to the first body byte.
        if (!block8(password, "the password block")) return;
    }
    switch (file_.info.kind) {
    case FileKind::MACHINE_CODE: machine_code(); break;
    case FileKind::BASIC:
    case FileKind::BASIC_PASSWORD: file_.info.series == Series::OLD ? old_basic() : new_basic(); break;
    case FileKind::DATA: data_blocks(); break;
    case FileKind::UNKNOWN: break;
    }
}

bool Parser::machine_code() {
    std::array<std::uint8_t, 8> header{};
    if (!block8(header, "the header")) return false;
    file_.odd_header = header[0] != 0 || header[1] != 0 || header[2] != 0 || header[3] != 0;
    // Each header byte has its nibbles exchanged, high byte first: 04 5C on the tape is the
    // address 40C5.
    file_.address = static_cast<std::uint16_t>(swap_nibbles(header[4]) << 8 | swap_nibbles(header[5]));
    // The header holds the count less one, so n runs from 1 to 65536 and is never 0. Swapped bytes
    // 01 2B are 299, so n is 300. The wide type keeps 65536 from overflowing.
    const std::size_t n = (static_cast<std::size_t>(swap_nibbles(header[6])) << 8 | swap_nibbles(header[7])) + 1;
    const Series series = file_.info.series;
    expected_length_ = stream_length(series, n);
    file_.data.reserve(n);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = 0;
        if (!take(b)) return false;
        file_.data.push_back(b);
        sum = checksum_add(sum, b);
        const std::size_t done = i + 1;
        // A block that ends exactly at n has its sum after the end mark instead, so it is not read
        // here. With n at 240, only the sum after byte 120 is taken in this loop.
        if (series == Series::NEW && done % 120 == 0 && done != n) {
            if (!check(sum, body_block(done / 120, done - 120, done - 1))) return false;
            sum = 0;
        } else if (series == Series::OLD && done % 8 == 0) {
            // The sum runs on over ten groups, so the one after byte 16 covers bytes 0 to 15, not
            // the last eight alone. With n at 12 there is one sum, and the last four bytes are
            // followed directly by F0.
            if (!check(sum, body_block(done / 8, done - 8, done - 1))) return false;
            if (done % 80 == 0) sum = 0;
        }
    }
    file_.body_length = n;
    if (series == Series::OLD) {
        std::uint8_t end = 0;
        if (!take(end)) return false;
        if (end != 0xF0)
            return fail(Fault::END_MARK, "wrong end mark" + at_time(last_seconds_) + ": " + hex2(end) +
                                             " where F0 must follow the last byte");
        return true;
    }
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    if (!take(first) || !take(second)) return false;
    if (first != 0xFF || second != 0xFF)
        return fail(Fault::END_MARK, "wrong end mark" + at_time(last_seconds_) + ": " + hex2(first) + " " +
                                         hex2(second) + " where FF FF must follow the last byte");
    // Taking n - 1 keeps a full last block in its own number: 300 bytes give block 3 from byte
    // 240, and 240 bytes give block 2 from byte 120. The first FF of the end mark is part of the
    // sum, the second is not.
    const std::size_t block = (n - 1) / 120;
    return check(checksum_add(sum, 0xFF), body_block(block + 1, block * 120, n - 1) + " with its end mark");
}

bool Parser::old_basic() {
    std::size_t count = 0;
    std::uint8_t sum = 0;
    // One body byte, and the checksum after every eighth.
    const auto body = [&](std::uint8_t& b) {
        // The caller's b keeps the body byte even when a sum follows, because check() reads into
        // its own variable. The search for the 00 that ends a line relies on that.
        if (!take(b)) return false;
        ++count;
        sum = checksum_add(sum, b);
        if (count % 8 != 0) return true;
        if (!check(sum, body_block(count / 8, count - 8, count - 1))) return false;
        if (count % 80 == 0) sum = 0;
        return true;
    };
    for (;;) {
        // A line starts with its number, E0 to E9 and a byte; F0 there ends
        // the program, not counted and not summed.
        std::uint8_t b = 0;
        if (!take(b)) return false;
        if (b == 0xF0) break;
        // The first byte of a line cannot go through body(), which would count and sum it before
        // it could be told from the end mark. The same steps are repeated here for that reason.
        ++count;
        sum = checksum_add(sum, b);
        if (count % 8 == 0) {
            if (!check(sum, body_block(count / 8, count - 8, count - 1))) return false;
            if (count % 80 == 0) sum = 0;
        }
        // The second byte of the line number is taken outside the loop, so a 00 in it does not
        // pass for the end of the line.
        if (!body(b)) return false;
        do {
            if (!body(b)) return false;
        } while (b != 0x00);
    }
    file_.body_length = count;
    return true;
}

bool Parser::new_basic() {
    std::size_t count = 0;
    std::uint8_t sum = 0;
    std::size_t block_start = 0;
    // A sum is due after every 120th body byte, unless that byte was the
    // last: then FF FF and the sum follow instead.
    bool due = false;
    // Takes a sum that has already been read, since at a line's start the byte must first be
    // looked at as a possible end mark. Nothing is added to count while a sum is due, so count /
    // 120 is the number of the block just filled.
    const auto settle = [&](std::uint8_t found) {
        if (found == sum) {
            sum = 0;
            block_start = count;
            due = false;
            return true;
        }
        return fail(Fault::CHECKSUM, "checksum error in " + body_block(count / 120, block_start, count - 1) +
                                         at_time(last_seconds_) + ": the bytes sum to " + hex2(sum) +
                                         ", the tape says " + hex2(found));
    };
    const auto add = [&](std::uint8_t b) {
        ++count;
        sum = checksum_add(sum, b);
        if (count % 120 == 0) due = true;
    };
    // One body byte inside a line, after the sum that is due.
    const auto body = [&](std::uint8_t& b) {
        // The sum is read before the next byte and not right after the 120th, because only then is
        // it certain that the body goes on.
        if (due) {
            std::uint8_t found = 0;
            if (!take(found) || !settle(found)) return false;
        }
        if (!take(b)) return false;
        add(b);
        return true;
    };
    const auto finish = [&]() {
        // The first FF is summed, the second is not, then the sum.
        sum = checksum_add(sum, 0xFF);
        std::uint8_t found = 0;
        if (!take(found)) return false;
        if (found != sum)
            return fail(Fault::CHECKSUM, "checksum error in " +
                                             body_block(count / 120 + 1, block_start, count == 0 ? 0 : count - 1) +
                                             " with its end mark" + at_time(last_seconds_) + ": the bytes sum to " +
                                             hex2(sum) + ", the tape says " + hex2(found));
        file_.body_length = count;
        return true;
    };
    for (;;) {
        std::uint8_t high = 0;
        if (!take(high)) return false;
        if (due) {
            // At a block boundary after a line: the sum, or the end FF FF.
            if (high == 0xFF) {
                std::uint8_t second = 0;
                if (!take(second)) return false;
                // Two FF in a row here are taken as the end. The sum is still that of the full
                // block, not yet reset, and finish() adds the first FF to it.
                if (second == 0xFF) return finish();
                // The FF was the sum itself, so the byte read after it already belongs to the next
                // line and is passed on as its first.
                if (!settle(high)) return false;
                high = second;
            } else {
                if (!settle(high)) return false;
                if (!take(high)) return false;
            }
        }
        if (high == 0xFF) {
            std::uint8_t second = 0;
            if (!take(second)) return false;
            if (second == 0xFF) return finish();
            // A single FF between the lines of merged programs is a body
            // byte like any other.
            add(high);
            // The lone FF may be the 120th byte of a block. Then the byte read after it is the
            // sum, and the line's first byte has still to be fetched.
            if (due) {
                if (!settle(second)) return false;
                if (!take(second)) return false;
            }
            high = second;
        }
        add(high);
        std::uint8_t low = 0;
        std::uint8_t length = 0;
        if (!body(low) || !body(length)) return false;
        // The length byte counts the rest of the line, so no end character is searched for, and a
        // length of 0 leads straight to the next line.
        for (unsigned i = 0; i < length; ++i) {
            std::uint8_t b = 0;
            if (!body(b)) return false;
        }
    }
}

bool Parser::data_blocks() {
    std::size_t blocks = 0;
    std::size_t count = 0;
    for (;;) {
        // The first block is not tested, so a stream that stops right after the name is reported
        // as ending early. After a complete block the same end is the normal one.
        if (blocks > 0 && at_end()) break;
        const std::string block_name = "variable block " + std::to_string(blocks + 1);
        std::array<std::uint8_t, 5> header{};
        std::uint8_t sum = 0;
        for (std::uint8_t& b : header) {
            if (!take(b)) return false;
            sum = checksum_add(sum, b);
        }
        if (!check(sum, "the header of " + block_name)) return false;
        // Only the first two header bytes steer the reading. The other three are covered by the
        // sum and kept in the stream.
        const unsigned length = static_cast<unsigned>(swap_nibbles(header[0])) << 8 | swap_nibbles(header[1]);
        const bool fixed = length == 0xFE00;
        // A length of 15 leaves 12 items, in groups of 8 and 4. A length under 3 gives no items
        // instead of wrapping round to a huge count.
        std::size_t items = fixed ? 0 : (length >= 3 ? length - 3 : 0);
        // Groups of eight, each summed alone; the last may be shorter. The
        // fixed variables run until F0 where a group would start.
        std::size_t group = 0;
        for (std::size_t done = 0; fixed || done < items; ++group) {
            std::uint8_t b = 0;
            if (!take(b)) return false;
            // F0 ends the block only as the first byte of a group. Inside a group it is an item
            // like any other, so this test must come before the inner loop.
            if (fixed && b == 0xF0) break;
            const std::size_t size = fixed ? 8 : std::min<std::size_t>(8, items - done);
            sum = checksum_add(0, b);
            for (std::size_t i = 1; i < size; ++i) {
                if (!take(b)) return false;
                sum = checksum_add(sum, b);
            }
            done += size;
            // Counts item bytes only: the headers, the sums and the closing F0 are left out of
            // body_length.
            count += size;
            if (!check(sum, block_name + " item group " + std::to_string(group + 1))) return false;
        }
        ++blocks;
    }
    file_.body_length = count;
    return true;
}

}  // namespace

ParseResult parse_tape(ByteSource& source, ParseGoal goal) {
    ParseResult result;
    Parser parser(source, result);
    parser.run(goal);
    return result;
}

}  // namespace kestrive::tape
