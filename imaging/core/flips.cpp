#include "imaging/core/flips.h"

#include "platform/classlib/graphics.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/core/quarterturns.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tess {

void RDFlipBitmap(TRDBitmap* Bitmap, uint8_t Direction) {
    if (!Bitmap || Bitmap->IsEmpty() || Direction > 1) return;
    int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    TRDPixelFormat f = Bitmap->GetPixelFormat();
    int bits = Bitmap->GetBitCount();
    TRDBitmap flipped;
    if (!flipped.Allocate(w, h, f)) return;
    {
        TRDAccessModeScope reading(Bitmap, rdaRead);
        size_t rowLen = size_t(Bitmap->GetRowLen());
        std::vector<uint8_t> row(rowLen);
        for (int y = 0; y < h; ++y) {
            std::memcpy(row.data(), Bitmap->GetScanline(y), rowLen);
            if (Direction == RDFlipTopBottom) {
                std::memcpy(flipped.GetScanline(h - 1 - y), row.data(), rowLen);
                continue;
            }
            RDMirrorRow(row.data(), flipped.GetScanline(y), w, bits);
        }
    }
    Bitmap->CopyPaletteTo(&flipped);
    Bitmap->AssignImage(&flipped);
    if (Bitmap->HasAlphaChannel()) RDFlipBitmap(Bitmap->GetAlphaChannel(), Direction);
}

bool RDBitmapsEqual(TRDBitmap* A, TRDBitmap* B) {
    if (!A || !B) return false;
    if (A->GetWidth() != B->GetWidth() || A->GetHeight() != B->GetHeight() ||
        A->GetPixelFormat() != B->GetPixelFormat() || A->HasAlphaChannel() != B->HasAlphaChannel())
        return false;
    if (A->GetPaletteLen() != B->GetPaletteLen()) return false;
    for (int i = 0; i < A->GetPaletteLen(); ++i) {
        TRGB a{}, b{};
        A->GetPaletteColor(i, a);
        B->GetPaletteColor(i, b);
        if (!(a == b)) return false;
    }
    int w = A->GetWidth();
    int64_t bitsPerRow = int64_t(w) * A->GetBitCount();
    size_t whole = size_t(bitsPerRow / 8);
    int rest = int(bitsPerRow % 8);
    TRDAccessModeScope ra(A, rdaRead), rb(B, rdaRead);
    std::vector<uint8_t> row(whole + 1);
    for (int y = 0; y < A->GetHeight(); ++y) {
        std::memcpy(row.data(), A->GetScanline(y), whole + (rest ? 1 : 0));
        const uint8_t* b = B->GetScanline(y);
        if (std::memcmp(row.data(), b, whole) != 0) return false;
        if (rest) {
            auto mask = uint8_t(0xFF << (8 - rest));
            if ((row[whole] & mask) != (b[whole] & mask)) return false;
        }
    }
    if (A->HasAlphaChannel()) return RDBitmapsEqual(A->GetAlphaChannel(), B->GetAlphaChannel());
    return true;
}

void RDCopyTBitmap(TBitmap* Source, TBitmap* Dest) {
    if (!Source || !Dest || Source == Dest) return;
    TPixelFormat format = Source->GetPixelFormat();
    if (Source->GetEmpty()) {
        Dest->SetSize(1, 1);
        Dest->SetPixelFormat(format);
        return;
    }
    int w = Source->GetWidth(), h = Source->GetHeight();
    if (Dest->GetWidth() != w || Dest->GetHeight() != h || Dest->GetPixelFormat() != format) {
        Dest->SetSize(1, 1);
        Dest->SetPixelFormat(format);
        Dest->SetSize(w, h);
    }
    // Without its colour table a palette image would change its colours.
    std::vector<RGBQUAD> table = Source->GetColorTable();
    if (!table.empty()) Dest->SetColorTable(table);
    size_t rowBytes = size_t(std::min(Source->GetRowBytes(), Dest->GetRowBytes()));
    for (int y = 0; y < h; ++y) std::memcpy(Dest->GetScanLine(y), Source->GetScanLine(y), rowBytes);
}

std::unique_ptr<TBitmap> RDCloneTBitmap(TBitmap* Source) {
    auto copy = std::make_unique<TBitmap>();
    RDCopyTBitmap(Source, copy.get());
    return copy;
}

} // namespace tess
