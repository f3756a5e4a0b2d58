#include "imaging/core/mask.h"

#include "platform/classlib/graphics.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelcolor.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tess {

using pixcolor::GetBit;
using pixcolor::SetBit;

TRDMask::TRDMask() : PixelBitmap(std::make_unique<TBitmap>()) {
    DrawInfo.bmiHeader.biSize = 40;
    DrawInfo.bmiHeader.biPlanes = 1;
    DrawInfo.bmiHeader.biBitCount = 1;
    DrawInfo.bmiHeader.biCompression = BI_RGB;
    DrawInfo.bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    DrawInfo.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    PixelBitmap->SetPixelFormat(pf24bit);
    PixelBitmap->SetSize(1, 1);
    PixelPtr = static_cast<uint8_t*>(PixelBitmap->GetScanLine(0));
}

TRDMask::~TRDMask() {
    PixelBitmap.reset();
    FreeBits();
}

void TRDMask::FreeStretch() {
    StretchBits.reset();
    StretchRows.reset();
    StretchWidth = StretchHeight = 0;
}

void TRDMask::AllocateBits(int AWidth, int AHeight, int ABitsPerPixel) {
    FreeBits();
    if (AWidth <= 0 || AHeight <= 0 || (ABitsPerPixel != 1 && ABitsPerPixel != 8)) {
        EmptyBox();
        Full = false;
        return;
    }
    Width = AWidth;
    Height = AHeight;
    BitsPerPixel = ABitsPerPixel;
    RowLength = static_cast<int>(((int64_t(Width) * BitsPerPixel + 31) / 32) * 4);
    Bits.reset(new uint8_t[size_t(RowLength) * size_t(Height)]());
    EmptyBox();
    Full = false;
}

void TRDMask::FreeBits() {
    FreeStretch();
    Bits.reset();
    Width = Height = BitsPerPixel = RowLength = 0;
}

void TRDMask::Resize(int NewWidth, int NewHeight) {
    if (NewWidth <= 0 || NewHeight <= 0 || BitsPerPixel == 0) {
        int bpp = BitsPerPixel;
        FreeBits();
        if (bpp) AllocateBits(NewWidth, NewHeight, bpp);
        return;
    }
    int newRowLength = static_cast<int>(((int64_t(NewWidth) * BitsPerPixel + 31) / 32) * 4);
    std::unique_ptr<uint8_t[]> bits(new uint8_t[size_t(newRowLength) * size_t(NewHeight)]());
    int rows = std::min(Height, NewHeight);
    auto n = size_t(std::min(RowLength, newRowLength));
    for (int y = 0; y < rows; ++y)
        std::memcpy(bits.get() + size_t(newRowLength) * size_t(NewHeight - y - 1), GetScanline(y), n);
    FreeStretch();
    Bits = std::move(bits);
    Width = NewWidth;
    Height = NewHeight;
    RowLength = newRowLength;
    if (!IsEmpty()) {
        X1 = std::min(X1, Width - 1);
        X2 = std::min(X2, Width - 1);
        Y1 = std::min(Y1, Height - 1);
        Y2 = std::min(Y2, Height - 1);
    }
}

int TRDMask::GetPixel(int X, int Y) const {
    if (X < 0 || Y < 0 || X >= Width || Y >= Height) return 0;
    const uint8_t* row = GetScanline(Y);
    if (BitsPerPixel == 1) return GetBit(row, X) ? 1 : 0;
    return row[X];
}

void TRDMask::Widen(int X, int Y) {
    X1 = std::max(std::min(X1, X), 0);
    Y1 = std::max(std::min(Y1, Y), 0);
    X2 = std::min(std::max(X2, X), Width - 1);
    Y2 = std::min(std::max(Y2, Y), Height - 1);
}

void TRDMask::SetPixel(int X, int Y, int Value) {
    if (X < 0 || Y < 0 || X >= Width || Y >= Height) return;
    if (Value != 0) Widen(X, Y);
    uint8_t* row = GetScanline(Y);
    if (BitsPerPixel == 1) {
        if (Full && Value == 0) Full = false;
        SetBit(row, X, Value != 0);
    } else {
        if (Full && uint8_t(Value) != 255) Full = false;
        row[X] = uint8_t(Value);
    }
}

