// What a drawing call costs, paid to the load's meter before it writes: the
// call's setup (DrawCall), then the rasterizer's work on its path (DrawPixel):
// each segment of the flattened path, each edge of its outline stepped over a
// row of the surface, and each device pixel it covers within the clip (a
// stroke along its length and width, a fill over its inside), at what a pixel
// of its brush costs. A stroke's corners count by how far they turn, its
// level edges by the pixels they run along, its curves by their length, each
// dash as a stroke of its own; a fill's edges also by the columns they run
// across. A stroke dear enough to outlast the load's clock
// between two checkpoints is drawn in pieces (strokepieces.cpp), and so is
// one as dear outside a load; a fill as dear is drawn in bands of rows.
//
// A unit of DrawPixel is priced at a nanosecond (platform/sys/loadmeter.cpp),
// so the figures below are nanoseconds of processor time, measured here with
// bench/gdiplus_bench.cpp (DrawWork/*): a pixel costs from a tenth of one to
// tens of them by its brush, an edge stepped over a row fifteen (a stroke's,
// among few edges) to hundreds (a fill's, among all its figures' edges; a
// polygon of thousands of points that winds over itself, measured with
// tests/platform/gdiplus_fillbands_test.cpp).

#include "platform/gdiplus/gdiplusprivate.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/rect.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tess::gdip {

