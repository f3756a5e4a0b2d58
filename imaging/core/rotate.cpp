#include "imaging/core/rotate.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/quarterturns.h"

namespace tess {

void RDReorientBitmap(TRDBitmap* Bitmap, void (*Turn)(TRDBitmap* Source, TRDBitmap* Dest)) {
    if (!Bitmap || Bitmap->IsEmpty()) return;
    TRDBitmap turned;
    Turn(Bitmap, &turned);
    Bitmap->AssignImage(&turned);
    if (Bitmap->HasAlphaChannel()) RDReorientBitmap(Bitmap->GetAlphaChannel(), Turn);
}

void RDRotateBitmap90(TRDBitmap* Bitmap, bool Clockwise) {
    RDReorientBitmap(Bitmap, Clockwise ? RDRotate90CWToBitmap : RDRotate90CCWToBitmap);
}

} // namespace tess
