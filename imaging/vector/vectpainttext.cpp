// Drawing of the objects that write text or measures: text objects (straight
// or along a curve), memos, the label of a label line, rulers and angles.
#include "imaging/core/canvas.h"
#include "imaging/core/geometry.h"
#include "imaging/core/loadmeter.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/textcontrol.h"
#include "imaging/vector/vectpaintstate.h"
#include "imaging/vector/vectunit.h"
#include "platform/classlib/colors.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tess {

namespace {

// lfQuality of each font quality, in the order of TRDVectFontQuality.
constexpr std::array<uint8_t, 7> kFontQuality{ANTIALIASED_QUALITY, CLEARTYPE_QUALITY, CLEARTYPE_NATURAL_QUALITY,
                                              DEFAULT_QUALITY,     DRAFT_QUALITY,     NONANTIALIASED_QUALITY,
                                              PROOF_QUALITY};
// Graduated rulers draw no more ticks than this, and none closer than two
// target pixels: a small unit must not make a repaint endless.
constexpr int kMaxRulerTicks = 20000;
constexpr double kMinTickStep = 2.0;
constexpr double kMinLabelStep = 24.0;

uint8_t MeasureCharset() { return RDVectMeasureCharset(); }

int RoundI(double V) { return int(std::lround(std::clamp(V, -1e9, 1e9))); }

TColor TextColor(const TRDVectDraw&, const TRDVectObject& O) { return ColorToRGB(O.PenColor); }

void ClearBrush(TRDCanvas& C) { C.GetBrush()->SetStyle(bsClear); }

std::string FormatValue(double V, int Digits) { return RDVectFormatValue(V, Digits); }

} // namespace

// Measures are written in Greek letters on a Greek system.
uint8_t RDVectMeasureCharset() { return RDVectSystemCharset() == GREEK_CHARSET ? GREEK_CHARSET : 0; }

std::string RDVectFormatValue(double V, int Digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(Digits, 0, 18), std::isfinite(V) ? V : 0.0);
    return buf;
}

TRDVectFont::TRDVectFont(TCanvas* Canvas, const TRDVectObject& O, double Zoom, int Height0, int Escapement, int MinSize,
                         uint8_t Charset)
    : FCanvas(Canvas) {
    if (O.LogFont) FLog = *O.LogFont;
    else std::memcpy(FLog.lfFaceName, "Arial", 6);
    FLog.lfFaceName[sizeof(FLog.lfFaceName) - 1] = 0; // a stored name may lack its end
    int h = FLog.lfHeight == 0 ? Height0 : RoundI(std::abs(double(FLog.lfHeight)) * Zoom);
    h = std::clamp(h, MinSize, 4096);
    FLog.lfHeight = FLog.lfHeight > 0 ? h : -h;
    if (FLog.lfHeight == 0) FLog.lfHeight = -std::max(MinSize, 1);
    FLog.lfWidth = RoundI(std::clamp(double(FLog.lfWidth), -4096.0, 4096.0) * Zoom);
    FLog.lfEscapement = FLog.lfOrientation = Escapement;
    FLog.lfQuality = kFontQuality[O.FontQuality % kFontQuality.size()];
    if (Charset) FLog.lfCharSet = Charset;
    FFont = CreateFontIndirect(&FLog);
    if (FFont) Canvas->GetFont()->SetHandle(FFont);
}

TRDVectFont::~TRDVectFont() {
    FCanvas->GetFont()->SetName("Arial");
    if (FFont) DeleteObject(FFont);
}

// ---- text objects

