// The price of drawing vector objects: the drawing loop of vectpaint.cpp
// walked without drawing, each step priced at its worst.
#include "imaging/vector/vectpaintwork.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/canvas.h"
#include "imaging/core/geometry.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/textcontrol.h"
#include "imaging/vector/textsurface.h"
#include "imaging/vector/vectpaintstate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

namespace tess {

namespace {

// ---- prices, in units of about one pixel filled by the canvas

constexpr int64_t kObjectUnits = 4096;    // an object's canvas, pen and brush set up and its shape begun
constexpr int64_t kCallUnits = 1024;      // one more shape or text output
constexpr int64_t kFontUnits = 16384;     // a font made and selected
constexpr int64_t kTextByteUnits = 256;   // a byte of text laid out and shaped
constexpr int64_t kGlyphPixelUnits = 2;   // a pixel of a glyph worked out
constexpr int64_t kMaskPixelUnits = 4;    // a pixel of a text output's mask: made, drawn, read back
constexpr int64_t kPointUnits = 64;       // a point of a polyline mapped and stroked
constexpr int64_t kEdgeRowUnits = 16;     // an edge stepped over a row, times the log of the shape's edges
constexpr int64_t kBlendPixelUnits = 12;  // a bitmap pixel looked up and blended
constexpr int64_t kFilterPixelUnits = 64; // a pixel of a bitmap stretched through a filter
constexpr int64_t kPlanePixelUnits = 1;   // a pixel of a work plane filled or copied
constexpr int64_t kTargetPixelUnits = 4;  // a pixel of the target copied in and out, or its alpha raised
constexpr int64_t kLayerPixelUnits = 16;  // a pixel of a layered object taken from its planes and blended on
constexpr int64_t kShadowPixelUnits = 24; // a pixel of a shadow's passes besides its blur
constexpr int64_t kReducePixelUnits = 32; // a pixel of the supersampled planes reduced
constexpr int64_t kByteCopyUnits = 1;     // a byte of a record copied for the alpha pass

// What drawing a picture may cost without its file's bytes: a floor, and so
// many passes over the picture's pixels up to a ceiling of about a second or
// two (a picture large enough to reach it costs that much to copy in and out
// and raise an alpha channel over); each byte that carries what is drawn
// pays for more.
constexpr int64_t kWorkFloor = int64_t(1) << 26;
constexpr int64_t kWorkPerPixel = 128;
constexpr int64_t kWorkCeiling = int64_t(3) << 30;
constexpr int64_t kWorkPerByte = 4096;

constexpr int64_t kGeomLimit = int64_t(1) << 40;

int64_t Sat(double V) { return V >= 9.0e18 ? INT64_MAX : V <= 0 || std::isnan(V) ? 0 : int64_t(V); }
int64_t Add(int64_t A, int64_t B) { return B > INT64_MAX - A ? INT64_MAX : A + B; }
int64_t Mul(int64_t A, int64_t B) { return Sat(double(A) * double(B)); }

bool IsTextKind(uint8_t K) { return K == vokText || K == vokMemo; }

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
    double t0 = 0, t1 = 1;
    const double dx = X2 - X1, dy = Y2 - Y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {X1 + G, double(S.W) + G - X1, Y1 + G, double(S.H) + G - Y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return 0;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        if (t0 > t1) return 0;
    }
    return (t1 - t0) * std::hypot(dx, dy);
}

// Rows of the surface an edge from Y1 to Y2, grown by G, crosses.
int64_t RowsIn(double Y1, double Y2, double G, const TSurf& S) {
    const double lo = std::max(std::min(Y1, Y2) - G, 0.0), hi = std::min(std::max(Y1, Y2) + G, double(S.H));
    return hi >= lo ? int64_t(hi - lo) + 1 : 0;
}

// The rasterizer's work on a shape of Edges edges that together cross Rows
// rows of the surface: each row it keeps the edges crossing it in order,
// which costs more the more edges cross one another.
int64_t EdgeUnits(int64_t Rows, int64_t Edges) {
    int64_t log = 2;
    while (log < 62 && (int64_t(1) << log) < Edges + 2) ++log;
    return Mul(Rows, kEdgeRowUnits * log);
}

// Edges of a round join or cap of a pen of width Pen, flattened.
int64_t RoundEdges(int64_t Pen) { return 4 + int64_t(std::sqrt(double(Pen)) * 8); }

// What a pen of width Pen drawn along Length covers, no more than Reach pixels.
int64_t StrokePixels(double Length, int64_t Pen, int64_t Reach) {
    return std::min(Reach, Sat((Length + double(Pen) + 2) * double(Pen + 2)));
}

// The price of a font's text: the font, the layout (Outputs times, the bytes
// each time), the mask the output draws (Mask pixels at most) and each glyph
// worked out at a size of up to EmH x EmW.
int64_t TextUnits(int64_t Bytes, int64_t EmH, int64_t EmW, int64_t Mask, int Outputs = 2) {
    const int64_t glyph = std::min(Mask, Mul(EmH + 2, 2 * EmW + 2));
    return Add(Add(kFontUnits + Mul(Bytes, kTextByteUnits * Outputs), Mul(Mask, kMaskPixelUnits)),
               Mul(Mul(Bytes, glyph), kGlyphPixelUnits));
}

// Font sizes as the platform makes them: at most 2000 pixels high, 4000 wide.
int64_t FontHeight(double Pixels) { return int64_t(std::clamp(std::abs(Pixels), 1.0, 2000.0)); }

int RoundI(double V) { return int(std::lround(std::clamp(V, -1e9, 1e9))); }

// The memo layout run without drawing: each text output it makes is counted
// and priced at the size of the font it is made in.
class TCountingSurface : public TRDCanvasTextSurface {
public:
    explicit TCountingSurface(TRDCanvas* Canvas, int64_t Area) : TRDCanvasTextSurface(Canvas), FArea(Area) {}
    void TextOut(int, int, const std::string& Text) override {
        const int64_t em = std::clamp<int64_t>(std::abs(int64_t(GetFont()->GetHeight())), 16, 2000);
        const int64_t cell = std::min(FArea, Mul(2 * em + 4, 2 * em + 4));
        Units = Add(Units, kCallUnits + Mul(int64_t(Text.size()), kTextByteUnits) +
                               Mul(cell, kMaskPixelUnits + kGlyphPixelUnits));
    }
    void Rectangle(int, int, int, int) override {}
    int64_t Units = 0;

private:
    int64_t FArea;
};

// Memos longer than this are priced at the bound of their blanks without
// laying them out.
constexpr int64_t kMemoLayoutBytes = 16384;

class TPricer {
public:
    TPricer(TRododUzVect& View, const TRDVectPaintOptions& Opt, int Width, int Height, bool Alpha, int64_t Limit)
        : FView(View), FOpt(Opt), FWidth(Width), FHeight(Height), FAlpha(Alpha), FLimit(Limit) {}
    TRDVectWork Run(int hobj);
    // What DrawLayered makes ready of its planes for O: where O reaches with
    // its pen, grown by Grow; all of them when that is not known (Exact false).
    TRect Ready(const TRDVectObject& O, int Scale, int hobj, int64_t Grow, bool& Exact);
    // Only where an object reaches, without its price.
    bool ReachOnly = false;

private:
    struct TShape {
        int64_t Pixels = 0, Units = 0;
        TRect Reach = kNoReach; // where it draws, in surface pixels
        bool Exact = true;      // Reach holds every point the drawing widens its drawn rectangle by
        int Pen = 1;
        bool Drawn = false;
    };
    TShape One(const TRDVectObject& O, int Scale, bool AlphaPass, int hobj);
    int64_t Layered(const TRDVectObject& O, int Scale, int hobj);
    void Text(TShape& R, const TRDVectDraw& D, const TRDVectObject& O, TRect Box, const TSurf& S, int hobj);
    void Memo(TShape& R, const TRDVectDraw& D, const TRDVectObject& O, TRect Box, const TSurf& S, bool AlphaPass,
              int hobj);
    void Ruler(TShape& R, const TRDVectDraw& D, const TRDVectObject& O, TPoint A, TPoint B, const TSurf& S);
    void Bitmap(TShape& R, const TRDVectDraw& D, const TRDVectObject& O, TRect Box, const TSurf& S, bool AlphaPass);

