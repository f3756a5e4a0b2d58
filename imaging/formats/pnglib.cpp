#define TESS_PNGLIB_LOADER
#include "imaging/formats/pnglib.h"

namespace tess {

// Runs once, from the function-local static of the accessor.
const TPngApi& LoadPng() {
    static TPngApi api;
    const char* soname = "libpng16.so.16";
    void* lib = OpenLazyLibrary(soname);
    TESS_PNG_CALLS(TESS_LAZY_BIND)
    return api;
}

} // namespace tess
