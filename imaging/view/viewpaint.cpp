// The view's Update (geometry after any change), its back buffer and painting.
#include "imaging/view/rododuzview.h"

#include "imaging/core/hintboxes.h"
#include "imaging/view/canvasbackground.h"
#include "imaging/view/viewunit.h"
#include "platform/classlib/colors.h"
#include "platform/classlib/graphics.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/scopeguard.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

#include <algorithm>

namespace tess {

void TRododUzView::Update() {
    TComponentState st = GetComponentState() & ~TComponentState(csFreeNotification);
    if (FUpdateLock > 0 || st != 0 || !FImage) return;
    TRDBitmap* base = BaseImage();
    struct TRunning {
        TRododUzView* V;
        explicit TRunning(TRododUzView* View) : V(View) { V->FUpdateRunning = true; }
        ~TRunning() {
            V->UpdateReason = rdurGeneral;
            V->FUpdateRunning = false;
        }
    } running(this);
    for (size_t i = 0; i < FLayers.size(); ++i)
        if (FAlphaDropIndex == -1 || FAlphaDropIndex == int(i)) FLayers[i]->AlphaCache.reset();
    FAlphaDropIndex = -1;

    int iw = base->GetWidth(), ih = base->GetHeight();
    if ((AutoFit || AutoShrink || AutoStretch) && iw != 0 && ih != 0) {
        DoViewChanging(2, ZoomX);
        // Decided on the area the fit is computed for: the client area, less
        // the frame of the framed styles only.
        int mx = 0, my = 0;
        if (FBackgroundStyle == rdbsCropped || FBackgroundStyle == rdbsCropShadow || FBackgroundStyle == rdbsSoftShadow)
            GetFitMargins(mx, my, true, true);
        if (iw > 1 || ih > 1) {
            ZoomX = GetAutoZoom(iw, ih, GetViewWidth() - 2 * mx, GetViewHeight() - 2 * my, AutoStretch || AutoFit,
                                AutoShrink || AutoFit);
            ZoomY = ZoomX;
        } else {
            ZoomX = ZoomY = 100;
        }
        ZoomX = std::max(ZoomX, 1.0);
        ZoomY = std::max(ZoomY, 1.0);
        RecomputeFactors();
        CalcVisibleImageRect();
        BuildZoomLookups();
        DoViewChange(1);
        FFilterDelay = 0;
    }
    const int cw = FImage->GetWidth(), ch = FImage->GetHeight();
    if (cw != FLastImageWidth || ch != FLastImageHeight) {
        FLastImageWidth = cw;
        FLastImageHeight = ch;
        EnsureMask();
        if (FImage->HasAlphaChannel()) {
            TRDBitmap* a = FImage->GetAlphaChannel();
            if (a->GetWidth() != cw || a->GetHeight() != ch) {
                a->Allocate(cw, ch, rd8g);
                a->Fill(255);
            }
        }
    }
    if (!TRDView::HandleAllocated()) return;
    if (HasParentWindow()) {
        int vw = GetViewWidth(), vh = GetViewHeight();
        int mx, my;
        GetMaxViewXY(mx, my);
        bool lowered = false;
        if (ViewX > mx) {
            DoViewChanging(0, mx);
            ViewX = std::max(mx, 0);
            lowered = true;
        }
        if (ViewY > my) {
            DoViewChanging(1, my);
            ViewY = std::max(my, 0);
            lowered = true;
        }
        if (lowered) DoViewChange(0);
        try {
            if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) UpdateScrollBar(true);
            if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) UpdateScrollBar(false);
        } catch (...) {
            // A scroll bar that cannot be set leaves the view as it is.
        }
        if ((vw != GetViewWidth() || vh != GetViewHeight()) && !FNestedUpdate) {
            FNestedUpdate = true;
            Update();
            FNestedUpdate = false;
        }
    }
    CalcDisplayExtent();
    FBufferDirty = FFullRepaint = true;
    if (HasParentWindow() && !SuppressInvalidate && InvalidateOnUpdate)
        tess::InvalidateRect(TRDView::GetHandle(), nullptr, false);
    if (FNavigator && FNavigator->FPaintLock == 0) {
        // A zoom, scroll or layout change here leaves the navigator's own fit as it was.
        if (UpdateReason == rdurGeneral) FNavigator->Update();
        UpdateNavigator();
    }
}

