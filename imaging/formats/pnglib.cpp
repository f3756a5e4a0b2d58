#define TESS_PNGLIB_LOADER
#include "imaging/formats/pnglib.h"

namespace tess {

TESS_LAZY_LOADER(TPngApi, LoadPng, "libpng16.so.16", TESS_PNG_CALLS)

} // namespace tess