namespace {

void DrawCurveText(TRDVectDraw& D, TRDCanvas& C, const TRDVectObject& O, const TRect& Box) {
    const double bw = Box.right - Box.left, bh = Box.bottom - Box.top;
    std::vector<std::pair<double, double>> pts;
    for (const TRDDoublePoint& p : O.CurvePoints) {
        const double x = std::isfinite(p.X) ? std::clamp(p.X, -1e4, 1e4) : 0;
        const double y = std::isfinite(p.Y) ? std::clamp(p.Y, -1e4, 1e4) : 0;
        pts.emplace_back(Box.left + x * bw, Box.top + y * bh);
    }
    double total = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        total += std::hypot(pts[i].first - pts[i - 1].first, pts[i].second - pts[i - 1].second);
    const int n = int(O.Text.size());
    const double step = n > 0 ? std::round(total / n) : 0;
    HDC dc = C.GetHandle();
    const UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_CENTER);
    int lastAngle = INT32_MIN;
    std::unique_ptr<TRDVectFont> font;
    // Each character's extent in the font of the turn, measured once.
    std::array<TSize, 256> extents;
    std::array<bool, 256> measured{};
    size_t seg = 1;
    double along = 0, segStart = 0; // distance walked, distance at the start of seg
    // A load that refused the drawing writes no more of it.
    for (int i = 0; i < n && seg < pts.size() && !RDLoadRefused(); ++i) {
        const double want = i * step;
        double len = 0;
        while (seg < pts.size()) {
            len = std::hypot(pts[seg].first - pts[seg - 1].first, pts[seg].second - pts[seg - 1].second);
            if (segStart + len >= want || seg + 1 == pts.size()) break;
            segStart += len;
            ++seg;
        }
        along = want;
        const double t = len > 0 ? std::clamp((along - segStart) / len, 0.0, 1.0) : 0;
        const auto& p0 = pts[seg - 1];
        const auto& p1 = pts[seg];
        const int x = RoundI(p0.first + (p1.first - p0.first) * t), y = RoundI(p0.second + (p1.second - p0.second) * t);
        int angle = O.CurveAngle;
        if (angle == -10) {
            const double dx = p1.first - p0.first, dy = p1.second - p0.second;
            angle = dx == 0 ? (dy > 0 ? 2700 : 900) : RoundI(-std::atan2(dy, dx) * 1800 / M_PI);
        }
        if (angle != lastAngle) {
            font.reset();
            font = std::make_unique<TRDVectFont>(D.Surface->GetCanvas(), O, D.ZY, RoundI(bh), angle, 1);
            D.Surface->GetCanvas()->GetFont()->SetColor(TextColor(D, O));
            lastAngle = angle;
            measured.fill(false);
        }
        const std::string ch(1, O.Text[size_t(i)]);
        C.TextOut(x, y, ch);
        const uint8_t k = uint8_t(ch[0]);
        if (!measured[k]) extents[k] = C.TextExtent(ch), measured[k] = true;
        const TSize e = extents[k];
        D.Widen(x - e.cx, y - e.cy);
        D.Widen(x + e.cx, y + e.cy);
    }
    SetTextAlign(dc, oldAlign);
}

} // namespace

void RDVectDrawText(TRDVectDraw& D, TRDCanvas& C, const TRDVectObject& O, int hobj) {
    if (O.Text.empty()) return;
    const TPoint a = D.To(O.X1, O.Y1), b = D.To(O.X2, O.Y2);
    const TRect box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    D.Widen(box.left, box.top);
    D.Widen(box.right, box.bottom);
    if (hobj == D.Opt.EditingObject && hobj >= 0) {
        ClearBrush(C);
        C.Rectangle(box.left - 1, box.top - 1, box.right + 2, box.bottom + 2);
        return;
    }
    if (!O.CurvePoints.empty()) {
        DrawCurveText(D, C, O, box);
        return;
    }
    C.Rectangle(box.left, box.top, box.right + 1, box.bottom + 1);
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    const int esc = O.LogFont ? O.LogFont->lfEscapement : 0;
    TRDVectFont font(D.Surface->GetCanvas(), O, D.ZY, bh, esc, 1);
    D.Surface->GetCanvas()->GetFont()->SetColor(TextColor(D, O));
    const TSize e = C.TextExtent(O.Text);
    const double q = esc * M_PI / 1800, s = std::sin(q), c = std::cos(q);
    const int allowance = O.PenStyle != psClear ? RoundI(D.ZX * (std::clamp(O.PenWidth, 0, 4096) + 1)) : 0;
    int dx;
    switch (O.TextAlign) {
    case vaLeft: dx = std::abs(RoundI(s * e.cy)) + allowance; break;
    case vaRight: dx = RoundI(bw - c * e.cx) - allowance; break;
    default: dx = RoundI((bw - c * e.cx - s * e.cy) / 2); break;
    }
    const int dy = RoundI((bh - c * e.cy + s * e.cx) / 2);
    ClearBrush(C);
    C.TextRect(TRect{box.left, box.top, box.right + 1, box.bottom + 1}, box.left + dx, box.top + dy, O.Text);
}