    // What laying out the memo O in a Width x Height box at Zoom writes.
    int64_t MemoLayout(const TRDVectObject& O, int Width, int Height, double Zoom, int64_t Area);
    // The extent of Text in the font the drawing makes of O (TRDVectFont's arguments).
    TSize Extent(const TRDVectObject& O, const std::string& Text, double Zoom, int Height0, int Escapement, int MinSize,
                 uint8_t Charset = 0);
    TRDCanvas& Measure();

    TRododUzVect& FView;
    const TRDVectPaintOptions& FOpt;
    int FWidth, FHeight;
    bool FAlpha;
    int64_t FLimit;
    TRDVectWork FWork;
    std::unique_ptr<TBitmap> FMeasureBitmap;
    std::unique_ptr<TRDCanvas> FMeasure;
    std::map<std::pair<const TRDVectObject*, double>, int64_t> FLayouts;
};

TRDVectWork TPricer::Run(int hobj) {
    if (FView.HideObjects || FWidth <= 0 || FHeight <= 0) return FWork;
    const int64_t pixels = int64_t(FWidth) * FHeight;
    FWork.Units = Mul(2 * pixels, kTargetPixelUnits);
    int scale = FOpt.Supersample ? (FOpt.Antialias && !FOpt.Fast ? 2 : 1) : 0;
    if (scale && pixels * scale * scale > (int64_t(32) << 20)) scale = 0;
    auto each = [&](auto&& Do) {
        if (hobj != kVectAll) {
            if (TRDVectObject* o = FView.GetObjRecord(hobj)) Do(*o, hobj);
            return;
        }
        for (int h : FView.GetDrawOrder()) {
            // Past the limit the price is known to be too high.
            if (FWork.Units > FLimit) return;
            if (TRDVectObject* o = FView.GetObjRecord(h)) Do(*o, h);
        }
    };
    each([&](const TRDVectObject& O, int H) {
        const bool direct =
            FOpt.Fast || (!O.SoftShadow.Enabled && !O.Highlight && (O.Transparency > 254 || !IsTextKind(O.Kind)));
        if (scale) {
            FWork.Units = Add(FWork.Units, Layered(O, scale, H));
        } else if (direct) {
            const TShape s = One(O, 1, false, H);
            FWork.Units = Add(FWork.Units, s.Units);
            FWork.Cover = Add(FWork.Cover, s.Pixels);
        } else {
            FWork.Units = Add(FWork.Units, Layered(O, 1, H));
        }
    });
    if (!FOpt.OnView && FAlpha) {
        // The objects once more in grey, each a copy of its record.
        FWork.Units = Add(FWork.Units, Mul(pixels, 2 * kTargetPixelUnits));
        each([&](const TRDVectObject& O, int H) {
            const int64_t bytes =
                int64_t(O.Text.size() + O.PolyPoints.size() * sizeof(TPoint) +
                        O.CurvePoints.size() * sizeof(TRDDoublePoint) + O.MemoFormats.size() * kMemoFormatSize) +
                (O.MemoCharFormats ? int64_t(O.MemoCharFormats->size()) * 4 : 0);
            FWork.Units = Add(FWork.Units, Add(One(O, 1, true, H).Units, Mul(bytes, kByteCopyUnits)));
        });
    }
    return FWork;
}

// DrawLayered: the planes filled, the object drawn in colour and in grey,
// then what it reached (with room for its shadow) taken out, shadowed,
// reduced and blended on.
int64_t TPricer::Layered(const TRDVectObject& O, int Scale, int hobj) {
    const TRDVSoftShadow& sh = O.SoftShadow;
    const bool shadow = sh.Enabled && !FOpt.Fast;
    const double radius = std::clamp(std::isnan(sh.Radius) ? 0.0 : sh.Radius, 0.0, 200.0) * Scale;
    const int64_t sx = int64_t(std::clamp(sh.ShadowX, -1000, 1000)) * Scale;
    const int64_t sy = int64_t(std::clamp(sh.ShadowY, -1000, 1000)) * Scale;
    const int64_t room = shadow ? int64_t(std::ceil(3 * radius)) + std::max(std::abs(sx), std::abs(sy)) + 4 : 0;
    bool exact = false;
    const TSurf s{int64_t(FWidth) * Scale, int64_t(FHeight) * Scale};
    const int64_t grow = room + 2 * Scale + 3;
    const int64_t ready = AreaIn(Ready(O, Scale, hobj, grow, exact), 0, s);
    // A highlighter's plane is a copy of what lies under it, pixel by pixel.
    int64_t units = Mul(ready, O.Highlight ? 4 * kPlanePixelUnits : kPlanePixelUnits);
    const TShape colour = One(O, Scale, false, hobj);
    units = Add(units, colour.Units);
    FWork.Cover = Add(FWork.Cover, colour.Pixels / (int64_t(Scale) * Scale));
    if (!colour.Drawn) return units;
    const TShape grey = One(O, Scale, true, hobj);
    units = Add(units, Add(Mul(ready, kPlanePixelUnits), grey.Units));
    // What is read back: where it reaches, with its pen and the shadow's room.
    const int64_t outer = std::min(ready, AreaIn(Union(colour.Reach, grey.Reach), colour.Pen + 1 + grow, s));
    units = Add(units, Mul(outer, kLayerPixelUnits));
    if (shadow) {
        // The blur's taps over rows and columns; at most 201 of each.
        const int64_t taps = 2 * std::min<int64_t>(201, 2 * int64_t(std::ceil(4.5 * radius)) + 3);
        units = Add(units, Mul(outer, kShadowPixelUnits + taps));
    }
    if (Scale > 1) units = Add(units, Mul(outer, kReducePixelUnits));
    return units;
}

TRect TPricer::Ready(const TRDVectObject& O, int Scale, int hobj, int64_t Grow, bool& Exact) {
    const bool only = ReachOnly;
    ReachOnly = true;
    const TShape shape = One(O, Scale, false, hobj);
    ReachOnly = only;
    Exact = shape.Exact;
    const TRect whole{0, 0, int(std::min<int64_t>(int64_t(FWidth) * Scale, INT32_MAX)),
                      int(std::min<int64_t>(int64_t(FHeight) * Scale, INT32_MAX))};
    if (!Exact) return whole;
    const TRect r = Grown(shape.Reach, shape.Pen + 1 + Grow);
    return TRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right + 1, whole.right),
                 std::min(r.bottom + 1, whole.bottom)};
}

