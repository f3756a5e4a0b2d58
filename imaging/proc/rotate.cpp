#include "imaging/proc/rotate.h"

#include "imaging/core/bitmap.h"
#include "imaging/proc/quarterturns.h"

namespace tess {

void RDRotateBitmap90(TRDBitmap* Bitmap, bool Clockwise) {
    if (!Bitmap || Bitmap->IsEmpty()) return;
    TRDBitmap turned;
    if (Clockwise) RDRotate90CWToBitmap(Bitmap, &turned);
    else RDRotate90CCWToBitmap(Bitmap, &turned);
    Bitmap->AssignImage(&turned);
    if (Bitmap->HasAlphaChannel()) RDRotateBitmap90(Bitmap->GetAlphaChannel(), Clockwise);
}

} // namespace tess
