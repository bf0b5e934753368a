// The parts of a path as every program names files: "/" and "\" both end
// the directory part, and an extension is searched only in the file name
// after the last of them, from its last ".".
#pragma once

#include <string>
#include <string_view>

namespace kestrive {

// Where the file name begins: just after the last "/" or "\", else 0.
inline std::size_t file_name_start(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

// The directory part with its last separator ("dir/" of "dir/prog.asm"),
// empty when the path has none.
inline std::string directory_part(std::string_view path) {
    return std::string(path.substr(0, file_name_start(path)));
}

// The file name ("prog.asm" of "dir/prog.asm").
inline std::string file_name(std::string_view path) { return std::string(path.substr(file_name_start(path))); }

// The path without its file name's last extension ("dir/prog" of
// "dir/prog.hex"); the whole path when the file name has none.
inline std::string without_extension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < file_name_start(path)) return std::string(path);
    return std::string(path.substr(0, dot));
}

// The file name's last extension with its "." in lower case (".hex"),
// empty when it has none.
inline std::string lower_extension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < file_name_start(path)) return {};
    std::string extension(path.substr(dot));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

}  // namespace kestrive
