#include "imaging/view/viewbackground.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/drawroutines.h"
#include "platform/classlib/colors.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

#include <algorithm>

namespace tess {

namespace {

TRGB ToRGB(TColor C) {
    TRGB r;
    r.R = uint8_t(C & 0xFF);
    r.G = uint8_t((C >> 8) & 0xFF);
    r.B = uint8_t((C >> 16) & 0xFF);
    return r;
}

struct TArea {
    int X1, Y1, X2, Y2; // exclusive right and bottom
    bool Empty() const { return X2 <= X1 || Y2 <= Y1; }
};

TArea Clip(TRDBitmap* Dest, int X, int Y, int W, int H) {
    return {std::max(X, 0), std::max(Y, 0), std::min(X + W, Dest->GetWidth()), std::min(Y + H, Dest->GetHeight())};
}

// The 8 x 8 hatch patterns, line pixels in the brush colour over white, by
// the style's ordinal (1..6), aligned to the image's origin as a brush is.
bool HatchAt(int Style, int X, int Y) {
    int x = X & 7, y = Y & 7;
    switch (Style) {
    case rdbsHorizontal: return y == 7;
    case rdbsVertical: return x == 7;
    case rdbsFDiagonal: return x == y;
    case rdbsBDiagonal: return x == 7 - y;
    case rdbsCross: return x == 7 || y == 7;
    case rdbsDiagCross: return x == y || x == 7 - y;
    default: return true;
    }
}

void FillArea(TRDBitmap* Dest, const TArea& A, TRGB C) {
    for (int y = A.Y1; y < A.Y2; ++y) std::fill_n(Dest->GetPixelPtr24(A.X1, y), A.X2 - A.X1, C);
}

void Line(TRDBitmap* Dest, int X1, int Y1, int X2, int Y2, TRGB C) {
    // A plain DDA; the end point is left out as a pen line leaves it.
    int dx = X2 - X1, dy = Y2 - Y1, n = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i < n; ++i) {
        int x = X1 + int(int64_t(dx) * i / n), y = Y1 + int(int64_t(dy) * i / n);
        if (x >= 0 && y >= 0 && x < Dest->GetWidth() && y < Dest->GetHeight()) Dest->SetPixel24(x, y, C);
    }
}

} // namespace

void RDDrawChessboard(TRDBitmap* Dest, int X, int Y, int W, int H, int Size, TColor Color) {
    TArea a = Clip(Dest, X, Y, W, H);
    if (a.Empty()) return;
    Size = std::max(Size, 1);
    TRGB c1 = ToRGB(Color), c2 = ToRGB(~Color & 0xFFFFFF);
    for (int y = a.Y1; y < a.Y2; ++y) {
        bool oddBand = ((y - Y) / Size) & 1;
        TRGB* p = Dest->GetPixelPtr24(a.X1, y);
        for (int x = a.X1; x < a.X2; ++x) *p++ = ((((x - X) / Size) & 1) != oddBand) ? c2 : c1;
    }
}

void RDGradientFillBitmap(TRDBitmap* Dest, int X, int Y, int W, int H, TColor C1, TColor C2, bool Vertical) {
    TArea a = Clip(Dest, X, Y, W, H);
    if (a.Empty()) return;
    TRGB s = ToRGB(C1), e = ToRGB(C2);
    int span = std::max((Vertical ? H : W) - 1, 1);
    auto at = [&](int i) {
        auto mix = [&](uint8_t u, uint8_t v) { return uint8_t(u + (int(v) - int(u)) * i / span); };
        TRGB c;
        c.R = mix(s.R, e.R);
        c.G = mix(s.G, e.G);
        c.B = mix(s.B, e.B);
        return c;
    };
    for (int y = a.Y1; y < a.Y2; ++y) {
        TRGB* p = Dest->GetPixelPtr24(a.X1, y);
        if (Vertical) std::fill_n(p, a.X2 - a.X1, at(y - Y));
        else
            for (int x = a.X1; x < a.X2; ++x) *p++ = at(x - X);
    }
}

