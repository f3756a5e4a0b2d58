// Drawing a rectangle of a TRDBitmap of any format, scaled, clipped and blended,
// into a 24-bit bitmap: geometry and maps here, one row renderer per format.
#include "imaging/core/render.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/core/resample.h"
#include "imaging/core/utilsunit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace tess {

using namespace pixcolor;

// ---- blending

namespace {

inline int Clamp255(int V) { return V < 0 ? 0 : V > 255 ? 255 : V; }

int BlendChannel(int s, int d, int op) {
    switch (op) {
    case 0: return s;
    case 1: return Clamp255(d + s);
    case 2: return std::abs(d - s);
    case 3: return Clamp255(d / std::max(s, 1));
    case 4: return (s * d) >> 8;
    case 5: return d | s;
    case 6: return d & s;
    case 7: return d ^ s;
    case 8: return std::max(d, s);
    case 9: return std::min(d, s);
    case 10: return (d + s) >> 1;
    case 11: return 255 - (((255 - d) * (255 - s)) >> 8);
    case 12: return 255 - std::abs(255 - s - d);
    case 13: return s + d - ((s * d) >> 7);
    case 14: return d < 128 ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7);
    case 15: return s < 128 ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7);
    case 16: {
        double cs = s / 255.0, cd = d / 255.0;
        double r = cs < 0.5 ? cd * cd * (1 - 2 * cs) + 2 * cs * cd : std::sqrt(cd) * (2 * cs - 1) + 2 * cd * (1 - cs);
        return int(r * 255);
    }
    case 17: {
        int m = (s * d) >> 8, sc = 255 - (((255 - s) * (255 - d)) >> 8);
        return m + (((sc - m) * d) >> 8);
    }
    case 18: return s == 255 ? 255 : std::min(d * 256 / (255 - s), 255);
    case 19: return s == 0 ? 0 : std::max(255 - ((255 - d) * 256) / s, 0);
    case 20: return d == 255 ? 255 : std::min(s * 256 / (255 - d), 255);
    case 21: return d == 0 ? 0 : std::max(255 - ((255 - s) * 256) / d, 0);
    case 22:
        if (s + d < 256) return s == 255 ? 255 : std::min(d * 128 / (255 - s), 255);
        return std::max(255 - ((255 - s) * 128) / d, 0);
    case 23:
        if (s + d < 256) return d == 255 ? 255 : std::min(s * 128 / (255 - d), 255);
        return std::max(255 - ((255 - d) * 128) / s, 0);
    case 24: return s == 255 ? 255 : std::min(d * d / (255 - s), 255);
    case 25: return d == 255 ? 255 : std::min(s * s / (255 - d), 255);
    case 26: return s == 0 ? 0 : std::max(255 - (255 - d) * (255 - d) / s, 0);
    case 27: return d == 0 ? 0 : std::max(255 - (255 - s) * (255 - s) / d, 0);
    case 28: return Clamp255(d + s - 256);
    case 29: return std::min(RDCosineTable[size_t(s)] + RDCosineTable[size_t(d)], 255);
    case 30: return Clamp255(d + 2 * s - 256);
    default: return d;
    }
}

} // namespace

void RDBlendPixel(TRGB Src, TRGB& Dst, uint8_t Operation) {
    if (Operation <= 30) {
        Dst.R = uint8_t(BlendChannel(Src.R, Dst.R, Operation));
        Dst.G = uint8_t(BlendChannel(Src.G, Dst.G, Operation));
        Dst.B = uint8_t(BlendChannel(Src.B, Dst.B, Operation));
        return;
    }
    switch (Operation) {
    case 31: Dst.R = Src.R; return;
    case 32: Dst.G = Src.G; return;
    case 33: Dst.B = Src.B; return;
    case 34:
    case 35:
    case 36:
    case 37: {
        double hs, ss, ls, hd, sd, ld;
        RGBToHSL(Src, hs, ss, ls);
        RGBToHSL(Dst, hd, sd, ld);
        if (Operation == 34) Dst = HSLToRGB(hs, sd, ld);
        else if (Operation == 35) Dst = HSLToRGB(hd, ss, ld);
        else if (Operation == 36) Dst = HSLToRGB(hs, ss, ld);
        else Dst = HSLToRGB(hs, sd, ls);
        return;
    }
    default: return;
    }
}

