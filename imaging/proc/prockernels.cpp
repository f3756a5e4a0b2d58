#include "imaging/proc/prockernels.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"

#include <algorithm>
#include <cmath>

namespace tess {
namespace {

// Clamps the rectangle to the bitmap; false when nothing is left.
bool Clamp(TRDBitmap* B, int& X1, int& Y1, int& X2, int& Y2) {
    X1 = std::max(X1, 0), Y1 = std::max(Y1, 0);
    X2 = std::min(X2, B->GetWidth()), Y2 = std::min(Y2, B->GetHeight());
    return X1 < X2 && Y1 < Y2;
}

// Row progress that stays below 100 until the work's end reports it.
void Report(TObject* Sender, const TRDProgressEvent& OnProgress, int Done, int Rows) {
    if (OnProgress) OnProgress(Sender, int(std::trunc(100.0 / (Rows + 0.5) * Done)));
}

} // namespace

void RDConvertToGray24(TRDBitmap* Bitmap, int X1, int Y1, int X2, int Y2, TObject* Sender,
                       const TRDProgressEvent& OnProgress) {
    if (!Bitmap || Bitmap->GetPixelFormat() != rd24RGB || !Clamp(Bitmap, X1, Y1, X2, Y2)) return;
    for (int y = Y1; y < Y2; ++y) {
        TRGB* p = Bitmap->GetPixelPtr24(0, y);
        for (int x = X1; x < X2; ++x) {
            auto g = uint8_t(RDGrayValue(p[x]));
            p[x] = TRGB{g, g, g};
        }
        Report(Sender, OnProgress, y - Y1 + 1, Y2 - Y1);
    }
}

void RDFillRect24(TRDBitmap* Bitmap, int X1, int Y1, int X2, int Y2, uint32_t Color, TObject* Sender,
                  const TRDProgressEvent& OnProgress) {
    if (!Bitmap || !Clamp(Bitmap, X1, Y1, X2, Y2)) return;
    const TRGB c = RDUnpackRGB(Color);
    switch (Bitmap->GetPixelFormat()) {
    case rd24RGB:
        for (int y = Y1; y < Y2; ++y) {
            std::fill(Bitmap->GetPixelPtr24(X1, y), Bitmap->GetPixelPtr24(X1, y) + (X2 - X1), c);
            Report(Sender, OnProgress, y - Y1 + 1, Y2 - Y1);
        }
        return;
    case rd1g:
        for (int y = Y1; y < Y2; ++y) {
            uint8_t* row = Bitmap->GetScanline(y);
            for (int x = X1; x < X2; ++x) RDSetBit(row, x, c.R > 0);
        }
        return;
    default: return;
    }
}

void RDAlphaBounds(TRDBitmap* Bitmap, TRect& Rect) {
    const int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    Rect = TRect{0, 0, w - 1, h - 1};
    if (!Bitmap->HasAlphaChannel()) return;
    TRDBitmap* alpha = Bitmap->GetAlphaChannel();
    Rect = TRect{w, h, -1, -1};
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = alpha->GetScanline(y);
        for (int x = 0; x < w; ++x) {
            if (row[x] == 0) continue;
            Rect.left = std::min<LONG>(Rect.left, x), Rect.right = std::max<LONG>(Rect.right, x);
            Rect.top = std::min<LONG>(Rect.top, y), Rect.bottom = std::max<LONG>(Rect.bottom, y);
        }
    }
}

void RDColorTransparentPixels(TRDBitmap* Bitmap, uint32_t Color) {
    if (!Bitmap || Bitmap->GetPixelFormat() != rd24RGB) return;
    TRDBitmap* alpha = Bitmap->GetAlphaChannel();
    const TRGB c = RDUnpackRGB(Color);
    for (int y = 0; y < Bitmap->GetHeight(); ++y) {
        const uint8_t* a = alpha->GetScanline(y);
        TRGB* p = Bitmap->GetPixelPtr24(0, y);
        for (int x = 0; x < Bitmap->GetWidth(); ++x)
            if (a[x] == 0) p[x] = c;
    }
}

} // namespace tess