// DrawOne: what the shape of one object touches and the outputs it makes.
TPricer::TShape TPricer::One(const TRDVectObject& O, int Scale, bool AlphaPass, int hobj) {
    TShape r;
    r.Units = kObjectUnits / 4;
    if (!(O.Flags & rdvfVisible)) return r;
    r.Units = kObjectUnits;
    TRDVectObject& record = const_cast<TRDVectObject&>(O); // TRDVectDraw only keeps it
    TRDVectDraw d{FView, FOpt, nullptr, TRect{0, 0, FWidth, FHeight}, 1, 1, AlphaPass, true, 1, &record};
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
    if (FOpt.OnView && O.Kind != vokLabelLine && O.Kind != vokPolyline && O.Kind != vokAngle) {
        const int64_t m =
            64 + pen +
            int64_t(std::max(std::abs(double(O.ShapeWidth)), std::abs(double(O.ShapeLength))) * std::max(d.ZX, d.ZY));
        if (box.right + m < 0 || box.bottom + m < 0 || box.left - m > s.W || box.top - m > s.H) return r;
    }
    r.Drawn = O.Kind != vokNone && O.Kind < kVectKindCount;
    const int64_t half = pen / 2 + 2;
    const int64_t boxArea = AreaIn(box, half, s);
    const bool filled = (O.BrushStyle <= bsDiagCross && O.BrushStyle != bsClear) || O.Highlight;
    // Pixels the shape touches (they are its cover too) and the rasterizer's work.
    auto pixels = [&](int64_t P) {
        r.Pixels = Add(r.Pixels, P);
        r.Units = Add(r.Units, P);
    };
    auto edges = [&](int64_t Rows, int64_t Count) { r.Units = Add(r.Units, EdgeUnits(Rows, Count)); };
    // The outline of a closed shape (its outer and inner contour over its rows),
    // or its filled inside.
    auto outline = [&](const TRect& B, double Length, int64_t Count) {
        const double perimeter = std::min(Length, 2.0 * double(s.W + s.H) + 8.0 * double(pen));
        pixels(StrokePixels(perimeter, pen, AreaIn(B, half, s)));
        edges(4 * RowsIn(B.top, B.bottom, half, s), 2 * Count);
    };
    auto inside = [&](const TRect& B, int64_t Count) {
        pixels(AreaIn(B, half, s));
        edges(2 * RowsIn(B.top, B.bottom, 0, s), Count);
    };
    auto boxOutline = [&](const TRect& B, bool Fill) {
        const double l =
            LengthIn(B.left, B.top, B.right, B.top, half, s) + LengthIn(B.right, B.top, B.right, B.bottom, half, s) +
            LengthIn(B.left, B.bottom, B.right, B.bottom, half, s) + LengthIn(B.left, B.top, B.left, B.bottom, half, s);
        if (Fill) inside(B, 4);
        outline(B, l, 4);
    };
    // An ellipse or arc, flattened into more edges the larger it is.
    auto shape = [&](const TRect& B, bool Fill) {
        const double w = double(B.right) - B.left, h = double(B.bottom) - B.top;
        const int64_t count = 8 + 4 * int64_t(std::sqrt(std::min(std::max(w, h), double(kGeomLimit))));
        if (Fill) inside(B, count);
        outline(B, std::numbers::pi * (w + h) / 2 + 8, count);
    };
    r.Reach = Grown(box, half);
    switch (O.Kind) {
    case vokLine:
    case vokLabelLine: {
        const double len = LengthIn(a.x, a.y, b.x, b.y, double(half), s);
        pixels(StrokePixels(len, pen, boxArea));
        edges(2 * RowsIn(a.y, b.y, half, s) + 4 * std::min<int64_t>(pen + 2, s.H), 2 + 2 * RoundEdges(pen));
        const double sw = std::abs(std::clamp(O.ShapeWidth, -100000, 100000) * d.ZX);
        const double sl = std::abs(std::clamp(O.ShapeLength, -100000, 100000) * d.ZY);
        const int64_t reach = int64_t(sw + sl) + half;
        for (uint8_t end : {uint8_t(O.StartShape), uint8_t(O.EndShape)})
            if (end == vleArrow || end == vleInwardArrow) {
                const TRect tip = Grown(box, reach);
                pixels(std::min(AreaIn(tip, 0, s), Sat((sw + 2) * (sl + 2))));
                r.Units = Add(r.Units, kCallUnits);
                edges(3 * RowsIn(tip.top, tip.bottom, 0, s), 3);
                r.Reach = Union(r.Reach, tip);
            }
        if (O.Kind == vokLabelLine && !O.Text.empty()) {
            // The label: a box of the text's extent at one end, framed, then the text.
            const int64_t em = FontHeight(O.LogFont && O.LogFont->lfHeight ? O.LogFont->lfHeight * d.ZY : 13);
            const int64_t emW = O.LogFont && O.LogFont->lfWidth
                                    ? int64_t(std::clamp(std::abs(O.LogFont->lfWidth * d.ZX), 1.0, 4000.0))
                                    : 2 * em;
            const int64_t n = int64_t(O.Text.size());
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
            r.Units = Add(r.Units, Add(kCallUnits, TextUnits(n, em, emW, area, 3)));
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
    case vokBitmap: Bitmap(r, d, O, box, s, AlphaPass); break;
    case vokText:
        boxOutline(box, filled);
        Text(r, d, O, box, s, hobj);
        break;
    case vokMemo: Memo(r, d, O, box, s, AlphaPass, hobj); break;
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
        int64_t rows = 0;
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
                rows = Add(rows, RowsIn(prev.y, v.y, half, s));
            }
            prev = v;
        }
        if (O.PolyClosed) {
            length += LengthIn(prev.x, prev.y, first.x, first.y, double(half), s);
            rows = Add(rows, RowsIn(prev.y, first.y, half, s));
        }
        const int64_t area = AreaIn(bounds, half, s);
        // The stroke's contour: both sides of each segment over the rows it
        // spans and a round join at each point; closed, the polygon filled.
        pixels(std::min(area, Sat((length + double(n) * (pen + 2)) * double(pen + 2))));
        r.Units = Add(r.Units, Mul(n, kPointUnits));
        const int64_t joins = Mul(n, 2 * std::min<int64_t>(pen + 2, s.H));
        edges(Add(Mul(2, rows), joins), Mul(n, 2 + RoundEdges(pen)));
        if (O.PolyClosed) {
            pixels(area);
            edges(rows, n);
        }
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
            edges(2 * RowsIn(arms[i - 1].y, arms[i].y, half, s) + 4 * std::min<int64_t>(pen + 2, s.H),
                  4 + 2 * RoundEdges(pen));
        }
        if (arms.size() < 3) break;
        // The angle written at the vertex, and an arc of a quarter of the shorter arm.
        const TPoint p1 = arms[0], v = arms[1], p3 = arms[2];
        double deg = RDAngleAtVertex(p1.x, p1.y, v.x, v.y, p3.x, p3.y) * 180 / std::numbers::pi;
        if (FOpt.AngleBelow180 && deg >= 180) deg = 360 - deg;
        const int size = std::max(3, RoundI(std::abs(O.LogFont ? O.LogFont->lfHeight : 13) * d.ZY));
        const std::string label = RDVectFormatValue(deg, FOpt.FloatDigits) + "\xC2\xB0";
        const TSize e = Extent(O, label, d.ZY, size, 0, 3, RDVectMeasureCharset());
        const int64_t em = FontHeight(size);
        const TRect text{v.x, v.y, int(std::clamp<int64_t>(int64_t(v.x) + e.cx, INT32_MIN, INT32_MAX)),
                         int(std::clamp<int64_t>(int64_t(v.y) + e.cy, INT32_MIN, INT32_MAX))};
        const int64_t mask = AreaIn(Grown(text, em + 2), 0, s);
        r.Units = Add(r.Units, TextUnits(int64_t(label.size()), em, 2 * em, mask));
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
        if (O.Extension.Get()) pixels(Add(boxArea, kCallUnits));
        r.Exact = false;
        break;
    default: break;
    }
    return r;
}