namespace {

constexpr double kSegmentNs = 60; // a segment of the flattened path made into edges, wherever it lies
// A stroke's segment becomes a quad and a join, whose ends within rows make
// the rasterizer step those rows in sub-rows over all the edges there.
constexpr double kStrokeSegmentNs = 1500;
constexpr double kEdgeRowNs = 10;      // an edge of a stroke stepped over one row of the surface (in sub-rows)
constexpr double kRowNs = 100;         // a row of the surface a stroke reaches: its spans found and laid down
constexpr double kPieceSegments = 128; // a stroke's segments whose rows are laid down together (strokepieces.cpp)
// An edge of a fill stepped over one row: its crossing sorted among all its
// figures' edges in each sub-row.
constexpr double kFillEdgeRowNs = 60;
// A column an edge of a fill runs across: a cell of its coverage in each
// sub-row, and a span of its own laid down; dearer where the span is a
// pattern's (a hatch, a gradient, a texture). A polygon of scattered points
// that winds over itself runs its edges across most of its rows.
constexpr double kFillAcrossNs = 150;
constexpr double kPatternAcrossNs = 200;
constexpr double kEdgeRunNs = 6; // a pixel a level edge runs along within a row, past the first
constexpr double kBoxRowNs = 8;  // a row of a box's side: a span of its own, a row of the surface away
constexpr double kCurveNs = 150; // a pixel along a curve the stroker follows (its flattened segments with their fans)
constexpr double kDashNs = 1200; // a dash of a styled pen: a stroke of its own with its ends
constexpr double kDashPixelNs = 0.1; // a pixel of a dash's area made into its spans
constexpr double kOpaqueNs = 0.1;    // a pixel of an opaque colour: a span filled (0.09 measured over large boxes)
constexpr double kBlendedNs = 0.6;   // a pixel of a translucent colour blended
constexpr double kEdgeNs = 0.7;      // a pixel along a smoothed edge, blended by its coverage
constexpr double kHatchNs = 1.2;     // a pixel of an 8 x 8 pattern
constexpr double kLinearNs = 6;      // a pixel of a linear gradient
constexpr double kTextureNs = 2;     // a pixel of an image repeated
constexpr double kPathGradNs = 120;  // a pixel of a path gradient's mesh
constexpr double kFilteredNs = 3;    // a pixel of an image drawn through a filter
constexpr double kGlyphNs = 300;     // a glyph shaped and placed
// A mitred corner may run ten widths out; on average it adds three widths of rows.
constexpr double kMitreRows = 3;

struct TBox {
    double X1, Y1, X2, Y2;
    double Area() const { return X2 > X1 && Y2 > Y1 ? (X2 - X1) * (Y2 - Y1) : 0; }
};

TBox Grown(const TBox& B, double G) { return {B.X1 - G, B.Y1 - G, B.X2 + G, B.Y2 + G}; }
TBox Within(const TBox& B, const TBox& C) {
    return {std::max(B.X1, C.X1), std::max(B.Y1, C.Y1), std::min(B.X2, C.X2), std::min(B.Y2, C.Y2)};
}

// User space to device pixels, as the context has it.
struct TToDevice {
    cairo_matrix_t M;
    explicit TToDevice(cairo_t* Cr) { cairo_get_matrix(Cr, &M); }
    void Point(double& X, double& Y) const {
        const double x = X;
        X = M.xx * x + M.xy * Y + M.x0;
        Y = M.yx * x + M.yy * Y + M.y0;
    }
    // The longest a user distance D becomes in any direction.
    double Distance(double D) const { return D * std::max(std::hypot(M.xx, M.yx), std::hypot(M.xy, M.yy)); }
};

// The device box of a user rectangle.
TBox DeviceBox(const TToDevice& T, double X1, double Y1, double X2, double Y2) {
    TBox b{1e300, 1e300, -1e300, -1e300};
    for (auto [x, y] : {std::pair{X1, Y1}, {X2, Y1}, {X1, Y2}, {X2, Y2}}) {
        T.Point(x, y);
        b = {std::min(b.X1, x), std::min(b.Y1, y), std::max(b.X2, x), std::max(b.Y2, y)};
    }
    return b;
}

// What a call may change: the surface within the clip, in device pixels.
TBox Drawable(cairo_t* Cr, const TToDevice& T, const GpGraphics* G) {
    double x1, y1, x2, y2;
    cairo_clip_extents(Cr, &x1, &y1, &x2, &y2);
    return Within(DeviceBox(T, x1, y1, x2, y2), TBox{0, 0, double(G->Width), double(G->Height)});
}

// The length of (DX, DY): a square root where the squares hold, which a long
// path walks many times faster than the library's careful one.
double Length(double DX, double DY) {
    const double squares = DX * DX + DY * DY;
    return squares > 1e-300 && squares < 1e300 ? std::sqrt(squares) : std::hypot(DX, DY);
}

// The length of a segment within C; most lie wholly inside.
double LengthIn(double X1, double Y1, double X2, double Y2, const TBox& C) {
    if (std::min(X1, X2) >= C.X1 && std::max(X1, X2) <= C.X2 && std::min(Y1, Y2) >= C.Y1 && std::max(Y1, Y2) <= C.Y2)
        return Length(X2 - X1, Y2 - Y1);
    return SegmentLengthIn(X1, Y1, X2, Y2, C.X1, C.Y1, C.X2, C.Y2);
}

// Rows of C a segment crosses.
double RowsIn(double Y1, double Y2, const TBox& C) {
    const double lo = std::max(std::min(Y1, Y2), C.Y1), hi = std::min(std::max(Y1, Y2), C.Y2);
    return hi >= lo ? hi - lo + 1 : 0;
}

// The flattened current path in device pixels: its box, its segments, their
// length and rows within C, how far it turns at its corners within C, its
// open ends within C, and the area its figures enclose (the sum of each
// figure's fan of triangles, which covers what any fill rule fills). A path
// of level and upright segments only (a box) is drawn as boxes: each row of
// an upright side is a span, no edge is stepped.
//
// A corner is weighed by how far it turns: the sine of half its turn, 0
// where the path runs on straight (the points of a flattened arc or curve),
// 1 where it turns back. A mitre reaches further out the sharper it turns,
// up to the limit past which it is bevelled; Mitred weighs that.
struct TPathWalk {
    TBox Box{1e300, 1e300, -1e300, -1e300};
    double Segments = 0, Within = 0, Length = 0, Rows = 0, Runs = 0, Corners = 0, Turn = 0, Mitred = 0, Ends = 0,
           Inside = 0;
    double Longest = 0; // the longest segment within C
    // Within: the segments that reach C.
    bool Boxes = true;
    // The columns its segments run across within C, summed.
    double Across = 0;
};

TPathWalk Walk(cairo_t* Cr, const TToDevice& T, const TBox& C) {
    TPathWalk w;
    cairo_path_t* p = cairo_copy_path_flat(Cr);
    double sx = 0, sy = 0, lx = 0, ly = 0; // the figure's start, the last point
    double fx = 0, fy = 0, dx = 0, dy = 0; // the figure's first direction, the last one
    bool open = false;
    auto inside = [&](double X, double Y) { return X >= C.X1 && X <= C.X2 && Y >= C.Y1 && Y <= C.Y2; };
    auto corner = [&](double X, double Y, double AX, double AY, double BX, double BY) {
        if (!inside(X, Y) || (AX == 0 && AY == 0) || (BX == 0 && BY == 0)) return;
        const double cosine = std::clamp((AX * BX + AY * BY) / (Length(AX, AY) * Length(BX, BY)), -1.0, 1.0);
        const double half = std::sqrt((1 - cosine) / 2), across = std::sqrt((1 + cosine) / 2);
        w.Corners += 1;
        w.Turn += half;
        // A mitre reaches half a width over the cosine of half the turn; past ten half widths it is bevelled.
        w.Mitred += half * (across > 0.1 ? std::min(kMitreRows, 1 / across) : 1.0);
    };
    auto to = [&](double X, double Y) {
        const double length = LengthIn(lx, ly, X, Y, C);
        w.Length += length;
        w.Longest = std::max(w.Longest, length);
        const double rows = RowsIn(ly, Y, C);
        w.Rows += rows;
        if (const double whole = Length(X - lx, Y - ly); whole > 0) w.Across += length * std::abs(X - lx) / whole;
        // Along its length within C, a level edge runs past its rows.
        w.Runs += std::max(0.0, length - rows);
        w.Inside += std::abs((lx - sx) * (Y - sy) - (X - sx) * (ly - sy)) / 2;
        w.Segments += 1;
        w.Within += length > 0 || inside(X, Y);
        w.Boxes = w.Boxes && (X == lx || Y == ly);
        if (X != lx || Y != ly) {
            if (dx == 0 && dy == 0) fx = X - lx, fy = Y - ly;
            else corner(lx, ly, dx, dy, X - lx, Y - ly);
            dx = X - lx, dy = Y - ly;
        }
        lx = X, ly = Y;
    };
    auto end = [&](bool Closed) {
        if (open && !Closed && (fx != 0 || fy != 0)) w.Ends += double(inside(sx, sy)) + double(inside(lx, ly));
        open = false;
    };
    for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
        const cairo_path_data_t* d = &p->data[i];
        double x = 0, y = 0;
        if (d->header.type == CAIRO_PATH_MOVE_TO || d->header.type == CAIRO_PATH_LINE_TO) {
            x = d[1].point.x, y = d[1].point.y;
            T.Point(x, y);
            w.Box = {std::min(w.Box.X1, x), std::min(w.Box.Y1, y), std::max(w.Box.X2, x), std::max(w.Box.Y2, y)};
        }
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            end(false);
            sx = lx = x, sy = ly = y;
            fx = fy = dx = dy = 0;
            open = true;
            break;
        case CAIRO_PATH_LINE_TO: to(x, y); break;
        case CAIRO_PATH_CLOSE_PATH:
            if (open) {
                to(sx, sy);
                corner(sx, sy, dx, dy, fx, fy); // the join where it closes
                end(true);
            }
            break;
        default: break;
        }
    }
    end(false);
    cairo_path_destroy(p);
    return w;
}

