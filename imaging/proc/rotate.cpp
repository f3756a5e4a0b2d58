#include "imaging/proc/rotate.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelcolor.h"

#include <cstring>
#include <vector>

namespace tess {

using pixcolor::GetBit;
using pixcolor::SetBit;

void RDRotateBitmap90(TRDBitmap* Bitmap, bool Clockwise) {
    if (!Bitmap || Bitmap->IsEmpty()) return;
    int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    TRDPixelFormat f = Bitmap->GetPixelFormat();
    TRDBitmap turned;
    if (!turned.Allocate(h, w, f)) return;
    {
        TRDAccessModeScope reading(Bitmap, rdaRead);
        TRDAccessModeScope writing(&turned, rdaReadWrite);
        size_t bpp = size_t(Bitmap->GetBitCount() / 8);
        // Source row y becomes destination column h - 1 - y (clockwise) or y, read top to bottom
        // (clockwise) or bottom to top; one source row at a time keeps file storage valid.
        std::vector<uint8_t> row(size_t(Bitmap->GetRowLen()));
        // Heap rows stay put, so their pointers are taken once; file rows are mapped one at a time.
        bool fixedRows = turned.GetLocation() != rdFile;
        std::vector<uint8_t*> rows(fixedRows ? size_t(w) : 0);
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = turned.GetScanline(int(i));
        for (int y = 0; y < h; ++y) {
            std::memcpy(row.data(), Bitmap->GetScanline(y), row.size());
            int dx = Clockwise ? h - 1 - y : y;
            for (int x = 0; x < w; ++x) {
                int dy = Clockwise ? x : w - 1 - x;
                uint8_t* d = fixedRows ? rows[size_t(dy)] : turned.GetScanline(dy);
                if (f == rd1g) SetBit(d, dx, GetBit(row.data(), x));
                else std::memcpy(d + bpp * size_t(dx), row.data() + bpp * size_t(x), bpp);
            }
        }
    }
    Bitmap->CopyPaletteTo(&turned);
    Bitmap->AssignImage(&turned);
    if (Bitmap->HasAlphaChannel()) {
        TRDBitmap* alpha = Bitmap->GetAlphaChannel();
        RDRotateBitmap90(alpha, Clockwise);
    }
}

} // namespace tess