void TPricer::Bitmap(TShape& R, const TRDVectDraw& D, const TRDVectObject& O, TRect Box, const TSurf& S,
                     bool AlphaPass) {
    TRDBitmap* b = FView.GetSharedBitmap(O.BitmapIndex);
    const int64_t area = AreaIn(Box, 1, S);
    R.Pixels = Add(R.Pixels, area);
    if (!b) {
        // The box crossed: four sides and two diagonals of one pixel.
        const double l = 2 * (LengthIn(Box.left, Box.top, Box.right, Box.bottom, 1, S) + double(Box.right - Box.left)) +
                         2 * double(Box.bottom - Box.top);
        R.Units = Add(R.Units, Add(6 * kCallUnits, std::min(area, Sat(4 * l))));
        return;
    }
    if (O.BitmapBorder) R.Units = Add(R.Units, area);
    R.Units = Add(R.Units, Mul(area, kBlendPixelUnits));
    const int64_t bw = int64_t(Box.right) - Box.left + 1, bh = int64_t(Box.bottom) - Box.top + 1;
    if (D.Opt.BitmapFilter != rfNone && !D.Opt.Dragging && !AlphaPass &&
        (bw != b->GetWidth() || bh != b->GetHeight()) && bw * bh <= 4 * S.W * S.H)
        R.Units = Add(R.Units, Add(Mul(bw * bh, kFilterPixelUnits),
                                   Mul(int64_t(b->GetWidth()) * b->GetHeight(), 4 * kPlanePixelUnits)));
}

