// Size changes that keep the pixels, rectangle copies, stretches and fills of TRDBitmap.
#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/core/resample.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tess {

using namespace pixcolor;

namespace {

int BytesPerPixel(TRDPixelFormat F) { return RDFormatBytesPerPixel(F); }

// A rectangle of one bitmap against another, clipped on both sides alike.
struct TClip {
    int SX, SY, DX, DY, W, H;
};

TClip ClipCopy(int SrcW, int SrcH, int DstW, int DstH, int SrcX, int SrcY, int DstX, int DstY, int W, int H) {
    // A part that falls off either bitmap is dropped on both sides, so the
    // copied block stays aligned with the requested one.
    if (DstX < 0) {
        SrcX -= DstX;
        W += DstX;
        DstX = 0;
    }
    if (SrcX < 0) {
        DstX -= SrcX;
        W += SrcX;
        SrcX = 0;
    }
    if (DstY < 0) {
        SrcY -= DstY;
        H += DstY;
        DstY = 0;
    }
    if (SrcY < 0) {
        DstY -= SrcY;
        H += SrcY;
        SrcY = 0;
    }
    W = std::min({W, SrcW - SrcX, DstW - DstX});
    H = std::min({H, SrcH - SrcY, DstH - DstY});
    return TClip{SrcX, SrcY, DstX, DstY, std::max(W, 0), std::max(H, 0)};
}

// The bytes one pixel of a colour format takes for a fill value.
void FillPixel(TRDPixelFormat F, double Value, uint8_t* P) {
    TRGB c = ColorToRGB(TColor(int64_t(Value)));
    switch (F) {
    case rd8p:
    case rd8g: P[0] = uint8_t(int64_t(Value)); break;
    case rd16g: {
        auto v = uint16_t(int64_t(Value));
        std::memcpy(P, &v, 2);
        break;
    }
    case rd24RGB: std::memcpy(P, &c, 3); break;
    case rd32f: {
        auto v = float(Value);
        std::memcpy(P, &v, 4);
        break;
    }
    case rdCMYK: RGBToCMYK(c, P); break;
    case rdRGB48: {
        uint16_t w[3] = {uint16_t(c.R * 257), uint16_t(c.G * 257), uint16_t(c.B * 257)};
        std::memcpy(P, w, 6);
        break;
    }
    case rdCIELab: RGBToLab(c, P); break;
    case rd32RGB: std::memcpy(P, &c, 3); break;
    default: break;
    }
}

} // namespace

void TRDBitmap::SetWidth(int NewWidth) {
    SyncWithClassBitmap();
    if (NewWidth != Width) ChangeSizeKeepingPixels(NewWidth, Height, Height);
}

void TRDBitmap::SetHeight(int NewHeight) {
    SyncWithClassBitmap();
    if (NewHeight != Height) ChangeSizeKeepingPixels(Width, NewHeight, Width);
}

// One side changes; Other is the side that stays (an image without it only
// records the new size).
void TRDBitmap::ChangeSizeKeepingPixels(int NewWidth, int NewHeight, int Other) {
    bool widthChanges = NewWidth != Width;
    if (FAlpha) widthChanges ? FAlpha->SetWidth(NewWidth) : FAlpha->SetHeight(NewHeight);
    if (Location == rdTBitmap) {
        ResizeClassBitmap(NewWidth, NewHeight);
        return;
    }
    if (PixelFormat == rdNull || Other <= 0) {
        (widthChanges ? Width : Height) = std::max(widthChanges ? NewWidth : NewHeight, 0);
        return;
    }
    if (NewWidth <= 0 || NewHeight <= 0) {
        // No pixels are left.
        FreeImage(false);
        return;
    }
    auto alpha = std::move(FAlpha);
    TRDBitmap old;
    TransferImageTo(&old);
    old.FAlpha.reset();
    if (!Allocate(NewWidth, NewHeight, old.PixelFormat)) {
        Restore(&old);
        FAlpha = std::move(alpha);
        return;
    }
    CopyPixelsFrom(&old);
    old.CopyPaletteTo(this);
    FAlpha = std::move(alpha);
    FullFlag = false;
}

