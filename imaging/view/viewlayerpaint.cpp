// How the view draws the special layers: a layer masked by the grey layer
// after it (or faded outside layer 0), a rotated layer, a magnifying lens,
// and the marks outside layer 0.
#include "imaging/view/rododuzview.h"

#include "imaging/core/geometry.h"
#include "imaging/core/resample.h"
#include "imaging/proc/inverserotation.h"
#include "platform/sys/scopeguard.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tess {

namespace {

int RoundEven(double X) { return int(std::nearbyint(X)); }

// For each of N layer pixels, the mask pixel over it, or -1 off the mask.
std::vector<int> MaskMap(int N, int MaskLen, double LayerScale, double MaskScale, double MaskPos, double LayerPos) {
    std::vector<int> m(size_t(std::max(N, 0)));
    for (int i = 0; i < N; ++i) {
        const int k = RoundEven(LayerScale * i / MaskScale - MaskPos / MaskScale + LayerPos / MaskScale);
        m[size_t(i)] = k >= 0 && k < MaskLen ? k : -1;
    }
    return m;
}

} // namespace

void TRododUzView::CombineMask(TRDLayer* L, TRDLayer* Mask, bool Outside) {
    TRDBitmap* b = L->Bitmap;
    const int bw = b->GetWidth(), bh = b->GetHeight();
    if (L->AlphaCache && L->AlphaCache->GetWidth() == bw && L->AlphaCache->GetHeight() == bh) return;
    L->AlphaCache.reset();
    if (bw < 1 || bh < 1) return;
    // Without a mask layer: a full mask at the layer's own place.
    TRDBitmap* mb = nullptr;
    int mw = bw, mh = bh, mPosX = L->PosX, mPosY = L->PosY, mDispW = L->GetWidth(), mDispH = L->GetHeight();
    if (Mask) {
        mb = Mask->Bitmap;
        if (!mb || mb->GetWidth() < 1 || mb->GetHeight() < 1) return;
        if (mb->GetPixelFormat() != rd8g) {
            mb->RemoveAlphaChannel(true, 0xFFFFFF);
            mb->SetPixelFormat(rd8g);
        }
        mw = mb->GetWidth(), mh = mb->GetHeight();
        mPosX = Mask->PosX, mPosY = Mask->PosY, mDispW = Mask->GetWidth(), mDispH = Mask->GetHeight();
    }
    if (mDispW < 1 || mDispH < 1) return;
    const double sx = double(mDispW) / mw, sy = double(mDispH) / mh;
    const std::vector<int> cols = MaskMap(bw, mw, double(L->GetWidth()) / bw, sx, mPosX, L->PosX);
    const std::vector<int> rows = MaskMap(bh, mh, double(L->GetHeight()) / bh, sy, mPosY, L->PosY);
    // Outside layer 0, in its own coordinates: where the fade applies.
    TRDLayer* l0 = FLayers[0].get();
    const int w0 = l0->GetWidth(), h0 = l0->GetHeight();
    auto offX = [&](int k) {
        const double x = mPosX + k * sx;
        return x < 0 || x >= w0;
    };
    auto offY = [&](int k) {
        const double y = mPosY + k * sy;
        return y < 0 || y >= h0;
    };
    const uint8_t fade = uint8_t(std::clamp(OutsideAreaValue, 0, 255));
    auto alpha = TRDBitmap::CreateAlpha(bw, bh, rdMemory);
    TRDBitmap* own = b->HasAlphaChannel() ? b->GetAlphaChannel() : nullptr;
    bool full = true;
    std::vector<uint8_t> ownRow(size_t(bw), 255), maskRow(size_t(mw), 255);
    for (int y = 0; y < bh; ++y) {
        if (own) std::copy_n(own->GetScanline(y), bw, ownRow.begin());
        const int my = rows[size_t(y)];
        if (mb && my >= 0) std::copy_n(mb->GetScanline(my), mw, maskRow.begin());
        uint8_t* out = alpha->GetScanline(y);
        for (int x = 0; x < bw; ++x) {
            const int mx = cols[size_t(x)];
            uint8_t m = 0;
            if (mx >= 0 && my >= 0) m = Outside && (offX(mx) || offY(my)) ? fade : maskRow[size_t(mx)];
            out[x] = std::min(ownRow[size_t(x)], m);
            full = full && out[x] == 255;
        }
    }
    alpha->FullFlag = full;
    L->AlphaCache = std::move(alpha);
}

