// The resolution after a load: the default for a missing one, the evening out
// of unequal ones (AutoAdjustDPI), and the view's copy.
#include "imaging/iocomponent/rododuzio.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/defaults.h"
#include "imaging/core/resample.h"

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
    if (h < w) {
        h = int(std::trunc(double(h) / p.DPIY * p.DPIX));
        p.DPIY = p.DPIX;
        p.HEIGHT = h;
    } else {
        w = int(std::trunc(double(w) / p.DPIX * p.DPIY));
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