void TRododUzView::Paint() {
    if (!TRDView::HandleAllocated()) return;
    int vw = GetViewWidth(), vh = GetViewHeight();
    if (!((HasParentWindow() && vw > 0 && vh > 0) || OffScreen)) return;
    try {
        if (FPaintLock == 0) {
            TRect r{0, 0, vw, vh};
            if (!FFullRepaint && GetPaintDC()) {
                r = GetPaintClipRect();
                if (r.right == 0 || r.bottom == 0) r.right = vw, r.bottom = vh;
            }
            PaintBuffer(r);
            if (OnDrawCanvas) {
                TWindowCanvas window(this);
                if (window.Valid()) OnDrawCanvas(this, window.Get(), TRect{0, 0, vw, vh});
            }
        }
        FFullRepaint = false;
        // The outline routine also counts down a delayed filter after each paint.
        if (!FRectDrag) DrawSelection(false, true);
        if (OnPaint) OnPaint(this);
    } catch (...) {
        // One bad paint must not stop the later ones.
    }
    if (FCursorPending && FHasOwner) {
        FCursorPending = false;
        ApplyCursor(FShownCursor);
    }
    bool hint = !HintText.empty() && EnableInteractionHints;
    if (FDrawVersion || hint) {
        TWindowCanvas window(this);
        if (!window.Valid()) return;
        if (FDrawVersion) DrawVersionText(window->GetHandle());
        if (hint) RDDrawHint(window.Get(), HintX, HintY, HintText, HintSizingText);
    }
}

void TRododUzView::DrawVersionText(HDC DC) {
    TCanvas c;
    c.SetHandle(DC);
    c.GetFont()->SetName("Arial");
    c.GetFont()->SetHeight(13);
    c.GetFont()->SetColor(0);
    c.GetBrush()->SetColor(0xFFFFFF);
    c.GetBrush()->SetStyle(bsSolid);
    std::string t = RDViewVersionText();
    TSize e = c.TextExtent(t);
    c.TextOut(GetViewWidth() - e.cx, GetViewHeight() - e.cy, t);
    c.SetHandle(nullptr);
}

void TRododUzView::PaintBuffer(const TRect& R) {
    if (!HasParentWindow() && !OffScreen) return;
    int vw = GetViewWidth(), vh = GetViewHeight();
    if (vw <= 0 || vh <= 0) return;
    if (FBackBuffer->GetWidth() != vw || FBackBuffer->GetHeight() != vh) {
        FBackBuffer->Allocate(vw, vh, rd24RGB);
        FBufferDirty = true;
    }
    if (FBufferDirty) {
        PaintTo(FBackBuffer.get(), FFullRepaint ? nullptr : &R, true);
        if (OnDrawBackBuffer) OnDrawBackBuffer(this);
        FBufferDirty = false;
    }
    // The copy covers the rubber line of a polygon being drawn: it goes back
    // over the same rectangle, so it is neither lost nor inverted twice.
    const bool rubber = FPolyStroke && !FLassoStroke;
    HDC dc = GetPaintDC();
    if (dc) {
        CopyBuffer(dc, R);
        if (rubber) DrawRubberLine(dc, R);
    } else {
        // A direct paint outside WM_PAINT, from the zoom and scroll setters.
        HWND h = TRDView::GetHandle();
        dc = GetDC(h);
        if (!dc) return;
        CopyBuffer(dc, R);
        if (rubber) DrawRubberLine(dc, R);
        // Graphic children (the main window's progress bar) sit on the view:
        // the copy went over them, so they are drawn again at once.
        PaintControls(dc, nullptr);
        ReleaseDC(h, dc);
    }
}

void TRododUzView::InvalidateRect(const TRect& Rect) {
    FBufferDirty = true;
    if (TRDView::HandleAllocated()) {
        RECT r{Rect.left, Rect.top, Rect.right, Rect.bottom};
        tess::InvalidateRect(TRDView::GetHandle(), &r, false);
    }
}

void TRododUzView::CopyBuffer(HDC DC, const TRect& R) {
    // The routes a shallow screen needs; over a remote session always a plain copy.
    const bool remote = RDViewUnit.RemoteSession;
    const int bits = RDViewUnit.ScreenBitsPerPixel;
    if ((UseDrawDibAlways || bits <= 8) && !remote) {
        BlitBuffer(DC, R, true);
    } else if (bits <= 23 && !remote) {
        const int old = SetStretchBltMode(DC, HALFTONE);
        BlitBuffer(DC, R, false);
        SetStretchBltMode(DC, old);
    } else if (IsNavigator && (NavigatorOptions & 2)) {
        PaintNavigatorDim(DC, R);
    } else {
        BlitBuffer(DC, R, false);
    }
}

