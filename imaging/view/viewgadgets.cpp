// What the view draws over its layers: layer boxes and grips, the selection
// overlays, the pixel grid, the wallpaper, the navigator's dimming outside
// its frame; and the setters of those looks.
#include "imaging/view/rododuzview.h"

#include "imaging/core/canvas.h"
#include "imaging/core/mask.h"
#include "platform/classlib/graphics.h"
#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {

int RoundEven(double X) { return int(std::nearbyint(X)); }

// Inverts Dest's pixels in [X1, X2) x [Y1, Y2), clipped to it.
void InvertBox(TRDBitmap* Dest, int X1, int Y1, int X2, int Y2) {
    X1 = std::max(X1, 0), Y1 = std::max(Y1, 0);
    X2 = std::min(X2, Dest->GetWidth()), Y2 = std::min(Y2, Dest->GetHeight());
    for (int y = Y1; y < Y2; ++y) {
        uint8_t* p = Dest->GetScanline(y);
        for (int k = 3 * X1; k < 3 * X2; ++k) p[k] = uint8_t(~p[k]);
    }
}

// Black at Opacity over Dest's pixels in [X1, X2) x [Y1, Y2), clipped to it.
void DimBox(TRDBitmap* Dest, int X1, int Y1, int X2, int Y2, int Opacity) {
    X1 = std::max(X1, 0), Y1 = std::max(Y1, 0);
    X2 = std::min(X2, Dest->GetWidth()), Y2 = std::min(Y2, Dest->GetHeight());
    const int keep = 255 - Opacity;
    for (int y = Y1; y < Y2; ++y) {
        uint8_t* p = Dest->GetScanline(y);
        for (int k = 3 * X1; k < 3 * X2; ++k) p[k] = uint8_t((p[k] * keep + 127) / 255);
    }
}

} // namespace

void TRododUzView::DrawLayerGadgets(TRDBitmap* Dest, int Index) {
    TRDLayer* l = FLayers[size_t(Index)].get();
    const bool current = Index == FLayersCurrent;
    const bool move = Has(miMoveLayers), resize = Has(miResizeLayers), rotate = Has(miRotateLayers);
    if (l->BoxVisible) {
        const bool box = current ? move || resize : LayersShowAllBoxes;
        const bool grips = current && resize && !l->Locked;
        const bool centre = current && rotate;
        if (box || grips || centre) {
            TBitmap* cb = Dest->GetClassBitmap();
            if (box) DrawLayerBox(cb, Index);
            if (grips) DrawLayerGrips(cb, Index);
            if (centre) DrawRotationCenterGrip(cb, Index);
        }
    }
    if (current && l->ShadeOutside) ShadeOutsideLayer(Dest->GetClassBitmap(), Index);
}

void TRododUzView::DrawLayerBox(TBitmap* Bitmap, int Index) {
    TRDLayer* l = Layers(Index);
    if (OnDrawLayerBox) {
        OnDrawLayerBox(this, Bitmap, l);
        return;
    }
    if (!Bitmap) return;
    TCanvas* c = Bitmap->GetCanvas();
    c->GetPen()->SetStyle(psDot);
    c->GetPen()->SetWidth(1);
    c->GetPen()->SetMode(pmNot);
    c->GetBrush()->SetStyle(bsClear);
    if (l->GetRotate() != 0) c->Polygon(std::vector<TPoint>(l->RotatedCorners, l->RotatedCorners + 4));
    else c->Rectangle(l->ClientRect);
    c->GetPen()->SetMode(pmCopy);
    c->GetPen()->SetStyle(psSolid);
    c->GetBrush()->SetStyle(bsSolid);
}

namespace {

void GripLook(TRDCanvas& C, const TRododUzView& V) {
    C.GetPen()->SetStyle(psSolid);
    C.GetPen()->SetWidth(1);
    C.GetPen()->SetMode(pmCopy);
    C.GetPen()->SetColor(V.LayersGripPenColor);
    C.GetBrush()->SetStyle(V.LayersGripBrushStyle);
    C.GetBrush()->SetColor(V.LayersGripBrushColor);
}

} // namespace

