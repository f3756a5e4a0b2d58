// Where vector objects draw: the drawing loop of vectpaint.cpp walked without
// drawing, each shape's reach and the pixels it covers.
#include "imaging/vector/vectpaintreach.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/canvas.h"
#include "imaging/core/geometry.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/vectpaintstate.h"
#include "platform/sys/rect.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace tess {

namespace {

int64_t Sat(double V) { return V >= 9.0e18 ? INT64_MAX : V <= 0 || std::isnan(V) ? 0 : int64_t(V); }
int64_t Add(int64_t A, int64_t B) { return B > INT64_MAX - A ? INT64_MAX : A + B; }

struct TSurf {
    int64_t W, H;
};

TRect Ordered(TPoint A, TPoint B) {
    return TRect{std::min(A.x, B.x), std::min(A.y, B.y), std::max(A.x, B.x), std::max(A.y, B.y)};
}

// The pixels of R (inclusive corners) grown by G on every side, within the surface.
int64_t AreaIn(const TRect& R, int64_t G, const TSurf& S) {
    if (R.right < R.left || R.bottom < R.top) return 0;
    const int64_t l = std::max<int64_t>(int64_t(R.left) - G, 0), t = std::max<int64_t>(int64_t(R.top) - G, 0);
    const int64_t r = std::min<int64_t>(int64_t(R.right) + G + 1, S.W);
    const int64_t b = std::min<int64_t>(int64_t(R.bottom) + G + 1, S.H);
    return r > l && b > t ? (r - l) * (b - t) : 0;
}

// R grown by G, each side kept within an int.
TRect Grown(const TRect& R, int64_t G) {
    auto c = [](int64_t V) { return int(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); };
    return TRect{c(int64_t(R.left) - G), c(int64_t(R.top) - G), c(int64_t(R.right) + G), c(int64_t(R.bottom) + G)};
}

TRect Union(const TRect& A, const TRect& B) {
    if (A.right < A.left) return B;
    if (B.right < B.left) return A;
    return TRect{std::min(A.left, B.left), std::min(A.top, B.top), std::max(A.right, B.right),
                 std::max(A.bottom, B.bottom)};
}

constexpr TRect kNoReach{1, 1, 0, 0};

// The length of the segment inside the surface grown by G.
double LengthIn(double X1, double Y1, double X2, double Y2, double G, const TSurf& S) {
    return SegmentLengthIn(X1, Y1, X2, Y2, -G, -G, double(S.W) + G, double(S.H) + G);
}

// What a pen of width Pen drawn along Length covers, no more than Reach pixels.
int64_t StrokePixels(double Length, int64_t Pen, int64_t Reach) {
    return std::min(Reach, Sat((Length + double(Pen) + 2) * double(Pen + 2)));
}

// Font sizes as the platform makes them: at most 2000 pixels high, 4000 wide.
int64_t FontHeight(double Pixels) { return int64_t(std::clamp(std::abs(Pixels), 1.0, 2000.0)); }

int RoundI(double V) { return int(std::lround(std::clamp(V, -1e9, 1e9))); }

class TReach {
public:
    // Area: what the surface covers of the target.
    TReach(TRododUzVect& View, const TRDVectPaintOptions& Opt, const TRect& Area)
        : FView(View), FOpt(Opt), FArea(Area), FWidth(Area.right - Area.left), FHeight(Area.bottom - Area.top) {}
    TRDVectCover Cover();
    // What DrawLayered makes ready of its planes for O: where O reaches with
    // its pen, grown by Grow; all of them when that is not known (Exact false).
    TRect Ready(const TRDVectObject& O, int Scale, int hobj, int64_t Grow, bool& Exact);

private:
    struct TShape {
        int64_t Pixels = 0;     // target pixels its shapes touch, an overlap counted each time
        TRect Reach = kNoReach; // where it draws, in surface pixels
        bool Exact = true;      // Reach holds every point the drawing widens its drawn rectangle by
        int Pen = 1;
    };
    TShape One(const TRDVectObject& O, int Scale, bool AlphaPass, int hobj);
    void Memo(TShape& R, const TRDVectDraw& D, const TRDVectObject& O, TRect Box, const TSurf& S, int hobj);
    void Ruler(TShape& R, const TRDVectDraw& D, const TRDVectObject& O, TPoint A, TPoint B, const TSurf& S);
    void Bitmap(TShape& R, TRect Box, const TSurf& S);