void TRDBitmap::Resize(int NewWidth, int NewHeight, double Background, int Alpha, int HorizAlign, int VertAlign) {
    int w0 = Width, h0 = Height;
    auto shrink = [&](TRDBitmap* B, double Value) {
        if (NewWidth < w0 && HorizAlign != 0) {
            int x = HorizAlign == 1 ? (w0 - NewWidth) / 2 : w0 - NewWidth;
            B->MoveRect(x, 0, x + NewWidth - 1, h0 - 1, 0, 0, Value);
        }
        if (NewHeight < h0 && VertAlign != 0) {
            int y = VertAlign == 1 ? (h0 - NewHeight) / 2 : h0 - NewHeight;
            B->MoveRect(0, y, w0 - 1, y + NewHeight - 1, 0, 0, Value);
        }
    };
    shrink(this, Background);
    if (FAlpha) shrink(FAlpha.get(), Alpha);
    SetWidth(NewWidth);
    SetHeight(NewHeight);
    auto grow = [&](TRDBitmap* B, double Value) {
        int w = B->Width, h = B->Height;
        if (w0 < w) {
            B->FillRect(w0, 0, w - 1, h - 1, Value);
            if (HorizAlign == 1) B->MoveRect(0, 0, w0 - 1, h0 - 1, (w - w0) / 2, 0, Value);
            else if (HorizAlign == 2) B->MoveRect(0, 0, w0 - 1, h0 - 1, w - w0, 0, Value);
        }
        if (h0 < h) {
            B->FillRect(0, h0, w - 1, h - 1, Value);
            if (VertAlign == 1) B->MoveRect(0, 0, w - 1, h0 - 1, 0, (h - h0) / 2, Value);
            else if (VertAlign == 2) B->MoveRect(0, 0, w - 1, h0 - 1, 0, h - h0, Value);
        }
    };
    grow(this, Background);
    if (FAlpha) grow(FAlpha.get(), Alpha);
}

void TRDBitmap::MoveRect(int X1, int Y1, int X2, int Y2, int DstX, int DstY, double Background) {
    int w = X2 - X1 + 1, h = Y2 - Y1 + 1;
    if (w <= 0 || h <= 0 || IsEmpty()) return;
    TRDBitmap temp;
    if (!temp.Allocate(w, h, PixelFormat)) return;
    CopyRectTo(&temp, X1, Y1, 0, 0, w, h);
    FillRect(X1, Y1, X2, Y2, Background);
    temp.CopyRectTo(this, 0, 0, DstX, DstY, w, h);
}

void TRDBitmap::CopyRectTo(TRDBitmap* Dest, int SrcX, int SrcY, int DstX, int DstY, int AWidth, int AHeight) {
    if (!Dest || Dest == this || IsEmpty() || Dest->IsEmpty()) return;
    TClip c = ClipCopy(Width, Height, Dest->Width, Dest->Height, SrcX, SrcY, DstX, DstY, AWidth, AHeight);
    if (c.W <= 0 || c.H <= 0) return;
    TRDPixelFormat sf = PixelFormat, df = Dest->PixelFormat;
    int bpp = BytesPerPixel(sf);
    bool bits = sf == rd1g && df == rd1g, expand = sf == rd1g && df == rd24RGB;
    if (!bits && !expand && (sf != df || bpp == 0)) return;
    TRDAccessModeScope reading(this, rdaRead);
    for (int y = 0; y < c.H; ++y) {
        const uint8_t* s = GetScanline(c.SY + y);
        uint8_t* d = Dest->GetScanline(c.DY + y);
        if (bits) {
            RDCopyBits(d, s, c.DX, c.SX, c.W, RowLength);
        } else if (expand) {
            for (int i = 0; i < c.W; ++i) std::memset(d + 3 * size_t(c.DX + i), GetBit(s, c.SX + i) ? 255 : 0, 3);
        } else {
            std::memcpy(d + size_t(c.DX) * bpp, s + size_t(c.SX) * bpp, size_t(c.W) * bpp);
        }
    }
}

void TRDBitmap::MergeAlphaRectTo(TRDBitmap* Dest, int SrcX, int SrcY, int DstX, int DstY, int AWidth, int AHeight) {
    if (!Dest) return;
    TRDBitmap* s = GetAlphaChannel();
    TRDBitmap* d = Dest->GetAlphaChannel();
    if (!s || !d || s->PixelFormat != rd8g || d->PixelFormat != rd8g) return;
    TClip c = ClipCopy(s->Width, s->Height, d->Width, d->Height, SrcX, SrcY, DstX, DstY, AWidth, AHeight);
    for (int y = 0; y < c.H; ++y) {
        const uint8_t* sr = s->GetScanline(c.SY + y);
        uint8_t* dr = d->GetScanline(c.DY + y);
        for (int x = 0; x < c.W; ++x) dr[c.DX + x] = std::max(dr[c.DX + x], sr[c.SX + x]);
    }
}

