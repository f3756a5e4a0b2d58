#include "imaging/view/canvasbackground.h"

#include "imaging/view/viewunit.h"
#include "platform/classlib/colors.h"
#include "platform/gdi/gdi.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

#include <algorithm>

namespace tess {

namespace {

// Hatched view styles by ordinal, from rdbsSolid to rdbsDiagCross.
constexpr TBrushStyle kStyleBrushes[] = {bsSolid,     bsHorizontal, bsVertical, bsFDiagonal,
                                         bsBDiagonal, bsCross,      bsDiagCross};

void Fill(TCanvas* Canvas, const TRect& A, TColor Color, TBrushStyle Style = bsSolid) {
    Canvas->GetBrush()->SetColor(Color);
    Canvas->GetBrush()->SetStyle(Style);
    Canvas->FillRect(A);
}

void SolidPen(TCanvas* Canvas, TColor Color) {
    TPen* pen = Canvas->GetPen();
    pen->SetColor(Color);
    pen->SetStyle(psSolid);
    pen->SetMode(pmCopy);
    pen->SetWidth(1);
}

} // namespace

void RDDrawChessboardCanvas(TCanvas* Canvas, int X, int Y, int W, int H, int Size, TColor Color, TBrushStyle Brush) {
    if (!Canvas || W <= 0 || H <= 0) return;
    Size = std::max(Size, 1);
    TColor c = ColorToRGB(Color), inv = ~c & 0xFFFFFF;
    bool bandStartsInverse = true;
    for (int y = Y; y < Y + H; y += Size, bandStartsInverse = !bandStartsInverse) {
        bool inverse = bandStartsInverse;
        for (int x = X; x < X + W; x += Size, inverse = !inverse) {
            TRect cell = Rect(x, y, std::min(x + Size, X + W), std::min(y + Size, Y + H));
            Fill(Canvas, cell, inverse ? inv : c, Brush);
        }
    }
}

void RDDrawBackgroundCanvas(TCanvas* Canvas, const TRDBackgroundParams& P, TBrushStyle ChessBrush, int X, int Y, int W,
                            int H, const int ImgRect[4]) {
    if (!Canvas || W <= 0 || H <= 0) return;
    const TRect a = Rect(X, Y, X + W, Y + H);
    const TColor c = ColorToRGB(P.Color);
    const int il = ImgRect[0], it = ImgRect[1], ir = ImgRect[2], ib = ImgRect[3];
    const bool imageShown = ir - il >= 2 && ib - it >= 2;
    switch (P.Style) {
    case rdbsSolid:
    case rdbsHorizontal:
    case rdbsVertical:
    case rdbsFDiagonal:
    case rdbsBDiagonal:
    case rdbsCross:
    case rdbsDiagCross: Fill(Canvas, a, c, kStyleBrushes[P.Style]); break;
    case rdbsDiagonals:
        Fill(Canvas, a, c);
        SolidPen(Canvas, ~c & 0xFFFFFF);
        Canvas->MoveTo(X, Y);
        Canvas->LineTo(X + W, Y + H);
        Canvas->MoveTo(X + W, Y);
        Canvas->LineTo(X, Y + H);
        break;
    case rdbsCropped:
        Fill(Canvas, a, ColorToRGB(clBtnFace));
        if (imageShown) {
            RECT edge{il - GetSystemMetrics(SM_CXEDGE), it - GetSystemMetrics(SM_CYEDGE),
                      ir + GetSystemMetrics(SM_CXEDGE), ib + GetSystemMetrics(SM_CYEDGE)};
            DrawEdge(Canvas->GetHandle(), &edge, EDGE_SUNKEN, BF_RECT);
        }
        break;
    case rdbsCropShadow:
    case rdbsSoftShadow:
        // Their shades are worked out from the pixels beside the image, which a canvas does not give.
        if (P.Style == rdbsCropShadow) Fill(Canvas, a, c);
        break;
    case rdbsGradient: {
        RDGradientFillRect(a, Canvas->GetHandle(), c, P.GradientEnd, true);
        break;
    }
    case rdbsChessboard: RDDrawChessboardCanvas(Canvas, X, Y, W, H, P.ChessSize, c, ChessBrush); break;
    case rdbsPhotoLike:
        Fill(Canvas, a, 0xB0B0B0);
        SolidPen(Canvas, 0);
        Canvas->GetBrush()->SetStyle(bsClear);
        Canvas->Rectangle(il - 1, it - 1, ir + 1, ib + 1);
        RDDrawChessboardCanvas(Canvas, il, it, ir - il, ib - it, P.ChessSize, c, ChessBrush);
        break;
    }
}

} // namespace tess
