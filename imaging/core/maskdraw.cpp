// The selection mask on screen: inverted, outlined with crawling dashes, or
// with the unselected area veiled. The outline and the veil work on a copy of
// the shown part stretched to screen size, kept in the mask because the
// outline is redrawn on every animation tick.
#include "imaging/core/mask.h"

#include "imaging/core/pixelcolor.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/utils.h"
#include "platform/classlib/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tess {

using pixcolor::GetBit;
using pixcolor::SetBit;

namespace {

constexpr int FixedOne = 16384; // 14 fraction bits

// Source pixels per destination pixel; 0 when the source or destination is empty.
int FixedStep(int Src, int Dst) {
    if (Src < 1 || Dst < 1) return 0;
    double s = double(Src) / double(Dst) * FixedOne;
    return s >= double(INT32_MAX) ? INT32_MAX : int(s);
}

bool Selected(const uint8_t* Row, int X, int BitsPerPixel) { return BitsPerPixel == 1 ? GetBit(Row, X) : Row[X] != 0; }

int Mod8(int64_t V) { return int(((V % 8) + 8) % 8); }

} // namespace

void RDStretchMaskBits(int BitsPerPixel, uint8_t* Dest, int DstWidth, int DstHeight, int XSrc, int YSrc, int SrcWidth,
                       int SrcHeight, const uint8_t* SrcBits, int MaskWidth, int MaskHeight, int X1, int Y1, int X2,
                       int Y2) {
    if (DstWidth <= 0 || DstHeight <= 0 || !Dest) return;
    const size_t dstRow = size_t(RDBitmapRowLen(DstWidth, BitsPerPixel, 32));
    std::memset(Dest, 0, dstRow * size_t(DstHeight));
    const int xStep = FixedStep(SrcWidth, DstWidth), yStep = FixedStep(SrcHeight, DstHeight);
    if (xStep < 1 || yStep < 1 || !SrcBits || MaskWidth <= 0 || MaskHeight <= 0) return;
    const size_t srcRow = size_t(RDBitmapRowLen(MaskWidth, BitsPerPixel, 32));
    const double ry = double(DstHeight) / SrcHeight, rx = double(DstWidth) / SrcWidth;
    const int r1 = std::max(int(std::trunc((Y1 - YSrc) * ry)), 0);
    const int r2 = int(std::min<double>(std::trunc((Y2 - YSrc + 1) * ry), DstHeight - 1));
    const int c1 = std::max(int(std::trunc((X1 - XSrc) * rx)), 0);
    const int c2 = int(std::min<double>(std::trunc((X2 - XSrc + 1) * rx), DstWidth - 1));
    if (c2 < c1 || r2 < r1) return;
    std::vector<int> cols(size_t(c2 - c1 + 1));
    for (int c = c1; c <= c2; ++c)
        cols[size_t(c - c1)] = std::clamp<int64_t>(XSrc + ((int64_t(c) * xStep) >> 14), 0, MaskWidth - 1);
    for (int r = r1; r <= r2; ++r) {
        const int sy = int(std::clamp<int64_t>(YSrc + ((int64_t(r) * yStep) >> 14), 0, MaskHeight - 1));
        const uint8_t* src = SrcBits + srcRow * size_t(MaskHeight - 1 - sy);
        uint8_t* dst = Dest + dstRow * size_t(DstHeight - 1 - r);
        if (BitsPerPixel == 1) {
            for (int c = c1; c <= c2; ++c)
                if (GetBit(src, cols[size_t(c - c1)])) SetBit(dst, c, true);
        } else {
            for (int c = c1; c <= c2; ++c) dst[c] = src[cols[size_t(c - c1)]];
        }
    }
}

