// Regions: shapes, set operations and use as a clip.

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdiprivate.h"
#include "platform/sys/loadmeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tess {
namespace {

TEST(GdiRegion, CombineTable) {
    // Two overlapping squares: A = [0,10)^2, B = [5,15)^2.
    struct Case {
        int mode;
        int kind;
        RECT box;
        bool in[4]; // (2,2) only A, (7,7) both, (12,12) only B, (12,2) neither
    };
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {false, true, false, false}},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {true, true, true, false}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {true, false, true, false}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {true, false, false, false}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {true, true, false, false}},
    };
    const POINT probes[4] = {{2, 2}, {7, 7}, {12, 12}, {12, 2}};
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        HRGN d = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind);
        RECT box;
        EXPECT_EQ(GetRgnBox(d, &box), c.kind);
        EXPECT_EQ(box, c.box);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(PtInRegion(d, probes[i].x, probes[i].y) != 0, c.in[i]) << i;
        DeleteObject(d);
    }
    // Edges: right and bottom are outside.
    EXPECT_TRUE(PtInRegion(a, 9, 9));
    EXPECT_FALSE(PtInRegion(a, 10, 5));
    EXPECT_FALSE(PtInRegion(a, 5, 10));
    // The destination may be a source; a disjoint AND is empty.
    HRGN far = CreateRectRgn(50, 50, 60, 60);
    EXPECT_EQ(CombineRgn(a, a, far, RGN_AND), NULLREGION);
    EXPECT_EQ(CombineRgn(a, a, nullptr, RGN_OR), ERROR);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(far);
}

