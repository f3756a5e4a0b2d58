#include "ui/controls/kitgauge.h"

#include "platform/classlib/colors.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cmath>

namespace tess::kitgauge {
namespace {

// Rounds half to the even neighbour, as the bar's arithmetic does.
int Nearest(double V) { return int(std::nearbyint(V)); }

void Solid(TCanvas* C, TColor Color, const TRect& R) {
    C->GetBrush()->SetStyle(bsSolid);
    C->GetBrush()->SetColor(Color);
    C->GetPen()->SetColor(Color);
    C->Rectangle(R);
}

struct TLevelColors {
    TColor From, To;
};

// A "fill": two halves across the bar's thickness, To..From then From..To.
void FillPair(TCanvas* C, const TRect& R, TLevelColors Colors, const TGaugeSettings& S) {
    if (R.right <= R.left || R.bottom <= R.top) return;
    bool horizontal = S.Orientation == TGaugeOrientation::goHorizontal;
    if (!S.ShowGradient) return Solid(C, Colors.From, R);
    if (horizontal) {
        int mid = R.top + (R.bottom - R.top) / 2;
        FillGaugeGradient(C, Colors.To, Colors.From, S.Steps, {R.left, R.top, R.right, mid}, true);
        FillGaugeGradient(C, Colors.From, Colors.To, S.Steps, {R.left, mid, R.right, R.bottom}, true);
    } else {
        int mid = R.left + (R.right - R.left) / 2;
        FillGaugeGradient(C, Colors.To, Colors.From, S.Steps, {R.left, R.top, mid, R.bottom}, false);
        FillGaugeGradient(C, Colors.From, Colors.To, S.Steps, {mid, R.top, R.right, R.bottom}, false);
    }
}

TLevelColors Level(const TGaugeSettings& S, int N) {
    switch (N) {
    case 0: return {S.Level0Color, S.Level0ColorTo};
    case 1: return {S.Level1Color, S.Level1ColorTo};
    case 2: return {S.Level2Color, S.Level2ColorTo};
    default: return {S.Level3Color, S.Level3ColorTo};
    }
}

// Segment rectangles along the bar: horizontal from a left edge, vertical up
// from a bottom edge.
TRect Segment(bool Horizontal, int Start, int Length, int W, int H) {
    if (Horizontal) return {Start, 1, Start + Length, H - 1};
    return {1, Start - Length, W - 1, Start};
}

void DrawZones(TCanvas* C, const TGaugeSettings& S, int W, int H, int Len) {
    const TColor bk[3] = {S.Level0BkColor, S.Level1BkColor, S.Level2BkColor};
    if (bk[0] == clNone && bk[1] == clNone && bk[2] == clNone) return;
    bool horizontal = S.Orientation == TGaugeOrientation::goHorizontal;
    int b0 = Nearest(S.Level1Perc / 100.0 * Len);
    int b1 = Nearest(Len * (S.Level2Perc - S.Level1Perc) / 100.0);
    int b2 = Len - b0 - b1;
    TRect z[3];
    if (horizontal) {
        z[0] = {2, 1, b0, H - 1};
        z[1] = Segment(true, z[0].right, b1, W, H);
        z[2] = Segment(true, z[1].right, b2, W, H);
    } else {
        z[0] = {1, H - b0 + 1, W - 1, H - 2};
        z[1] = Segment(false, z[0].top, b1, W, H);
        z[2] = Segment(false, z[1].top - 1, b2, W, H);
    }
    for (int i = 0; i < 3; ++i)
        if (bk[i] != clNone) Solid(C, bk[i], z[i]);
}

void DrawStacked(TCanvas* C, const TGaugeSettings& S, int P, int W, int H, int Len) {
    bool horizontal = S.Orientation == TGaugeOrientation::goHorizontal;
    bool more = P >= S.Level1Perc;
    int d0 = more ? Nearest(S.Level1Perc / 100.0 * Len) : Nearest(P / 100.0 * Len);
    TRect r0 = horizontal ? TRect{2, 1, d0, H - 1} : TRect{1, H - d0 + 1, W - 1, H - 2};
    FillPair(C, r0, Level(S, 0), S);
    if (!more) return;
    more = P >= S.Level2Perc;
    int d1 = more ? Nearest(Len * (S.Level2Perc - S.Level1Perc) / 100.0) : Nearest(Len * (P - S.Level1Perc) / 100.0);
    TRect r1 = horizontal ? Segment(true, r0.right, d1, W, H) : Segment(false, r0.top, d1, W, H);
    FillPair(C, r1, Level(S, 1), S);
    if (!more) return;
    int d2 = P == 100 ? Len - d0 - d1 : Nearest(Len * (P - S.Level2Perc) / 100.0);
    TRect r2 = horizontal ? Segment(true, r1.right, d2, W, H) : Segment(false, r1.top - 1, d2, W, H);
    FillPair(C, r2, Level(S, 2), S);
}

constexpr int kFirstBlock = 9; // the first block runs 2..9
constexpr int kBlockLength = 7;
constexpr int kBlockGap = 2;
constexpr int kLeastFill = 4; // the fill's far edge for the least progress

void DrawLevelled(TCanvas* C, const TGaugeSettings& S, int P, int W, int H, int Len) {
    bool horizontal = S.Orientation == TGaugeOrientation::goHorizontal;
    int level = P < S.Level1Perc ? 0 : P < S.Level2Perc ? 1 : P < 100 ? 2 : 3;
    TLevelColors colors = Level(S, level);
    double done = S.Fraction >= 0 ? std::min(S.Fraction, 1.0) : P / 100.0;
    int n = Nearest(done * Len);
    // Any progress the caller measured exactly shows, as a sliver at least.
    if (S.Fraction > 0) n = std::max(n, kLeastFill);
    if (S.CompletionSmooth) {
        FillPair(C, horizontal ? TRect{2, 2, n, H - 2} : TRect{2, H - n, W - 2, H - 2}, colors, S);
        return;
    }
    if (n < 2) return;
    if (n <= kFirstBlock) {
        FillPair(C, horizontal ? TRect{2, 2, n + 1, H - 2} : TRect{2, H - n - 1, W - 2, H - 2}, colors, S);
        return;
    }
    // Blocks along the bar: `edge` is the previous block's far edge.
    auto block = [&](int Edge, int Length) {
        if (horizontal) return TRect{Edge + kBlockGap, 2, Edge + kBlockGap + Length, H - 2};
        int bottom = Edge - kBlockGap;
        return TRect{2, std::max(2, bottom - Length), W - 2, bottom};
    };
    TRect r = horizontal ? TRect{2, 2, kFirstBlock, H - 2} : TRect{2, H - kFirstBlock, W - 2, H - 2};
    FillPair(C, r, colors, S);
    for (int i = 0; i < n / kFirstBlock - 1; ++i) {
        r = block(horizontal ? r.right : r.top, kBlockLength);
        FillPair(C, r, colors, S);
    }
    if (n % kFirstBlock > 2) FillPair(C, block(horizontal ? r.right : r.top, n % kFirstBlock - 1), colors, S);
}

void DrawAnimationWindow(TCanvas* C, const TGaugeSettings& S, int W, int H) {
    bool horizontal = S.Orientation == TGaugeOrientation::goHorizontal;
    int extent = (horizontal ? W : H) - 4;
    int a = extent < 1 ? 0 : Nearest(S.AnimationPosition / 100.0 * extent);
    if (horizontal) {
        Solid(C, S.BackgroundColor, {2, 1, std::max(2, a - 10), H - 1});
        Solid(C, S.BackgroundColor, {std::min(W - 2, a + 12), 2, W - 2, H - 2});
    } else {
        Solid(C, S.BackgroundColor, {2, 2, W - 2, std::max(2, a - 10)});
        Solid(C, S.BackgroundColor, {2, std::min(H - 2, a + 12), W - 2, H - 2});
    }
}

void DrawText(TCanvas* C, const TGaugeSettings& S, int W, int H) {
    C->GetBrush()->SetStyle(bsClear);
    if (S.Font != nullptr) C->SetFont(S.Font);
    std::string text = GaugeText(S);
    TSize size = C->TextExtent(text);
    bool horizontal = S.Orientation == TGaugeOrientation::goHorizontal;
    TFont rotated;
    if (!horizontal) {
        rotated.Assign(C->GetFont());
        rotated.SetOrientation(900);
        C->SetFont(&rotated);
    }
    int x = horizontal ? W / 2 - size.cx / 2 : W / 2 - size.cy / 2;
    int y = horizontal ? H / 2 - size.cy / 2 : H / 2 + size.cx / 2;
    // An edge in the background colour keeps the text readable where the fill
    // runs under it.
    TColor ink = C->GetFont()->GetColor();
    C->GetFont()->SetColor(S.BackgroundColor);
    for (TPoint d : {TPoint{-1, 0}, TPoint{1, 0}, TPoint{0, -1}, TPoint{0, 1}}) C->TextOut(x + d.x, y + d.y, text);
    C->GetFont()->SetColor(ink);
    C->TextOut(x, y, text);
}

} // namespace

std::string GaugeText(const TGaugeSettings& S) {
    if (!S.Format.empty()) {
        try {
            return tess::Format(S.Format, S.Position, S.Max);
        } catch (const EConvertError&) {
            return S.Format; // a format that does not fit two integers shows as it stands
        }
    }
    if (S.ShowPercentage) return std::to_string(S.Percentage) + "%";
    return std::to_string(S.Position);
}

void FillGaugeGradient(TCanvas* Canvas, TColor A, TColor B, int Steps, const TRect& R, bool HorizontalBar) {
    int n = std::max(1, Steps);
    TColor a = ColorToRGB(A), b = ColorToRGB(B);
    double step[3], start[3];
    for (int c = 0; c < 3; ++c) {
        start[c] = (a >> (8 * c)) & 0xFF;
        step[c] = (double((b >> (8 * c)) & 0xFF) - start[c]) / n;
    }
    double size = HorizontalBar ? double(R.bottom - R.top) / n : double(R.right - R.left) / n;
    Canvas->GetBrush()->SetStyle(bsSolid);
    for (int i = 0; i < n; ++i) {
        TColor color = 0;
        for (int c = 0; c < 3; ++c)
            color |= TColor(std::clamp(int(start[c]) + Nearest(i * step[c]), 0, 255)) << (8 * c);
        Canvas->GetBrush()->SetColor(color);
        Canvas->GetPen()->SetColor(color);
        int from = Nearest(i * size);
        int len = int(size) + 1;
        if (HorizontalBar) {
            int top = R.top + from;
            Canvas->Rectangle(R.left, top, R.right, std::min(R.bottom, top + len));
        } else {
            int left = R.left + from;
            Canvas->Rectangle(left, R.top, std::min(R.right, left + len), R.bottom);
        }
    }
}

void DrawGauge(TCanvas* Canvas, const TRect& Rect, const TGaugeSettings& Settings) {
    TGaugeSettings s = Settings;
    int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
    if (w <= 0 || h <= 0) return;
    bool horizontal = s.Orientation == TGaugeOrientation::goHorizontal;
    if (s.Rounded) Solid(Canvas, 0xFF00FF, Rect);
    if (s.Infinite) {
        s.Percentage = 100;
        s.Level1Perc = s.Level2Perc = 101;
    }
    int p = std::clamp(s.Percentage, 0, 100);
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(s.BackgroundColor);
    Canvas->GetPen()->SetColor(s.ShowBorder ? s.BorderColor : s.BackgroundColor);
    if (s.Rounded) Canvas->RoundRect(0, 0, w, h, 6, 6);
    else Canvas->Rectangle(0, 0, w, h);
    int len = (horizontal ? w : h) - 2;
    DrawZones(Canvas, s, w, h, len);
    if (s.Stacked) {
        if (p > 0) DrawStacked(Canvas, s, p, w, h, len);
    } else if (p > 0 || s.Fraction > 0) {
        DrawLevelled(Canvas, s, p, w, h, len);
    }
    if (s.Infinite) DrawAnimationWindow(Canvas, s, w, h);
    if (s.ShowPosition) DrawText(Canvas, s, w, h);
}

} // namespace tess::kitgauge