bool TRDMask::UpdateStretch(int DstWidth, int DstHeight, int XSrc, int YSrc, int SrcWidth, int SrcHeight) {
    if (DstWidth < 1 || DstHeight < 1 || SrcWidth < 1 || SrcHeight < 1 || IsEmpty() || !Bits) return false;
    if (FixedStep(SrcWidth, DstWidth) < 1 || FixedStep(SrcHeight, DstHeight) < 1) return false;
    const size_t rowLen = size_t(RDBitmapRowLen(DstWidth, BitsPerPixel, 32));
    if (StretchWidth != DstWidth || StretchHeight != DstHeight || !StretchBits) {
        FreeStretch();
        StretchBits.reset(new uint8_t[rowLen * size_t(DstHeight)]);
        StretchRows.reset(new uint8_t*[size_t(DstHeight)]);
        for (int i = 0; i < DstHeight; ++i)
            StretchRows[size_t(i)] = StretchBits.get() + rowLen * size_t(DstHeight - 1 - i);
        StretchWidth = DstWidth;
        StretchHeight = DstHeight;
    }
    RDStretchMaskBits(BitsPerPixel, StretchBits.get(), DstWidth, DstHeight, XSrc, YSrc, SrcWidth, SrcHeight, Bits.get(),
                      Width, Height, X1, Y1, X2, Y2);
    return true;
}

void TRDMask::Draw(TCanvas* Canvas, int XDst, int YDst, int DstWidth, int DstHeight, int XSrc, int YSrc, int SrcWidth,
                   int SrcHeight) {
    if (!Canvas || BitsPerPixel != 1 || IsEmpty() || !Bits) return;
    if (DstWidth < 1 || DstHeight < 1 || SrcWidth < 1 || SrcHeight < 1) return;
    DrawInfo.bmiHeader.biWidth = Width;
    DrawInfo.bmiHeader.biHeight = Height;
    StretchDIBits(Canvas->GetHandle(), XDst, YDst, DstWidth, DstHeight, XSrc, Height - SrcHeight - YSrc, SrcWidth,
                  SrcHeight, Bits.get(), reinterpret_cast<const BITMAPINFO*>(&DrawInfo), DIB_RGB_COLORS, SRCINVERT);
}

void TRDMask::DrawOutline(TCanvas* Canvas, int XDst, int YDst, int DstWidth, int DstHeight, int XSrc, int YSrc,
                          int SrcWidth, int SrcHeight, int Phase, TColor Color1, TColor Color2, TRect* DrawnRect) {
    if (!Canvas) return;
    if (!UpdateStretch(DstWidth, DstHeight, XSrc, YSrc, SrcWidth, SrcHeight)) return;
    const TRGB col1 = RDColorToRGB(Color1), col2 = RDColorToRGB(Color2);
    const int64_t xStep = FixedStep(SrcWidth, DstWidth), yStep = FixedStep(SrcHeight, DstHeight);
    const int r1 = int(std::max<int64_t>((int64_t(Y1 - YSrc) * FixedOne) / yStep, 0));
    const int r2 = int(std::min<int64_t>((int64_t(Y2 - YSrc + 1) * FixedOne) / yStep + 1, DstHeight - 1));
    const int c1 = int(std::max<int64_t>((int64_t(X1 - XSrc) * FixedOne) / xStep, 0));
    const int c2 = int(std::min<int64_t>((int64_t(X2 - XSrc + 1) * FixedOne) / xStep + 1, DstWidth - 1));
    if (DrawnRect) *DrawnRect = TRect{XDst + c1 + 1, YDst + r1 + 1, XDst + c2 - 1, YDst + r2 - 1};
    Canvas->GetPen()->SetStyle(psSolid);
    Canvas->GetPen()->SetMode(pmCopy);
    auto sx = [&](int j) { return XSrc + int((int64_t(j) * xStep) >> 14); };
    auto sy = [&](int i) { return YSrc + int((int64_t(i) * yStep) >> 14); };
    const int bpp = BitsPerPixel;
    auto sel = [&](int i, int j) { return Selected(StretchRows[size_t(i)], j, bpp); };
    for (int i = r1; i <= r2; ++i) {
        const uint8_t* cur = StretchRows[size_t(i)];
        const bool inner = i > 0 && i < r2;
        const uint8_t* up = inner ? StretchRows[size_t(i - 1)] : nullptr;
        const uint8_t* down = inner ? StretchRows[size_t(i + 1)] : nullptr;
        for (int j = c1; j <= c2; ++j) {
            // 1-bit rows go a byte at a time where nothing is selected or
            // everything around is: neither holds a border pixel.
            if (bpp == 1 && (j & 7) == 0 && j + 8 < c2) {
                const int k = j >> 3;
                if (cur[k] == 0) {
                    j += 7;
                    continue;
                }
                if (inner && j >= 8 &&
                    (up[k - 1] & up[k] & up[k + 1] & cur[k - 1] & cur[k] & cur[k + 1] & down[k - 1] & down[k] &
                     down[k + 1]) == 0xFF) {
                    j += 7;
                    continue;
                }
            }
            if (!sel(i, j)) continue;
            bool border;
            if (j == 0) border = sx(0) <= X1;
            else if (j == c2) border = sx(c2) >= X2 || SrcWidth == Width;
            else if (i == 0) border = sy(0) <= Y1;
            else if (i == r2) border = sy(r2) >= Y2 || SrcHeight == Height;
            else {
                border = false;
                for (int y = std::max(i - 1, 0); y <= std::min(i + 1, DstHeight - 1) && !border; ++y)
                    for (int x = j - 1; x <= j + 1; ++x)
                        if (!sel(y, x)) {
                            border = true;
                            break;
                        }
            }
            if (!border) continue;
            const TRGB& c = Mod8(int64_t(XDst) + j + YDst + i + Phase) < 4 ? col2 : col1;
            PixelPtr[0] = c.B;
            PixelPtr[1] = c.G;
            PixelPtr[2] = c.R;
            Canvas->Draw(XDst + j, YDst + i, PixelBitmap.get());
        }
    }
}