void TRDBitmap::StretchRectTo(TRDBitmap* Dest, int DstX, int DstY, int DstWidth, int DstHeight, int SrcX, int SrcY,
                              int SrcWidth, int SrcHeight, TResampleFilter Filter, int Alpha) {
    if (!Dest || Dest == this || IsEmpty() || Dest->IsEmpty() || DstWidth <= 0 || DstHeight <= 0 || SrcWidth <= 0 ||
        SrcHeight <= 0)
        return;
    // An alpha channel that could not be made (its memory refused) counts as none.
    auto sized = [](const TRDBitmap* A, const TRDBitmap* Of) {
        return A && A->Width == Of->Width && A->Height == Of->Height;
    };
    bool hasAlpha = sized(FAlpha.get(), this);
    if (Filter != rfNone && (DstWidth != SrcWidth || DstHeight != SrcHeight)) {
        if (SrcWidth < DstWidth || PixelFormat != rd1g || hasAlpha) {
            TRDBitmap t1;
            if (!t1.Allocate(SrcWidth, SrcHeight, PixelFormat)) return;
            CopyPaletteTo(&t1);
            CopyRectTo(&t1, SrcX, SrcY, 0, 0, SrcWidth, SrcHeight);
            if (hasAlpha) {
                // The channel handed back, not FAlpha: one that could not be made is not kept.
                TRDBitmap* a1 = t1.GetAlphaChannel();
                FAlpha->CopyRectTo(a1, SrcX, SrcY, 0, 0, SrcWidth, SrcHeight);
                a1->FullFlag = FAlpha->FullFlag;
            }
            bool project = PixelFormat == rd1g && (Filter == rfProjectBW || Filter == rfProjectWB);
            // The resampled image is colour (or 1-bit when projected): the 1:1
            // stretch below writes pixels from those two only.
            if (PixelFormat != rd1g && PixelFormat != rd24RGB) t1.SetPixelFormat(rd24RGB);
            TRDBitmap t2;
            if (!t2.Allocate(DstWidth, DstHeight, project ? rd1g : rd24RGB)) return;
            if (PixelFormat == rd1g) RDResample1Bit(&t1, &t2, Filter);
            else RDResampleFiltered(&t1, &t2, Filter);
            if (TRDBitmap* a2 = hasAlpha ? t2.GetAlphaChannel() : nullptr; a2 && t1.FAlpha) {
                RDResampleGray8(t1.FAlpha.get(), a2, Filter);
                a2->FullFlag = t1.FAlpha->FullFlag;
            }
            // A resampling the load's meter stopped left its picture unfilled: nothing of it is drawn.
            if (RDLoadRefused()) return;
            t2.StretchRectTo(Dest, DstX, DstY, DstWidth, DstHeight, 0, 0, DstWidth, DstHeight, rfNone, Alpha);
        } else {
            TRDBitmap t;
            if (!t.Allocate(DstWidth, DstHeight, rd24RGB)) return;
            RDResampleRectAverage(this, SrcX, SrcY, SrcX + SrcWidth - 1, SrcY + SrcHeight - 1, &t);
            if (RDLoadRefused()) return;
            t.StretchRectTo(Dest, DstX, DstY, DstWidth, DstHeight, 0, 0, DstWidth, DstHeight, rfNone, Alpha);
        }
        return;
    }
    try {
        int sy = int(double(SrcHeight) / DstHeight * 16384), sx = int(double(SrcWidth) / DstWidth * 16384);
        int x0 = std::max(DstX, 0), x1 = std::min(DstX + DstWidth - 1, Dest->Width - 1);
        int y0 = std::max(DstY, 0), y1 = std::min(DstY + DstHeight - 1, Dest->Height - 1);
        if (x1 < x0 || y1 < y0) return;
        bool useAlpha = hasAlpha && !FAlpha->FullFlag;
        // Maps always: they also keep every read inside the source when the
        // source rectangle reaches past it.
        std::vector<int> col(static_cast<size_t>(x1 - x0 + 1)), row(static_cast<size_t>(y1 - y0 + 1));
        for (int x = x0; x <= x1; ++x)
            col[size_t(x - x0)] = std::clamp(SrcX + int((int64_t(x - DstX) * sx) >> 14), 0, Width - 1);
        for (int y = y0; y <= y1; ++y)
            row[size_t(y - y0)] = std::clamp(SrcY + int((int64_t(sy) * (y - DstY)) >> 14), 0, Height - 1);
        TRDBitmap* da = Dest->GetAlphaChannel();
        if (!sized(da, Dest)) da = nullptr;
        int a = std::clamp(Alpha, 0, 255);
        if (da) {
            for (int y = y0; y <= y1; ++y) {
                uint8_t* d = da->GetScanline(y);
                const uint8_t* s = useAlpha ? FAlpha->GetScanline(row[size_t(y - y0)]) : nullptr;
                for (int x = x0; x <= x1; ++x) d[x] = uint8_t(s ? std::min(int(s[col[size_t(x - x0)]]), a) : a);
            }
            if (a != 255 || useAlpha) da->FullFlag = false;
        }
        if (Dest->PixelFormat != rd24RGB || (PixelFormat != rd1g && PixelFormat != rd24RGB)) return;
        TRDAccessModeScope reading(this, rdaRead);
        for (int y = y0; y <= y1; ++y) {
            const uint8_t* s = GetScanline(row[size_t(y - y0)]);
            auto* d = reinterpret_cast<TRGB*>(Dest->GetScanline(y));
            if (PixelFormat == rd1g) {
                for (int x = x0; x <= x1; ++x) {
                    uint8_t v = GetBit(s, col[size_t(x - x0)]) ? 255 : 0;
                    d[x] = TRGB{v, v, v};
                }
            } else {
                const auto* sp = reinterpret_cast<const TRGB*>(s);
                for (int x = x0; x <= x1; ++x) d[x] = sp[col[size_t(x - x0)]];
            }
        }
    } catch (...) {
        // Drawing is best effort: a failure leaves what was drawn.
    }
}

