#include "imaging/proc/histogram.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/mask.h"
#include "imaging/core/pixelroutines.h"

#include <algorithm>

namespace tess {

bool GetHistogram(TRDBitmap* Image, const TRDMask* Selection, TRDHistogram& Histogram) {
    if (!Image || Image->GetPixelFormat() != rd24RGB || Image->IsEmpty()) return false;
    Histogram.fill({});
    bool masked = Selection && !Selection->IsEmpty();
    int x1 = 0, y1 = 0, x2 = Image->GetWidth(), y2 = Image->GetHeight();
    if (masked) {
        x1 = std::max(Selection->X1, 0), y1 = std::max(Selection->Y1, 0);
        // The mask's box holds its last column and row.
        x2 = std::min(Selection->X2 + 1, x2), y2 = std::min(Selection->Y2 + 1, y2);
    }
    TRDAccessModeScope reading(Image, rdaRead);
    for (int y = y1; y < y2; ++y) {
        const TRGB* p = reinterpret_cast<const TRGB*>(Image->GetScanline(y));
        for (int x = x1; x < x2; ++x) {
            if (masked && !Selection->IsPointInside(x, y)) continue;
            const TRGB& c = p[x];
            ++Histogram[c.R].Red;
            ++Histogram[c.G].Green;
            ++Histogram[c.B].Blue;
            ++Histogram[size_t(std::clamp(RDGrayValue(c), 0, 255))].Gray;
        }
    }
    return true;
}

} // namespace tess