void TPricer::Text(TShape& R, const TRDVectDraw& D, const TRDVectObject& O, TRect Box, const TSurf& S, int hobj) {
    if (O.Text.empty() || (hobj == D.Opt.EditingObject && hobj >= 0)) return;
    const int64_t n = int64_t(O.Text.size());
    const int64_t bh = int64_t(Box.bottom) - Box.top;
    const int64_t em = FontHeight(O.LogFont && O.LogFont->lfHeight ? O.LogFont->lfHeight * D.ZY : double(bh));
    const int64_t emW = O.LogFont && O.LogFont->lfWidth
                            ? int64_t(std::clamp(std::abs(O.LogFont->lfWidth * D.ZX), 1.0, 4000.0))
                            : 2 * em;
    if (!O.CurvePoints.empty()) {
        // Along a curve: a font for each turn, and each character written on its own.
        const int64_t cell = Mul(2 * em + 4, emW + em + 4);
        R.Units =
            Add(R.Units, Mul(n, 2 * kFontUnits + 2 * kCallUnits + TextUnits(1, em, emW, std::min(cell, S.W * S.H))));
        R.Exact = false; // each letter reaches as far as it is wide
        return;
    }
    R.Units = Add(R.Units, TextUnits(n, em, emW, AreaIn(Box, 1, S)));
}