void RDVectSetUpMemo(TRDTextControl& Memo, const TRDVectObject& O, double Zoom, bool KeepColors) {
    Memo.Zoom = Zoom;
    for (size_t i = 0; i < Memo.Margins.size(); ++i) Memo.Margins[i] = RDVectSoundMargin(O.MemoMargins[i]);
    if (O.LogFont) {
        Memo.Font->SetName(
            std::string(O.LogFont->lfFaceName, ::strnlen(O.LogFont->lfFaceName, sizeof(O.LogFont->lfFaceName))));
        TFontStyles st{};
        if (O.LogFont->lfWeight >= 700) st |= fsBold;
        if (O.LogFont->lfItalic) st |= fsItalic;
        if (O.LogFont->lfUnderline) st |= fsUnderline;
        if (O.LogFont->lfStrikeOut) st |= fsStrikeOut;
        Memo.Font->SetStyle(st);
        Memo.Font->SetHeight(std::clamp(int(O.LogFont->lfHeight), -4096, 4096));
    }
    Memo.Font->SetColor(ColorToRGB(O.PenColor));
    Memo.TextBrush->SetColor(ColorToRGB(O.BrushColor));
    Memo.TextBrush->SetStyle(O.MemoFillStyle <= bsDiagCross ? TBrushStyle(O.MemoFillStyle) : bsClear);
    Memo.Alignment = O.TextAlign;
    Memo.FrameBrush->SetColor(ColorToRGB(O.BrushColor));
    Memo.FrameBrush->SetStyle(O.BrushStyle <= bsDiagCross ? TBrushStyle(O.BrushStyle) : bsClear);
    Memo.KeepColors = KeepColors;
    Memo.SetFixedFormat(O.MemoFixedFormat != 0);
    Memo.AutoHeight = O.AutoSize != 0;
    Memo.LineSpacing = std::clamp(O.MemoLineSpacing, -1000, 1000);
    Memo.FramePen->SetColor(ColorToRGB(O.MemoBorderColor));
    Memo.FramePen->SetStyle(O.MemoBorderStyle <= psInsideFrame ? TPenStyle(O.MemoBorderStyle) : psSolid);
    Memo.FixedCharHeight = std::clamp(O.MemoCharHeight, 0, 4096);
    Memo.PrepareText();
}

void RDVectDrawMemo(TRDVectDraw& D, TRDCanvas& C, TRDVectObject& O, int hobj) {
    const TPoint a = D.To(O.X1, O.Y1), b = D.To(O.X2, O.Y2);
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    D.Widen(x, y);
    D.Widen(std::max(a.x, b.x), std::max(a.y, b.y));
    if (hobj == D.Opt.EditingObject && hobj >= 0) return; // the editor draws it
    // Every character is laid out, its format found and its place taken, whether it shows or not.
    if (!RDLoadWorkAllowed(TRDLoadWork::Glyph, int64_t(O.Text.size()))) return;
    TRDTextControl memo(nullptr);
    memo.Text = std::move(O.Text);
    memo.Formats = std::move(O.MemoFormats);
    if (O.MemoCharFormats) memo.CharFormats = std::move(*O.MemoCharFormats);
    RDVectSetUpMemo(memo, O, D.ZY, D.AlphaPass);
    const int w = int(std::min<int64_t>(std::abs(int64_t(O.X2) - O.X1), kVectPaintCoordLimit));
    const int h = int(std::min<int64_t>(std::abs(int64_t(O.Y2) - O.Y1), kVectPaintCoordLimit));
    memo.LayoutAndDraw(&C, x, y, w + 1, h + 1);
    O.Text = std::move(memo.Text);
    O.MemoFormats = std::move(memo.Formats);
    if (O.MemoCharFormats) *O.MemoCharFormats = std::move(memo.CharFormats);
}