void RDDrawBackground(TRDBitmap* Dest, const TRDBackgroundParams& P, int X, int Y, int W, int H, const int ImgRect[4]) {
    if (!Dest || Dest->GetPixelFormat() != rd24RGB) return;
    TArea a = Clip(Dest, X, Y, W, H);
    if (a.Empty()) return;
    TRGB c = ToRGB(P.Color);
    switch (P.Style) {
    case rdbsSolid: FillArea(Dest, a, c); break;
    case rdbsHorizontal:
    case rdbsVertical:
    case rdbsFDiagonal:
    case rdbsBDiagonal:
    case rdbsCross:
    case rdbsDiagCross: {
        TRGB white;
        white.R = white.G = white.B = 255;
        for (int y = a.Y1; y < a.Y2; ++y) {
            TRGB* p = Dest->GetPixelPtr24(a.X1, y);
            for (int x = a.X1; x < a.X2; ++x) *p++ = HatchAt(P.Style, x, y) ? c : white;
        }
        break;
    }
    case rdbsDiagonals: {
        FillArea(Dest, a, c);
        TRGB inv = ToRGB(~P.Color & 0xFFFFFF);
        Line(Dest, X, Y, X + W, Y + H, inv);
        Line(Dest, X + W, Y, X, Y + H, inv);
        break;
    }
    case rdbsGradient: RDGradientFillBitmap(Dest, X, Y, W, H, P.Color, P.GradientEnd, true); break;
    case rdbsChessboard: RDDrawChessboard(Dest, X, Y, W, H, P.ChessSize, P.Color); break;
    case rdbsPhotoLike: {
        TRGB grey;
        grey.R = grey.G = grey.B = 0xB0;
        FillArea(Dest, a, grey);
        int l = ImgRect[0] - 1, t = ImgRect[1] - 1, r = ImgRect[2], b = ImgRect[3];
        TRGB black;
        Line(Dest, l, t, r + 1, t, black);
        Line(Dest, r, t, r, b + 1, black);
        Line(Dest, r, b, l - 1, b, black);
        Line(Dest, l, b, l, t - 1, black);
        RDDrawChessboard(Dest, ImgRect[0], ImgRect[1], ImgRect[2] - ImgRect[0], ImgRect[3] - ImgRect[1], P.ChessSize,
                         P.Color);
        break;
    }
    case rdbsCropped: {
        FillArea(Dest, a, ToRGB(ColorToRGB(clBtnFace)));
        int l = ImgRect[0], t = ImgRect[1], r = ImgRect[2], b = ImgRect[3];
        if (r - l < 2 || b - t < 2) break;
        // A sunken edge just outside the image: dark outer and inner lines at the
        // top and left, light ones at the bottom and right.
        int ex = GetSystemMetrics(SM_CXEDGE), ey = GetSystemMetrics(SM_CYEDGE);
        TColor tl[2] = {ColorToRGB(clBtnShadow), ColorToRGB(cl3DDkShadow)};
        TColor br[2] = {ColorToRGB(clBtnHighlight), ColorToRGB(cl3DLight)};
        for (int i = 0; i < std::min({ex, ey, 2}); ++i) {
            int x1 = l - ex + i, y1 = t - ey + i, x2 = r + ex - 1 - i, y2 = b + ey - 1 - i;
            Line(Dest, x1, y2, x1, y1, ToRGB(tl[i]));
            Line(Dest, x1, y1, x2, y1, ToRGB(tl[i]));
            Line(Dest, x1, y2, x2 + 1, y2, ToRGB(br[i]));
            Line(Dest, x2, y2, x2, y1, ToRGB(br[i]));
        }
        break;
    }
    case rdbsCropShadow:
        FillArea(Dest, a, c);
        if (ImgRect[2] - ImgRect[0] >= 2 && ImgRect[3] - ImgRect[1] >= 2) {
            RDDrawRightShadow(Dest, ImgRect[2], ImgRect[1], ImgRect[2] + 5, ImgRect[3] + 3);
            RDDrawBottomShadow(Dest, ImgRect[0], ImgRect[3], ImgRect[2] + 4, ImgRect[3] + 5);
        }
        break;
    case rdbsSoftShadow:
        FillArea(Dest, a, c);
        if (ImgRect[2] - ImgRect[0] >= 2 && ImgRect[3] - ImgRect[1] >= 2)
            RDDrawSoftShadow(Dest, ImgRect[0], ImgRect[1], ImgRect[2], ImgRect[3]);
        break;
    default: FillArea(Dest, a, c); break;
    }
}

} // namespace tess
