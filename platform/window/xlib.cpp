#define TESS_XLIB_LOADER
#include "platform/window/xlib.h"

namespace tess::wnd {

// Each runs once, from the function-local static of its accessor.
const TXlibApi& LoadXlib() {
    static TXlibApi api;
    const char* soname = "libX11.so.6";
    void* lib = OpenLazyLibrary(soname);
    TESS_XLIB_CALLS(TESS_LAZY_BIND)
    return api;
}

const TXShapeApi& LoadXShape() {
    static TXShapeApi api;
    const char* soname = "libXext.so.6";
    void* lib = OpenLazyLibrary(soname);
    TESS_XSHAPE_CALLS(TESS_LAZY_BIND)
    return api;
}

} // namespace tess::wnd