void RDVectDrawLabel(TRDVectDraw& D, TRDCanvas& C, const TRDVectObject& O) {
    if (O.Text.empty()) return;
    const bool atEnd = O.LabelPosition == 1;
    const TPoint anchor = atEnd ? D.To(O.X2, O.Y2) : D.To(O.X1, O.Y1);
    const TPoint far = atEnd ? D.To(O.X1, O.Y1) : D.To(O.X2, O.Y2);
    const int esc = O.LogFont ? O.LogFont->lfEscapement : 0;
    TRDVectFont font(D.Surface->GetCanvas(), O, D.ZY, 13, esc, 1);
    D.Surface->GetCanvas()->GetFont()->SetColor(TextColor(D, O));
    const TSize e = C.TextExtent(O.Text);
    const int tw = e.cx, th = e.cy;
    TRect r{anchor.x, anchor.y, anchor.x + tw, anchor.y + th};
    if (far.x > anchor.x) r.left -= tw, r.right -= tw;
    if (far.y > anchor.y) r.top -= th, r.bottom -= th;
    const double q = esc * M_PI / 1800, s = std::sin(q), c = std::cos(q);
    int dx;
    switch (O.TextAlign) {
    case vaLeft: dx = std::abs(RoundI(s * th)); break;
    case vaRight: dx = RoundI(tw - c * tw); break;
    default: dx = RoundI(tw - c * tw - s * th) / 2; break;
    }
    const int dy = RoundI((th - c * th + s * tw) / 2);
    RDVectApplyBrush(C, O.LabelBrushColor, O.LabelBrushStyle, O.Transparency);
    C.GetPen()->SetStyle(O.LabelShape != vlsNone ? psSolid : psClear);
    switch (O.LabelShape) {
    case vlsRoundRect: C.RoundRect(r.left, r.top, r.right + 1, r.bottom + 1, 10, 10); break;
    case vlsEllipse: C.Ellipse(r.left, r.top - th, r.right + 1, r.bottom + th + 1); break;
    default: C.Rectangle(r.left, r.top, r.right + 1, r.bottom + 1); break;
    }
    ClearBrush(C);
    C.TextRect(TRect{r.left, r.top, r.right + 1, r.bottom + 1}, r.left + dx, r.top + dy, O.Text);
    D.Widen(r.left, r.top - (O.LabelShape == vlsEllipse ? th : 0));
    D.Widen(r.right, r.bottom + (O.LabelShape == vlsEllipse ? th : 0));
    D.Record->LabelRect = TRect{D.FromX(r.left), D.FromY(r.top), D.FromX(r.right), D.FromY(r.bottom)};
}

// ---- measures