void TPricer::Memo(TShape& R, const TRDVectDraw& D, const TRDVectObject& O, TRect Box, const TSurf& S, bool AlphaPass,
                   int hobj) {
    const int64_t area = AreaIn(Box, 2, S);
    if (hobj == D.Opt.EditingObject && hobj >= 0) return;
    // The frame, and the background bitmap under it.
    R.Pixels = Add(R.Pixels, area);
    R.Units = Add(R.Units, Add(area, kCallUnits));
    if (O.MemoHasBitmap && !AlphaPass && FView.GetSharedBitmap(O.BitmapIndex))
        R.Units = Add(R.Units, Mul(area, kBlendPixelUnits));
    const int64_t n = int64_t(O.Text.size());
    if (n == 0) return;
    // The tallest font any character can take, and how often the font changes.
    double height = O.LogFont ? std::abs(double(O.LogFont->lfHeight)) : 16;
    bool justify = O.TextAlign == vaJustify;
    int64_t switches = 1;
    if (!O.MemoFixedFormat) {
        for (const TRDMemoFormat& f : O.MemoFormats) {
            height = std::max(height, std::abs(double(f.FontHeight)));
            justify = justify || f.Alignment == rdmaJustify;
        }
        if (O.MemoCharFormats)
            for (size_t i = 1; i < O.MemoCharFormats->size(); ++i)
                switches += (*O.MemoCharFormats)[i] != (*O.MemoCharFormats)[i - 1];
        else switches = n;
    }
    const double zoom = std::max(D.ZX, D.ZY);
    const int64_t em = FontHeight(std::max(height, 16.0) * zoom);
    // Every character measured, then written on its own in a cell of its
    // font. A justified line stretches its gaps, each pixel of them written
    // as a blank, and at another zoom the blanks between characters are
    // written too: such a memo is laid out to count them. One too long for
    // that is priced at their bound: the gaps of a justified line are
    // narrower than the word that did not fit on it, so together no wider
    // than the text, a font's height for each byte at most.
    const int64_t cell = std::min(Add(area, 1), Mul(2 * em + 4, 2 * em + 4));
    const int64_t perOutput = kCallUnits + kTextByteUnits + cell * (kMaskPixelUnits + kGlyphPixelUnits);
    const int64_t measured = Add(Mul(switches, kFontUnits), Mul(n, kCallUnits + kTextByteUnits));
    if (!justify && zoom == 1) {
        R.Units = Add(R.Units, Add(measured, Mul(n, perOutput)));
    } else if (n <= kMemoLayoutBytes && !ReachOnly) {
        const int w = int(std::min<int64_t>(std::abs(int64_t(O.X2) - O.X1), kVectPaintCoordLimit));
        const int h = int(std::min<int64_t>(std::abs(int64_t(O.Y2) - O.Y1), kVectPaintCoordLimit));
        R.Units = Add(R.Units, Add(Add(measured, Mul(n, kCallUnits)), MemoLayout(O, w + 1, h + 1, D.ZY, area)));
    } else {
        const int64_t outputs = Add(n, Mul(n, std::min<int64_t>(em + 2, S.W + 2)));
        R.Units = Add(R.Units, Add(measured, Mul(outputs, perOutput)));
    }
}