// The length of the current path's curves within C, along their control
// polygons (no shorter than the curves).
double CurveLength(cairo_t* Cr, const TToDevice& T, const TBox& C) {
    double length = 0, lx = 0, ly = 0;
    cairo_path_t* p = cairo_copy_path(Cr);
    for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
        const cairo_path_data_t* d = &p->data[i];
        if (d->header.type == CAIRO_PATH_CLOSE_PATH) continue;
        const int points = d->header.type == CAIRO_PATH_CURVE_TO ? 3 : 1;
        for (int k = 1; k <= points; ++k) {
            double x = d[k].point.x, y = d[k].point.y;
            T.Point(x, y);
            if (points == 3) length += LengthIn(lx, ly, x, y, C);
            lx = x, ly = y;
        }
    }
    cairo_path_destroy(p);
    return length;
}

// Outside a load the meter counts nothing, and no path is walked for it.
bool Metered() { return RDLoadWorkBudget() > 0; }

// A path of more segments than a piece holds, before it is flattened.
bool LongPath(cairo_t* Cr) {
    cairo_path_t* p = cairo_copy_path(Cr);
    const bool longer = p->num_data > 2 * kPieceSegments;
    cairo_path_destroy(p);
    return longer;
}

// A drawing's calls are the work its own records ask for: the clock allows
// what they are priced at, told before they draw, so that a valid drawing of
// many objects is not refused where its file's bytes and picture alone pay
// too little. No more than this for each byte the load has read past those
// the budget's floor pays for at this rate, summed with whatever else the load
// told, so that a few bytes cannot buy seconds: a file of hundreds of groups
// of dashed shapes costs about 400 ns a byte of it here, and the rate allows
// for a machine 2.2 times slower, and busy.
constexpr int64_t kExpectNsPerByte = 1500;