void TRDMask::DrawUnselectedArea(TBitmap* Bitmap, int XDst, int YDst, int DstWidth, int DstHeight, int XSrc, int YSrc,
                                 int SrcWidth, int SrcHeight) {
    if (!Bitmap || Bitmap->GetPixelFormat() != pf24bit || DstWidth <= 0 || DstHeight <= 0 || SrcWidth <= 0 ||
        SrcHeight <= 0 || IsEmpty())
        return;
    // A destination starting above or left of the bitmap moves into the source; the scale stays.
    if (YDst < 0) {
        const int f = int(std::nearbyint(double(YDst) * SrcHeight / DstHeight));
        DstHeight -= YDst;
        SrcHeight -= f;
        YSrc -= f;
        YDst = 0;
    }
    if (XDst < 0) {
        const int f = int(std::nearbyint(double(XDst) * SrcWidth / DstWidth));
        DstWidth -= XDst;
        SrcWidth -= f;
        XSrc -= f;
        XDst = 0;
    }
    if (!UpdateStretch(DstWidth, DstHeight, XSrc, YSrc, SrcWidth, SrcHeight)) return;
    const int64_t xStep = FixedStep(SrcWidth, DstWidth), yStep = FixedStep(SrcHeight, DstHeight);
    const int bw = Bitmap->GetWidth(), bh = Bitmap->GetHeight();
    const int i1 = int(std::max<int64_t>((int64_t(-YSrc) * FixedOne) / yStep, 0));
    const int i2 = int(
        std::min<int64_t>({(int64_t(Height - YSrc) * FixedOne) / yStep + 1, int64_t(DstHeight) - 1, int64_t(bh) - 1}));
    const int j1 = int(std::max<int64_t>((int64_t(-XSrc) * FixedOne) / xStep, 0));
    const int j2 = int(
        std::min<int64_t>({(int64_t(Width - XSrc) * FixedOne) / xStep + 1, int64_t(DstWidth) - 1, int64_t(bw) - 1}));
    for (int i = i1; i <= i2; ++i) {
        const int y = YDst + i;
        if (y >= bh) break;
        auto* row = static_cast<uint8_t*>(Bitmap->GetScanLine(y));
        const uint8_t* m = StretchRows[size_t(i)];
        for (int j = j1 + ((i + j1) & 1); j <= j2; j += 2) {
            const int x = XDst + j;
            if (x >= bw) break;
            if (Selected(m, j, BitsPerPixel)) continue;
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = 0x61;
        }
    }
}

} // namespace tess