TEST(GdiRegion, ShapesAndOffset) {
    HRGN e = CreateEllipticRgn(0, 0, 20, 10);
    RECT box;
    EXPECT_EQ(GetRgnBox(e, &box), COMPLEXREGION);
    EXPECT_EQ(box, Rect(0, 0, 20, 10));
    EXPECT_TRUE(PtInRegion(e, 10, 5));
    EXPECT_FALSE(PtInRegion(e, 0, 0));
    EXPECT_EQ(OffsetRgn(e, 5, -3), COMPLEXREGION);
    GetRgnBox(e, &box);
    EXPECT_EQ(box, Rect(5, -3, 25, 7));

    HRGN rr = CreateRoundRectRgn(0, 0, 30, 30, 10, 10);
    EXPECT_FALSE(PtInRegion(rr, 0, 0));
    EXPECT_TRUE(PtInRegion(rr, 15, 0));
    EXPECT_TRUE(PtInRegion(rr, 5, 5));

    POINT tri[3] = {{0, 0}, {10, 0}, {0, 10}};
    HRGN t = CreatePolygonRgn(tri, 3, WINDING);
    EXPECT_TRUE(PtInRegion(t, 1, 1));
    EXPECT_FALSE(PtInRegion(t, 8, 8));
    POINT sq[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    HRGN s = CreatePolygonRgn(sq, 4, ALTERNATE);
    HRGN r = CreateRectRgn(0, 0, 10, 10);
    EXPECT_TRUE(EqualRgn(s, r)); // a square polygon is its rectangle
    for (HRGN h : {e, rr, t, s, r}) DeleteObject(h);
}

TEST(GdiRegion, FillAndClipWithARegion) {
    std::vector<uint32_t> buf(20 * 20, 0xFFFFFF);
    HDC dc = CreateDCForBits(buf.data(), 20, 20, 80);
    HRGN a = CreateRectRgn(0, 0, 5, 5), b = CreateRectRgn(10, 10, 15, 15);
    CombineRgn(a, a, b, RGN_OR);
    EXPECT_EQ(SelectClipRgn(dc, a), COMPLEXREGION);
    RECT all{0, 0, 20, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(buf[2 * 20 + 2], 0u);
    EXPECT_EQ(buf[12 * 20 + 12], 0u);
    EXPECT_EQ(buf[7 * 20 + 7], 0xFFFFFFu);
    // The DC holds a copy: changing the region afterwards changes nothing.
    SetRectRgn(a, 0, 0, 20, 20);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    EXPECT_EQ(buf[7 * 20 + 7], 0xFFFFFFu);
    SelectClipRgn(dc, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRgn(dc, b, red);
    EXPECT_EQ(buf[12 * 20 + 12], 0xFF0000u);
    FrameRgn(dc, a, red, 1, 1);
    EXPECT_EQ(buf[0], 0xFF0000u);
    EXPECT_EQ(buf[19 * 20 + 19], 0xFF0000u);
    EXPECT_EQ(buf[1 * 20 + 1], 0x808080u);
    DeleteObject(red);
    DeleteObject(a);
    DeleteObject(b);
    DeleteDC(dc);
}

// A region made of many pieces, to take boxes out of and cut: columns and
// rows of a grid, and a few boxes overlapping them.
gdi::Region Grid() {
    gdi::Region g;
    for (int i = 0; i < 12; ++i) {
        g = gdi::Region::Combine(g, gdi::Region::FromRect(3 * i, 0, 3 * i + 2, 40), RGN_OR);
        g = gdi::Region::Combine(g, gdi::Region::FromRect(0, 4 * i, 40, 4 * i + 1), RGN_OR);
    }
    return gdi::Region::Combine(g, gdi::Region::FromRect(20, 20, 30, 30), RGN_XOR);
}

TEST(GdiRegion, BoxesTakenOutOrCutInPlaceMatchTheirCombination) {
    const RECT boxes[] = {
        {5, 5, 6, 6}, {0, 0, 40, 40},   {-10, -10, 100, 100}, {7, 3, 25, 9}, {1, 39, 2, 40},   {39, 0, 40, 1},
        {4, 4, 4, 9}, {50, 50, 60, 60}, {2, 0, 3, 40},        {0, 4, 40, 5}, {19, 19, 31, 31}, {10, 10, 11, 11},
    };
    for (const RECT& b : boxes) {
        SCOPED_TRACE(testing::Message() << b.left << "," << b.top << "," << b.right << "," << b.bottom);
        const gdi::Region box = gdi::Region::FromRect(b);
        gdi::Region taken = Grid(), cut = Grid();
        taken.SubtractBox(b);
        cut.IntersectBox(b);
        EXPECT_TRUE(taken == gdi::Region::Combine(Grid(), box, RGN_DIFF));
        EXPECT_TRUE(cut == gdi::Region::Combine(Grid(), box, RGN_AND));
    }
    // One pixel after another taken out on rows of their own, as a clip
    // excluded record by record: the same as all of them at once.
    gdi::Region one = gdi::Region::FromRect(0, 0, 64, 64), all = one;
    std::vector<RECT> pixels;
    for (int i = 0; i < 300; ++i) pixels.push_back({i * 7 % 64, i * 2 % 64, i * 7 % 64 + 1, i * 2 % 64 + 1});
    for (const RECT& p : pixels) one.SubtractBox(p);
    EXPECT_TRUE(one == gdi::Region::Combine(all, gdi::Region::FromBoxes(pixels), RGN_DIFF));
}

TEST(GdiRegion, ShapesAreMadeBandByBandAsTheirSpansWouldMakeThem) {
    // Boxes: their union, against the boxes added one by one.
    std::vector<RECT> boxes;
    gdi::Region added;
    for (int i = 0; i < 60; ++i) {
        const RECT r{i * 37 % 90, i * 53 % 70, i * 37 % 90 + 3 + i % 11, i * 53 % 70 + 2 + i % 7};
        boxes.push_back(r);
        added = gdi::Region::Combine(added, gdi::Region::FromRect(r), RGN_OR);
    }
    boxes.push_back({5, 5, 5, 50}); // empty
    EXPECT_TRUE(gdi::Region::FromBoxes(boxes) == added);
    EXPECT_TRUE(gdi::Region::FromBoxes({}).Empty());
    // Polygons and rounded boxes: the region made row by row is the one
    // their spans make, by both fill rules, in a window and without one.
    std::vector<gdi::PointF> star, zigzag;
    for (int i = 0; i < 11; ++i) {
        const double a = 4 * 3.141592653589793 * i / 11;
        star.push_back({50 + 45 * std::cos(a), 50 + 45 * std::sin(a)});
    }
    for (int i = 0; i < 40; ++i) zigzag.push_back({double(3 * i), i % 2 ? 99.5 : 0.25});
    const RECT window{10, 5, 80, 90};
    for (const auto& poly : {star, zigzag})
        for (int mode : {ALTERNATE, WINDING})
            for (const RECT* w : {static_cast<const RECT*>(nullptr), &window}) {
                SCOPED_TRACE(testing::Message() << poly.size() << " points, mode " << mode << (w ? ", window" : ""));
                std::vector<gdi::Span> spans;
                ASSERT_TRUE(gdi::PolygonSpans({poly}, mode, w, spans));
                ASSERT_FALSE(spans.empty());
                EXPECT_TRUE(gdi::PolygonRegion({poly}, mode, w) ==
                            gdi::Region::FromSpans(spans.front().y, spans.back().y + 1, spans));
            }
    std::vector<gdi::Span> spans;
    ASSERT_TRUE(gdi::RoundBoxSpans(3.5, 2, 90, 61.5, 30, 20, &window, spans));
    EXPECT_TRUE(gdi::RoundBoxRegion(3.5, 2, 90, 61.5, 30, 20, &window) ==
                gdi::Region::FromSpans(spans.front().y, spans.back().y + 1, spans));
}

TEST(GdiRegion, ARegionOfManyIntervalsIsCountedAsTheLoadsMemory) {
    // 2000 one-pixel columns on rows that each differ (a zigzag of steep
    // edges) make millions of intervals: a load whose floor of memory is
    // small is refused before it holds them all.
    std::vector<gdi::PointF> zigzag;
    for (int i = 0; i < 4000; ++i) zigzag.push_back({double(2 * i + (i % 2 ? 3000 : 0)), i % 2 ? 2999.0 : 0.0});
    const RECT window{0, 0, 11000, 3000};
    const int64_t floor = RDGetDataFloorBytes();
    RDSetDataFloorBytes(int64_t(16) << 20);
    {
        TRDLoadScope load;
        TRDLoadDrawing drawn;
        RDSetMaxImagePixels(int64_t(1) << 20); // what a 4 MB allocation may be past the floor
        const gdi::Region r = gdi::PolygonRegion({zigzag}, ALTERNATE, &window);
        RDSetMaxImagePixels(RDDefaultMaxImagePixels);
        EXPECT_TRUE(RDLoadRefused());
        EXPECT_TRUE(r.Empty());
    }
    RDSetDataFloorBytes(floor);
}

} // namespace
} // namespace tess