TRDCanvas& TPricer::Measure() {
    if (!FMeasure) {
        FMeasureBitmap = std::make_unique<TBitmap>();
        FMeasureBitmap->SetPixelFormat(pf32bit);
        FMeasureBitmap->SetSize(1, 1);
        FMeasure = std::make_unique<TRDCanvas>(FMeasureBitmap->GetCanvas(), false, false);
    }
    return *FMeasure;
}

TSize TPricer::Extent(const TRDVectObject& O, const std::string& Text, double Zoom, int Height0, int Escapement,
                      int MinSize, uint8_t Charset) {
    TRDCanvas& c = Measure();
    TRDVectFont font(FMeasureBitmap->GetCanvas(), O, Zoom, Height0, Escapement, MinSize, Charset);
    return c.TextExtent(Text);
}

int64_t TPricer::MemoLayout(const TRDVectObject& O, int Width, int Height, double Zoom, int64_t Area) {
    const auto key = std::make_pair(&O, Zoom);
    if (auto it = FLayouts.find(key); it != FLayouts.end()) return it->second;
    Measure();
    TRDTextControl memo(nullptr);
    memo.Text = O.Text;
    memo.Formats = O.MemoFormats;
    if (O.MemoCharFormats) memo.CharFormats = *O.MemoCharFormats;
    RDVectSetUpMemo(memo, O, Zoom, false);
    TCountingSurface surface(FMeasure.get(), Area + 1);
    memo.LayoutAndDraw(surface, 0, 0, Width, Height);
    return FLayouts[key] = surface.Units;
}

