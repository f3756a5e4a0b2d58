#include "imaging/proc/gaussianblur.h"

#include "imaging/core/bitmap.h"

namespace tess {

void RDMatchHistogram(TRDBitmap& Reference, TRDBitmap& Target) {
    (void)Reference;
    (void)Target;
}

} // namespace tess