int TRDMask::FillSpan(int Value, int XFrom, int XTo, int Y) {
    // A span on a row outside the mask paints nothing.
    if (Y < 0 || Y >= Height || !Bits) return 0;
    XFrom = std::max(XFrom, 0);
    XTo = std::min(XTo, Width - 1);
    if (XTo < XFrom) return 0;
    uint8_t* row = GetScanline(Y);
    if (BitsPerPixel == 1) {
        if (Full && Value != 1) Full = false;
        bool set = Value == 1;
        int x = XFrom;
        for (; x <= XTo && (x & 7); ++x) SetBit(row, x, set);
        for (; x + 7 <= XTo; x += 8) row[x >> 3] = set ? 0xFF : 0;
        for (; x <= XTo; ++x) SetBit(row, x, set);
    } else {
        if (Full && uint8_t(Value) != 255) Full = false;
        std::memset(row + XFrom, uint8_t(Value), size_t(XTo - XFrom + 1));
    }
    return XTo - XFrom + 1;
}

void TRDMask::Fill(uint8_t Value) {
    if (Bits) std::memset(Bits.get(), Value, size_t(RowLength) * size_t(Height));
    Full = Value == 255;
}

void TRDMask::Empty() {
    Fill(0);
    EmptyBox();
}

void TRDMask::SyncRect() {
    EmptyBox();
    for (int y = 0; y < Height; ++y) {
        const uint8_t* row = GetScanline(y);
        for (int x = 0; x < Width; ++x) {
            bool set = BitsPerPixel == 1 ? GetBit(row, x) : row[x] != 0;
            if (set) Widen(x, y);
        }
    }
}

void TRDMask::SyncFull() {
    if (BitsPerPixel == 0) {
        Full = true;
        return;
    }
    for (int y = 0; y < Height; ++y) {
        const uint8_t* row = GetScanline(y);
        if (BitsPerPixel == 1) {
            int whole = Width / 8;
            for (int i = 0; i < whole; ++i)
                if (row[i] != 255) return void(Full = false);
            for (int x = whole * 8; x < Width; ++x)
                if (!GetBit(row, x)) return void(Full = false);
        } else {
            for (int x = 0; x < Width; ++x)
                if (row[x] != 255) return void(Full = false);
        }
    }
    Full = true;
}

namespace {

struct TEdge {
    int X, DX, DY, LastY, Error;
};

} // namespace

int TRDMask::ScanPolygon(int Value, const TRDPoint* Points, int Count) {
    if (Count <= 0) return 0;
    int minY = INT_MAX, maxY = INT_MIN;
    for (int i = 0; i < Count; ++i) {
        int x = Points[i].X, y = Points[i].Y;
        if (Value != 0) {
            if (x < X1) X1 = x;
            if (x > X2) X2 = x - 1;
            if (y < Y1) Y1 = y;
            if (y > Y2) Y2 = y - 1;
        }
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    X1 = std::max(X1, 0);
    Y1 = std::max(Y1, 0);
    X2 = std::min(X2, Width - 1);
    Y2 = std::min(Y2, Height - 1);

    // Edges by their first line; within a line the later edge comes first.
    std::vector<TEdge> edges;
    std::vector<int> starts;
    for (int i = Count - 1; i >= 0; --i) {
        TRDPoint a = Points[i], b = Points[(i + 1) % Count];
        if (a.Y == b.Y) continue;
        if (a.Y > b.Y) std::swap(a, b);
        edges.push_back(TEdge{a.X, b.X - a.X, b.Y - a.Y, b.Y, 0});
        starts.push_back(a.Y);
    }
    std::vector<size_t> order(edges.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t l, size_t r) { return starts[l] < starts[r]; });

    std::vector<TEdge> active;
    int total = 0;
    // Lines below the mask paint nothing, so the scan ends there.
    int lastY = std::min(maxY, Height);
    size_t next = 0;
    for (int y = minY; y <= lastY; ++y) {
        if (active.empty()) {
            // Nothing to follow until the next edge starts.
            if (next == order.size()) break;
            y = std::max(y, starts[order[next]]);
            if (y > lastY) break;
        }
        std::vector<TEdge> kept;
        kept.reserve(active.size());
        for (TEdge e : active) {
            if (e.LastY == y) continue;
            if (e.DX != 0) {
                int q = e.DX / e.DY;
                e.X += q;
                e.Error += 2 * e.DX - 2 * q * e.DY;
                if (e.Error > e.DY || e.Error < -e.DY) {
                    if (e.DX <= 0) {
                        e.X -= 1;
                        e.Error += 2 * e.DY;
                    } else {
                        e.X += 1;
                        e.Error -= 2 * e.DY;
                    }
                }
            }
            kept.push_back(e);
        }
        active.swap(kept);
        for (; next < order.size() && starts[order[next]] == y; ++next) {
            const TEdge& n = edges[order[next]];
            auto it = active.begin();
            for (; it != active.end(); ++it) {
                if (it->X > n.X) break;
                if (it->X == n.X && int64_t(n.DY) * it->DX >= int64_t(n.DX) * it->DY) break;
            }
            active.insert(it, n);
        }
        for (size_t i = 0; i + 1 < active.size(); i += 2) {
            int l = active[i].X, r = active[i + 1].X;
            if (r - 1 >= l) total += FillSpan(Value, l, r - 1, y);
        }
    }
    return total;
}