int32_t RDContrastFactor(int32_t C) {
    if (C >= 0) return int32_t((C / 10.0 + 1) * 65536);
    return int32_t((1 - std::sqrt(double(-C)) / 10) * 65536);
}

// ---- the row renderers

namespace {

// Moves d towards s by a / 255: opaque gives s exactly, transparent leaves d.
inline uint8_t Mix(int S, int D, int A) {
    int t = (S - D) * A;
    return uint8_t(D + (t >= 0 ? (t + 127) / 255 : -((-t + 127) / 255)));
}

inline void MixPixel(TRGB S, TRGB* D, int A) {
    D->B = Mix(S.B, D->B, A);
    D->G = Mix(S.G, D->G, A);
    D->R = Mix(S.R, D->R, A);
}

// Runs F(source row, destination row as TRGB, i-th row) over the visible rows,
// copying the previous destination row when ReuseRows finds the same source row
// (only where the result does not depend on the destination: a blend over
// differing rows must be drawn row by row).
template <class F>
void ForRows(TRDBitmap* Src, const TRDRenderRows& A, bool Reuse, F f) {
    for (int y = A.FirstRow; y <= A.LastRow; ++y) {
        int i = y - A.FirstRow;
        auto* d = reinterpret_cast<TRGB*>(A.Row(y));
        if (Reuse && A.ReuseRows && i > 0 && A.RowMap[i] == A.RowMap[i - 1]) {
            std::memcpy(d + A.FirstCol, reinterpret_cast<TRGB*>(A.Row(y - 1)) + A.FirstCol,
                        size_t(A.LastCol - A.FirstCol + 1) * 3);
            continue;
        }
        f(Src->GetScanline(A.RowMap[i]), d, i);
    }
}

// The alpha channel's values under the visible columns of the i-th visible row,
// empty when the channel is not used. The alpha row is read before the source
// row, whose pointer S is then taken again: both may live in files.
std::vector<uint8_t> VisibleAlphas(TRDBitmap* Src, const TRDRenderRows& A, int i, const uint8_t*& S) {
    std::vector<uint8_t> alphas;
    if (!A.UseAlphaChannel) return alphas;
    const uint8_t* al = Src->GetAlphaChannel()->GetScanline(A.RowMap[i]);
    alphas.resize(size_t(A.LastCol - A.FirstCol + 1));
    for (int x = A.FirstCol; x <= A.LastCol; ++x) alphas[size_t(x - A.FirstCol)] = al[A.ColumnMap[x - A.FirstCol]];
    S = Src->GetScanline(A.RowMap[i]);
    return alphas;
}

// Plain and blending renderers over a per-pixel colour reader.
template <class Read>
void RenderPlain(TRDBitmap* Src, const TRDRenderRows& A, bool Reuse, Read read) {
    ForRows(Src, A, Reuse, [&](const uint8_t* s, TRGB* d, int) {
        for (int x = A.FirstCol; x <= A.LastCol; ++x) d[x] = read(s, A.ColumnMap[x - A.FirstCol]);
    });
}

template <class Read>
void RenderAlpha(TRDBitmap* Src, const TRDRenderRows& A, bool Reuse, Read read) {
    ForRows(Src, A, Reuse, [&](const uint8_t* s, TRGB* d, int i) {
        std::vector<uint8_t> alphas = VisibleAlphas(Src, A, i, s);
        for (int x = A.FirstCol; x <= A.LastCol; ++x) {
            int j = x - A.FirstCol;
            int a = A.UseAlphaChannel ? std::min(A.Opacity, int(alphas[size_t(j)])) : A.Opacity;
            MixPixel(read(s, A.ColumnMap[j]), &d[x], a);
        }
    });
}

// The adjusting path of the colour renderers: contrast, offsets, then the blend operation.
struct TAdjust {
    bool On;
    int32_t K;
    double KD;
    int Off[3]; // red, green, blue
    uint8_t Op;
    TRGB Apply8(TRGB c) const {
        auto f = [&](int v, int o) { return uint8_t(Clamp255(int(int64_t(v + o - 128) * K / 65536) + 128)); };
        return TRGB{f(c.B, Off[2]), f(c.G, Off[1]), f(c.R, Off[0])};
    }
    uint8_t Apply16(int v, int o) const {
        return uint8_t(Clamp255(int(std::trunc((v + o - 32768) * KD + 32768)) >> 8));
    }
};

TAdjust AdjustOf(TRDBitmap* Src, int Operation) {
    TAdjust a{};
    a.On = Src->ChannelOffsetsOn || Src->DisplayContrast != 0 || Operation != 0;
    a.K = RDContrastFactor(Src->DisplayContrast);
    a.KD = a.K / 65536.0;
    // Offsets count whenever the adjusting path runs.
    for (int c = 0; c < 3; ++c) a.Off[c] = Src->ChannelOffsets[c];
    a.Op = uint8_t(std::clamp(Operation, 0, 255));
    return a;
}

// Grey level of a levelled value.
inline uint8_t Level(double V, double Black, double White) {
    if (White - Black == 0) return 0;
    double lo = std::min(Black, White), hi = std::max(Black, White);
    V = std::clamp(V, lo, hi);
    return LimitByte(int((V - Black) / (White - Black) * 255));
}

template <int Step>
void RenderColour(TRDBitmap* Src, const TRDRenderRows& A, bool Alpha) {
    TAdjust adj = AdjustOf(Src, A.Operation);
    auto read = [](const uint8_t* s, int c) { return *reinterpret_cast<const TRGB*>(s + size_t(c) * Step); };
    if (!adj.On) {
        if (Alpha) RenderAlpha(Src, A, false, read);
        else if (!A.ColumnMap) {
            // 1:1 without maps: row segments.
            for (int y = A.FirstRow; y <= A.LastRow; ++y) {
                const uint8_t* s = Src->GetScanline(y + A.YSrc - A.YDst);
                std::memcpy(A.Row(y) + size_t(A.FirstCol) * 3, s + size_t(A.FirstCol + A.XSrc - A.XDst) * 3,
                            size_t(A.LastCol - A.FirstCol + 1) * 3);
            }
        } else if (Step == 3) {
            ForRows(Src, A, true, [&](const uint8_t* s, TRGB* d, int) {
                const auto* sp = reinterpret_cast<const TRGB*>(s);
                const int32_t* cm = A.ColumnMap - A.FirstCol;
                for (int x = A.FirstCol; x <= A.LastCol; ++x) d[x] = sp[cm[x]];
            });
        } else {
            RenderPlain(Src, A, true, read);
        }
        return;
    }
    auto adjusted = [&](const uint8_t* s, int c, const TRGB& dst) {
        TRGB r = dst;
        RDBlendPixel(adj.Apply8(read(s, c)), r, adj.Op);
        return r;
    };
    // A copied row is right only when the result does not depend on what was below.
    ForRows(Src, A, !Alpha && adj.Op == 0, [&](const uint8_t* s, TRGB* d, int i) {
        std::vector<uint8_t> alphas;
        if (Alpha) alphas = VisibleAlphas(Src, A, i, s);
        for (int x = A.FirstCol; x <= A.LastCol; ++x) {
            int j = x - A.FirstCol;
            int c = A.ColumnMap ? A.ColumnMap[j] : x + A.XSrc - A.XDst;
            TRGB r = adjusted(s, c, d[x]);
            if (!Alpha) d[x] = r;
            else MixPixel(r, &d[x], A.UseAlphaChannel ? std::min(A.Opacity, int(alphas[size_t(j)])) : A.Opacity);
        }
    });
}

void Render48(TRDBitmap* Src, const TRDRenderRows& A, bool Alpha) {
    TAdjust adj = AdjustOf(Src, A.Operation);
    auto word = [](const uint8_t* p) { return int(p[0] | p[1] << 8); };
    auto read = [&](const uint8_t* s, int c) {
        const uint8_t* p = s + size_t(c) * 6;
        if (!adj.On) return TRGB{uint8_t(word(p + 4) >> 8), uint8_t(word(p + 2) >> 8), uint8_t(word(p) >> 8)};
        return TRGB{adj.Apply16(word(p + 4), adj.Off[2]), adj.Apply16(word(p + 2), adj.Off[1]),
                    adj.Apply16(word(p), adj.Off[0])};
    };
    if (!adj.On) {
        if (Alpha) RenderAlpha(Src, A, false, read);
        else RenderPlain(Src, A, false, read);
        return;
    }
    ForRows(Src, A, false, [&](const uint8_t* s, TRGB* d, int i) {
        std::vector<uint8_t> alphas;
        if (Alpha) alphas = VisibleAlphas(Src, A, i, s);
        for (int x = A.FirstCol; x <= A.LastCol; ++x) {
            int j = x - A.FirstCol;
            TRGB r = d[x];
            RDBlendPixel(read(s, A.ColumnMap[j]), r, adj.Op);
            if (!Alpha) d[x] = r;
            else MixPixel(r, &d[x], A.UseAlphaChannel ? std::min(A.Opacity, int(alphas[size_t(j)])) : A.Opacity);
        }
    });
}

} // namespace