    // The extent of Text in the font the drawing makes of O (TRDVectFont's arguments).
    TSize Extent(const TRDVectObject& O, const std::string& Text, double Zoom, int Height0, int Escapement, int MinSize,
                 uint8_t Charset = 0);
    TRDCanvas& Measure();

    TRododUzVect& FView;
    const TRDVectPaintOptions& FOpt;
    TRect FArea;
    int FWidth, FHeight;
    std::unique_ptr<TBitmap> FMeasureBitmap;
    std::unique_ptr<TRDCanvas> FMeasure;
};

TRDVectCover TReach::Cover() {
    TRDVectCover c;
    if (FView.HideObjects || FWidth <= 0 || FHeight <= 0) return c;
    const int64_t pixels = int64_t(FWidth) * FHeight;
    int scale = FOpt.Supersample ? (FOpt.Antialias && !FOpt.Fast ? 2 : 1) : 0;
    if (scale && pixels * scale * scale > (int64_t(32) << 20)) scale = 0;
    scale = std::max(scale, 1);
    const TSurf s{int64_t(FWidth) * scale, int64_t(FHeight) * scale};
    for (int h : FView.GetDrawOrder()) {
        TRDVectObject* o = FView.GetObjRecord(h);
        if (!o) continue;
        const TShape shape = One(*o, scale, false, h);
        c.Pixels = Add(c.Pixels, shape.Pixels / (int64_t(scale) * scale));
        const TRDVSoftShadow& sh = o->SoftShadow;
        if (!sh.Enabled || FOpt.Fast || !(o->Flags & rdvfVisible)) continue;
        // The shadow's room around where the object reaches, as DrawLayered makes it ready.
        const double radius = RDVectSoundRadius(sh.Radius) * scale;
        const int64_t room =
            int64_t(std::ceil(3 * radius)) +
            std::max(std::abs(int64_t(std::clamp(sh.ShadowX, -kVectMaxShadowOffset, kVectMaxShadowOffset))),
                     std::abs(int64_t(std::clamp(sh.ShadowY, -kVectMaxShadowOffset, kVectMaxShadowOffset)))) *
                scale +
            4;
        const int64_t area = shape.Exact ? AreaIn(shape.Reach, shape.Pen + room, s) : s.W * s.H;
        // Two passes of 2K + 1 taps (K about 4.5 radii, at most 100) in units of 16, and three more.
        const int64_t taps = 2 * std::min<int64_t>(100, int64_t(std::ceil(4.5 * radius))) + 1;
        c.BlurUnits = Add(c.BlurUnits, Sat(double(area) * double(2 * ((taps + 15) / 16) + 3)));
    }
    return c;
}

TRect TReach::Ready(const TRDVectObject& O, int Scale, int hobj, int64_t Grow, bool& Exact) {
    const TShape shape = One(O, Scale, false, hobj);
    Exact = shape.Exact;
    const TRect whole{0, 0, int(std::min<int64_t>(int64_t(FWidth) * Scale, INT32_MAX)),
                      int(std::min<int64_t>(int64_t(FHeight) * Scale, INT32_MAX))};
    if (!Exact) return whole;
    const TRect r = Grown(shape.Reach, shape.Pen + 1 + Grow);
    return TRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right + 1, whole.right),
                 std::min(r.bottom + 1, whole.bottom)};
}