void TPricer::Ruler(TShape& R, const TRDVectDraw& D, const TRDVectObject& O, TPoint A, TPoint B, const TSurf& S) {
    if (A.x == B.x && A.y == B.y) return;
    const int64_t pen = std::clamp(O.PenWidth, 1, kVectPaintMaxPen);
    const double len = std::hypot(double(B.x) - A.x, double(B.y) - A.y);
    const TRect box = Ordered(A, B);
    const int64_t half = pen / 2 + 2;
    const int64_t pixels = StrokePixels(LengthIn(A.x, A.y, B.x, B.y, double(half), S), pen, AreaIn(box, half, S));
    R.Pixels = Add(R.Pixels, pixels);
    R.Units = Add(R.Units, pixels);
    const int64_t em = FontHeight(std::max(3.0, std::abs(O.LogFont ? O.LogFont->lfHeight : 13) * D.ZY));
    const int64_t reach = int64_t(40 * std::max(D.ZX, D.ZY)) + 16 * em + half;
    R.Reach = Grown(box, reach);
    const int64_t tick = StrokePixels(24 * std::max(D.ZX, D.ZY), pen, AreaIn(R.Reach, 0, S)) + kCallUnits;
    if (O.RulerType == vrtGraduated || O.RulerType > vrtTextAtEnd) {
        double fx = 1, fy = 1;
        std::string unit;
        if (D.Opt.RulerUnit) D.Opt.RulerUnit(O.RulerUnit, fx, fy, unit);
        const double ux = (B.x - A.x) / len, uy = (B.y - A.y) / len;
        const double tenthX = fx > 0 ? 0.1 / fx * D.ZX : 0, tenthY = fy > 0 ? 0.1 / fy * D.ZY : 0;
        const double step = std::hypot(ux * tenthX, uy * tenthY);
        if (!std::isfinite(step) || step <= 0) return;
        double unitStep = step;
        while (unitStep < 2.0 && unitStep < step * 1000000) unitStep *= 10;
        // Ticks only along the stretch within the surface (and 40 zoomed pixels around it).
        const double along = LengthIn(A.x, A.y, B.x, B.y, 40 * std::max(D.ZX, D.ZY), S);
        const int64_t ticks = std::min<int64_t>(20000, Sat(along / unitStep) + 2);
        const int64_t labels = std::min<int64_t>(ticks, Sat(along / 24.0) + 2);
        const int64_t mask = std::min(AreaIn(R.Reach, 0, S), Mul(2 * em + 4, 8 * em + 4));
        R.Units = Add(R.Units, Add(kFontUnits, Add(Mul(ticks, tick), Mul(labels, TextUnits(8, em, 2 * em, mask) -
                                                                                     kFontUnits + kCallUnits))));
        return;
    }
    const int64_t mask = std::min(AreaIn(R.Reach, 0, S), Mul(2 * em + 4, 40 * em + 4));
    R.Units = Add(R.Units, Add(Mul(2, tick), TextUnits(40, em, 2 * em, mask)));
}

} // namespace

TRDVectWork RDVectDrawWork(TRododUzVect& View, int Width, int Height, bool Alpha, int hobj,
                           const TRDVectPaintOptions& Options, int64_t Limit) {
    return TPricer(View, Options, Width, Height, Alpha, Limit).Run(hobj);
}

TRect RDVectDrawReach(TRododUzVect& View, const TRDVectPaintOptions& Options, const TRDVectObject& O, int hobj,
                      int Width, int Height, int Scale, bool& Exact) {
    TPricer p(View, Options, Width, Height, false, INT64_MAX);
    return p.Ready(O, Scale, hobj, 0, Exact);
}

int64_t RDVectWorkAllowed(int64_t Pixels, int64_t PictureBytes) {
    const int64_t picture = std::min(kWorkCeiling, Add(kWorkFloor, Mul(std::max<int64_t>(Pixels, 0), kWorkPerPixel)));
    return Add(picture, Mul(std::max<int64_t>(PictureBytes, 0), kWorkPerByte));
}

} // namespace tess
