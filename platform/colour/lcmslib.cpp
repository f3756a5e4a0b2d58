#define TESS_LCMSLIB_LOADER
#include "platform/colour/lcmslib.h"

namespace tess {

TESS_LAZY_LOADER(TLcmsApi, LoadLcms, "liblcms2.so.2", TESS_LCMS_CALLS)

} // namespace tess