void TRDBitmap::Fill(double Value) {
    if (IsEmpty()) return;
    TRDAccessModeScope writing(this, PixelFormat == rd32RGB ? rdaReadWrite : rdaWrite);
    switch (PixelFormat) {
    case rd1g:
    case rd8p:
    case rd8g: {
        int v = PixelFormat == rd1g ? (int64_t(Value) != 0 ? 255 : 0) : uint8_t(int64_t(Value));
        for (int y = 0; y < Height; ++y) std::memset(GetScanline(y), v, size_t(RowLength));
        FullFlag = PixelFormat == rd1g ? int64_t(Value) != 0 : int64_t(Value) == 255;
        return;
    }
    case rdNull: return;
    default: break;
    }
    int bpp = BytesPerPixel(PixelFormat);
    uint8_t pixel[8] = {};
    FillPixel(PixelFormat, Value, pixel);
    if (PixelFormat == rd32RGB) {
        for (int y = 0; y < Height; ++y) {
            uint8_t* p = GetScanline(y);
            for (int x = 0; x < Width; ++x) std::memcpy(p + 4 * size_t(x), pixel, 3);
        }
    } else {
        std::vector<uint8_t> templ(size_t(RowLength), 0);
        for (int x = 0; x < Width; ++x) std::memcpy(templ.data() + size_t(x) * bpp, pixel, size_t(bpp));
        for (int y = 0; y < Height; ++y) std::memcpy(GetScanline(y), templ.data(), templ.size());
    }
    TRGB c = ColorToRGB(TColor(int64_t(Value)));
    bool white = c == TRGB{255, 255, 255};
    switch (PixelFormat) {
    case rd16g: FullFlag = int64_t(Value) == 65535; break;
    case rd32f: FullFlag = Value == 1.0; break;
    default: FullFlag = white; break;
    }
}

void TRDBitmap::FillRect(int X1, int Y1, int X2, int Y2, double Value) {
    if (IsEmpty()) return;
    X1 = std::max(X1, 0);
    Y1 = std::max(Y1, 0);
    X2 = std::min(X2, Width - 1);
    Y2 = std::min(Y2, Height - 1);
    if (Y2 < Y1 || X2 < X1) return;
    if (PixelFormat == rd1g) {
        bool set = int64_t(Value) != 0;
        for (int y = Y1; y <= Y2; ++y) {
            uint8_t* p = GetScanline(y);
            for (int x = X1; x <= X2; ++x) SetBit(p, x, set);
        }
        return;
    }
    int bpp = BytesPerPixel(PixelFormat);
    if (bpp == 0) return;
    uint8_t pixel[8] = {};
    FillPixel(PixelFormat, Value, pixel);
    int n = PixelFormat == rd32RGB ? 3 : bpp;
    for (int y = Y1; y <= Y2; ++y) {
        uint8_t* p = GetScanline(y);
        for (int x = X1; x <= X2; ++x) std::memcpy(p + size_t(x) * bpp, pixel, size_t(n));
    }
}

} // namespace tess