void TRDBitmap::RenderRows_rd24RGB(const TRDRenderRows& A) { RenderColour<3>(this, A, false); }
void TRDBitmap::RenderRowsAlpha_rd24RGB(const TRDRenderRows& A) { RenderColour<3>(this, A, true); }
void TRDBitmap::RenderRows_rd32RGB(const TRDRenderRows& A) { RenderColour<4>(this, A, false); }
void TRDBitmap::RenderRowsAlpha_rd32RGB(const TRDRenderRows& A) { RenderColour<4>(this, A, true); }

namespace {
inline TRGB Bit(const uint8_t* s, int c) { return GetBit(s, c) ? TRGB{255, 255, 255} : TRGB{}; }
} // namespace

void TRDBitmap::RenderRows_rd1g(const TRDRenderRows& A) { RenderPlain(this, A, true, Bit); }
void TRDBitmap::RenderRowsAlpha_rd1g(const TRDRenderRows& A) { RenderAlpha(this, A, false, Bit); }

namespace {
// Levels map trunc(Black)..trunc(White) onto 0..255; without levels the high byte.
auto LevelReader(TRDBitmap* B, int Bytes) {
    double bl = B->BlackLevel, wl = B->WhiteLevel;
    bool levels = wl - bl != 0;
    double tb = std::trunc(bl), tw = std::trunc(wl);
    return [=](const uint8_t* s, int c) {
        int v = Bytes == 1 ? s[c] : s[2 * c] | s[2 * c + 1] << 8;
        uint8_t g;
        if (levels)
            g = LimitByte(int((std::clamp(double(v), std::min(tb, tw), std::max(tb, tw)) - tb) / (wl - bl) * 255));
        else g = uint8_t(Bytes == 1 ? v : v >> 8);
        return TRGB{g, g, g};
    };
}
auto GreyReader(TRDBitmap* B) { return LevelReader(B, 1); }
auto Grey16Reader(TRDBitmap* B) { return LevelReader(B, 2); }
auto FloatReader(TRDBitmap* B) {
    double bl = B->BlackLevel, wl = B->WhiteLevel;
    bool levels = wl - bl != 0;
    return [=](const uint8_t* s, int c) {
        float f;
        std::memcpy(&f, s + 4 * size_t(c), 4);
        uint8_t v = levels ? Level(f, bl, wl) : uint8_t(FloatToLevel(f, 255));
        return TRGB{v, v, v};
    };
}
auto PaletteReader(TRDBitmap* B) {
    const TRGB* pal = B->GetPalette();
    return [pal](const uint8_t* s, int c) { return pal[s[c]]; };
}
TRGB CMYKRead(const uint8_t* s, int c) { return CMYKToRGB(s + 4 * size_t(c)); }
TRGB LabRead(const uint8_t* s, int c) { return LabToRGB(s + 3 * size_t(c)); }
} // namespace