// DrawOne: what the shape of one object touches and the outputs it makes.
TReach::TShape TReach::One(const TRDVectObject& O, int Scale, bool AlphaPass, int hobj) {
    TShape r;
    if (!(O.Flags & rdvfVisible)) return r;
    TRDVectObject& record = const_cast<TRDVectObject&>(O); // TRDVectDraw only keeps it
    TRDVectDraw d{FView, FOpt, nullptr, FArea, 1, 1, AlphaPass, true, 1, &record};
    if (FOpt.OnView) d.ZX = FView.GetZoomX() / 100, d.ZY = FView.GetZoomY() / 100;
    d.Scale = Scale;
    d.ZX *= Scale, d.ZY *= Scale;
    const TSurf s{int64_t(FWidth) * Scale, int64_t(FHeight) * Scale};
    const int width = O.Highlight ? 1 : std::clamp(O.PenWidth, 0, kVectPaintMaxPen);
    int pen = FOpt.ZoomObjectsWidth ? int(std::ceil(std::max(1.0, width * std::min(d.ZX, d.ZY)))) : width * Scale;
    pen = std::clamp(pen, 1, kVectPaintMaxPen);
    r.Pen = pen;
    TPoint a = d.To(O.X1, O.Y1), b = d.To(O.X2, O.Y2);
    TRect box = Ordered(a, b);
    if ((O.Kind == vokBitmap && (d.ZX != 1 || d.ZY != 1)) || (Scale > 1 && !RDVectKindKeepsCorners(O.Kind))) {
        box.right = d.ToX(RDVectClampCoord(int64_t(std::max(O.X1, O.X2)) + 1)) - 1;
        box.bottom = d.ToY(RDVectClampCoord(int64_t(std::max(O.Y1, O.Y2)) + 1)) - 1;
    }
    if (FOpt.OnView && !RDVectMeetsShownImage(FView, O)) return r;
    const int64_t half = pen / 2 + 2;
    const int64_t boxArea = AreaIn(box, half, s);
    const bool filled = (O.BrushStyle <= bsDiagCross && O.BrushStyle != bsClear) || O.Highlight;
    auto pixels = [&](int64_t P) { r.Pixels = Add(r.Pixels, P); };
    // The outline of a closed shape (its outer and inner contour over its rows),
    // or its filled inside.
    auto outline = [&](const TRect& B, double Length) {
        const double perimeter = std::min(Length, 2.0 * double(s.W + s.H) + 8.0 * double(pen));
        pixels(StrokePixels(perimeter, pen, AreaIn(B, half, s)));
    };
    auto inside = [&](const TRect& B) { pixels(AreaIn(B, half, s)); };
    auto boxOutline = [&](const TRect& B, bool Fill) {
        const double l =
            LengthIn(B.left, B.top, B.right, B.top, half, s) + LengthIn(B.right, B.top, B.right, B.bottom, half, s) +
            LengthIn(B.left, B.bottom, B.right, B.bottom, half, s) + LengthIn(B.left, B.top, B.left, B.bottom, half, s);
        if (Fill) inside(B);
        outline(B, l);
    };
    // An ellipse or arc.
    auto shape = [&](const TRect& B, bool Fill) {
        const double w = double(B.right) - B.left, h = double(B.bottom) - B.top;
        if (Fill) inside(B);
        outline(B, std::numbers::pi * (w + h) / 2 + 8);
    };
    r.Reach = Grown(box, half);
    switch (O.Kind) {
    case vokLine:
    case vokLabelLine: {
        const double len = LengthIn(a.x, a.y, b.x, b.y, double(half), s);
        pixels(StrokePixels(len, pen, boxArea));
        const double sw = std::abs(std::clamp(O.ShapeWidth, -100000, 100000) * d.ZX);
        const double sl = std::abs(std::clamp(O.ShapeLength, -100000, 100000) * d.ZY);
        const int64_t reach = int64_t(sw + sl) + half;
        for (uint8_t end : {uint8_t(O.StartShape), uint8_t(O.EndShape)})
            if (end == vleArrow || end == vleInwardArrow) {
                const TRect tip = Grown(box, reach);
                pixels(std::min(AreaIn(tip, 0, s), Sat((sw + 2) * (sl + 2))));
                r.Reach = Union(r.Reach, tip);
            }
        if (O.Kind == vokLabelLine && !O.Text.empty()) {
            // The label: a box of the text's extent at one end, framed, then the text.
            const TSize e = Extent(O, O.Text, d.ZY, 13, O.LogFont ? O.LogFont->lfEscapement : 0, 1);
            const int64_t tw = e.cx, th = e.cy;
            const bool atEnd = O.LabelPosition == 1;
            const TPoint anchor = atEnd ? b : a, far = atEnd ? a : b;
            const int64_t left = far.x > anchor.x ? anchor.x - tw : anchor.x;
            const int64_t top = far.y > anchor.y ? anchor.y - th : anchor.y;
            auto c = [](int64_t V) { return int(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); };
            const TRect label{c(left), c(top - th), c(left + tw), c(top + 2 * th)};
            const int64_t area = AreaIn(Grown(label, half), 0, s);
            pixels(area);
            r.Reach = Union(r.Reach, label);
        }
        break;
    }
    case vokBox:
        if (O.Highlight && !AlphaPass) pixels(boxArea);
        else boxOutline(box, filled);
        break;
    case vokEllipse: shape(box, filled); break;
    case vokArc: shape(box, false); break;
    case vokBitmap: Bitmap(r, box, s); break;
    case vokText:
        boxOutline(box, filled);
        // Along a curve each letter reaches as far as it is wide.
        if (!O.CurvePoints.empty() && !O.Text.empty() && !(hobj == d.Opt.EditingObject && hobj >= 0)) r.Exact = false;
        break;
    case vokMemo: Memo(r, d, O, box, s, hobj); break;
    case vokRuler:
        // A graduation's ticks and numbers lie a fixed distance from the
        // line; a length written along it reaches as far as it is long.
        Ruler(r, d, O, a, b, s);
        r.Exact = O.RulerType == vrtGraduated || O.RulerType > vrtTextAtEnd;
        break;
    case vokPolyline: {
        const TRect& f = O.PolyFrame;
        if ((f.left == f.right && f.top == f.bottom) || O.PolyPoints.empty()) break;
        const double fw = double(f.right) - f.left, fh = double(f.bottom) - f.top;
        const double kx = fw != 0 ? (double(O.X2) - O.X1) / fw : 1, ky = fh != 0 ? (double(O.Y2) - O.Y1) / fh : 1;
        const int64_t n = int64_t(O.PolyPoints.size());
        TRect bounds = kNoReach;
        double length = 0;
        TPoint prev{}, first{};
        for (int64_t i = 0; i < n; ++i) {
            const TPoint& p = O.PolyPoints[size_t(i)];
            const double ix = (double(p.x) - f.left) * kx + O.X1, iy = (double(p.y) - f.top) * ky + O.Y1;
            const TPoint v = d.To(RDVectClampCoord(std::llround(std::clamp(ix, -1e9, 1e9))),
                                  RDVectClampCoord(std::llround(std::clamp(iy, -1e9, 1e9))));
            bounds = Union(bounds, TRect{v.x, v.y, v.x, v.y});
            if (i == 0) first = v;
            else {
                length += LengthIn(prev.x, prev.y, v.x, v.y, double(half), s);
            }
            prev = v;
        }
        if (O.PolyClosed) length += LengthIn(prev.x, prev.y, first.x, first.y, double(half), s);
        const int64_t area = AreaIn(bounds, half, s);
        // The stroke along each segment and a round join at each point; closed, the polygon filled.
        pixels(std::min(area, Sat((length + double(n) * (pen + 2)) * double(pen + 2))));
        if (O.PolyClosed) pixels(area);
        r.Reach = Grown(bounds, half);
        break;
    }
    case vokAngle: {
        std::vector<TPoint> arms;
        for (const TPoint& p : O.AnglePoints) {
            if (p.x == kVectUnset || p.y == kVectUnset) break;
            arms.push_back(d.To(p.x, p.y));
        }
        TRect bounds = kNoReach;
        for (const TPoint& p : arms) bounds = Union(bounds, TRect{p.x, p.y, p.x, p.y});
        r.Reach = bounds;
        for (size_t i = 1; i < arms.size(); ++i) {
            pixels(StrokePixels(LengthIn(arms[i - 1].x, arms[i - 1].y, arms[i].x, arms[i].y, double(half), s), pen,
                                AreaIn(bounds, half, s)));
        }
        if (arms.size() < 3) break;
        // The angle written at the vertex, and an arc of a quarter of the shorter arm.
        const TPoint p1 = arms[0], v = arms[1], p3 = arms[2];
        double deg = RDAngleAtVertex(p1.x, p1.y, v.x, v.y, p3.x, p3.y) * 180 / std::numbers::pi;
        if (FOpt.AngleBelow180 && deg >= 180) deg = 360 - deg;
        const int size = std::max(3, RoundI(std::abs(O.LogFont ? O.LogFont->lfHeight : 13) * d.ZY));
        const std::string label = RDVectFormatValue(deg, FOpt.FloatDigits) + "\xC2\xB0";
        const TSize e = Extent(O, label, d.ZY, size, 0, 3, RDVectMeasureCharset());
        const TRect text{v.x, v.y, int(std::clamp<int64_t>(int64_t(v.x) + e.cx, INT32_MIN, INT32_MAX)),
                         int(std::clamp<int64_t>(int64_t(v.y) + e.cy, INT32_MIN, INT32_MAX))};
        const int rad =
            std::min(RoundI(std::hypot(p3.x - v.x, p3.y - v.y)) / 4, RoundI(std::hypot(p1.x - v.x, p1.y - v.y)) / 4);
        r.Reach = Union(r.Reach, Ordered(v, TPoint{text.right, text.bottom}));
        if (rad <= 0) break;
        const TRect arc{v.x - rad, v.y - rad, v.x + rad, v.y + rad};
        shape(arc, false);
        r.Reach = Union(r.Reach, arc);
        break;
    }
    case vokExtension:
        // Its own drawing: anything it likes within the surface.
        if (O.Extension.Get()) pixels(boxArea);
        r.Exact = false;
        break;
    default: break;
    }
    return r;
}

