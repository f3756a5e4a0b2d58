// The metafile readers' drawing state: transforms, objects, paths and clip
// over a target DC, every shape flattened to polygons in target coordinates.

#include "platform/gdi/metafileplayer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

namespace tess::gdi {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr size_t kMaxSavedStates = 1024;
constexpr int kMaxPenWidth = 1 << 14;
constexpr int kMaxTextHeight = 4096;
// What a playback does beside what the drawing layer charges (gdiprivate.h)
// pays the load's meter in the same units: FillPixel units, about a
// nanosecond each, for points and regions, and DrawCall units for a figure's
// objects (bench: BM_MetafileWorkUnit).
//
// A point worked out of a curve costs about this many units; a path holds at
// most so many of them (64 MB).
constexpr int64_t kPointUnits = 16;
// Filling a figure, beside the call and the edge rows the drawing layer
// prices: each point's edge set up and sorted, about 30 ns (small ellipses,
// markers); a box has no edges. Stroking one: each point clipped and put in
// its run, a few nanoseconds (the drawing layer prices each line's set-up).
constexpr int64_t kFigurePointUnits = 32, kStrokePointUnits = 8;
constexpr size_t kMaxPathPoints = size_t(1) << 22;
// Text is priced before it is laid out (the drawing layer prices the glyphs'
// pixels, clipped, before it draws them), in nanoseconds here, paid as glyphs
// at the meter's price of one. Measured per output, per code point
// and per font, beside box fills (bench: BM_MetafileWorkUnit): an output costs
// about a microsecond whatever its text; a character whose glyph was laid out
// lately in the same font about 40 ns, one outside ASCII about 300 ns (the
// face's coverage and the fallback faces are looked up); a glyph not among the
// recent ones about 2 us (loaded from its face), and a font not made lately
// about 50 us, or 250 us for a face name not matched before.
constexpr int64_t kTextOutputUnits = 1024;
constexpr int64_t kAsciiCharUnits = 40;
// Laying a character out costs more as its glyph grows (its outline is
// scaled, and its metrics worked out, at that size): about a unit more for
// every 16 pixels of em (1 us a character at the largest size).
constexpr double kEmPixelsPerCharUnit = 16;
// Text wholly outside the clip is not laid out: it costs what reading it
// costs, a few units a character (its conversion to UTF-8 and its advances).
constexpr int64_t kSkippedCharUnits = 16;
// Bounds for where text can reach, before it is laid out: no advance is
// wider than this many ems, and no glyph reaches further than this many ems
// from its baseline or its advance (the drawing layer's em is at most 2000
// pixels high and 4000 wide).
constexpr double kMaxAdvanceEms = 4;
constexpr double kMaxReachEms = 4;
constexpr double kMaxEm = 2000, kMaxEmX = 4000, kDefaultEm = 12;
constexpr int64_t kOtherCharUnits = 320;
constexpr int64_t kNewGlyphUnits = 2048;
constexpr int64_t kNewFontUnits = 1 << 16;
constexpr int64_t kNewFaceUnits = 1 << 18;
// The glyphs counted as recent: fewer than the drawing layer keeps, so that
// a glyph priced as recent is one it still has.
constexpr size_t kRecentGlyphs = 4096;
// Fonts counted as made, as many as the drawing layer keeps made.
constexpr size_t kMadeFonts = 256;
// A box excluded from the clip is kept until the clip is used (its share
// of sorting them then); one cut to a box is found among the bands, and
// each band's ends trimmed, a few nanoseconds each.
constexpr int64_t kExcludedBoxUnits = 64, kClipBoxUnits = 256, kBandUnits = 4;
// Intervals and bands in a region: what a copy or a combination of it costs.
int64_t RegionSize(const Region& R) { return R.Intervals() + int64_t(R.Bands().size()); }

enum : int {
    kMMText = 1,
    kMMLoMetric = 2,
    kMMHiMetric = 3,
    kMMLoEnglish = 4,
    kMMHiEnglish = 5,
    kMMTwips = 6,
    kMMIsotropic = 7,
    kMMAnisotropic = 8
};

// Logical units per millimetre of the metric mapping modes.
double UnitsPerMm(int Mode) {
    switch (Mode) {
    case kMMLoMetric: return 10;
    case kMMHiMetric: return 100;
    case kMMLoEnglish: return 100 / 25.4;
    case kMMHiEnglish: return 1000 / 25.4;
    case kMMTwips: return 1440 / 25.4;
    default: return 0;
    }
}

int Int(double v) {
    if (!std::isfinite(v)) return 0;
    return int(std::clamp(std::lround(std::clamp(v, -1e12, 1e12)), -(1L << 30), 1L << 30));
}

// A segment count or width from a measure that may be huge or not a number.
int Bounded(double v, int Lo, int Hi) { return std::isfinite(v) ? int(std::clamp(v, double(Lo), double(Hi))) : Lo; }

bool AllFinite(const std::vector<PointF>& Pts) {
    return std::all_of(Pts.begin(), Pts.end(), [](PointF p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

struct ObjectHandle {
    HGDIOBJ h = nullptr;
    ~ObjectHandle() {
        if (h) DeleteObject(h);
    }
};

// Cuts the segment A-B to the box (left, top, right, bottom). True when some
// of it lies inside: A and B are then its ends there; false leaves them as they were.
bool ClipSegment(PointF& A, PointF& B, const double (&Box)[4]) {
    double t0 = 0, t1 = 1;
    const double dx = B.x - A.x, dy = B.y - A.y;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {A.x - Box[0], Box[2] - A.x, A.y - Box[1], Box[3] - A.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    const PointF a = A;
    if (t1 < 1) B = {a.x + t1 * dx, a.y + t1 * dy};
    if (t0 > 0) A = {a.x + t0 * dx, a.y + t0 * dy};
    return true;
}

// The code point of valid UTF-8 at S[I], with I moved past it.
char32_t NextCodePoint(const std::string& S, size_t& I) {
    const uint8_t c = uint8_t(S[I++]);
    if (c < 0x80) return c;
    const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t cp = c & (0x3F >> more);
    for (int k = 0; k < more && I < S.size(); ++k) cp = (cp << 6) | (uint8_t(S[I++]) & 0x3F);
    return cp;
}

// Saturating products of counts that files choose.
int64_t Times(int64_t A, int64_t B) {
    const double p = double(A) * double(B);
    return p >= 4.0e18 ? int64_t(4e18) : int64_t(p);
}

// Code points of UTF-8 text with the byte each starts at.
std::vector<size_t> CodePointStarts(const std::string& S) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < S.size(); ++i)
        if ((uint8_t(S[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

} // namespace

MFXform MFXform::Then(const MFXform& N) const {
    return {m11 * N.m11 + m12 * N.m21, m11 * N.m12 + m12 * N.m22,      m21 * N.m11 + m22 * N.m21,
            m21 * N.m12 + m22 * N.m22, dx * N.m11 + dy * N.m21 + N.dx, dx * N.m12 + dy * N.m22 + N.dy};
}

bool MFXform::Finite() const {
    for (double v : {m11, m12, m21, m22, dx, dy})
        if (!std::isfinite(v) || std::abs(v) > 1e15) return false;
    return true;
}

bool MFCheckDib(const uint8_t* Info, size_t InfoSize, const uint8_t* Bits, size_t BitsSize, MFDib& Out) {
    if (!Info || InfoSize < 40) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, Info, 40);
    if (h.biSize < 40 || h.biSize > InfoSize || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return false;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return false;
    size_t table = 0;
    if (bpp <= 8) table = 4 * (h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << bpp) : size_t(1) << bpp);
    else if (h.biCompression == BI_BITFIELDS && h.biSize < 52) table = 12;
    const size_t infoBytes = h.biSize + table;
    if (infoBytes > InfoSize) return false;
    if (!Bits) { // a packed DIB: the rows follow the table
        Bits = Info + infoBytes;
        BitsSize = InfoSize - infoBytes;
    }
    const int64_t stride = (int64_t(h.biWidth) * bpp + 31) / 32 * 4;
    const int64_t rows = std::abs(int64_t(h.biHeight));
    // Divided, not multiplied: the sides may be anything up to 2^31.
    if (rows > int64_t(BitsSize) / stride) return false;
    Out.info.assign((infoBytes + 3) / 4 + 1, 0);
    std::memcpy(Out.info.data(), Info, infoBytes);
    Out.bits = Bits;
    Out.rowBytes = size_t(stride * rows);
    return true;
}

MetaPlayer::MetaPlayer(HDC hdc) : FDC(hdc), FTarget(GetDC(hdc)) {
    if (!FTarget) {
        FDC = nullptr;
        return;
    }
    FSaved = ::tess::SaveDC(hdc);
    HRGN base = CreateRectRgn(0, 0, 0, 0);
    if (GetClipRgn(hdc, base) == 1) {
        if (auto r = GetAs<RegionObj>(base, Kind::Region)) FBaseClip = r->rgn;
    }
    DeleteObject(base);
    FDevOff = POINT{0, 0};
    LPtoDP(hdc, &FDevOff, 1);
    Surface* s = FTarget->Target();
    const int ox = FTarget->OffX(), oy = FTarget->OffY();
    FWindow = s ? RECT{-ox, -oy, s->width - ox, s->height - oy} : RECT{};
}

MetaPlayer::~MetaPlayer() {
    if (!FDC) return;
    ::tess::RestoreDC(FDC, FSaved);
}

// ---- Mapping ------------------------------------------------------------------

void MetaPlayer::SetMapMode(int Mode) {
    if (Mode < kMMText || Mode > kMMAnisotropic) return;
    st.mapMode = Mode;
}

void MetaPlayer::SetWindowExt(double X, double Y) {
    if (X != 0 && Y != 0 && std::isfinite(X) && std::isfinite(Y)) st.winExt = {X, Y};
}

void MetaPlayer::SetViewportExt(double X, double Y) {
    if (X != 0 && Y != 0 && std::isfinite(X) && std::isfinite(Y)) st.vpExt = {X, Y};
}

void MetaPlayer::SetWorldTransform(const MFXform& X) {
    if (X.Finite() && X.m11 * X.m22 - X.m12 * X.m21 != 0) st.world = X;
}

void MetaPlayer::ModifyWorldTransform(const MFXform& X, int Mode) {
    switch (Mode) {
    case 1: st.world = MFXform(); break;
    case 2: SetWorldTransform(X.Then(st.world)); break;
    case 3: SetWorldTransform(st.world.Then(X)); break;
    case 4: SetWorldTransform(X); break;
    default: break;
    }
}

MFXform MetaPlayer::Full() const {
    double sx = 1, sy = 1;
    if (double u = UnitsPerMm(st.mapMode); u > 0) {
        sx = pxPerMmX / u;
        sy = -pxPerMmY / u; // metric modes count upwards
    } else if (st.mapMode == kMMIsotropic || st.mapMode == kMMAnisotropic) {
        sx = st.vpExt.x / st.winExt.x;
        sy = st.vpExt.y / st.winExt.y;
        if (st.mapMode == kMMIsotropic) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    MFXform page{sx, 0, 0, sy, st.vpOrg.x - st.winOrg.x * sx, st.vpOrg.y - st.winOrg.y * sy};
    return st.world.Then(page).Then(playback);
}

double MetaPlayer::Scale() const {
    const MFXform t = Full();
    return std::sqrt(std::abs(t.m11 * t.m22 - t.m12 * t.m21));
}

// ---- Saved states -------------------------------------------------------------

bool MetaPlayer::SaveDC() {
    if (FStack.size() >= kMaxSavedStates) return false;
    TakeOutExcluded();
    FStack.push_back(st);
    return true;
}

void MetaPlayer::RestoreDC(int Relative) {
    const int64_t n = int64_t(FStack.size());
    const int64_t index = Relative < 0 ? n + Relative : int64_t(Relative) - 1;
    if (index < 0 || index >= n) return;
    FExcluded.clear(); // the state they were to change is gone
    st = std::move(FStack[size_t(index)]);
    FStack.resize(size_t(index));
    ApplyClip();
}

// ---- Geometry -------------------------------------------------------------------

std::vector<PointF> MetaPlayer::ArcPoints(double L, double T, double R, double B, double XS, double YS, double XE,
                                          double YE, bool Clockwise) {
    const double cx = (L + R) / 2, cy = (T + B) / 2, rx = std::abs(R - L) / 2, ry = std::abs(B - T) / 2;
    std::vector<PointF> pts;
    if (rx <= 0 || ry <= 0) return pts;
    const double a0 = std::atan2(-(YS - cy) / ry, (XS - cx) / rx);
    double a1 = std::atan2(-(YE - cy) / ry, (XE - cx) / rx);
    double sweep = Clockwise ? a0 - a1 : a1 - a0;
    while (sweep <= 1e-9) sweep += 2 * kPi;
    const MFXform t = Full();
    const double devRadius = std::max(rx, ry) * Scale();
    const int n = Bounded(sweep * devRadius / 2 + 8, 8, 2048);
    if (!Spend(n * kPointUnits)) return pts;
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + (Clockwise ? -sweep : sweep) * i / n;
        pts.push_back(t.Apply({cx + rx * std::cos(a), cy - ry * std::sin(a)}));
    }
    return pts;
}

// The points a curve is flattened to: one every three pixels of its control polygon.
static int BezierPoints(PointF P0, PointF P1, PointF P2, PointF P3) {
    const double len = std::hypot(P1.x - P0.x, P1.y - P0.y) + std::hypot(P2.x - P1.x, P2.y - P1.y) +
                       std::hypot(P3.x - P2.x, P3.y - P2.y);
    return Bounded(len / 3, 2, 512);
}

// Room for the curves of Pts (in device space, through T) flattened after
// Out's points: a record may hold a hundred thousand curves, and growing by
// copies costs more than their points.
static void ReserveBeziers(const MFXform& T, PointF Last, const std::vector<PointF>& Pts, size_t From,
                           std::vector<PointF>& Out, size_t Most) {
    size_t points = Out.size();
    for (size_t i = From; i + 2 < Pts.size() && points < Most; i += 3) {
        points += size_t(BezierPoints(T.Apply(Last), T.Apply(Pts[i]), T.Apply(Pts[i + 1]), T.Apply(Pts[i + 2])));
        Last = Pts[i + 2];
    }
    Out.reserve(std::min(points, Most));
}

void MetaPlayer::Bezier(PointF P0, PointF P1, PointF P2, PointF P3, std::vector<PointF>& Out) {
    const int n = BezierPoints(P0, P1, P2, P3);
    if (Out.size() + size_t(n) > kMaxPathPoints) FPathFull = true;
    if (FPathFull || !Spend(n * kPointUnits)) return;
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        Out.push_back({u * u * u * P0.x + 3 * u * u * t * P1.x + 3 * u * t * t * P2.x + t * t * t * P3.x,
                       u * u * u * P0.y + 3 * u * u * t * P1.y + 3 * u * t * t * P2.y + t * t * t * P3.y});
    }
}

// The pixels of the box with corners A and B, within Window: those whose
// point lies in [min, max) on both axes, as the polygon rule gives.
static RECT PixelBox(PointF A, PointF B, const RECT& Window) {
    auto edge = [](double v, LONG Lo, LONG Hi) {
        return LONG(std::isnan(v) ? Lo : std::clamp(std::ceil(v), double(Lo), double(Hi)));
    };
    return {edge(std::min(A.x, B.x), Window.left, Window.right), edge(std::min(A.y, B.y), Window.top, Window.bottom),
            edge(std::max(A.x, B.x), Window.left, Window.right), edge(std::max(A.y, B.y), Window.top, Window.bottom)};
}

// The box a figure of four corners bounds when its sides run along the axes.
static std::optional<Region> AxisBox(const MFFigure& F, const RECT& Window) {
    if (F.pts.size() != 4) return std::nullopt;
    const PointF* p = F.pts.data();
    const bool across = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    const bool down = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    if (!across && !down) return std::nullopt;
    return Region::FromRect(PixelBox(p[0], p[2], Window));
}

Region MetaPlayer::FiguresRegion(const std::vector<MFFigure>& Figures, int FillMode) {
    std::vector<std::vector<PointF>> polys;
    for (const MFFigure& f : Figures)
        if (f.pts.size() >= 3 && AllFinite(f.pts)) polys.push_back(f.pts);
    if (polys.empty() || RectIsEmpty(FWindow)) return Region();
    // A box fill is a box: no scan of its edges.
    if (polys.size() == 1)
        if (std::optional<Region> box = AxisBox({polys.front(), true}, FWindow)) return *box;
    int64_t points = 0;
    for (const std::vector<PointF>& p : polys) points += int64_t(p.size());
    if (!Spend(Times(points, kFigurePointUnits))) return Region();
    return PolygonRegion(polys, FillMode, &FWindow);
}

Region MetaPlayer::RectRegion(double L, double T, double R, double B) {
    const MFXform t = Full();
    MFFigure f{{t.Apply({L, T}), t.Apply({R, T}), t.Apply({R, B}), t.Apply({L, B})}, true};
    return FiguresRegion({f}, WINDING);
}

// ---- Drawing --------------------------------------------------------------------

void MetaPlayer::FillRegion(Region R, const MFBrush& Brush) {
    if (R.Empty() || Brush.style == BS_NULL || !DrawWork(TRDLoadWork::DrawCall, 1)) return;
    ObjectHandle brush;
    switch (Brush.style) {
    case BS_SOLID: brush.h = CreateSolidBrush(Brush.color); break;
    case BS_HATCHED: brush.h = CreateHatchBrush(std::clamp(Brush.hatch, 0, 5), Brush.color); break;
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
    case BS_PATTERN: {
        MFDib dib;
        if (!Brush.dib || !MFCheckDib(Brush.dib->data(), Brush.dib->size(), nullptr, 0, dib)) return;
        // The pattern is made for each fill: its rows copied.
        if (!Spend(int64_t(dib.rowBytes) / kBlockPixelsPerUnit)) return;
        ObjectHandle bitmap;
        void* bits = nullptr;
        bitmap.h = CreateDIBSection(nullptr, dib.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap.h || !bits) return;
        std::memcpy(bits, dib.bits, dib.rowBytes);
        brush.h = CreatePatternBrush(bitmap.h);
        break;
    }
    default: return;
    }
    auto obj = GetAs<BrushObj>(brush.h, Kind::Brush);
    if (!obj) return;
    SetROP2(FDC, st.rop2);
    SetBkMode(FDC, st.bkMode);
    SetBkColor(FDC, st.bkColor);
    SetTextColor(FDC, st.textColor);
    SyncClip();
    // Moved, not copied: a shape of many crossings can hold a great many intervals.
    R.Offset(FTarget->OffX(), FTarget->OffY());
    FillShape(*FTarget, R, BrushPaint(*FTarget, obj.get()));
}

int64_t MetaPlayer::StrokePrice(const std::vector<MFFigure>& Figures) {
    int64_t units = 0;
    for (const MFFigure& f : Figures) units += Times(int64_t(f.pts.size()), kStrokePointUnits);
    return units;
}

void MetaPlayer::Draw(const std::vector<MFFigure>& Figures, bool Fill, bool Stroke) {
    if (Fill && st.brush.style != BS_NULL) FillRegion(FiguresRegion(Figures, st.polyFill), st.brush);
    const int style = int(st.pen.style & PS_STYLE_MASK);
    if (!Stroke || style == PS_NULL || !Spend(StrokePrice(Figures))) return;
    const int width =
        st.pen.cosmetic || st.pen.width <= 0 ? 1 : Bounded(std::round(st.pen.width * Scale()), 1, kMaxPenWidth);
    ObjectHandle pen;
    if (width > 1) {
        LOGBRUSH lb{BS_SOLID, st.pen.color, 0};
        const DWORD dash =
            style == PS_INSIDEFRAME || style == PS_USERSTYLE || style == PS_ALTERNATE ? DWORD(PS_SOLID) : DWORD(style);
        pen.h = ExtCreatePen(PS_GEOMETRIC | dash | (st.pen.style & (PS_ENDCAP_MASK | PS_JOIN_MASK)), DWORD(width), &lb,
                             0, nullptr);
    } else {
        pen.h = CreatePen(style == PS_INSIDEFRAME || style == PS_USERSTYLE ? int(PS_SOLID) : style, 1, st.pen.color);
    }
    if (!pen.h) return;
    HGDIOBJ old = SelectObject(FDC, pen.h);
    SetROP2(FDC, st.rop2);
    SetBkMode(FDC, st.bkMode);
    SetBkColor(FDC, st.bkColor);
    SyncClip();
    // Lines far outside the target cost a step a pixel: draw only their part
    // near it (joins cut there lie outside what shows).
    const double margin = width + 2;
    const double box[4] = {FWindow.left - margin, FWindow.top - margin, FWindow.right + margin,
                           FWindow.bottom + margin};
    std::vector<POINT> run;
    for (const MFFigure& f : Figures) {
        if (f.pts.size() < 2 || !AllFinite(f.pts)) continue;
        // A closed figure's last segment goes back to its first point.
        const size_t count = f.pts.size() + (f.closed ? 1 : 0);
        auto point = [&](size_t i) { return f.pts[i < f.pts.size() ? i : 0]; };
        run.reserve(count);
        auto flush = [&] {
            // The drawing layer charges the run by the rows and pixels it covers.
            if (run.size() >= 2) ::tess::Polyline(FDC, run.data(), int(run.size()));
            run.clear();
        };
        for (size_t i = 0; i + 1 < count; ++i) {
            if (i % kPointsBetweenCheckpoints == kPointsBetweenCheckpoints - 1 && !RDLoadCheckpointAllowed()) break;
            const PointF end = point(i + 1);
            PointF a = point(i), b = end;
            if (!ClipSegment(a, b, box)) {
                flush(); // nothing of it near the target
                continue;
            }
            const POINT pa{Int(a.x), Int(a.y)}, pb{Int(b.x), Int(b.y)};
            if (run.empty() || !(run.back() == pa)) {
                flush();
                run.push_back(pa);
            }
            run.push_back(pb);
            if (b.x != end.x || b.y != end.y) flush(); // cut short: the next piece starts apart
        }
        flush();
    }
    SelectObject(FDC, old);
}

void MetaPlayer::DrawShape(std::vector<PointF> Pts, bool Closed, bool Fill) {
    // Moved in, not copied from a list: a figure may hold millions of points.
    std::vector<MFFigure> figures(1);
    figures.front() = {std::move(Pts), Closed};
    Draw(figures, Fill, true);
}

void MetaPlayer::AddFigure(std::vector<PointF> Pts, bool Closed) {
    if (FInPath) {
        Path(Pts.size()).push_back({std::move(Pts), Closed});
        return;
    }
    DrawShape(std::move(Pts), Closed, Closed);
}

void MetaPlayer::MoveTo(double X, double Y) {
    st.pos = {X, Y};
    if (FInPath) Path(1).push_back({{Map(X, Y)}, false});
}

// Extends the figure the current position ends, in a path; draws otherwise.
void MetaPlayer::PolylineTo(const std::vector<PointF>& Pts) {
    if (Pts.empty()) return;
    const MFXform t = Full();
    std::vector<PointF> dev;
    dev.reserve(Pts.size() + 1);
    dev.push_back(t.Apply(st.pos));
    for (PointF p : Pts) dev.push_back(t.Apply(p));
    st.pos = Pts.back();
    if (FInPath) {
        Path(dev.size());
        if (FPath.empty() || FPath.back().closed) FPath.push_back({{dev.front()}, false});
        FPath.back().pts.insert(FPath.back().pts.end(), dev.begin() + 1, dev.end());
        return;
    }
    DrawShape(std::move(dev), false, false);
}

void MetaPlayer::LineTo(double X, double Y) { PolylineTo({{X, Y}}); }

void MetaPlayer::Polyline(const std::vector<PointF>& Pts) {
    const MFXform t = Full();
    std::vector<PointF> dev;
    dev.reserve(Pts.size());
    for (PointF p : Pts) dev.push_back(t.Apply(p));
    if (FInPath) {
        Path(dev.size()).push_back({std::move(dev), false});
        return;
    }
    DrawShape(std::move(dev), false, false);
}

void MetaPlayer::PolyPolyline(const std::vector<std::vector<PointF>>& Polys) {
    for (const auto& p : Polys) Polyline(p);
}

void MetaPlayer::Polygon(const std::vector<PointF>& Pts) { PolyPolygon({Pts}); }

void MetaPlayer::PolyPolygon(const std::vector<std::vector<PointF>>& Polys) {
    const MFXform t = Full();
    std::vector<MFFigure> figures;
    for (const auto& poly : Polys) {
        MFFigure f{{}, true};
        f.pts.reserve(poly.size());
        for (PointF p : poly) f.pts.push_back(t.Apply(p));
        figures.push_back(std::move(f));
    }
    if (FInPath) {
        for (const MFFigure& f : figures) Path(f.pts.size()).push_back(f);
        return;
    }
    Draw(figures, true, true);
}

bool MetaPlayer::StrokeCouldPass(size_t Points) {
    const int style = int(st.pen.style & PS_STYLE_MASK);
    if (RDLoadWorkBudget() <= 0 || FInPath || style == PS_NULL || st.pen.cosmetic || st.pen.width <= 0) return true;
    const double width = std::clamp(std::round(st.pen.width * Scale()), 1.0, double(kMaxPenWidth));
    if (width <= 1) return true;
    const int64_t least = WideStrokeLeastUnits(width, int64_t(Points), int64_t(FWindow.bottom) - FWindow.top);
    if (double(RDLoadWorkDone()) + double(least) * double(RDLoadPrice(TRDLoadWork::FillPixel)) <=
        double(RDLoadWorkBudget()) * double(RDLoadPricedMargin))
        return true;
    RDLoadRefuse("the load's work passed what its file and its pictures allow");
    return false;
}

void MetaPlayer::PolyBezier(const std::vector<PointF>& Pts) {
    if (Pts.size() < 4) return;
    const MFXform t = Full();
    std::vector<PointF> dev{t.Apply(Pts[0])};
    ReserveBeziers(t, Pts[0], Pts, 1, dev, kMaxPathPoints);
    if (!StrokeCouldPass(dev.capacity())) return;
    for (size_t i = 1; i + 2 < Pts.size(); i += 3)
        Bezier(t.Apply(Pts[i - 1]), t.Apply(Pts[i]), t.Apply(Pts[i + 1]), t.Apply(Pts[i + 2]), dev);
    if (FInPath) {
        Path(dev.size()).push_back({std::move(dev), false});
        return;
    }
    DrawShape(std::move(dev), false, false);
}

void MetaPlayer::PolyBezierTo(const std::vector<PointF>& Pts) {
    if (Pts.size() < 3) return;
    const MFXform t = Full();
    std::vector<PointF> dev{t.Apply(st.pos)};
    ReserveBeziers(t, st.pos, Pts, 0, dev, kMaxPathPoints);
    if (!StrokeCouldPass(dev.capacity())) return;
    PointF last = st.pos;
    for (size_t i = 0; i + 2 < Pts.size(); i += 3) {
        Bezier(t.Apply(last), t.Apply(Pts[i]), t.Apply(Pts[i + 1]), t.Apply(Pts[i + 2]), dev);
        last = Pts[i + 2];
    }
    st.pos = last;
    if (FInPath) {
        Path(dev.size());
        if (FPath.empty() || FPath.back().closed) FPath.push_back({{dev.front()}, false});
        FPath.back().pts.insert(FPath.back().pts.end(), dev.begin() + 1, dev.end());
        return;
    }
    DrawShape(std::move(dev), false, false);
}

void MetaPlayer::Rectangle(double L, double T, double R, double B) {
    const MFXform t = Full();
    AddFigure({t.Apply({L, T}), t.Apply({R, T}), t.Apply({R, B}), t.Apply({L, B})}, true);
}

void MetaPlayer::Ellipse(double L, double T, double R, double B) {
    const double cx = (L + R) / 2;
    std::vector<PointF> pts = ArcPoints(L, T, R, B, cx + 1, (T + B) / 2, cx + 1, (T + B) / 2, false);
    if (!pts.empty()) pts.pop_back(); // the closing point repeats the first
    AddFigure(std::move(pts), true);
}

void MetaPlayer::RoundRect(double L, double T, double R, double B, double W, double H) {
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    const double rx = std::min(std::abs(W) / 2, (R - L) / 2), ry = std::min(std::abs(H) / 2, (B - T) / 2);
    if (rx <= 0 || ry <= 0) {
        Rectangle(L, T, R, B);
        return;
    }
    const MFXform t = Full();
    std::vector<PointF> pts;
    const int n = Bounded(std::max(rx, ry) * Scale() / 2 + 4, 4, 512);
    // Corners counter-clockwise from the top right, each a quarter ellipse.
    const PointF centres[4] = {{R - rx, T + ry}, {L + rx, T + ry}, {L + rx, B - ry}, {R - rx, B - ry}};
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i <= n; ++i) {
            const double a = (c + double(i) / n) * kPi / 2;
            pts.push_back(t.Apply({centres[c].x + rx * std::cos(a), centres[c].y - ry * std::sin(a)}));
        }
    }
    AddFigure(std::move(pts), true);
}

void MetaPlayer::Arc(ArcKind Kind, double L, double T, double R, double B, double XS, double YS, double XE, double YE) {
    const MFXform t = Full();
    const bool flipped = t.m11 * t.m22 - t.m12 * t.m21 < 0;
    const bool clockwise = (st.arcDir == AD_CLOCKWISE) != flipped;
    std::vector<PointF> pts =
        ArcPoints(std::min(L, R), std::min(T, B), std::max(L, R), std::max(T, B), XS, YS, XE, YE, clockwise);
    if (pts.empty()) return;
    switch (Kind) {
    case ArcKind::Arc: AddFigure(std::move(pts), false); break;
    case ArcKind::Chord: AddFigure(std::move(pts), true); break;
    case ArcKind::Pie:
        pts.push_back(t.Apply({(L + R) / 2, (T + B) / 2}));
        AddFigure(std::move(pts), true);
        break;
    case ArcKind::ArcTo: {
        // A line from the current position to the arc's start, then the arc;
        // the arc's end becomes the current position.
        const double cx = (L + R) / 2, cy = (T + B) / 2, rx = std::abs(R - L) / 2, ry = std::abs(B - T) / 2;
        const double a1 = std::atan2(-(YE - cy) / ry, (XE - cx) / rx);
        std::vector<PointF> dev{t.Apply(st.pos)};
        dev.insert(dev.end(), pts.begin(), pts.end());
        st.pos = {cx + rx * std::cos(a1), cy - ry * std::sin(a1)};
        if (FInPath) {
            Path(dev.size());
            if (FPath.empty() || FPath.back().closed) FPath.push_back({{dev.front()}, false});
            FPath.back().pts.insert(FPath.back().pts.end(), dev.begin() + 1, dev.end());
        } else {
            DrawShape(std::move(dev), false, false);
        }
        break;
    }
    }
}

void MetaPlayer::AngleArc(double X, double Y, double Radius, double Start, double Sweep) {
    if (!std::isfinite(Start) || !std::isfinite(Sweep) || Radius <= 0) return;
    Sweep = std::clamp(Sweep, -3600.0, 3600.0);
    const double a0 = Start * kPi / 180, sweep = Sweep * kPi / 180;
    const int n = Bounded(std::abs(sweep) * Radius * Scale() / 2 + 8, 8, 2048);
    std::vector<PointF> pts;
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        pts.push_back({X + Radius * std::cos(a), Y - Radius * std::sin(a)});
    }
    PolylineTo(pts);
}

void MetaPlayer::SetPixel(double X, double Y, COLORREF Color) {
    if (FInPath) return;
    const PointF p = Map(X, Y);
    SyncClip();
    ::tess::SetPixelV(FDC, Int(std::floor(p.x)), Int(std::floor(p.y)), Color);
}

int64_t MetaPlayer::TextPrice(const LOGFONT& Font, const std::string& Utf8, bool Twice) {
    int64_t units = kTextOutputUnits;
    const int64_t sizeUnits = int64_t(std::min(std::abs(double(Font.lfHeight)), kMaxEm) / kEmPixelsPerCharUnit);
    // The font as the drawing layer keys the fonts it makes.
    std::string key(reinterpret_cast<const char*>(&Font), offsetof(LOGFONT, lfFaceName));
    const std::string face(Font.lfFaceName, strnlen(Font.lfFaceName, LF_FACESIZE));
    key += face;
    if (std::find(FMadeFonts.begin(), FMadeFonts.end(), key) == FMadeFonts.end()) {
        units += kNewFontUnits;
        if (FMadeFonts.size() >= kMadeFonts) FMadeFonts.clear();
        FMadeFonts.push_back(key);
        const std::string faceKey = face + '/' + std::to_string(Font.lfWeight) + '/' + std::to_string(Font.lfItalic);
        if (FMatchedFaces.insert(faceKey).second) units += kNewFaceUnits;
    }
    const uint64_t font = uint64_t(std::hash<std::string>{}(key)) & 0xFFFFFFFF;
    if (FRecentGlyphs.empty()) FRecentGlyphs.assign(kRecentGlyphs, ~uint64_t(0));
    int64_t chars = 0;
    for (size_t i = 0; i < Utf8.size();) {
        const char32_t cp = NextCodePoint(Utf8, i);
        chars += (cp < 0x80 ? kAsciiCharUnits : kOtherCharUnits) + sizeUnits;
        uint64_t& slot = FRecentGlyphs[size_t((cp * 2654435761u) ^ font) % kRecentGlyphs];
        const uint64_t tag = font << 32 | cp;
        if (slot != tag) {
            units += kNewGlyphUnits;
            slot = tag;
        }
    }
    // Moving the current position lays the text out a second time.
    return units + (Twice ? 2 : 1) * chars;
}

bool MetaPlayer::TextMayShow(const LOGFONT& Font, PointF At, const std::vector<size_t>& Starts,
                             const std::vector<int>* DxBytes, UINT Options, const RECT* Box) const {
    // The em as the drawing layer makes it, or more.
    const double em = Font.lfHeight ? std::min(std::abs(double(Font.lfHeight)), kMaxEm) : kDefaultEm;
    const double emX = Font.lfWidth ? std::min(std::max(em, 4.0 * std::abs(double(Font.lfWidth))), kMaxEmX) : em;
    // How far along its baseline the text reaches, each way from its start:
    // the advances given, else the widest any can be, and the character spacing.
    double lo = 0, hi = 0;
    if (DxBytes) {
        double x = 0;
        for (size_t start : Starts) {
            x += (*DxBytes)[start];
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    } else {
        hi = double(Starts.size()) * kMaxAdvanceEms * emX;
    }
    const double extra = std::abs(st.charExtra * std::hypot(Full().m11, Full().m12)) * double(Starts.size());
    // Any alignment: the reach is taken each way from the reference point.
    const double along = std::max(-lo, hi) + extra + kMaxReachEms * emX;
    const double down = kMaxReachEms * em;
    const double angle = Font.lfEscapement / 10.0 * kPi / 180, c = std::cos(angle), sn = std::sin(angle);
    const double halfW = std::abs(along * c) + std::abs(down * sn), halfH = std::abs(along * sn) + std::abs(down * c);
    RECT clip = FWindow;
    if (st.clip) clip = RectIntersect(clip, st.clip->Box());
    if (Box && (Options & ETO_CLIPPED)) clip = RectIntersect(clip, *Box);
    if (RectIsEmpty(clip) || !std::isfinite(halfW) || !std::isfinite(halfH)) return !RectIsEmpty(clip);
    return At.x + halfW >= clip.left && At.x - halfW <= clip.right && At.y + halfH >= clip.top &&
           At.y - halfH <= clip.bottom;
}

void MetaPlayer::Text(double X, double Y, UINT Options, const RECT* Rect, const std::string& Utf8,
                      const std::vector<int>* Dx) {
    if (FInPath) return;
    const MFXform t = Full();
    const double sx = std::hypot(t.m11, t.m12), sy = std::hypot(t.m21, t.m22);
    LOGFONT lf = st.font.lf;
    const double height = lf.lfHeight * sy, width = lf.lfWidth * sx;
    if (!std::isfinite(height) || std::abs(height) > kMaxTextHeight || std::abs(width) > kMaxTextHeight) return;
    lf.lfHeight = LONG(std::lround(height));
    if (lf.lfHeight == 0 && st.font.lf.lfHeight != 0) lf.lfHeight = height < 0 ? -1 : 1;
    lf.lfWidth = LONG(std::lround(width));
    const double turn = std::atan2(-t.m12, t.m11) * 1800 / kPi;
    lf.lfEscapement = LONG(std::lround(std::fmod(lf.lfEscapement + turn, 3600.0)));
    lf.lfOrientation = lf.lfEscapement;
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::memcpy(lf.lfFaceName, st.font.face.data(), std::min<size_t>(st.font.face.size(), LF_FACESIZE - 1));
    const bool updateCP = st.textAlign & TA_UPDATECP;
    const PointF at = updateCP ? t.Apply(st.pos) : t.Apply({X, Y});
    RECT box{};
    if (Rect) {
        PointF a = t.Apply({double(Rect->left), double(Rect->top)}),
               b = t.Apply({double(Rect->right), double(Rect->bottom)});
        box = {Int(std::min(a.x, b.x)), Int(std::min(a.y, b.y)), Int(std::max(a.x, b.x)), Int(std::max(a.y, b.y))};
    }
    std::vector<size_t> starts = CodePointStarts(Utf8);
    std::vector<int> dxBytes;
    if (Dx) {
        dxBytes.assign(Utf8.size(), 0);
        for (size_t i = 0; i < starts.size() && i < Dx->size(); ++i)
            dxBytes[starts[i]] = Int(std::clamp((*Dx)[i] * sx, -1e6, 1e6));
    }
    // Text whose whole reach misses the clip is not laid out (the current
    // position, moved by its width, needs it laid out): only an opaque box
    // of its own is drawn.
    const std::string* text = &Utf8;
    static const std::string kNothing;
    if (!updateCP && !TextMayShow(lf, at, starts, Dx ? &dxBytes : nullptr, Options, Rect ? &box : nullptr)) {
        if (!SpendText(kTextOutputUnits + kSkippedCharUnits * int64_t(starts.size()))) return;
        if (!(Rect && (Options & ETO_OPAQUE))) return;
        text = &kNothing;
        dxBytes.clear();
    }
    if (!SpendText(TextPrice(lf, *text, updateCP))) return;
    ObjectHandle font;
    font.h = CreateFontIndirect(&lf);
    if (!font.h) return;
    HGDIOBJ old = SelectObject(FDC, font.h);
    SetTextAlign(FDC, st.textAlign & ~UINT(TA_UPDATECP));
    SetTextColor(FDC, st.textColor);
    SetBkColor(FDC, st.bkColor);
    SetBkMode(FDC, st.bkMode);
    SetROP2(FDC, st.rop2);
    SetTextCharacterExtra(FDC, Int(st.charExtra * sx));
    SyncClip();
    ExtTextOut(FDC, Int(at.x), Int(at.y), Options & (ETO_OPAQUE | ETO_CLIPPED), Rect ? &box : nullptr, text->data(),
               UINT(text->size()), Dx && !dxBytes.empty() ? dxBytes.data() : nullptr);
    if (updateCP) {
        SIZE size{};
        GetTextExtentPoint32(FDC, Utf8.data(), int(Utf8.size()), &size);
        if (sx > 0) st.pos.x += size.cx / sx;
    }
    SelectObject(FDC, old);
}

void MetaPlayer::StretchDib(double XD, double YD, double WD, double HD, int XS, int YS, int WS, int HS,
                            const MFDib& Dib, UINT Usage, DWORD Rop) {
    if (FInPath || WS == 0 || HS == 0) return;
    const MFXform t = Full();
    const PointF a = t.Apply({XD, YD}), b = t.Apply({XD + WD, YD + HD});
    const int x = Int(a.x), y = Int(a.y), w = Int(b.x) - x, h = Int(b.y) - y;
    if (w == 0 || h == 0) return;
    // Keep the source inside the bitmap: the rows past it are not in the file.
    const int64_t dibW = Dib.Width(), dibH = Dib.Height();
    if (XS < 0 || YS < 0 || int64_t(XS) + std::abs(int64_t(WS)) > dibW || int64_t(YS) + std::abs(int64_t(HS)) > dibH)
        return;
    // Nothing of it on the target: nothing to do (the drawing layer charges
    // what lands there and the source rows it reads).
    const RECT dest =
        RectIntersect(RECT{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)}, FWindow);
    if (RectIsEmpty(dest)) return;
    SetStretchBltMode(FDC, st.stretchMode);
    SetROP2(FDC, st.rop2);
    SetTextColor(FDC, st.textColor);
    SetBkColor(FDC, st.bkColor);
    SyncClip();
    StretchDIBits(FDC, x, y, w, h, XS, YS, WS, HS, Dib.bits, Dib.Info(), Usage, Rop);
}

void MetaPlayer::PatBlt(double X, double Y, double W, double H, DWORD Rop) {
    if (FInPath) return;
    const DWORD code = (Rop >> 16) & 0xFF;
    if (code == 0xF0) { // PATCOPY: the brush over the rectangle, through the file's transform
        const MFXform t = Full();
        FillRegion(FiguresRegion(
                       {{{t.Apply({X, Y}), t.Apply({X + W, Y}), t.Apply({X + W, Y + H}), t.Apply({X, Y + H})}, true}},
                       WINDING),
                   st.brush);
        return;
    }
    const PointF a = Map(X, Y), b = Map(X + W, Y + H);
    const RECT dest = RectIntersect(
        RECT{Int(std::min(a.x, b.x)), Int(std::min(a.y, b.y)), Int(std::max(a.x, b.x)), Int(std::max(a.y, b.y))},
        FWindow);
    if (RectIsEmpty(dest)) return;
    ObjectHandle brush;
    if (st.brush.style == BS_SOLID) brush.h = CreateSolidBrush(st.brush.color);
    HGDIOBJ old = brush.h ? SelectObject(FDC, brush.h) : nullptr;
    SyncClip();
    ::tess::PatBlt(FDC, Int(a.x), Int(a.y), Int(b.x) - Int(a.x), Int(b.y) - Int(a.y), Rop);
    if (old) SelectObject(FDC, old);
}

void MetaPlayer::FillRects(const std::vector<RECT>& Rects, const MFBrush& Brush) {
    if (FInPath) return;
    const MFXform t = Full();
    std::vector<MFFigure> figures;
    for (const RECT& r : Rects) {
        const double l = r.left, tp = r.top, rt = r.right, b = r.bottom;
        figures.push_back({{t.Apply({l, tp}), t.Apply({rt, tp}), t.Apply({rt, b}), t.Apply({l, b})}, true});
    }
    FillRegion(FiguresRegion(figures, WINDING), Brush);
}

// ---- Paths ------------------------------------------------------------------------

std::vector<MFFigure>& MetaPlayer::Path(size_t Adding) {
    FPathPoints += Adding;
    // A path holds its points until it is drawn: past the cap the playback stops.
    if (FPathPoints > kMaxPathPoints) FPathFull = true;
    return FPath;
}

void MetaPlayer::ClearPath() {
    FPath.clear();
    FPathPoints = 0;
}

void MetaPlayer::BeginPath() {
    ClearPath();
    FInPath = true;
}

void MetaPlayer::CloseFigure() {
    if (FInPath && !FPath.empty()) FPath.back().closed = true;
}

void MetaPlayer::AbortPath() {
    ClearPath();
    FInPath = false;
}

void MetaPlayer::FillPath() {
    FInPath = false;
    Draw(FPath, true, false);
    ClearPath();
}

void MetaPlayer::StrokePath() {
    FInPath = false;
    Draw(FPath, false, true);
    ClearPath();
}

void MetaPlayer::StrokeAndFillPath() {
    FInPath = false;
    for (MFFigure& f : FPath) f.closed = true;
    Draw(FPath, true, true);
    ClearPath();
}

void MetaPlayer::SelectClipPath(int Mode) {
    FInPath = false;
    CombineClip(FiguresRegion(FPath, st.polyFill), Mode);
    ClearPath();
}

// ---- Clipping -----------------------------------------------------------------------

Region& MetaPlayer::OwnClip() {
    // The target's copy goes first: it is the file's clip, not one of its own.
    if (FTarget && st.clip && FTarget->st.clip == st.clip) {
        FTarget->st.clip.reset();
        FTarget->ClipChanged();
        FClipSent = false;
    }
    if (st.clip.use_count() > 1) st.clip = std::make_shared<Region>(*st.clip);
    return *st.clip;
}

void MetaPlayer::TakeOutExcluded() {
    if (FExcluded.empty()) return;
    std::vector<RECT> boxes;
    boxes.swap(FExcluded);
    if (!st.clip || !Spend(2 * RegionSize(*st.clip))) return;
    // One box changes the bands its rows meet, in place; more are made a
    // region of their own and taken out in one pass.
    Region& clip = OwnClip();
    if (boxes.size() == 1) clip.SubtractBox(boxes.front());
    else clip = Region::Combine(clip, Region::FromBoxes(std::move(boxes)), RGN_DIFF);
}

void MetaPlayer::CombineClip(Region R, int Mode) {
    if (Mode < RGN_AND || Mode > RGN_COPY) return;
    if (st.clip && Mode == RGN_DIFF && R.Kind() != COMPLEXREGION) {
        if (!R.Empty() && Spend(kExcludedBoxUnits)) FExcluded.push_back(R.Box());
        ApplyClip();
        return;
    }
    TakeOutExcluded();
    // A clip cut to a box changes each band's ends, in place.
    if (st.clip && Mode == RGN_AND && R.Kind() != COMPLEXREGION) {
        if (!Spend(kClipBoxUnits + int64_t(st.clip->Bands().size()) * kBandUnits)) return;
        Region& clip = OwnClip();
        if (R.Empty()) clip = Region();
        else clip.IntersectBox(R.Box());
        ApplyClip();
        return;
    }
    // A box united with the clip or xored into it changes the bands its rows
    // meet, in place: a record of one box costs the same whatever came before.
    if (st.clip && (Mode == RGN_OR || Mode == RGN_XOR) && R.Kind() == SIMPLEREGION) {
        if (!Spend(kClipBoxUnits + int64_t(st.clip->Bands().size()) * kBandUnits)) return;
        if (!OwnClip().CombineBox(R.Box(), Mode)) return;
        ApplyClip();
        return;
    }
    if (!Spend(RegionSize(R) + (st.clip ? RegionSize(*st.clip) : 0))) return;
    if (Mode == RGN_COPY) {
        SetClip(std::move(R));
    } else if (st.clip) {
        SetClip(Region::Combine(*st.clip, R, Mode));
    } else {
        // No clip yet: everything the target shows may be drawn.
        const Region all = Region::FromRect(FWindow);
        SetClip(Mode == RGN_OR ? all : Region::Combine(all, R, Mode));
    }
    ApplyClip();
}

void MetaPlayer::SyncClip() {
    if (FClipSent || !FDC) return;
    TakeOutExcluded();
    FClipSent = true;
    if (!st.clip) {
        FTarget->st.clip = FBaseClip ? std::make_shared<const Region>(*FBaseClip) : nullptr;
        FTarget->ClipChanged();
        return;
    }
    // The target shares the file's clip when it is its own in device
    // coordinates; else it gets a copy, moved and cut to the target's clip.
    if (!FBaseClip && FDevOff.x == 0 && FDevOff.y == 0) {
        FTarget->st.clip = st.clip;
    } else {
        if (!Spend(2 * RegionSize(*st.clip))) return;
        Region r = *st.clip;
        r.Offset(FDevOff.x, FDevOff.y);
        FTarget->st.clip = std::make_shared<const Region>(FBaseClip ? r.Intersect(*FBaseClip) : std::move(r));
    }
    FTarget->ClipChanged();
}

void MetaPlayer::IntersectClipRect(double L, double T, double R, double B) {
    CombineClip(RectRegion(L, T, R, B), RGN_AND);
}

void MetaPlayer::ExcludeClipRect(double L, double T, double R, double B) {
    CombineClip(RectRegion(L, T, R, B), RGN_DIFF);
}

void MetaPlayer::OffsetClip(double DX, double DY) {
    TakeOutExcluded();
    if (!st.clip || !Spend(RegionSize(*st.clip))) return;
    const PointF a = Map(0, 0), b = Map(DX, DY);
    OwnClip().Offset(Int(b.x - a.x), Int(b.y - a.y));
    ApplyClip();
}

void MetaPlayer::SelectClipRects(const std::vector<RECT>* Rects, int Mode) {
    if (!Rects) {
        if (Mode == RGN_COPY) {
            st.clip.reset();
            FExcluded.clear();
            ApplyClip();
        }
        return;
    }
    if (playback.m12 == 0 && playback.m21 == 0) {
        // Boxes stay boxes: their union is made band by band, never a span a row.
        std::vector<RECT> boxes;
        boxes.reserve(Rects->size());
        for (const RECT& r : *Rects) {
            const PointF a = playback.Apply({double(r.left), double(r.top)}),
                         b = playback.Apply({double(r.right), double(r.bottom)});
            boxes.push_back(PixelBox(a, b, FWindow));
        }
        CombineClip(Region::FromBoxes(std::move(boxes)), Mode);
        return;
    }
    std::vector<MFFigure> figures;
    for (const RECT& r : *Rects) {
        const double l = r.left, t = r.top, rt = r.right, b = r.bottom;
        figures.push_back(
            {{playback.Apply({l, t}), playback.Apply({rt, t}), playback.Apply({rt, b}), playback.Apply({l, b})}, true});
    }
    CombineClip(FiguresRegion(figures, WINDING), Mode);
}

} // namespace tess::gdi

namespace tess::gdi {

namespace {

// 0x80..0x9F of the Western code page; the rest of the upper half is Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

void AppendUtf8(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

} // namespace

std::string MFAnsiToUtf8(const uint8_t* Text, size_t Count) {
    std::string out;
    for (size_t i = 0; i < Count; ++i) {
        const uint8_t c = Text[i];
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? char32_t(kCp1252High[c - 0x80]) : char32_t(c));
    }
    return out;
}

std::string MFUtf16ToUtf8(const uint8_t* Text, size_t Count) {
    std::string out;
    for (size_t i = 0; i < Count; ++i) {
        char32_t c = char32_t(Text[2 * i] | (Text[2 * i + 1] << 8));
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < Count) {
            const char32_t lo = char32_t(Text[2 * i + 2] | (Text[2 * i + 3] << 8));
            if (lo >= 0xDC00 && lo < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace tess::gdi