void TRDBitmap::RenderRows_rd8g(const TRDRenderRows& A) { RenderPlain(this, A, false, GreyReader(this)); }
void TRDBitmap::RenderRowsAlpha_rd8g(const TRDRenderRows& A) { RenderAlpha(this, A, false, GreyReader(this)); }
void TRDBitmap::RenderRows_rd8p(const TRDRenderRows& A) {
    if (GetPalette()) RenderPlain(this, A, false, PaletteReader(this));
}
void TRDBitmap::RenderRowsAlpha_rd8p(const TRDRenderRows& A) {
    if (GetPalette()) RenderAlpha(this, A, false, PaletteReader(this));
}
void TRDBitmap::RenderRows_rd16g(const TRDRenderRows& A) { RenderPlain(this, A, false, Grey16Reader(this)); }
void TRDBitmap::RenderRowsAlpha_rd16g(const TRDRenderRows& A) { RenderAlpha(this, A, false, Grey16Reader(this)); }
void TRDBitmap::RenderRows_rd32f(const TRDRenderRows& A) { RenderPlain(this, A, false, FloatReader(this)); }
void TRDBitmap::RenderRowsAlpha_rd32f(const TRDRenderRows& A) { RenderAlpha(this, A, false, FloatReader(this)); }
void TRDBitmap::RenderRows_rdCMYK(const TRDRenderRows& A) { RenderPlain(this, A, false, CMYKRead); }
void TRDBitmap::RenderRowsAlpha_rdCMYK(const TRDRenderRows& A) { RenderAlpha(this, A, false, CMYKRead); }
void TRDBitmap::RenderRows_rdCIELab(const TRDRenderRows& A) { RenderPlain(this, A, false, LabRead); }
void TRDBitmap::RenderRowsAlpha_rdCIELab(const TRDRenderRows& A) { RenderAlpha(this, A, false, LabRead); }
void TRDBitmap::RenderRows_rdRGB48(const TRDRenderRows& A) { Render48(this, A, false); }
void TRDBitmap::RenderRowsAlpha_rdRGB48(const TRDRenderRows& A) { Render48(this, A, true); }