void TReach::Bitmap(TShape& R, TRect Box, const TSurf& S) { R.Pixels = Add(R.Pixels, AreaIn(Box, 1, S)); }

// The frame: the text inside it is clipped to it.
void TReach::Memo(TShape& R, const TRDVectDraw& D, const TRDVectObject&, TRect Box, const TSurf& S, int hobj) {
    if (hobj == D.Opt.EditingObject && hobj >= 0) return;
    R.Pixels = Add(R.Pixels, AreaIn(Box, 2, S));
}

TRDCanvas& TReach::Measure() {
    if (!FMeasure) {
        FMeasureBitmap = std::make_unique<TBitmap>();
        FMeasureBitmap->SetPixelFormat(pf32bit);
        FMeasureBitmap->SetSize(1, 1);
        FMeasure = std::make_unique<TRDCanvas>(FMeasureBitmap->GetCanvas(), false, false);
    }
    return *FMeasure;
}

TSize TReach::Extent(const TRDVectObject& O, const std::string& Text, double Zoom, int Height0, int Escapement,
                     int MinSize, uint8_t Charset) {
    TRDCanvas& c = Measure();
    TRDVectFont font(FMeasureBitmap->GetCanvas(), O, Zoom, Height0, Escapement, MinSize, Charset);
    return c.TextExtent(Text);
}

