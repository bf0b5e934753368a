// kestrive-isa-page: prints the manual page kestrive-isa(7) that the
// instruction table gives. After a change to the table:
//   cmake --build build --target kestrive-isa-page && build/kestrive-isa-page > doc/kestrive-isa.7
#include <cstdio>
#include <string>

#include "isa/manual_page.h"

int main() {
    const std::string page = kestrive::isa_manual_page(KESTRIVE_VERSION);
    return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