// ---- geometry

void TRDBitmap::FreeRenderMaps(uint8_t**& RowTable, int32_t*& ColumnMap, int32_t*& RowMap) {
    delete[] RowTable;
    delete[] ColumnMap;
    delete[] RowMap;
    RowTable = nullptr;
    ColumnMap = RowMap = nullptr;
}

void TRDBitmap::RenderToTRDBitmap(TRDBitmap* Dest, int XDst, int YDst, int WidthDst, int HeightDst, int XSrc, int YSrc,
                                  int WidthSrc, int HeightSrc, int Opacity, TResampleFilter Filter, int Operation) {
    uint8_t** rows = nullptr;
    int32_t* cols = nullptr;
    int32_t* rowMap = nullptr;
    RenderToTRDBitmapEx(Dest, rows, cols, rowMap, nullptr, XDst, YDst, WidthDst, HeightDst, XSrc, YSrc, WidthSrc,
                        HeightSrc, true, false, Opacity, Filter, true, Operation);
}

void TRDBitmap::RenderToTRDBitmapEx(TRDBitmap* Dest, uint8_t**& RowTable, int32_t*& ColumnMap, int32_t*& RowMap,
                                    const int* ClipRect, int XDst, int YDst, int WidthDst, int HeightDst, int XSrc,
                                    int YSrc, int WidthSrc, int HeightSrc, bool EnableAlpha, bool ReuseRows,
                                    int Opacity, TResampleFilter Filter, bool FreeMaps, int Operation) {
    if (!Dest || Dest == this || IsEmpty() || Dest->IsEmpty() || Dest->GetPixelFormat() != rd24RGB) return;
    // The renderers hold every destination row at once: file rows cannot be held so.
    if (Dest->GetLocation() == rdFile) return;
    TRDAccessModeScope reading(this, rdaRead);
    int dw = Dest->GetWidth(), dh = Dest->GetHeight();
    if (WidthDst <= 0 || HeightDst <= 0 || WidthSrc <= 0 || HeightSrc <= 0 || YDst > dh - 1 || XDst > dw - 1) return;
    double ky = double(HeightSrc) / HeightDst, kx = double(WidthSrc) / WidthDst;
    if (YDst < 0) {
        int d = -YDst, e = pixcolor::Round(d * ky);
        YSrc += e;
        HeightSrc -= e;
        HeightDst -= d;
        YDst = 0;
    }
    if (XDst < 0) {
        int d = -XDst, e = pixcolor::Round(d * kx);
        XSrc += e;
        WidthSrc -= e;
        WidthDst -= d;
        XDst = 0;
    }
    if (YDst + HeightDst > dh) {
        int d = YDst + HeightDst - dh;
        HeightDst -= d;
        HeightSrc -= int(d * ky);
    }
    if (XDst + WidthDst > dw) {
        int d = XDst + WidthDst - dw;
        WidthDst -= d;
        WidthSrc -= int(d * kx);
    }
    XDst = std::clamp(XDst, 0, dw - 1);
    YDst = std::clamp(YDst, 0, dh - 1);
    WidthDst = std::clamp(WidthDst, 0, dw);
    HeightDst = std::clamp(HeightDst, 0, dh);
    XSrc = std::clamp(XSrc, 0, Width - 1);
    YSrc = std::clamp(YSrc, 0, Height - 1);
    WidthSrc = std::clamp(WidthSrc, 0, Width);
    HeightSrc = std::clamp(HeightSrc, 0, Height);
    if (WidthDst == 0 || HeightDst == 0 || WidthSrc == 0 || HeightSrc == 0) return;
    Opacity = std::clamp(Opacity, 0, 255);

    if (Filter != rfNone && (WidthDst != WidthSrc || HeightDst != HeightSrc) &&
        (PixelFormat == rd1g || PixelFormat == rd24RGB)) {
        bool alpha = EnableAlpha && FAlpha;
        TRDBitmap t2;
        if (PixelFormat == rd24RGB ||
            (WidthSrc < WidthDst || alpha || Filter == rfProjectBW || Filter == rfProjectWB)) {
            // The whole image is resampled in place; a part of it is cut out first.
            bool whole = XSrc == 0 && YSrc == 0 && WidthSrc == Width && HeightSrc == Height;
            TRDBitmap cut;
            TRDBitmap* t1 = this;
            if (!whole) {
                t1 = &cut;
                if (!cut.Allocate(WidthSrc, HeightSrc, PixelFormat)) return;
                CopyRectTo(&cut, XSrc, YSrc, 0, 0, WidthSrc, HeightSrc);
                if (alpha) {
                    // The channel handed back, not FAlpha: one that could not be made is not kept.
                    TRDBitmap* a = cut.GetAlphaChannel();
                    FAlpha->CopyRectTo(a, XSrc, YSrc, 0, 0, WidthSrc, HeightSrc);
                    a->FullFlag = FAlpha->FullFlag;
                }
            }
            bool project = PixelFormat == rd1g && (Filter == rfProjectBW || Filter == rfProjectWB);
            if (!t2.Allocate(WidthDst, HeightDst, project ? rd1g : rd24RGB)) return;
            if (PixelFormat == rd1g) RDResample1Bit(t1, &t2, Filter);
            else RDResampleFiltered(t1, &t2, Filter);
            if (TRDBitmap* a2 = alpha ? t2.GetAlphaChannel() : nullptr; a2 && t1->FAlpha) {
                RDResampleGray8(t1->FAlpha.get(), a2, Filter);
                a2->FullFlag = t1->FAlpha->FullFlag;
            }
        } else {
            if (!t2.Allocate(WidthDst, HeightDst, rd24RGB)) return;
            RDResampleRectAverage(this, XSrc, YSrc, XSrc + WidthSrc - 1, YSrc + HeightSrc - 1, &t2);
        }
        std::copy_n(ChannelOffsets, 4, t2.ChannelOffsets);
        t2.ChannelOffsetsOn = ChannelOffsetsOn;
        t2.DisplayContrast = DisplayContrast;
        uint8_t** rows = nullptr;
        int32_t* cols = nullptr;
        int32_t* rowMap = nullptr;
        t2.RenderToTRDBitmapEx(Dest, rows, cols, rowMap, ClipRect, XDst, YDst, WidthDst, HeightDst, 0, 0, WidthDst,
                               HeightDst, EnableAlpha, ReuseRows, Opacity, rfNone, true, Operation);
        return;
    }

    // Maps made here are handed to the caller's pointers unless FreeMaps says not.
    uint8_t** rowTable = RowTable;
    int rowTableFrom = 0;
    std::unique_ptr<uint8_t*[]> ownRows;
    std::unique_ptr<int32_t[]> ownCols, ownRowMap;
    std::vector<uint8_t> alphaRow;
    try {
        if (!rowTable) {
            // A table handed back serves later drawings anywhere; one freed here
            // holds only the rows this drawing covers, so that many small
            // pictures drawn on a tall one do not each pay for all its rows.
            const int from = FreeMaps ? YDst : 0, to = FreeMaps ? std::min(dh, YDst + HeightDst) : dh;
            ownRows = std::make_unique_for_overwrite<uint8_t*[]>(size_t(to - from));
            rowTable = ownRows.get();
            rowTableFrom = from;
            for (int y = from; y < to; ++y) rowTable[y - from] = Dest->GetScanline(y);
        }
        if (Opacity < 255) alphaRow.assign(size_t(Width), uint8_t(Opacity));
        TRDRenderRows a;
        a.RowTable = rowTable;
        a.RowTableFrom = rowTableFrom;
        a.Dest = Dest;
        a.Opacity = Opacity;
        a.AlphaRow = alphaRow.empty() ? nullptr : alphaRow.data();
        a.ScaleY = int(double(HeightSrc) / HeightDst * 16384);
        a.ScaleX = int(double(WidthSrc) / WidthDst * 16384);
        int clipL = ClipRect ? ClipRect[0] : -(INT32_MAX - 1), clipT = ClipRect ? ClipRect[1] : -(INT32_MAX - 1);
        int clipR = ClipRect ? ClipRect[2] : INT32_MAX - 1, clipB = ClipRect ? ClipRect[3] : INT32_MAX - 1;
        a.FirstCol = std::clamp(std::max(clipL, XDst), 0, dw - 1);
        a.LastCol = std::clamp(std::min({clipR, XDst + WidthDst - 1, dw - 1}), 0, dw - 1);
        a.FirstRow = std::clamp(std::max(clipT, YDst), 0, dh - 1);
        a.LastRow = std::clamp(std::min({clipB, YDst + HeightDst - 1, dh - 1}), 0, dh - 1);
        if (ClipRect && (clipR < XDst || clipB < YDst || clipL > XDst + WidthDst - 1 || clipT > YDst + HeightDst - 1)) {
            a.LastCol = a.FirstCol - 1;
        }
        if (ColumnMap) {
            while (a.LastCol >= a.FirstCol && (ColumnMap[a.LastCol - XDst] < 0 || ColumnMap[a.LastCol - XDst] >= Width))
                --a.LastCol;
        }
        if (RowMap) {
            while (a.LastRow >= a.FirstRow && (RowMap[a.LastRow - YDst] < 0 || RowMap[a.LastRow - YDst] >= Height))
                --a.LastRow;
        }
        a.UseAlphaChannel = EnableAlpha && FAlpha && !FAlpha->FullFlag;
        a.XSrc = XSrc;
        a.YSrc = YSrc;
        a.XDst = XDst;
        a.YDst = YDst;
        a.ReuseRows = ReuseRows;
        a.Operation = Operation;
        if (a.LastCol >= a.FirstCol && a.LastRow >= a.FirstRow) {
            bool plain = a.ScaleX == 16384 && a.ScaleY == 16384 && PixelFormat == rd24RGB && Opacity > 254 &&
                         !a.UseAlphaChannel && !ChannelOffsetsOn && DisplayContrast == 0 && Operation == 0;
            if (!plain) {
                if (ColumnMap) {
                    a.ColumnMap = ColumnMap + (a.FirstCol - XDst);
                } else {
                    ownCols = std::make_unique_for_overwrite<int32_t[]>(size_t(a.LastCol - a.FirstCol + 1));
                    int32_t* colMap = ownCols.get();
                    for (int x = a.FirstCol; x <= a.LastCol; ++x)
                        colMap[x - a.FirstCol] = std::clamp(int((x - XDst) * kx + XSrc), 0, Width - 1);
                    a.ColumnMap = colMap;
                }
                if (RowMap) {
                    a.RowMap = RowMap + (a.FirstRow - YDst);
                } else {
                    ownRowMap = std::make_unique_for_overwrite<int32_t[]>(size_t(a.LastRow - a.FirstRow + 1));
                    int32_t* rowMap = ownRowMap.get();
                    for (int y = a.FirstRow; y <= a.LastRow; ++y)
                        rowMap[y - a.FirstRow] = std::clamp(int((y - YDst) * ky + YSrc), 0, Height - 1);
                    a.RowMap = rowMap;
                }
            }
            bool blend = Opacity < 255 || a.UseAlphaChannel;
            switch (PixelFormat) {
            case rd24RGB: blend ? RenderRowsAlpha_rd24RGB(a) : RenderRows_rd24RGB(a); break;
            case rd32RGB: blend ? RenderRowsAlpha_rd32RGB(a) : RenderRows_rd32RGB(a); break;
            case rd1g: blend ? RenderRowsAlpha_rd1g(a) : RenderRows_rd1g(a); break;
            case rd8g: blend ? RenderRowsAlpha_rd8g(a) : RenderRows_rd8g(a); break;
            case rd8p: blend ? RenderRowsAlpha_rd8p(a) : RenderRows_rd8p(a); break;
            case rd16g: blend ? RenderRowsAlpha_rd16g(a) : RenderRows_rd16g(a); break;
            case rd32f: blend ? RenderRowsAlpha_rd32f(a) : RenderRows_rd32f(a); break;
            case rdCMYK: blend ? RenderRowsAlpha_rdCMYK(a) : RenderRows_rdCMYK(a); break;
            case rdCIELab: blend ? RenderRowsAlpha_rdCIELab(a) : RenderRows_rdCIELab(a); break;
            case rdRGB48: blend ? RenderRowsAlpha_rdRGB48(a) : RenderRows_rdRGB48(a); break;
            default: break;
            }
        }
    } catch (...) {
        // Drawing is best effort: what was drawn stays.
    }
    if (FreeMaps) return;
    if (ownRows) RowTable = ownRows.release();
    if (ownCols) ColumnMap = ownCols.release();
    if (ownRowMap) RowMap = ownRowMap.release();
}

} // namespace tess