void RDVectDrawRuler(TRDVectDraw& D, TRDCanvas& C, const TRDVectObject& O, TPoint A, TPoint B) {
    if (A.x == B.x && A.y == B.y) return;
    C.GetPen()->SetStyle(psSolid);
    C.GetPen()->SetMode(pmCopy);
    C.GetPen()->SetWidth(float(std::clamp(O.PenWidth, 1, kVectPaintMaxPen)));
    ClearBrush(C);
    C.DrawLine(A.x, A.y, B.x, B.y);
    D.Widen(A.x, A.y);
    D.Widen(B.x, B.y);
    double fx = 1, fy = 1;
    std::string unit = "pixels";
    if (D.Opt.RulerUnit) D.Opt.RulerUnit(O.RulerUnit, fx, fy, unit);
    const double dx = B.x - A.x, dy = B.y - A.y, len = std::hypot(dx, dy);
    const double ux = dx / len, uy = dy / len; // along the line
    const double nx = -uy, ny = ux;            // across it
    const int size = std::max(3, RoundI(std::abs(O.LogFont ? O.LogFont->lfHeight : 13) * D.ZY));
    if (O.RulerType == vrtGraduated || O.RulerType > vrtTextAtEnd) {
        // Graduated: a tick every tenth of a unit, in target pixels along the line.
        const double tenthX = fx > 0 ? 0.1 / fx * D.ZX : 0, tenthY = fy > 0 ? 0.1 / fy * D.ZY : 0;
        double step = std::hypot(ux * tenthX, uy * tenthY);
        if (!std::isfinite(step) || step <= 0) return;
        int stride = 1; // draw every stride-th tick when they crowd
        while (step * stride < kMinTickStep && stride < 1000000) stride *= 10;
        const TRect bounds{std::min(A.x, B.x), std::min(A.y, B.y), std::max(A.x, B.x), std::max(A.y, B.y)};
        TRDVectFont font(D.Surface->GetCanvas(), O, D.ZY, size, 0, 3, MeasureCharset());
        D.Surface->GetCanvas()->GetFont()->SetColor(ColorToRGB(O.PenColor));
        // Only the stretch of the line that crosses the surface gets ticks.
        double t0 = 0, t1 = len;
        const double m = 40 * std::max(D.ZX, D.ZY);
        const double lo[2] = {-m, -m}, hi[2] = {D.Surface->GetWidth() + m, D.Surface->GetHeight() + m};
        const double from[2] = {double(A.x), double(A.y)}, dir[2] = {ux, uy};
        for (int k = 0; k < 2; ++k) {
            if (dir[k] == 0) {
                if (from[k] < lo[k] || from[k] > hi[k]) return;
                continue;
            }
            double ta = (lo[k] - from[k]) / dir[k], tb = (hi[k] - from[k]) / dir[k];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta), t1 = std::min(t1, tb);
        }
        if (t0 > t1) return;
        const double unit = step * stride;
        int drawn = 0;
        int64_t lastLabel = INT64_MIN / 2;
        for (int64_t i = int64_t(std::floor(t0 / unit)) * stride;
             i * step < std::min(len, t1 + unit) && drawn < kMaxRulerTicks; i += stride, ++drawn) {
            const double px = A.x + ux * i * step, py = A.y + uy * i * step;
            if (px < bounds.left - 0.5 || px > bounds.right + 0.5 || py < bounds.top - 0.5 || py > bounds.bottom + 0.5)
                continue;
            const double l = i % 10 == 0 ? 12 : i % 5 == 0 ? 8 : 6;
            const int x1 = RoundI(px + nx * l * D.ZX), y1 = RoundI(py + ny * l * D.ZY);
            const int x2 = RoundI(px - nx * l * D.ZX), y2 = RoundI(py - ny * l * D.ZY);
            C.DrawLine(x1, y1, x2, y2);
            D.Widen(x1, y1);
            D.Widen(x2, y2);
            // Numbers that would overlap the previous one are left out.
            if (i % 10 == 0 && (i - lastLabel) * step >= kMinLabelStep) {
                lastLabel = i;
                const int tx = x2, ty = y2 + 20;
                C.TextOut(tx, ty, std::to_string(i / 10));
                D.Widen(tx - 15, ty - 15);
                D.Widen(tx + 15, ty + 15);
            }
        }
        return;
    }
    // Bars across both ends, then the length written along the line.
    const int bar = RoundI(9 * D.ZX);
    for (const TPoint& p : {A, B}) {
        const int x1 = RoundI(p.x + nx * bar), y1 = RoundI(p.y + ny * bar);
        const int x2 = RoundI(p.x - nx * bar), y2 = RoundI(p.y - ny * bar);
        C.DrawLine(x1, y1, x2, y2);
        D.Widen(x1, y1);
        D.Widen(x2, y2);
    }
    const double value = std::sqrt(std::pow(std::abs(dx) / D.ZX * fx, 2) + std::pow(std::abs(dy) / D.ZY * fy, 2));
    const double dir = RDLineAngle(A.x, A.y, B.x, B.y);
    double q = 2 * M_PI - dir;
    const bool upright = D.Opt.RulerTextUpright;
    if (upright && q > M_PI / 2 && q <= 3 * M_PI / 2) q -= M_PI;
    const bool backward = upright && dir > M_PI / 2 - 0.000001 && dir < 3 * M_PI / 2;
    std::string text = FormatValue(value, D.Opt.FloatDigits) + " " + unit;
    if (O.RulerType == vrtTextAtStart && backward) text = " " + text;
    if (O.RulerType == vrtTextAtEnd && !backward) text += " ";
    TRDVectFont font(D.Surface->GetCanvas(), O, D.ZY, size, RoundI(-q * 1800 / M_PI), 3, MeasureCharset());
    D.Surface->GetCanvas()->GetFont()->SetColor(ColorToRGB(O.PenColor));
    const int w = C.TextWidth(text), th = C.TextHeight(text);
    double along;
    TPoint from = A;
    switch (O.RulerType) {
    case vrtTextAtStart: along = 0, from = backward ? B : A; break;
    case vrtTextCentred: along = backward ? -(w + len) / 2 : (len - w) / 2; break;
    default: along = backward ? len - w : 0, from = backward ? B : A; break;
    }
    if (O.RulerType == vrtTextAtEnd && !backward) along = len - w;
    const double sgn = backward ? -1 : 1;
    const int tx = RoundI(from.x + ux * along * (O.RulerType == vrtTextCentred ? 1 : sgn));
    const int ty = RoundI(from.y + uy * along * (O.RulerType == vrtTextCentred ? 1 : sgn));
    C.TextOut(tx, ty, text);
    for (const auto& [cx, cy] : {std::pair{0.0, 0.0}, {double(w), 0.0}, {0.0, double(th)}, {double(w), double(th)}}) {
        const int x = RoundI(tx + cx * std::cos(-q) - cy * std::sin(-q)),
                  y = RoundI(ty + cx * std::sin(-q) + cy * std::cos(-q));
        D.Widen(x - 15, y - 15);
        D.Widen(x + 15, y + 15);
    }
}

