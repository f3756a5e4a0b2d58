#include "imaging/core/rowtable.h"

#include "imaging/core/bitmap.h"
#include "platform/sys/exception.h"

namespace tess {

TRDRowTable::TRDRowTable(TRDBitmap* Bitmap) : FBitmap(Bitmap), FRows(size_t(Bitmap->GetHeight())) {
    for (int y = 0; y < Bitmap->GetHeight(); ++y) {
        FRows[size_t(y)] = Bitmap->LockScanline(y);
        if (!FRows[size_t(y)]) {
            Bitmap->ReleaseMappedRows();
            throw EOutOfMemory("Cannot map image row " + std::to_string(y));
        }
    }
}

TRDRowTable::~TRDRowTable() {
    if (FBitmap->GetLocation() == rdFile) FBitmap->ReleaseMappedRows();
}

} // namespace tess
