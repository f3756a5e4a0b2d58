#define TESS_LCMSLIB_LOADER
#include "platform/colour/lcmslib.h"

namespace tess {

// Runs once, from the function-local static of the accessor.
const TLcmsApi& LoadLcms() {
    static TLcmsApi api;
    const char* soname = "liblcms2.so.2";
    void* lib = OpenLazyLibrary(soname);
    TESS_LCMS_CALLS(TESS_LAZY_BIND)
    return api;
}

} // namespace tess
