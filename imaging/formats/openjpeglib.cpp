#define TESS_OPENJPEGLIB_LOADER
#include "imaging/formats/openjpeglib.h"

namespace tess {

// Runs once, from the function-local static of the accessor.
const TOpenJpegApi& LoadOpenJpeg() {
    static TOpenJpegApi api;
    const char* soname = "libopenjp2.so.7";
    void* lib = OpenLazyLibrary(soname);
    TESS_OPENJPEG_CALLS(TESS_LAZY_BIND)
    return api;
}

} // namespace tess
