#define TESS_DRAWLIBS_LOADER
#include "platform/gdi/drawlibs.h"

namespace tess::gdi {

// Each runs once, from the function-local static of its accessor.
const TCairoApi& LoadCairo() {
    static TCairoApi api;
    const char* soname = "libcairo.so.2";
    void* lib = OpenLazyLibrary(soname);
    TESS_CAIRO_CALLS(TESS_LAZY_BIND)
    return api;
}

const TFontconfigApi& LoadFontconfig() {
    static TFontconfigApi api;
    const char* soname = "libfontconfig.so.1";
    void* lib = OpenLazyLibrary(soname);
    TESS_FONTCONFIG_CALLS(TESS_LAZY_BIND)
    return api;
}

const TFreetypeApi& LoadFreetype() {
    static TFreetypeApi api;
    const char* soname = "libfreetype.so.6";
    void* lib = OpenLazyLibrary(soname);
    TESS_FREETYPE_CALLS(TESS_LAZY_BIND)
    return api;
}

} // namespace tess::gdi