void RDVectDrawAngle(TRDVectDraw& D, TRDCanvas& C, const TRDVectObject& O) {
    C.GetPen()->SetStyle(psSolid);
    C.GetPen()->SetMode(pmCopy);
    C.GetPen()->SetWidth(float(std::clamp(O.PenWidth, 1, kVectPaintMaxPen)));
    ClearBrush(C);
    std::vector<TPoint> arms;
    for (const TPoint& p : O.AnglePoints) {
        if (p.x == kVectUnset || p.y == kVectUnset) break;
        arms.push_back(D.To(p.x, p.y));
        D.Widen(arms.back().x, arms.back().y);
    }
    if (arms.size() > 1) C.Polyline(arms);
    if (arms.size() < 3) return;
    const TPoint p1 = arms[0], v = arms[1], p3 = arms[2];
    double deg = RDAngleAtVertex(p1.x, p1.y, v.x, v.y, p3.x, p3.y) * 180 / M_PI;
    const bool reversed = D.Opt.AngleBelow180 && deg >= 180;
    if (reversed) deg = 360 - deg;
    const int size = std::max(3, RoundI(std::abs(O.LogFont ? O.LogFont->lfHeight : 13) * D.ZY));
    TRDVectFont font(D.Surface->GetCanvas(), O, D.ZY, size, 0, 3, MeasureCharset());
    D.Surface->GetCanvas()->GetFont()->SetColor(ColorToRGB(O.PenColor));
    const std::string text = FormatValue(deg, D.Opt.FloatDigits) + "\xC2\xB0";
    C.TextOut(v.x, v.y, text);
    const TSize e = C.TextExtent(text);
    D.Widen(v.x + e.cx, v.y + e.cy);
    const int r =
        std::min(RoundI(std::hypot(p3.x - v.x, p3.y - v.y)) / 4, RoundI(std::hypot(p1.x - v.x, p1.y - v.y)) / 4);
    if (r <= 0) return;
    if (reversed) C.Arc(v.x - r, v.y - r, v.x + r, v.y + r, p3.x, p3.y, p1.x, p1.y);
    else C.Arc(v.x - r, v.y - r, v.x + r, v.y + r, p1.x, p1.y, p3.x, p3.y);
    D.Widen(v.x - r, v.y - r);
    D.Widen(v.x + r, v.y + r);
}

} // namespace tess