void TRododUzView::DrawRotatedLayer(TRDLayer* L, TRDBitmap* Dest, const TRect* Clip) {
    const int w = L->GetWidth(), h = L->GetHeight();
    // A size read from a stream may be anything: no turning what cannot be held.
    if (w < 1 || h < 1 || !RDImageSizeAllowed(w, h)) return;
    const int32_t savedW = L->Width, savedH = L->Height, savedX = L->PosX, savedY = L->PosY;
    TScopeGuard restore([&] { L->Width = savedW, L->Height = savedH, L->PosX = savedX, L->PosY = savedY; });
    TRDBitmap sized;
    sized.SetLocation(rdMemory);
    if (!sized.Allocate(w, h, L->Bitmap->GetPixelFormat())) return;
    RDResample(L->Bitmap, &sized, rfNone);
    sized.GetAlphaChannel();
    TRDBitmap turned;
    turned.SetLocation(rdMemory);
    RDRotateToBitmap(&sized, &turned, 0, this, nullptr, L->GetRotate());
    auto turnedAlpha = std::make_unique<TRDBitmap>();
    turnedAlpha->SetLocation(rdMemory);
    RDRotateToBitmap(sized.GetAlphaChannel(), turnedAlpha.get(), 0, this, nullptr, L->GetRotate());
    turned.AttachAlphaChannel(std::move(turnedAlpha));
    TPoint c[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    RDRotatePoints(c, 3, int(std::trunc(w * L->RotateCenterX)), L->GetRotate(), int(std::trunc(h * L->RotateCenterY)));
    int minX = c[0].x, minY = c[0].y;
    for (const TPoint& p : c) minX = std::min(minX, p.x), minY = std::min(minY, p.y);
    for (int k = 0; k < 4; ++k)
        L->RotatedCorners[k] = TPoint{int(std::trunc((c[k].x + savedX) * ZoomFactorX)) + OffsetX - ViewX,
                                      int(std::trunc((c[k].y + savedY) * ZoomFactorY)) + OffsetY - ViewY};
    L->PosX = savedX + minX;
    L->PosY = savedY + minY;
    L->Width = turned.GetWidth();
    L->Height = turned.GetHeight();
    DrawLayer(L, &turned, false, Dest, Clip);
}

void TRododUzView::FillLens(TRDLayer* L, TRDBitmap* Dest) {
    TRDBitmap* b = L->Bitmap;
    if (L->Width > 0 && L->Height > 0 && RDImageSizeAllowed(L->Width, L->Height) &&
        (b->GetWidth() != L->Width || b->GetHeight() != L->Height))
        b->Resize(L->Width, L->Height, 0, 255, 0, 0);
    const int bw = b->GetWidth(), bh = b->GetHeight();
    const double rate = L->Magnify.Rate;
    if (bw < 1 || bh < 1 || rate < 1) return;
    const int sw = int(std::trunc(bw / (rate / ZoomFactorX))), sh = int(std::trunc(bh / (rate / ZoomFactorY)));
    const int cx = BitmapToClientX(L->PosX) + int(std::trunc(bw * ZoomFactorX / 2));
    const int cy = BitmapToClientY(L->PosY) + int(std::trunc(bh * ZoomFactorY / 2));
    const int sx = cx - sw / 2, sy = cy - sh / 2;
    if (b->GetPixelFormat() != rd24RGB) b->SetPixelFormat(rd24RGB);
    if (L->Magnify.Source == 1) {
        // What is drawn below, stretched: a source pixel off the buffer gives black.
        const int dw = Dest->GetWidth(), dh = Dest->GetHeight();
        for (int y = 0; y < bh; ++y) {
            uint8_t* out = b->GetScanline(y);
            const int ry = sh > 0 ? sy + int(int64_t(y) * sh / bh) : -1;
            const uint8_t* in = ry >= 0 && ry < dh ? Dest->GetScanline(ry) : nullptr;
            for (int x = 0; x < bw; ++x) {
                const int rx = sw > 0 ? sx + int(int64_t(x) * sw / bw) : -1;
                if (in && rx >= 0 && rx < dw) std::copy_n(in + 3 * size_t(rx), 3, out + 3 * size_t(x));
                else std::fill_n(out + 3 * size_t(x), 3, uint8_t(0));
            }
        }
    } else {
        const int x1 = ClientToBitmapX(sx), y1 = ClientToBitmapY(sy);
        const int x2 = ClientToBitmapX(sx + sw), y2 = ClientToBitmapY(sy + sh);
        TRDBitmap* base = BaseImage();
        const int iw = x2 - x1 + 1, ih = y2 - y1 + 1;
        if (x1 >= 0 && y1 >= 0 && x1 + iw <= base->GetWidth() && y1 + ih <= base->GetHeight() && iw > 0 && ih > 0) {
            b->Fill(0);
            base->RenderToTRDBitmap(b, 0, 0, bw, bh, x1, y1, iw, ih, 255, FZoomFilter, 0);
        }
    }
    TRDBitmap* a = b->GetAlphaChannel();
    if (L->Magnify.Style == 0) {
        a->Fill(255);
        a->FullFlag = true;
        return;
    }
    // An ellipse inscribed in (0, 0, width - 1, height - 1): opaque inside.
    const double rx = (bw - 1) / 2.0, ry = (bh - 1) / 2.0;
    for (int y = 0; y < bh; ++y) {
        uint8_t* row = a->GetScanline(y);
        const double dy = ry > 0 ? (y - ry) / ry : 0;
        for (int x = 0; x < bw; ++x) {
            const double dx = rx > 0 ? (x - rx) / rx : 0;
            row[x] = dx * dx + dy * dy <= 1.0 ? 255 : 0;
        }
    }
    a->FullFlag = false;
}

void TRododUzView::DrawOutsideArea(TRDBitmap* Dest) {
    if (OutsideAreaMode != 2 && OutsideAreaMode != 3) return;
    const int32_t* r = FLayers[0]->DrawnRect;
    const int x = r[0], y = r[1], w = r[2], h = r[3];
    const int dw = Dest->GetWidth(), dh = Dest->GetHeight();
    const int add = std::clamp(OutsideAreaValue, 0, 255);
    for (int row = 0; row < dh; ++row) {
        uint8_t* p = Dest->GetScanline(row);
        if (OutsideAreaMode == 2) {
            // The row and column just past the rectangle count as inside.
            const bool rowOut = row < y || row > y + h;
            for (int col = (row & 1); col < dw; col += 2)
                if (rowOut || col < x || col > x + w) std::fill_n(p + 3 * size_t(col), 3, uint8_t(128));
        } else {
            const bool rowOut = row < y || row >= y + h;
            for (int col = 0; col < dw; ++col)
                if (rowOut || col < x || col >= x + w)
                    for (int k = 0; k < 3; ++k) p[3 * col + k] = uint8_t(std::min(255, p[3 * col + k] + add));
        }
    }
}

} // namespace tess