void TRododUzView::BlitBuffer(HDC DC, const TRect& R, bool ThroughDrawDib) {
    TRDBitmap* b = FBackBuffer.get();
    int bw = b->GetWidth(), bh = b->GetHeight();
    int l = std::clamp(int(R.left), 0, bw), t = std::clamp(int(R.top), 0, bh);
    int w = std::min(int(R.right), bw) - l, h = std::min(int(R.bottom), bh) - t;
    if (w <= 0 || h <= 0) return;
    // The buffer is not always one heap block: drawing the layer gadgets moves
    // it into a class-library bitmap, and large ones take fragments or a file.
    // Rows that lie one above the other in memory, as in a bottom-up DIB, go
    // across in one call; a file's rows are mapped one at a time.
    TRDAccessModeScope reading(b, rdaRead);
    const uintptr_t stride = (uintptr_t(bw) * 24 + 31) / 32 * 4;
    const bool oneRowAtATime = b->GetLocation() == rdFile;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = bw;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    for (int y = t; y < t + h;) {
        const uint8_t* first = b->GetScanline(y);
        if (!first) return;
        const uintptr_t at = reinterpret_cast<uintptr_t>(first);
        int n = 1;
        while (!oneRowAtATime && y + n < t + h &&
               reinterpret_cast<uintptr_t>(b->GetScanline(y + n)) == at - uintptr_t(n) * stride)
            ++n;
        bi.bmiHeader.biHeight = n; // bottom-up: the band's last row comes first
        const uint8_t* bits = reinterpret_cast<const uint8_t*>(at - uintptr_t(n - 1) * stride);
        if (ThroughDrawDib) RDDrawDibDraw(FDrawDib, DC, l, y, w, n, &bi.bmiHeader, bits, l, 0, w, n, 0);
        else StretchDIBits(DC, l, y, w, n, l, 0, w, n, bits, &bi, DIB_RGB_COLORS, SRCCOPY);
        y += n;
    }
}

TRDBackgroundParams TRododUzView::BackgroundParams() const {
    TRDBackgroundParams p;
    p.Style = FBackgroundStyle;
    p.Color = ColorToRGB(Background);
    p.ChessSize = FChessSize;
    p.GradientEnd = ColorToRGB(GradientEndColor);
    return p;
}

void TRododUzView::DrawBackgroundTo(TCanvas* Canvas) {
    const int noImage[4] = {0, 0, 0, 0};
    RDDrawBackgroundCanvas(Canvas, BackgroundParams(), FChessBrush, 0, 0, GetWidth(), GetHeight(), noImage);
}

void TRododUzView::DrawBackgroundArea(TRDBitmap* Dest, const TRect* Clip) {
    if (OnDrawBackground) {
        bool handled = false;
        if (TCanvas* canvas = Dest->GetCanvas())
            OnDrawBackground(this, canvas, TRect{0, 0, Dest->GetWidth(), Dest->GetHeight()}, handled);
        if (handled) return;
    }
    DrawBackgroundStyle(Dest, Clip);
    DrawWallPaper(Dest);
}

void TRododUzView::DrawBackgroundStyle(TRDBitmap* Dest, const TRect* Clip) {
    TRDBackgroundParams p = BackgroundParams();
    int img[4] = {OffsetX, OffsetY, OffsetX + DisplayedWidth, OffsetY + DisplayedHeight};
    if (FChessBrush != bsSolid && (p.Style == rdbsChessboard || p.Style == rdbsPhotoLike)) {
        // Hatched cells come from the brush: the canvas form over the whole buffer.
        if (TCanvas* canvas = Dest->GetCanvas())
            RDDrawBackgroundCanvas(canvas, p, FChessBrush, 0, 0, Dest->GetWidth(), Dest->GetHeight(), img);
        return;
    }
    if (!Clip || p.Style == rdbsGradient || p.Style == rdbsChessboard || p.Style == rdbsDiagonals) {
        // Patterns are laid out over the whole buffer, so a partial pass matches a full one.
        RDDrawBackground(Dest, p, 0, 0, Dest->GetWidth(), Dest->GetHeight(), img);
    } else {
        RDDrawBackground(Dest, p, Clip->left, Clip->top, Clip->right - Clip->left, Clip->bottom - Clip->top, img);
    }
}

