#include "imaging/core/drawroutines.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/canvas.h"
#include "imaging/core/gaussianblur.h"
#include "imaging/core/pixelroutines.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/sysutils.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tess {

void RDDrawBevel(TCanvas* Canvas, int X1, int Y1, int X2, int Y2, TColor TopLeftColor, TColor BottomRightColor) {
    TPen* p = Canvas->GetPen();
    p->SetMode(pmCopy);
    p->SetStyle(psSolid);
    p->SetWidth(1);
    p->SetColor(TopLeftColor);
    Canvas->MoveTo(X1, Y2);
    Canvas->LineTo(X1, Y1);
    Canvas->LineTo(X2, Y1);
    p->SetColor(BottomRightColor);
    Canvas->MoveTo(X1, Y2);
    Canvas->LineTo(X2, Y2);
    Canvas->LineTo(X2, Y1);
}

void RDDrawBevelRDCanvas(TRDCanvas* Canvas, int X1, int Y1, int X2, int Y2, TColor TopLeftColor,
                         TColor BottomRightColor) {
    TRDPen* p = Canvas->GetPen();
    p->SetMode(pmCopy);
    p->SetStyle(psSolid);
    p->SetColor(TopLeftColor);
    Canvas->MoveTo(X1, Y2);
    Canvas->LineTo(X1, Y1);
    Canvas->LineTo(X2, Y1);
    p->SetColor(BottomRightColor);
    Canvas->MoveTo(X1, Y2);
    Canvas->LineTo(X2, Y2);
    Canvas->LineTo(X2, Y1);
}

namespace {

// Multiplies one pixel by K: in the rows when the pixel lies in them, else
// through the canvas (when there is one).
using TDarken = std::function<void(int X, int Y, double K)>;

TDarken DarkenOn(TCanvas* Canvas, TBitmap* Bitmap) {
    return [Canvas, Bitmap](int X, int Y, double K) {
        if (Bitmap && Bitmap->GetPixelFormat() == pf24bit && X >= 0 && Y >= 0 && X < Bitmap->GetWidth() &&
            Y < Bitmap->GetHeight()) {
            uint8_t* p = static_cast<uint8_t*>(Bitmap->GetScanLine(Y)) + 3 * size_t(X);
            for (int i = 0; i < 3; ++i) p[i] = uint8_t(p[i] * K);
        } else if (Canvas) {
            TColor c = Canvas->GetPixels(X, Y);
            if (c < 0) return;
            TRGB v = RDColorToRGB(c);
            v.R = uint8_t(v.R * K), v.G = uint8_t(v.G * K), v.B = uint8_t(v.B * K);
            Canvas->SetPixels(X, Y, RDSwapRB(v));
        }
    };
}

TDarken DarkenOn(TRDBitmap* Bitmap) {
    return [Bitmap](int X, int Y, double K) {
        if (!Bitmap || Bitmap->GetPixelFormat() != rd24RGB || X < 0 || Y < 0 || X >= Bitmap->GetWidth() ||
            Y >= Bitmap->GetHeight())
            return;
        TRGB* p = Bitmap->GetPixelPtr24(X, Y);
        p->R = uint8_t(p->R * K), p->G = uint8_t(p->G * K), p->B = uint8_t(p->B * K);
    };
}

double ShadowFactor(int Span, int I) {
    double t = double(Span - I) / (Span / 3.0);
    return std::exp(-0.1 - t * t / 6);
}

void RightShadow(const TDarken& D, int Left, int Top, int Right, int Bottom) {
    int w = Right - Left + 1;
    if (w < 1) return;
    for (int f = 0; f < w; ++f) {
        double k = ShadowFactor(w, f);
        for (int y = Top + w; y <= Bottom + f - w + 3; ++y) D(Left + f, y, k);
    }
}

void BottomShadow(const TDarken& D, int Left, int Top, int Right, int Bottom) {
    int h = Bottom - Top + 1;
    if (h < 1) return;
    for (int r = 0; r < h; ++r) {
        double k = ShadowFactor(h, r);
        for (int x = Left + h; x <= Right + r - h + 1; ++x) D(x, Top + r, k);
    }
}

void SoftShadow(const TDarken& D, int X1, int Y1, int X2, int Y2) {
    int w = X2 - X1, h = Y2 - Y1;
    if (w < 0 || h < 0) return;
    int mw = w + 11, mh = h + 11;
    TRDBitmap mask(mw, mh, rd8g);
    if (mask.IsEmpty()) return;
    mask.Fill(0);
    mask.FillRect(5, 5, w + 7, h + 7, 255);
    RDGaussianBlurGray8(mask, 0, 0, mw - 1, mh - 1, 2.5);
    for (int y = Y1 - 5; y <= Y2 + 5; ++y)
        for (int x = X1 - 5; x <= X2 + 5; ++x) {
            if (x >= X1 && x < X2 && y >= Y1 && y < Y2) continue;
            int u = x - (X1 - 5), v = y - (Y1 - 5);
            if (u < 0 || v < 0 || u >= mw || v >= mh) continue;
            D(x, y, 1 - mask.GetPixel8(u, v) / 255.0);
        }
}

} // namespace

