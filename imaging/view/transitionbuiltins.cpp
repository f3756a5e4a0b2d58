// The transition effects the engine paints itself (1..30): blends and pushes on
// raw rows, wipes, slides and centre effects through the frame's canvas, and
// the two random reveals.
#include "imaging/view/transitions.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/utils.h"
#include "imaging/view/rododuzview.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/sysutils.h"

#include <cmath>
#include <cstring>

namespace tess {

namespace {

constexpr TColor EdgeLineColor = 255; // pure red

struct TFrame {
    TRDTransitionEffects& E;
    int W, H, P, Q;
    TCanvas* Canvas() { return E.FrameBitmap->GetCanvas(); }
    void DrawFrom() { Canvas()->Draw(0, 0, E.FromBitmap.get()); }
    void DrawTo() { Canvas()->Draw(0, 0, E.ToBitmap.get()); }
    void CopyOf(TBitmap* Source, int X, int Y, int Width, int Height) {
        BitBlt(Canvas()->GetHandle(), X, Y, Width, Height, Source->GetCanvas()->GetHandle(), X, Y, SRCCOPY);
    }
    void CopyTo(int X, int Y, int Width, int Height) { CopyOf(E.ToBitmap.get(), X, Y, Width, Height); }
    void EdgeLine(int X1, int Y1, int X2, int Y2) {
        Canvas()->GetPen()->SetColor(EdgeLineColor);
        Canvas()->MoveTo(X1, Y1);
        Canvas()->LineTo(X2, Y2);
    }
    void StretchInto(TBitmap* Source, int X, int Y, int Width, int Height) {
        HDC dc = Canvas()->GetHandle();
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, X, Y, Width, Height, Source->GetCanvas()->GetHandle(), 0, 0, W, H, SRCCOPY);
    }
    // Scales by progress as the fixed-point effects do: (v x f) shr 10.
    static int Part(int F, int V) { return int((uint32_t(F) * uint32_t(V)) >> 10); }
    static int Nearest(double V) { return int(std::nearbyint(V)); }
};

// frame = (a x (1024 - p) + b x p) shr 10 per channel; a null row stands for the colour.
void Blend(TFrame& F, const std::vector<uint8_t*>* A, const std::vector<uint8_t*>* B, TRGB Colour, int P) {
    const uint32_t p = uint32_t(P), q = uint32_t(RDProgressFull - P);
    const uint8_t bgr[3] = {Colour.B, Colour.G, Colour.R};
    const size_t n = size_t(F.W) * 3;
    std::vector<uint8_t> solid(n);
    for (size_t i = 0; i < n; ++i) solid[i] = bgr[i % 3];
    for (int y = 0; y < F.H; ++y) {
        const uint8_t* a = A ? (*A)[size_t(y)] : solid.data();
        const uint8_t* b = B ? (*B)[size_t(y)] : solid.data();
        uint8_t* d = F.E.FrameRows[size_t(y)];
        for (size_t i = 0; i < n; ++i) d[i] = uint8_t((a[i] * q + b[i] * p) >> 10);
    }
}

TRGB FadeColour(TFrame& F) { return RDColorToRGB(F.E.View->GetBackground()); }

// Each row: Left pixels from one row at LeftFrom, the rest from another at RightFrom.
void SplitRows(TFrame& F, const std::vector<uint8_t*>& L, int LeftCount, int LeftFrom, const std::vector<uint8_t*>& R,
               int RightFrom) {
    for (int y = 0; y < F.H; ++y) {
        uint8_t* d = F.E.FrameRows[size_t(y)];
        std::memcpy(d, L[size_t(y)] + size_t(LeftFrom) * 3, size_t(LeftCount) * 3);
        std::memcpy(d + size_t(LeftCount) * 3, R[size_t(y)] + size_t(RightFrom) * 3, size_t(F.W - LeftCount) * 3);
    }
}

// Rows 0..Count-1 from one table starting at TopFrom, the rest from another starting at BottomFrom.
void SplitColumns(TFrame& F, const std::vector<uint8_t*>& T, int Count, int TopFrom, const std::vector<uint8_t*>& B,
                  int BottomFrom) {
    const size_t len = size_t(RDBitmapRowLen(F.W, 24, 32));
    for (int y = 0; y < F.H; ++y) {
        const uint8_t* s = y < Count ? T[size_t(TopFrom + y)] : B[size_t(BottomFrom + y - Count)];
        std::memcpy(F.E.FrameRows[size_t(y)], s, len);
    }
}

void RandomPoints(TFrame& F) {
    const size_t len = size_t(RDBitmapRowLen(F.W, 24, 32));
    if (F.E.Progress == 0) {
        // The rows lie bottom-up in one block: the bottom row starts it.
        std::memcpy(F.E.FrameRows[size_t(F.H - 1)], F.E.FromRows[size_t(F.H - 1)], len * size_t(F.H));
        return;
    }
    int n = TFrame::Nearest(double(int64_t(F.W) * F.P) * (F.P / 180.0) / 1024);
    int fresh = n - F.E.RevealedCount;
    F.E.RevealedCount = n;
    for (int y = 0; y < F.H; ++y)
        for (int k = 0; k < fresh; ++k) {
            size_t x = size_t(Random(F.W)) * 3;
            std::memcpy(F.E.FrameRows[size_t(y)] + x, F.E.ToRows[size_t(y)] + x, 3);
        }
}

void RandomBoxes(TFrame& F) {
    if (F.E.Progress == 0) {
        F.DrawFrom();
        return;
    }
    int n = TFrame::Nearest(double((int64_t(F.W) * F.H / 64) * F.P) * (F.P / 180.0) / 1024);
    int fresh = n - F.E.RevealedCount;
    F.E.RevealedCount = n;
    for (int k = 0; k < fresh; ++k) {
        int x = Random(F.W) & ~7;
        int y = Random(F.H) & ~7;
        F.CopyTo(x, y, 8, 8);
    }
}

void PaintEffect(TFrame& F, int N) {
    const int W = F.W, H = F.H, p = F.P, q = F.Q;
    auto& e = F.E;
    // The wipes and slides build on the frame that the step with p = 0 laid down.
    bool fromFirst = (N >= 5 && N <= 16) || N == 27 || N == 29;
    if (fromFirst && p == 0) F.DrawFrom();
    switch (N) {
    case 1: Blend(F, &e.FromRows, &e.ToRows, {}, p); break;
    case 2: Blend(F, &e.FromRows, nullptr, FadeColour(F), p); break;
    case 3: Blend(F, nullptr, &e.ToRows, FadeColour(F), p); break;
    case 4:
        if (p < 512) Blend(F, &e.FromRows, nullptr, FadeColour(F), 2 * p);
        else Blend(F, nullptr, &e.ToRows, FadeColour(F), 2 * p - RDProgressFull);
        break;
    case 5:
    case 6:
        F.CopyTo(0, 0, TFrame::Part(p, W), H);
        if (N == 6) F.EdgeLine(TFrame::Part(p, W), 0, TFrame::Part(p, W), H);
        break;
    case 7:
    case 8: {
        int x = TFrame::Nearest(W * q / 1024.0);
        F.CopyTo(x, 0, TFrame::Nearest(p * W / 1024.0), H);
        if (N == 8) F.EdgeLine(x, 0, x, H);
        break;
    }
    case 9:
    case 10: {
        int y = TFrame::Nearest(p * H / 1024.0);
        F.CopyTo(0, 0, W, y);
        if (N == 10) F.EdgeLine(0, y, W, y);
        break;
    }
    case 11:
    case 12: {
        int y = TFrame::Nearest(H * q / 1024.0);
        F.CopyTo(0, y, W, TFrame::Nearest(p * H / 1024.0));
        if (N == 12) F.EdgeLine(0, y, W, y);
        break;
    }
    case 13: F.Canvas()->Draw(-TFrame::Part(q, W), -TFrame::Part(q, H), e.ToBitmap.get()); break;
    case 14: F.Canvas()->Draw(TFrame::Part(q, W), -TFrame::Part(q, H), e.ToBitmap.get()); break;
    case 15: F.Canvas()->Draw(-TFrame::Part(q, W), TFrame::Part(q, H), e.ToBitmap.get()); break;
    case 16: F.Canvas()->Draw(TFrame::Part(q, W), TFrame::Part(q, H), e.ToBitmap.get()); break;
    case 17: {
        int c = TFrame::Part(p, W);
        SplitRows(F, e.ToRows, c, W - c, e.FromRows, 0);
        break;
    }
    case 18: SplitRows(F, e.ToRows, TFrame::Part(p, W), 0, e.FromRows, 0); break;
    case 19: {
        int c = TFrame::Part(q, W);
        SplitRows(F, e.FromRows, c, W - c, e.ToRows, 0);
        break;
    }
    case 20: SplitRows(F, e.FromRows, TFrame::Part(q, W), 0, e.ToRows, 0); break;
    case 21: {
        int n = TFrame::Part(p, H);
        SplitColumns(F, e.ToRows, n, H - n, e.FromRows, 0);
        break;
    }
    case 22: SplitColumns(F, e.ToRows, TFrame::Part(p, H), 0, e.FromRows, 0); break;
    case 23: {
        int n = TFrame::Part(q, H);
        SplitColumns(F, e.FromRows, n, H - n, e.ToRows, 0);
        break;
    }
    case 24: {
        int n = TFrame::Part(q, H);
        SplitColumns(F, e.FromRows, n, H - n, e.ToRows, n);
        break;
    }
    case 25: RandomPoints(F); break;
    case 26: RandomBoxes(F); break;
    case 27:
        F.CopyTo(W / 2 - TFrame::Part(p, W / 2), H / 2 - TFrame::Part(p, H / 2), TFrame::Part(p, W),
                 TFrame::Part(p, H));
        break;
    case 28:
        F.DrawTo();
        F.CopyOf(e.FromBitmap.get(), W / 2 - TFrame::Part(q, W / 2), H / 2 - TFrame::Part(q, H / 2), TFrame::Part(q, W),
                 TFrame::Part(q, H));
        break;
    case 29:
        F.StretchInto(e.ToBitmap.get(), W / 2 - TFrame::Part(p, W / 2), H / 2 - TFrame::Part(p, H / 2),
                      TFrame::Part(p, W), TFrame::Part(p, H));
        break;
    case 30:
        F.DrawTo();
        F.StretchInto(e.FromBitmap.get(), W / 2 - TFrame::Part(q, W / 2), H / 2 - TFrame::Part(q, H / 2),
                      TFrame::Part(q, W), TFrame::Part(q, H));
        break;
    default: break;
    }
}

} // namespace

void RDPaintBuiltinEffect(TRDTransitionEffects& E, int N, int P) {
    const int W = E.FrameWidth, H = E.FrameHeight;
    // Rows must match the frame; a progress outside 0..1024 would index past them.
    if (W <= 0 || H <= 0 || int(E.FrameRows.size()) != H || int(E.FromRows.size()) != H || int(E.ToRows.size()) != H ||
        P < 0 || P > RDProgressFull)
        return;
    TFrame f{E, W, H, P, RDProgressFull - P};
    PaintEffect(f, N);
}

} // namespace tess
