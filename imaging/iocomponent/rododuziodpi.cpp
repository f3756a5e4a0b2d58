// The resolution after a load: the default for a missing one, the evening out
// of unequal ones (AutoAdjustDPI), and the view's copy.
#include "imaging/iocomponent/rododuzio.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/defaults.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/resample.h"
#include "imaging/core/utils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace tess {

void TRododUzIO::UpdateViewDPI() {
    if (FAttachedView) FAttachedView->SetDPI(Params->DPIX, Params->DPIY);
}

void TRododUzIO::FillDefaultDPI() {
    if (Params->DPIX < 2) Params->SetDpiX(RDDefaultDPIX);
    if (Params->DPIY < 2) Params->SetDpiY(RDDefaultDPIY);
}

void TRododUzIO::AdjustDPI() {
    if (!MakeConsistentBitmap()) return;
    TIOParamsVals& p = *Params;
    if (p.DPIX == p.DPIY || p.DPIX <= 0 || p.DPIY <= 0) return;
    if (RDBitmap->GetWidth() == 0 || RDBitmap->GetHeight() == 0) return;
    int w = p.WIDTH, h = p.HEIGHT;
    const bool tall = h < w;
    // In doubles: resolutions far apart may even out past any int.
    const double side = tall ? std::trunc(double(h) / p.DPIY * p.DPIX) : std::trunc(double(w) / p.DPIX * p.DPIY);
    // The evened-out picture is one the load delivers: the pixel limit and
    // the load's meter judge it before it exists, and its resample is the
    // load's work (resample.cpp counts it).
    if (side >= 1) {
        const TRDPixelFormat format = FilteredAdjustDPI ? rd24RGB : RDBitmap->GetPixelFormat();
        const int64_t grown = int64_t(std::min(side, 4.0e18));
        const int64_t nw = tall ? w : grown, nh = tall ? grown : h;
        if (nw > INT32_MAX || nh > INT32_MAX || !RDImageSizeAllowed(nw, nh)) {
            RDLoadRefuse("the evened-out resolution asks for a picture larger than the pixel limit");
            return;
        }
        if (!RDLoadMemoryAllowed(RDBitmapRowLen(int32_t(nw), RDFormatBitsPerPixel[format]) * nh)) return;
    }
    const int kept = int(std::clamp(side, double(INT_MIN), double(INT_MAX)));
    if (tall) {
        h = kept;
        p.DPIY = p.DPIX;
        p.HEIGHT = h;
    } else {
        w = kept;
        p.DPIX = p.DPIY;
        p.WIDTH = w;
    }
    if (w <= 0 || h <= 0) return;
    std::unique_ptr<TRDBitmap> alpha;
    if (RDBitmap->HasAlphaChannel()) {
        alpha = std::make_unique<TRDBitmap>();
        alpha->Assign(RDBitmap->GetAlphaChannel());
    }
    if (FilteredAdjustDPI) {
        // The fast linear filter works on rd24RGB only.
        TRDBitmap scaled(w, h, rd24RGB);
        if (scaled.IsEmpty()) return;
        if (RDBitmap->GetPixelFormat() != rd24RGB) RDBitmap->SetPixelFormat(rd24RGB);
        RDResampleFiltered(RDBitmap, &scaled, rfFastLinear);
        RDBitmap->AssignImage(&scaled);
    } else {
        TRDBitmap scaled(w, h, RDBitmap->GetPixelFormat());
        if (scaled.IsEmpty()) return;
        RDBitmap->CopyPaletteTo(&scaled);
        RDResampleNearest(RDBitmap, &scaled);
        RDBitmap->AssignImage(&scaled);
    }
    if (alpha) {
        TRDBitmap* own = RDBitmap->GetAlphaChannel();
        if (own && own->Allocate(w, h, rd8g)) RDResampleNearest(alpha.get(), own);
    }
}

} // namespace tess
