// A thin pen over a long path is covered by our own rasterizer: its picture
// is cairo's stroke of the same path within a smoothed edge's rounding, a
// level line's pixels exactly; overlapping pieces lay a translucent colour
// once; and within a load its clock stops a long one inside the call.

#include "platform/gdiplus/gdiplus.h"
#include "tests/platform/gdiplusmeter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace tess {
namespace {

using Canvas = test::GdipCanvas;

constexpr int kSide = 240;

struct ThinPen {
    const char* Name;
    REAL Width;
    int Dash, Cap, Join;
};

void Draw(GpGraphics* G, const ThinPen& S, const std::vector<GpPointF>& Points, ARGB Colour = 0xFF000000,
          bool Closed = false) {
    GpPen* p = nullptr;
    GdipCreatePen1(Colour, S.Width, UnitPixel, &p);
    GdipSetPenDashStyle(p, S.Dash);
    GdipSetPenStartCap(p, S.Cap);
    GdipSetPenEndCap(p, S.Cap);
    GdipSetPenLineJoin(p, S.Join);
    if (Closed) EXPECT_EQ(GdipDrawPolygon(G, p, Points.data(), int(Points.size())), Ok);
    else EXPECT_EQ(GdipDrawLines(G, p, Points.data(), int(Points.size())), Ok);
    GdipDeletePen(p);
}

// The same stroke by cairo itself: black on white, pixel centres on whole
// coordinates as the graphics has them. Gives each pixel's ink, 0 to 255.
std::vector<int> CairoInk(const ThinPen& S, const std::vector<GpPointF>& Points, bool Closed,
                          std::vector<double> Custom = {}) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, 0.5, 0.5);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    cairo_set_line_width(cr, S.Width);
    cairo_set_line_cap(cr, S.Cap == LineCapRound    ? CAIRO_LINE_CAP_ROUND
                           : S.Cap == LineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                    : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, S.Join == LineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                            : S.Join == LineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_MITER);
    std::vector<double> dashes;
    if (S.Dash == DashStyleDash) dashes = {3, 1};
    if (S.Dash == DashStyleDot) dashes = {1, 1};
    if (S.Dash == DashStyleDashDot) dashes = {3, 1, 1, 1};
    if (!Custom.empty()) dashes = Custom;
    for (double& d : dashes) d *= S.Width;
    cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
    for (const GpPointF& p : Points) cairo_line_to(cr, p.X, p.Y);
    if (Closed) cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_surface_flush(s);
    std::vector<int> ink(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            ink[size_t(y) * kSide + size_t(x)] =
                255 - int(cairo_image_surface_get_data(
                          s)[size_t(y) * size_t(cairo_image_surface_get_stride(s)) + size_t(x) * 4 + 1]);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return ink;
}

std::vector<int> Ink(const Canvas& C) {
    std::vector<int> ink(C.Px.size());
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = 255 - int((C.Px[i] >> 8) & 255);
    return ink;
}

// A wave of many short unsteady segments, as a drawing's polyline has them.
std::vector<GpPointF> Wave(int Points, double X, double Y) {
    std::mt19937 rng(7);
    std::vector<GpPointF> p;
    for (int k = 0; k < Points; ++k)
        p.push_back({REAL(X + k * 0.25), REAL(Y + 40 * std::sin(k / 60.0) + (rng() % 8) * 0.2)});
    return p;
}

// A circle of many segments.
std::vector<GpPointF> Circle(int Points, double R) {
    std::vector<GpPointF> p;
    for (int k = 0; k < Points; ++k)
        p.push_back({REAL(120 + R * std::cos(k * 2 * M_PI / Points)), REAL(120 + R * std::sin(k * 2 * M_PI / Points))});
    return p;
}

// Sharp turns: a mitre's point shows at each.
std::vector<GpPointF> Teeth(int Points) {
    std::vector<GpPointF> p;
    for (int k = 0; k < Points; ++k) p.push_back({REAL(20 + k * 5), REAL(k % 2 ? 60 : 200)});
    return p;
}

TEST(GdiplusThinStroke, ThePictureIsCairosStrokeWithinAnEdgesRounding) {
    struct Case {
        ThinPen Pen;
        std::vector<GpPointF> Points;
        bool Closed;
    };
    const Case cases[] = {
        {{"solid wave", 1, DashStyleSolid, LineCapFlat, LineJoinMiter}, Wave(800, 20, 120), false},
        {{"dashed wave", 1, DashStyleDash, LineCapFlat, LineJoinMiter}, Wave(800, 20, 120), false},
        {{"dotted circle", 1, DashStyleDot, LineCapFlat, LineJoinMiter}, Circle(120, 90), true},
        {{"dash-dot circle, round caps", 1.5, DashStyleDashDot, LineCapRound, LineJoinRound}, Circle(200, 70), true},
        {{"mitred teeth, square caps", 1, DashStyleSolid, LineCapSquare, LineJoinMiter}, Teeth(40), false},
        {{"half-pixel pen", 0.5, DashStyleSolid, LineCapFlat, LineJoinBevel}, Circle(90, 100), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pen.Name);
        Canvas canvas(kSide);
        Draw(canvas.G, c.Pen, c.Points, 0xFF000000, c.Closed);
        const std::vector<int> ours = Ink(canvas), cairo = CairoInk(c.Pen, c.Points, c.Closed);
        // Side by side as the eye takes them in, three pixels across: where a
        // path doubles back within a pixel, our coverage of the two passes is
        // the more of theirs, not their union, and a little lighter.
        int64_t ourInk = 0, cairoInk = 0, inked = 0, apart = 0;
        int worst = 0;
        for (int y = 1; y + 1 < kSide; ++y)
            for (int x = 1; x + 1 < kSide; ++x) {
                int a = 0, b = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const size_t i = size_t(y + dy) * kSide + size_t(x + dx);
                        a += ours[i], b += cairo[i];
                    }
                const size_t i = size_t(y) * kSide + size_t(x);
                ourInk += ours[i], cairoInk += cairo[i];
                inked += cairo[i] > 0;
                const int d = std::abs(a - b) / 9;
                apart += d > 24;
                worst = std::max(worst, d);
            }
        std::printf("[ thin     ] %-28s ink %lld against %lld, %lld of %lld pixels apart, by %d at most\n", c.Pen.Name,
                    static_cast<long long>(ourInk), static_cast<long long>(cairoInk), static_cast<long long>(apart),
                    static_cast<long long>(inked), worst);
        ASSERT_GT(cairoInk, 0);
        EXPECT_NEAR(double(ourInk) / double(cairoInk), 1.0, 0.1);
        EXPECT_LE(apart, inked / 20);
        EXPECT_LE(worst, 64);
    }
}