void TRododUzView::PaintTo(TRDBitmap* Dest, const TRect* Clip, bool DrawBackground, bool DrawGadgets) {
    SyncLayers();
    CalcVisibleImageRect();
    BuildZoomLookups();
    TRDBitmap* base = BaseImage();
    bool drawable = !base->IsEmpty() && DisplayedWidth > 0 && DisplayedHeight > 0 &&
                    (!FImage->HasAlphaChannel() || (FImage->GetAlphaChannel()->GetWidth() == FImage->GetWidth() &&
                                                    FImage->GetAlphaChannel()->GetHeight() == FImage->GetHeight()));
    if (!drawable) {
        // An empty view shows its background, not a stale or black buffer.
        if (DrawBackground) DrawBackgroundArea(Dest, Clip);
        return;
    }
    TRDLayer* l0 = FLayers[0].get();
    // One plain layer (the usual case) goes through the view's own lookup tables.
    const bool simple =
        LayersSameSize || (LayersCount() == 1 && l0->Width == 0 && l0->Height == 0 && l0->PosX == 0 && l0->PosY == 0);
    bool first = true;
    for (int i = 0; i < LayersCount(); ++i) {
        TRDLayer* l = FLayers[size_t(i)].get();
        TRDBitmap* b = l->Bitmap;
        if (!l->Visible || l->IsMask || !b) continue;
        if (b->GetWidth() < MinLayerSize && b->GetHeight() < MinLayerSize) continue;
        if (b->HasAlphaChannel() &&
            (b->GetAlphaChannel()->GetWidth() != b->GetWidth() || b->GetAlphaChannel()->GetHeight() != b->GetHeight()))
            continue;
        // The combined mask alpha stands in for the layer's own while it is
        // drawn; both go back to their places whatever happens.
        std::unique_ptr<TRDBitmap> ownAlpha;
        bool swapped = false;
        TScopeGuard restore([&] {
            if (swapped) l->AlphaCache = b->AttachAlphaChannel(std::move(ownAlpha));
        });
        const bool maskNext = i + 1 < LayersCount() && FLayers[size_t(i + 1)]->IsMask && l->GetRotate() == 0;
        if (maskNext || (i > 0 && OutsideAreaMode == 1 && l->GetRotate() == 0)) {
            CombineMask(l, maskNext ? FLayers[size_t(i + 1)].get() : nullptr, !maskNext);
            if (l->AlphaCache) {
                ownAlpha = b->AttachAlphaChannel(std::move(l->AlphaCache));
                swapped = true;
            }
        }
        if (first && DrawBackground) {
            bool opaque = (!EnableAlphaChannel || !b->HasAlphaChannel() || b->GetAlphaChannel()->FullFlag) &&
                          l->Transparency >= 255;
            bool covers = OffsetX < 1 && OffsetY < 1 && DisplayedWidth >= Dest->GetWidth() &&
                          DisplayedHeight >= Dest->GetHeight();
            if (!(covers && opaque && l == l0)) DrawBackgroundArea(Dest, Clip);
        }
        if (simple) DrawLayer(l, b, true, Dest, Clip);
        else if (l->GetRotate() != 0) DrawRotatedLayer(l, Dest, Clip);
        else {
            if (i > 0 && l->Magnify.Enabled && l->Magnify.Rate >= 1) FillLens(l, Dest);
            DrawLayer(l, l->Bitmap, false, Dest, Clip);
        }
        if (DrawGadgets) DrawLayerGadgets(Dest, i);
        first = false;
    }
    DrawOutsideArea(Dest);
    if (first && DrawBackground) DrawBackgroundArea(Dest, Clip);
    if (DrawGadgets) {
        DrawSelectionOverlays(Dest);
        DrawPixelGrid(Dest);
    }
}

