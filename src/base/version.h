// The program's title and revision: the banner of the console and of the
// listing, and the --version lines of the three programs. The revision is
// the project's version, given once in CMakeLists.txt.
#pragma once

#include <string_view>

namespace kestrive {

inline constexpr std::string_view TITLE_TEXT = "KESTRIVE ";
inline constexpr std::string_view REVISION_TEXT = "Rev " KESTRIVE_VERSION;
// The two together, as the banner line shows them.
inline constexpr std::string_view BANNER_TEXT = "KESTRIVE Rev " KESTRIVE_VERSION;
static_assert(BANNER_TEXT.substr(0, TITLE_TEXT.size()) == TITLE_TEXT &&
              BANNER_TEXT.substr(TITLE_TEXT.size()) == REVISION_TEXT);

}  // namespace kestrive