void TRDMask::FillPolygon(int Value, const TRDPoint* Points, int Count) {
    if (ScanPolygon(Value, Points, Count) == 0) {
        // Nothing painted: the box is that of whatever the mask already holds
        // (empty when it holds nothing), so earlier polygons keep their box.
        SyncRect();
    }
}

void TRDMask::AddPolygons(int Value, const TRDPoint* Points, int Count) {
    if (Count > 0) {
        int start = 0;
        for (int i = 0; i <= Count; ++i) {
            if (i == Count || Points[i].X == RDPolygonSeparator) {
                // An empty run (a trailing separator) is no polygon.
                if (i > start) FillPolygon(Value, Points + start, i - start);
                start = i + 1;
            }
        }
    }
    SyncFull();
}

void TRDMask::Translate(int& DX, int& DY, bool CutOutside) {
    if (!Bits) return;
    if (IsEmpty()) SyncRect();
    if (IsEmpty()) return;
    if (CutOutside) {
        if (X1 + DX < 0) X1 = -DX;
        if (Y1 + DY < 0) Y1 = -DY;
        if (X2 + DX >= Width) X2 = Width - 1 - DX;
        if (Y2 + DY >= Height) Y2 = Height - 1 - DY;
    } else {
        if (X1 + DX < 0) DX = -X1;
        if (X2 + DX >= Width) DX = Width - X2 - 1;
        if (Y1 + DY < 0) DY = -Y1;
        if (Y2 + DY >= Height) DY = Height - Y2 - 1;
    }
    if (DX == 0 && DY == 0) return;
    if (X2 < X1 || Y2 < Y1) {
        Empty();
        return;
    }
    size_t size = size_t(RowLength) * size_t(Height);
    std::unique_ptr<uint8_t[]> saved(new uint8_t[size]);
    std::memcpy(saved.get(), Bits.get(), size);
    std::memset(Bits.get(), 0, size);
    int x0 = std::max(X1, 0), x1 = std::min(X2, Width - 1);
    for (int y = std::max(Y1, 0); y <= std::min(Y2, Height - 1); ++y) {
        int ny = y + DY;
        if (ny < 0 || ny >= Height) continue;
        const uint8_t* src = saved.get() + size_t(RowLength) * size_t(Height - y - 1);
        uint8_t* dst = GetScanline(ny);
        for (int x = x0; x <= x1; ++x) {
            int nx = x + DX;
            if (nx < 0 || nx >= Width) continue;
            if (BitsPerPixel == 1) SetBit(dst, nx, GetBit(src, x));
            else dst[nx] = src[x];
        }
    }
    X1 = std::clamp(X1 + DX, 0, Width - 1);
    X2 = std::clamp(X2 + DX, 0, Width - 1);
    Y1 = std::clamp(Y1 + DY, 0, Height - 1);
    Y2 = std::clamp(Y2 + DY, 0, Height - 1);
}

// ---- copies through a mask

