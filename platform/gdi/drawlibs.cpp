#define TESS_DRAWLIBS_LOADER
#include "platform/gdi/drawlibs.h"

namespace tess::gdi {

TESS_LAZY_LOADER(TCairoApi, LoadCairo, "libcairo.so.2", TESS_CAIRO_CALLS)

TESS_LAZY_LOADER(TFontconfigApi, LoadFontconfig, "libfontconfig.so.1", TESS_FONTCONFIG_CALLS)

TESS_LAZY_LOADER(TFreetypeApi, LoadFreetype, "libfreetype.so.6", TESS_FREETYPE_CALLS)

} // namespace tess::gdi
