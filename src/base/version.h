// The program's title and revision: the banner of the console and of the
// listing, and the --version lines of the three programs. The revision is
// the project's version, given once in CMakeLists.txt.
#pragma once

#include <string_view>

namespace kestrive {

inline constexpr std::string_view BANNER_TEXT = "KESTRIVE Rev " KESTRIVE_VERSION;

}  // namespace kestrive
