// Writes the file that a shapes fuzz input builds, as the fuzz target and the
// load replay build it: "buildshape INPUT OUT" (the file's own extension is
// appended to OUT and the full name printed). Exit status 1 when the input
// builds no file.

#include "tests/support/repeatshapes.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: buildshape INPUT OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const tess::test::shapes::Built b =
        tess::test::shapes::FromBytes(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    if (b.File.empty()) return 1;
    const std::string out = std::string(argv[2]) + b.Extension;
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.File.data()), std::streamsize(b.File.size()));
    std::printf("%s\n", out.c_str());
    return 0;
}
