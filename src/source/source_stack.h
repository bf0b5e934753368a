// The files that supply source lines: the main source at level 0 and each
// open INCLUDE file above it, with the number of the line being read in
// each.
#pragma once

#include <array>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/files.h"

namespace kestrive {

inline constexpr std::uint16_t MAX_INCLUDE_DEPTH = 255;

struct SourceStack {
    // The innermost level: 0 while the main source is read.
    std::uint16_t depth = 0;
    InputFile source_file;
    // The file of level k (k >= 1) is include_files[k - 1].
    std::array<InputFile, MAX_INCLUDE_DEPTH + 1> include_files;
    // The number of the line being read at each level.
    std::array<LineNumber, MAX_INCLUDE_DEPTH + 1> line_number{};
    // The path of each level's file as the diagnostics name it: level 0 the
    // source path as given, level k the INCLUDE path as it was opened.
    std::array<std::string, MAX_INCLUDE_DEPTH + 1> paths;
    // Set when a level's last line had no line feed (or a Ctrl-Z ended it):
    // that line was read, and the level's next read is its end.
    std::array<bool, MAX_INCLUDE_DEPTH + 1> ended{};
    // Every file the run has read: the source, each INCLUDE and INCBIN
    // file, once each, so that no output is written over one of them.
    std::vector<FileIdentity> read_files;

    void note_read(const InputFile& file) {
        const std::optional<FileIdentity> identity = file.identity();
        if (identity && std::find(read_files.begin(), read_files.end(), *identity) == read_files.end())
            read_files.push_back(*identity);
    }
    bool was_read(const FileIdentity& identity) const {
        return std::find(read_files.begin(), read_files.end(), identity) != read_files.end();
    }

    // The file that supplies the next line.
    InputFile& current_input() { return depth != 0 ? include_files[depth - 1] : source_file; }
    // The file that holds the line being read, and that line's number.
    const std::string& current_file() const { return paths[depth]; }
    LineNumber current_line() const { return line_number[depth]; }
    // Counts a step of the run on the current level (after INCLUDE, the new
    // level) and gives the number of the line its next step reads.
    LineNumber count_step() { return ++line_number[depth]; }

    // Back to the first line of the main source, every INCLUDE file closed.
    void restart() {
        line_number.fill(1);
        ended.fill(false);
        for (InputFile& file : include_files) file.close();
        depth = 0;
    }
    // Closes every file.
    void close_all() {
        restart();
        source_file.close();
    }
};

}  // namespace kestrive