void RDDrawRightShadow(TCanvas* Canvas, TBitmap* Bitmap, int Left, int Top, int Right, int Bottom) {
    RightShadow(DarkenOn(Canvas, Bitmap), Left, Top, Right, Bottom);
}
void RDDrawBottomShadow(TCanvas* Canvas, TBitmap* Bitmap, int Left, int Top, int Right, int Bottom) {
    BottomShadow(DarkenOn(Canvas, Bitmap), Left, Top, Right, Bottom);
}
void RDDrawRightShadow(TRDBitmap* Bitmap, int Left, int Top, int Right, int Bottom) {
    RightShadow(DarkenOn(Bitmap), Left, Top, Right, Bottom);
}
void RDDrawBottomShadow(TRDBitmap* Bitmap, int Left, int Top, int Right, int Bottom) {
    BottomShadow(DarkenOn(Bitmap), Left, Top, Right, Bottom);
}
void RDDrawSoftShadow(TBitmap* Bitmap, int X1, int Y1, int X2, int Y2) {
    if (Bitmap) SoftShadow(DarkenOn(nullptr, Bitmap), X1, Y1, X2, Y2);
}
void RDDrawSoftShadow(TRDBitmap* Bitmap, int X1, int Y1, int X2, int Y2) {
    SoftShadow(DarkenOn(Bitmap), X1, Y1, X2, Y2);
}

void RDGaussianProfile(int Count, double Low, double High, double Sigma, std::vector<double>& Values) {
    Values.assign(size_t(std::max(Count, 0)), 0);
    if (Count <= 0) return;
    double peak = 0;
    for (int k = 0; k < Count; ++k) {
        double t = 2.0 * k / Count - 1;
        Values[size_t(k)] = std::exp(-Sigma * Sigma * t * t / 2) / (Sigma * std::sqrt(2 * M_PI));
        peak = std::max(peak, Values[size_t(k)]);
    }
    for (double& v : Values) v = v / peak * (High - Low) + Low;
}

void RDMakeStripedBitmap(TBitmap* Bitmap, int Width, int Height) {
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(Width, Height);
    std::vector<double> p;
    RDGaussianProfile(4, 130, 255, 0.5, p);
    for (int y = 0; y < Height; ++y) {
        auto* row = static_cast<uint8_t*>(Bitmap->GetScanLine(y));
        if (row) std::fill_n(row, 3 * size_t(Width), uint8_t(p[size_t(y % 4)]));
    }
}

void RDMakeNoiseBitmap(TBitmap* Bitmap, int Width, int Height) {
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(Width, Height);
    std::vector<double> p;
    RDGaussianProfile(Width, 160, 208, 3, p);
    int c = 0;
    for (int y = 0; y < Height; ++y) {
        auto* row = static_cast<uint8_t*>(Bitmap->GetScanLine(y));
        int run = 0;
        for (int x = 0; x < Width && row; ++x) {
            std::fill_n(row + 3 * size_t(x), 3, uint8_t(c + int(p[size_t(x)])));
            ++run;
            if (Random(Width) + 100 < run) {
                c = Random(11);
                run = 0;
            }
        }
    }
}

int RDSetScrollInfo(HWND Wnd, int Bar, const SCROLLINFO& Info, bool Redraw, bool Flat) {
    return Flat ? FlatSB_SetScrollInfo(Wnd, Bar, Info, Redraw) : SetScrollInfo(Wnd, Bar, Info, Redraw);
}
int RDSetScrollRange(HWND Wnd, int Bar, int Min, int Max, bool Redraw, bool Flat) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    si.nMin = Min;
    si.nMax = Max;
    return RDSetScrollInfo(Wnd, Bar, si, Redraw, Flat);
}
int RDSetScrollPos(HWND Wnd, int Bar, int Pos, bool Redraw, bool Flat) {
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = Pos;
    return RDSetScrollInfo(Wnd, Bar, si, Redraw, Flat);
}
int RDSetScrollPage(HWND Wnd, int Bar, int Page, bool Redraw, bool Flat) {
    SCROLLINFO si;
    si.fMask = SIF_PAGE;
    si.nPage = UINT(Page);
    return RDSetScrollInfo(Wnd, Bar, si, Redraw, Flat);
}
bool RDEnableScrollBar(HWND Wnd, int Bar, UINT Arrows, bool Flat) {
    return Flat ? FlatSB_EnableScrollBar(Wnd, UINT(Bar), Arrows) : EnableScrollBar(Wnd, UINT(Bar), Arrows);
}
bool RDShowScrollBar(HWND Wnd, int Bar, bool Show, bool Flat) {
    return Flat ? FlatSB_ShowScrollBar(Wnd, Bar, Show) : ShowScrollBar(Wnd, Bar, Show);
}

} // namespace tess
