#define TESS_OPENJPEGLIB_LOADER
#include "imaging/formats/openjpeglib.h"

namespace tess {

TESS_LAZY_LOADER(TOpenJpegApi, LoadOpenJpeg, "libopenjp2.so.7", TESS_OPENJPEG_CALLS)

} // namespace tess