namespace {

int BytesPerPixel(TRDPixelFormat F) { return RDFormatBytesPerPixel(F); }

// The part of the box whose source and destination points lie inside both bitmaps.
struct TRegion {
    int XS, XE, YS, YE, SX0, SY0, DX0, DY0;
    bool Empty() const { return XE < XS || YE < YS; }
};

TRegion MaskRegion(TRDMask* Mask, TRDBitmap* Dest, TRDBitmap* Source, bool DestOffset, bool SourceOffset) {
    TRegion r{};
    r.SX0 = SourceOffset ? Mask->X1 : 0;
    r.SY0 = SourceOffset ? Mask->Y1 : 0;
    r.DX0 = DestOffset ? Mask->X1 : 0;
    r.DY0 = DestOffset ? Mask->Y1 : 0;
    r.XS = std::max({Mask->X1, r.SX0, r.DX0, 0});
    r.YS = std::max({Mask->Y1, r.SY0, r.DY0, 0});
    r.XE = std::min({Mask->X2, Mask->Width - 1, r.SX0 + Source->GetWidth() - 1, r.DX0 + Dest->GetWidth() - 1});
    r.YE = std::min({Mask->Y2, Mask->Height - 1, r.SY0 + Source->GetHeight() - 1, r.DY0 + Dest->GetHeight() - 1});
    return r;
}

inline uint8_t Weigh(int D, int S, int M) {
    int d = (S - D) * M;
    return uint8_t(D + (d >= 0 ? (d + 127) / 255 : -((-d + 127) / 255)));
}

} // namespace

void RDCopyWithMask(TRDMask* Mask, TRDBitmap* Dest, TRDBitmap* Source, bool DestOffset, bool SourceOffset,
                    bool CopyAlpha) {
    if (!Mask || !Dest || !Source || !Mask->Bits || Mask->IsEmpty()) return;
    TRDPixelFormat fmt = Source->GetPixelFormat();
    if (fmt == Dest->GetPixelFormat() && fmt != rdNull) {
        TRegion r = MaskRegion(Mask, Dest, Source, DestOffset, SourceOffset);
        int bpp = BytesPerPixel(fmt);
        bool eight = Mask->BitsPerPixel == 8;
        // A graded mask weighs only the 8-bit channel formats; the others copy where selected.
        bool weighted = eight && (fmt == rd24RGB || fmt == rd8g || fmt == rd8p);
        if (!r.Empty()) {
            TRDAccessModeScope reading(Source, rdaRead);
            for (int y = r.YS; y <= r.YE; ++y) {
                const uint8_t* m = Mask->GetScanline(y);
                const uint8_t* s = Source->GetScanline(y - r.SY0);
                uint8_t* d = Dest->GetScanline(y - r.DY0);
                for (int x = r.XS; x <= r.XE; ++x) {
                    int mv = eight ? m[x] : (GetBit(m, x) ? 255 : 0);
                    if (mv == 0) continue;
                    int sx = x - r.SX0, dx = x - r.DX0;
                    if (fmt == rd1g) {
                        SetBit(d, dx, GetBit(s, sx));
                    } else if (weighted && mv != 255) {
                        for (int c = 0; c < bpp; ++c) d[dx * bpp + c] = Weigh(d[dx * bpp + c], s[sx * bpp + c], mv);
                    } else {
                        std::memcpy(d + size_t(dx) * bpp, s + size_t(sx) * bpp, size_t(bpp));
                    }
                }
            }
        }
    }
    if (CopyAlpha) RDCopyAlphaWithMask(Mask, Dest, Source, DestOffset, SourceOffset);
}

void RDCopyAlphaWithMask(TRDMask* Mask, TRDBitmap* Dest, TRDBitmap* Source, bool DestOffset, bool SourceOffset) {
    if (!Mask || !Dest || !Source || !Mask->Bits || Mask->IsEmpty()) return;
    TRDBitmap* dAlpha = Dest->GetAlphaChannel();
    if (!dAlpha) return;
    TRDBitmap* sAlpha = Source->HasAlphaChannel() ? Source->GetAlphaChannel() : nullptr;
    TRegion r = MaskRegion(Mask, Dest, Source, DestOffset, SourceOffset);
    bool eight = Mask->BitsPerPixel == 8;
    for (int y = r.YS; y <= r.YE; ++y) {
        const uint8_t* m = Mask->GetScanline(y);
        const uint8_t* s = sAlpha ? sAlpha->GetScanline(y - r.SY0) : nullptr;
        uint8_t* d = dAlpha->GetScanline(y - r.DY0);
        for (int x = r.XS; x <= r.XE; ++x) {
            int sv = s ? s[x - r.SX0] : 255;
            int v = eight ? (m[x] ? std::min(sv, int(m[x])) : 0) : (GetBit(m, x) ? sv : 0);
            d[x - r.DX0] = uint8_t(v);
        }
    }
    dAlpha->FullFlag = false;
}

} // namespace tess