void TRododUzView::DrawLayer(TRDLayer* L, TRDBitmap* B, bool Simple, TRDBitmap* Dest, const TRect* Clip) {
    TRDBitmap* b = B;
    TResampleFilter filter = L->UseResampleFilter ? L->ResampleFilter : FZoomFilter;
    if (FFilterDelay > 0 || (L->Width == 0 && L->Height == 0 && ZoomX == 100 && ZoomY == 100)) filter = rfNone;
    int clip[4];
    if (Clip) clip[0] = Clip->left, clip[1] = Clip->top, clip[2] = Clip->right - 1, clip[3] = Clip->bottom - 1;
    uint8_t** rows = nullptr;
    int32_t* cols = nullptr;
    int32_t* rowMap = nullptr;
    if (Simple) {
        size_t ax = size_t(AlignedOriginX(ViewX)), ay = size_t(AlignedOriginY(ViewY));
        if (ax + size_t(DisplayedWidth) <= FTabX.ZoomedToImage.size()) cols = FTabX.ZoomedToImage.data() + ax;
        if (ay + size_t(DisplayedHeight) <= FTabY.ZoomedToImage.size()) rowMap = FTabY.ZoomedToImage.data() + ay;
        b->RenderToTRDBitmapEx(Dest, rows, cols, rowMap, Clip ? clip : nullptr, OffsetX, OffsetY, DisplayedWidth,
                               DisplayedHeight, FirstVisibleCol, FirstVisibleRow, VisibleCols, VisibleRows,
                               EnableAlphaChannel, false, L->Transparency, filter, true, L->Operation);
        L->ClientRect = TRect{OffsetX, OffsetY, OffsetX + DisplayedWidth, OffsetY + DisplayedHeight};
        const int32_t r[8] = {OffsetX,         OffsetY,         DisplayedWidth, DisplayedHeight,
                              FirstVisibleCol, FirstVisibleRow, VisibleCols,    VisibleRows};
        std::copy(r, r + 8, L->DrawnRect);
        return;
    }
    // A client edge that maps back off the layer's edge moves one pixel toward it.
    auto edgeX = [this](int P) {
        int x = BitmapToClientX(P);
        if (ClientToBitmapX(x) < P) ++x;
        else if (ClientToBitmapX(x) > P) --x;
        return x;
    };
    auto edgeY = [this](int P) {
        int y = BitmapToClientY(P);
        if (ClientToBitmapY(y) < P) ++y;
        else if (ClientToBitmapY(y) > P) --y;
        return y;
    };
    const int w = L->GetWidth(), h = L->GetHeight();
    int x = edgeX(L->PosX), y = edgeY(L->PosY);
    int dw = edgeX(L->PosX + w) - x, dh = edgeY(L->PosY + h) - y;
    int sx = 0, sy = 0, sw = b->GetWidth(), sh = b->GetHeight();
    L->ClientRect = TRect{x, y, x + dw, y + dh};
    if (L->Cropped && w > 0 && h > 0) {
        TRDBitmap* base = BaseImage();
        if (ClientToBitmapX(x) < 0) {
            sx = int(double(b->GetWidth()) / w * -L->PosX);
            sw -= sx;
            x = BitmapToClientX(0);
            dw = BitmapToClientX(L->PosX + w) - x;
        }
        if (ClientToBitmapY(y) < 0) {
            sy = int(double(b->GetHeight()) / h * -L->PosY);
            sh -= sy;
            y = BitmapToClientY(0);
            dh = BitmapToClientY(L->PosY + h) - y;
        }
        if (L->PosX + w > base->GetWidth()) {
            const int cw = L->ClientRect.right - L->ClientRect.left;
            dw = BitmapToClientX(base->GetWidth()) - x;
            if (cw > 0) sw = int(double(b->GetWidth()) / cw * dw);
        }
        if (L->PosY + h > base->GetHeight()) {
            const int ch = L->ClientRect.bottom - L->ClientRect.top;
            dh = BitmapToClientY(base->GetHeight()) - y;
            if (ch > 0) sh = int(double(b->GetHeight()) / ch * dh);
        }
    }
    if (dw > 0 && dh > 0 && sw > 0 && sh > 0)
        b->RenderToTRDBitmapEx(Dest, rows, cols, rowMap, Clip ? clip : nullptr, x, y, dw, dh, sx, sy, sw, sh,
                               EnableAlphaChannel, false, L->Transparency, filter, true, L->Operation);
    const int32_t r[8] = {x, y, dw, dh, sx, sy, sw, sh};
    std::copy(r, r + 8, L->DrawnRect);
}

void TRododUzView::SetZoomFilter(TResampleFilter Value) {
    // A drag in progress gives back the host's latest choice on release.
    FPressFilter = Value;
    if (Value == FZoomFilter) return;
    FZoomFilter = Value;
    Update();
}

void TRododUzView::SetBackgroundStyle(TRDBackgroundStyle Value) {
    FBackgroundStyle = Value;
    Invalidate();
    UpdateFor(rdurLayout);
}

void TRododUzView::SetEnableAlphaChannel(bool Value) {
    EnableAlphaChannel = Value;
    Update();
}

void TRododUzView::SetDrawVersion(bool Value) {
    if (Value == FDrawVersion) return;
    FDrawVersion = Value;
    Paint();
}

} // namespace tess