bool Pay(double Ns) {
    GdipLoadExpectDrawing(Ns);
    return RDLoadWorkAllowed(TRDLoadWork::DrawCall, 1) && RDLoadNsAllowed(TRDLoadWork::DrawPixel, Ns);
}

double ColourNs(ARGB Colour) { return Colour >> 24 == 255 ? kOpaqueNs : kBlendedNs; }

} // namespace

bool PayStroke(cairo_t* Cr, const GpGraphics* G, const GpPen* Pen, double* Ns) {
    if (Ns) *Ns = 0;
    // Outside a load a long path is priced all the same, so that a repaint
    // draws it in the pieces its load did.
    const bool metered = Metered();
    if (!metered && !LongPath(Cr)) return true;
    const TToDevice t(Cr);
    const double pen = t.Distance(Pen->Width > 0 ? Pen->Width : 1) + 2; // with its smoothed edges
    const bool mitre = (Pen->Join & 1) == 0;
    const double reach = mitre ? pen * 10 : pen; // a miter joint reaches 10 widths
    const TBox clip = Drawable(Cr, t, G);
    const TPathWalk p = Walk(Cr, t, Grown(clip, pen / 2));
    // Along each segment, and around each corner by how far it turns, and
    // each open end's cap; a path of boxes is stroked as a box for each
    // segment, each filled in full.
    const double turn = mitre ? p.Mitred : p.Turn;
    const double box = Within(Grown(p.Box, reach / 2), clip).Area();
    const double ribbon = p.Length * pen + (turn + p.Ends / 2) * pen * pen;
    double pixels =
        p.Boxes ? std::min(ribbon, p.Segments * std::min(box, (p.Longest + pen) * pen)) : std::min(box, ribbon);
    // Both sides of a segment step over the rows it crosses; a corner's
    // outline over the pen's width as far as it turns, at most the clip's
    // height a corner; an end's cap over the pen's width.
    const double height = clip.Y2 - clip.Y1;
    double rows =
        p.Boxes ? 0
                : 2 * p.Rows + std::min(4 * turn * pen, 4 * p.Corners * height) + 2 * p.Ends * std::min(pen, height);
    // Both sides are smoothed edges; a wide pen's inside is its colour's spans.
    double edges = std::min(pixels, 2 * p.Length);
    // The surface's rows it reaches: each segment's and the pen's across
    // them, shared by the segments laid down together.
    const double reached =
        p.Boxes ? 0
                : std::min(p.Rows + p.Within * std::min(pen, height), height * std::ceil(p.Within / kPieceSegments));
    double ns = p.Segments * kSegmentNs + (p.Boxes ? 0 : p.Within * kStrokeSegmentNs) + reached * kRowNs +
                CurveLength(Cr, t, Grown(clip, pen / 2)) * kCurveNs;
    if (const std::vector<double> dashes = DashPattern(Pen); !dashes.empty() && p.Length > 0) {
        // Each dash is a stroke of its own: its ends and caps step over the
        // pen's width of rows, and its area is made into spans of its own,
        // however the dashes overlap (the spans are joined when they are
        // laid down, within the drawable box). Within a dash the path's own
        // segments and turns are as above.
        double period = 0, on = 0;
        for (size_t i = 0; i < dashes.size(); ++i) period += dashes[i], on += i % 2 ? 0 : dashes[i];
        if (dashes.size() % 2) on = period; // an odd pattern alternates over two periods, as much on as off
        const double count = p.Length / std::max(period * (pen - 2), 1e-3) * std::ceil(double(dashes.size()) / 2);
        const double across = std::min(pen, height);
        const double area = pixels * on / period + count * pen * pen;
        pixels = std::min(p.Boxes ? pixels : box, area);
        rows += p.Boxes ? 0 : 24 * count * across;
        edges = pixels;
        ns += count * kDashNs + area * kDashPixelNs + (p.Boxes ? 24 * count * across * kBoxRowNs : 0);
    }
    ns += (p.Boxes ? p.Rows * kBoxRowNs : rows * kEdgeRowNs + 2 * p.Runs * kEdgeRunNs) + edges * kEdgeNs +
          (pixels - edges) * ColourNs(Pen->Color);
    if (Ns) *Ns = ns;
    return !metered || Pay(ns);
}