void TRododUzView::DrawLayerGrips(TBitmap* Bitmap, int Index) {
    TRect g[9];
    GetLayerGrips(Index, g);
    if (OnDrawLayerGrip) {
        for (int k = 0; k < 9; ++k) OnDrawLayerGrip(this, Bitmap, Layers(Index), k, g[k]);
        return;
    }
    if (!Bitmap) return;
    TRDCanvas c(Bitmap->GetCanvas(), true, true);
    GripLook(c, *this);
    for (int k = 0; k < 8; ++k) {
        if (LayersGripShape == 0) c.RectangleRect(g[k]);
        else c.EllipseRect(g[k]);
    }
}

void TRododUzView::DrawRotationCenterGrip(TBitmap* Bitmap, int Index) {
    if (!Bitmap) return;
    TRect g[9];
    GetLayerGrips(Index, g);
    TRDCanvas c(Bitmap->GetCanvas(), true, true);
    GripLook(c, *this);
    c.EllipseRect(g[8]);
}

void TRododUzView::DrawSelectionOverlays(TRDBitmap* Dest) {
    if (!ShowSelectionOverlays || !FSelectionExists || FLayersCurrent < 0) return;
    const bool filled = FSelectionOptions & RDSelOpt(rdsoFilled);
    const bool outer = FSelectionOptions & RDSelOpt(rdsoMarkOuter);
    if (!filled && !outer) return;
    TRDMask* m = EnsureMask();
    const int32_t* r = CurrentLayer()->DrawnRect;
    TBitmap* cb = Dest->GetClassBitmap();
    if (!cb) return;
    if (filled) m->Draw(cb->GetCanvas(), r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
    if (outer) m->DrawUnselectedArea(cb, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
}

void TRododUzView::DrawPixelGrid(TRDBitmap* Dest) {
    if (!ShowPixelGrid || FLayersCurrent < 0 || !CurrentLayer()->Visible) return;
    if (ZoomX < 400 && ZoomY < 400) return;
    if (FImage->GetWidth() == 1 && FImage->GetHeight() < 2) return;
    const int32_t* r = CurrentLayer()->DrawnRect;
    const int x = r[0], y = r[1], w = r[2], h = r[3], sw = r[6], sh = r[7];
    if (sw < 1 || sh < 1) return;
    // Inverting lines, as an inverting pen draws them: where two cross the
    // pixel is inverted twice.
    for (int g = 0; g <= sw; ++g) {
        const int gx = RoundEven(x + double(g) * w / sw);
        InvertBox(Dest, gx, y, gx + 1, y + h);
    }
    for (int g = 0; g <= sh; ++g) {
        const int gy = RoundEven(y + double(g) * h / sh);
        InvertBox(Dest, x, gy, x + w, gy + 1);
    }
    if (MarkedPixelX < 0 || MarkedPixelY < 0) return;
    TBitmap* cb = Dest->GetClassBitmap();
    if (!cb) return;
    TRDCanvas c(cb->GetCanvas(), true, true);
    c.SetSmoothingMode(rdsmAntiAlias);
    c.GetPen()->SetStyle(psSolid);
    c.GetPen()->SetMode(pmCopy);
    c.GetPen()->SetColor(0x0000FF);
    c.GetPen()->SetWidth(2);
    c.GetBrush()->SetStyle(bsClear);
    c.RoundRect(BitmapToClientX(MarkedPixelX), BitmapToClientY(MarkedPixelY), BitmapToClientX(MarkedPixelX + 1),
                BitmapToClientY(MarkedPixelY + 1), 5, 5);
}

void TRododUzView::DrawWallPaper(TRDBitmap* Dest) {
    if (!FWallPaper || !FWallPaper->GetGraphic()) return;
    TGraphic* g = FWallPaper->GetGraphic();
    const int gw = g->GetWidth(), gh = g->GetHeight();
    TCanvas* c = Dest->GetCanvas();
    if (gw < 1 || gh < 1 || !c) return;
    const int w = Dest->GetWidth(), h = Dest->GetHeight();
    switch (FWallPaperStyle) {
    case rdwoNormal: c->Draw(0, 0, g); break;
    case rdwoStretch: c->StretchDraw(TRect{0, 0, w, h}, g); break;
    case rdwoTile:
        for (int y = 0; y < h; y += gh)
            for (int x = 0; x < w; x += gw) c->Draw(x, y, g);
        break;
    }
}

void TRododUzView::SetWallPaper(TPicture* Value) {
    if (!FWallPaper) FWallPaper = std::make_unique<TPicture>();
    FWallPaper->Assign(Value);
    UpdateFor(rdurLayout);
}

void TRododUzView::SetWallPaperStyle(TRDWallPaperStyle Value) {
    if (Value == FWallPaperStyle) return;
    FWallPaperStyle = Value;
    UpdateFor(rdurLayout);
}

void TRododUzView::SetInteractionHint(const std::string& Text, int X, int Y, const std::string& SizingText) {
    HintText = Text;
    HintX = X;
    HintY = Y;
    HintSizingText = SizingText;
}

void TRododUzView::PaintNavigatorDim(HDC DC, const TRect& R) {
    const int vw = GetViewWidth(), vh = GetViewHeight();
    if (!FNavigatorDim) {
        // Stored like the back buffer, so it reaches the window the same way.
        FNavigatorDim = std::make_unique<TRDBitmap>();
        FNavigatorDim->SetLocation(FBackBuffer->GetLocation());
        FNavigatorDim->Allocate(vw, vh, rd24RGB);
    } else if (FNavigatorDim->GetWidth() != vw || FNavigatorDim->GetHeight() != vh) {
        FNavigatorDim->Resize(vw, vh, 0, 255, 0, 0);
    }
    const int l = std::clamp(int(R.left), 0, vw), t = std::clamp(int(R.top), 0, vh);
    const int r = std::clamp(int(R.right), l, vw), b = std::clamp(int(R.bottom), t, vh);
    for (int y = t; y < b; ++y)
        std::copy_n(FBackBuffer->GetScanline(y) + 3 * size_t(l), 3 * size_t(r - l),
                    FNavigatorDim->GetScanline(y) + 3 * size_t(l));
    // The frame in client coordinates, from the selection's box.
    NavigatorFrame = TRect{0, 0, 0, 0};
    if (FSelectionExists && FLayersCurrent >= 0) {
        TRDLayer* cl = CurrentLayer();
        NavigatorFrame = TRect{cl->LayerToClientX(SelX1()), cl->LayerToClientY(SelY1()),
                               cl->LayerToClientX(SelX2() + 1) - 1, cl->LayerToClientY(SelY2() + 1) - 1};
    }
    const int32_t* d = FLayersCurrent >= 0 ? CurrentLayer()->DrawnRect : FLayers[0]->DrawnRect;
    const int x = d[0], y = d[1], w = d[2], h = d[3];
    const TRect& f = NavigatorFrame;
    if (f.left < f.right && f.top < f.bottom) {
        // Every pixel of the image outside the frame, once; the frame's own
        // edge stays bright.
        const int right = x + w, bottom = y + h;
        const TRect bands[4] = {{x, y, f.left, bottom},
                                {f.right + 1, y, right, bottom},
                                {f.left, y, f.right + 1, f.top},
                                {f.left, f.bottom + 1, f.right + 1, bottom}};
        for (const TRect& band : bands)
            DimBox(FNavigatorDim.get(), std::max(int(band.left), l), std::max(int(band.top), t),
                   std::min(int(band.right), r), std::min(int(band.bottom), b), 150);
    }
    std::swap(FBackBuffer, FNavigatorDim);
    BlitBuffer(DC, R, false);
    std::swap(FBackBuffer, FNavigatorDim);
}

} // namespace tess