// A level line of many points at a pixel's middle row: its dashes fall on
// the pixels cairo gives them, whole.
TEST(GdiplusThinStroke, ALevelDashedLineCoversWholePixelsAsCairoDoes) {
    std::vector<GpPointF> line;
    for (int k = 0; k <= 100; ++k) line.push_back({REAL(10 + k * 2), 50});
    for (const ThinPen pen : {ThinPen{"dashed", 1, DashStyleDash, LineCapFlat, LineJoinMiter},
                              ThinPen{"dash-dot", 1, DashStyleDashDot, LineCapFlat, LineJoinMiter},
                              ThinPen{"solid, square caps", 1, DashStyleSolid, LineCapSquare, LineJoinMiter}}) {
        SCOPED_TRACE(pen.Name);
        Canvas canvas(kSide);
        Draw(canvas.G, pen, line);
        EXPECT_EQ(Ink(canvas), CairoInk(pen, line, false));
    }
}

// Dashes finer than a pixel are left to cairo, which draws them as a lighter
// line: here they would be millions of pieces.
TEST(GdiplusThinStroke, DashesFinerThanAPixelAreCairos) {
    const std::vector<GpPointF> wave = Wave(800, 20, 120);
    Canvas canvas(kSide);
    GpPen* p = nullptr;
    GdipCreatePen1(0xFF000000, 1, UnitPixel, &p);
    const REAL fine[] = {1.0f / 1024, 1.0f / 1024};
    ASSERT_EQ(GdipSetPenDashArray(p, fine, 2), Ok);
    EXPECT_EQ(GdipDrawLines(canvas.G, p, wave.data(), int(wave.size())), Ok);
    GdipDeletePen(p);
    const ThinPen solid{"solid", 1, DashStyleSolid, LineCapFlat, LineJoinMiter};
    const std::vector<int> ours = Ink(canvas), cairo = CairoInk(solid, wave, false, {1.0 / 1024, 1.0 / 1024});
    // So long a pattern is drawn in cairo's pieces, each starting the pattern
    // where the path is at its cut: the ink, not each pixel, is cairo's.
    int64_t ourInk = 0, cairoInk = 0;
    for (size_t i = 0; i < ours.size(); ++i) ourInk += ours[i], cairoInk += cairo[i];
    ASSERT_GT(cairoInk, 0);
    EXPECT_NEAR(double(ourInk) / double(cairoInk), 1.0, 0.05) << ourInk << " against " << cairoInk;
}

// Where a translucent pen's path crosses itself the colour is laid once, as
// one stroke lays it.
TEST(GdiplusThinStroke, ATranslucentPenIsLaidOnceWhereThePathCrossesItself) {
    std::vector<GpPointF> star;
    for (int k = 0; k < 60; ++k) {
        const double a = k * 2 * M_PI * 7 / 15;
        star.push_back({REAL(120 + 100 * std::cos(a)), REAL(120 + 100 * std::sin(a))});
    }
    Canvas canvas(kSide);
    Draw(canvas.G, {"star", 1, DashStyleSolid, LineCapFlat, LineJoinRound}, star, 0x80000000);
    int darkest = 0;
    for (const int ink : Ink(canvas)) darkest = std::max(darkest, ink);
    EXPECT_GE(darkest, 125) << "a pixel wholly under the pen";
    EXPECT_LE(darkest, 129) << "a crossing laid twice";
}

// Within a load the clock is read as the pixels are covered: a long thin
// stroke the prices let through is stopped inside the call.
TEST(GdiplusThinStroke, ALongThinStrokeIsStoppedByTheClockWithinTheCall) {
    std::vector<GpPointF> points;
    for (int i = 0; i < 40000; ++i) points.push_back({REAL(i % 2 ? 999 : 0), REAL(i * 999.0 / 39999)});
    test::ExpectStoppedByTheClock(1000, [&](GpGraphics* G) {
        GpPen* p = nullptr;
        GdipCreatePen1(0xFF204080, 1, UnitPixel, &p);
        const GpStatus status = GdipDrawLines(G, p, points.data(), int(points.size()));
        GdipDeletePen(p);
        return status;
    });
}

} // namespace
} // namespace tess