// A graduation's ticks and numbers lie a fixed distance from the line.
void TReach::Ruler(TShape& R, const TRDVectDraw& D, const TRDVectObject& O, TPoint A, TPoint B, const TSurf& S) {
    if (A.x == B.x && A.y == B.y) return;
    const int64_t pen = std::clamp(O.PenWidth, 1, kVectPaintMaxPen);
    const TRect box = Ordered(A, B);
    const int64_t half = pen / 2 + 2;
    R.Pixels = Add(R.Pixels, StrokePixels(LengthIn(A.x, A.y, B.x, B.y, double(half), S), pen, AreaIn(box, half, S)));
    const int64_t em = FontHeight(std::max(3.0, std::abs(O.LogFont ? O.LogFont->lfHeight : 13) * D.ZY));
    R.Reach = Grown(box, int64_t(40 * std::max(D.ZX, D.ZY)) + 16 * em + half);
}

} // namespace

TRDVectCover RDVectDrawCover(TRododUzVect& View, int Width, int Height, const TRDVectPaintOptions& Options) {
    return TReach(View, Options, TRect{0, 0, Width, Height}).Cover();
}

TRect RDVectDrawReach(TRododUzVect& View, const TRDVectPaintOptions& Options, const TRDVectObject& O, int hobj,
                      const TRect& Area, int Scale, bool& Exact) {
    return TReach(View, Options, Area).Ready(O, Scale, hobj, 0, Exact);
}

} // namespace tess