bool PayFill(cairo_t* Cr, const GpGraphics* G, const GpBrush* Brush, double* Ns) {
    if (Ns) *Ns = 0;
    if (!Metered()) return true;
    const TToDevice t(Cr);
    const TBox clip = Drawable(Cr, t, G);
    const TPathWalk p = Walk(Cr, t, clip);
    const double pixels = std::min(Within(p.Box, clip).Area(), p.Inside + p.Length);
    const double edges = std::min(pixels, p.Length);
    const double across = Brush->Kind == BrushKind::Solid ? kFillAcrossNs : kPatternAcrossNs;
    const double ns =
        p.Segments * kSegmentNs +
        (p.Boxes ? p.Rows * kBoxRowNs : p.Rows * kFillEdgeRowNs + p.Across * across + p.Runs * kEdgeRunNs) +
        edges * kEdgeNs + (pixels - edges) * PixelNs(Brush);
    if (Ns) *Ns = ns;
    return Pay(ns);
}

bool PayArea(cairo_t* Cr, const GpGraphics* G, double X, double Y, double Width, double Height, double PixelNs) {
    if (!Metered()) return true;
    const TToDevice t(Cr);
    return Pay(Within(DeviceBox(t, X, Y, X + Width, Y + Height), Drawable(Cr, t, G)).Area() * PixelNs);
}

double ImagePixelNs(bool Filtered) { return Filtered ? kFilteredNs : kBlendedNs; }

bool PayGlyphs(const std::string& Utf8Text) {
    if (!Metered()) return true;
    // A glyph for each character: every byte but a continuation byte starts one.
    const int64_t glyphs =
        std::count_if(Utf8Text.begin(), Utf8Text.end(), [](char C) { return (uint8_t(C) & 0xC0) != 0x80; });
    return RDLoadNsAllowed(TRDLoadWork::Glyph, double(glyphs) * kGlyphNs);
}

double PixelNs(const GpBrush* Brush) {
    switch (Brush->Kind) {
    case BrushKind::Solid: return ColourNs(Brush->Color);
    case BrushKind::Hatch: return kHatchNs;
    case BrushKind::Linear: return kLinearNs;
    case BrushKind::Texture: return kTextureNs;
    case BrushKind::PathGradient: return kPathGradNs;
    }
    return kBlendedNs;
}

} // namespace tess::gdip

namespace tess {

void GdipLoadExpectDrawing(double Ns) {
    // The budget's floor pays for the first bytes' drawing as it does for any load.
    const int64_t floor = RDGetLoadBaseBudget() / gdip::kExpectNsPerByte;
    const int64_t bytes =
        std::min(std::max<int64_t>(RDLoadConsumedBytes() - floor, 0), INT64_MAX / gdip::kExpectNsPerByte);
    const int64_t most = bytes * gdip::kExpectNsPerByte - RDLoadExpectedNs();
    if (most > 0 && Ns > 0) RDLoadExpect(int64_t(std::min(Ns, double(most))));
}

} // namespace tess
