#define TESS_XLIB_LOADER
#include "platform/window/xlib.h"

namespace tess::wnd {

TESS_LAZY_LOADER(TXlibApi, LoadXlib, "libX11.so.6", TESS_XLIB_CALLS)

TESS_LAZY_LOADER(TXShapeApi, LoadXShape, "libXext.so.6", TESS_XSHAPE_CALLS)

} // namespace tess::wnd
