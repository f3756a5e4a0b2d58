// Regions: shapes, set operations and use as a clip.

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdiprivate.h"
#include "platform/sys/loadmeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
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

// The combination as it was made before: every band edge of both sorted, and
// each band's interval edges sorted, the kept pieces joined. The reference the
// merge must equal, band by band.
std::vector<gdi::Band> SortedCombine(const gdi::Region& A, const gdi::Region& B, int Mode) {
    const auto keep = [Mode](bool a, bool b) {
        switch (Mode) {
        case RGN_AND: return a && b;
        case RGN_OR: return a || b;
        case RGN_XOR: return a != b;
        case RGN_DIFF: return a && !b;
        default: return a;
        }
    };
    const auto rows = [&](const gdi::Row& RA, const gdi::Row& RB) {
        std::vector<int> xs;
        for (const gdi::Interval& i : RA) xs.insert(xs.end(), {i.x0, i.x1});
        for (const gdi::Interval& i : RB) xs.insert(xs.end(), {i.x0, i.x1});
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        gdi::Row out;
        size_t ia = 0, ib = 0;
        for (size_t k = 0; k + 1 < xs.size(); ++k) {
            const int x = xs[k];
            while (ia < RA.size() && RA[ia].x1 <= x) ++ia;
            while (ib < RB.size() && RB[ib].x1 <= x) ++ib;
            if (!keep(ia < RA.size() && RA[ia].x0 <= x, ib < RB.size() && RB[ib].x0 <= x)) continue;
            if (!out.empty() && out.back().x1 == x) out.back().x1 = xs[k + 1];
            else out.push_back({x, xs[k + 1]});
        }
        return out;
    };
    const std::vector<gdi::Band>&a = A.Bands(), &b = B.Bands();
    std::vector<int> ys;
    for (const gdi::Band& band : a) ys.insert(ys.end(), {band.y0, band.y1});
    for (const gdi::Band& band : b) ys.insert(ys.end(), {band.y0, band.y1});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<gdi::Band> out;
    static const gdi::Row kEmpty;
    auto ia = a.begin(), ib = b.begin();
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int y = ys[k];
        while (ia != a.end() && ia->y1 <= y) ++ia;
        while (ib != b.end() && ib->y1 <= y) ++ib;
        const gdi::Row& ra = ia != a.end() && ia->y0 <= y ? ia->xs : kEmpty;
        const gdi::Row& rb = ib != b.end() && ib->y0 <= y ? ib->xs : kEmpty;
        gdi::Row row = rows(ra, rb);
        if (row.empty()) continue;
        if (!out.empty() && out.back().y1 == y && out.back().xs == row) out.back().y1 = ys[k + 1];
        else out.push_back({y, ys[k + 1], std::move(row)});
    }
    return out;
}

bool SameBands(const std::vector<gdi::Band>& A, const std::vector<gdi::Band>& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (A[i].y0 != B[i].y0 || A[i].y1 != B[i].y1 || A[i].xs != B[i].xs) return false;
    return true;
}

TEST(GdiRegion, CombinationsMergeToWhatSortingGave) {
    // Pairs of regions: boxes that touch, nest, overlap and lie apart; the
    // grid of many pieces; shapes of many bands; random boxes combined into
    // regions of many intervals; empty ones. Every mode, both ways round.
    std::mt19937 random(90);
    const auto randomRegion = [&](int Boxes, int Side) {
        gdi::Region r;
        std::uniform_int_distribution<int> at(-5, Side), size(1, Side / 3);
        for (int i = 0; i < Boxes; ++i) {
            const int x = at(random), y = at(random);
            r = gdi::Region::Combine(r, gdi::Region::FromRect(x, y, x + size(random), y + size(random)),
                                     i % 3 ? RGN_XOR : RGN_OR);
        }
        return r;
    };
    std::vector<gdi::Region> regions = {
        {},
        gdi::Region::FromRect(0, 0, 10, 10),
        gdi::Region::FromRect(10, 0, 20, 10), // touches on the right
        gdi::Region::FromRect(0, 10, 10, 20), // touches below
        gdi::Region::FromRect(2, 2, 8, 8),    // inside
        gdi::Region::FromRect(5, -5, 15, 5),
        gdi::Region::FromRect(100, 100, 101, 101),
        Grid(),
        gdi::RoundBoxRegion(0, 0, 40, 40, 20, 20, nullptr),
        gdi::PolygonRegion({{{0, 0}, {40, 3}, {5, 37}, {35, 39}}}, ALTERNATE),
    };
    for (int i = 0; i < 12; ++i) regions.push_back(randomRegion(2 + 6 * i, 40 + 20 * i));
    int compared = 0;
    for (size_t i = 0; i < regions.size(); ++i)
        for (size_t j = 0; j < regions.size(); ++j)
            for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY}) {
                SCOPED_TRACE(testing::Message() << "regions " << i << " and " << j << ", mode " << mode);
                const gdi::Region merged = gdi::Region::Combine(regions[i], regions[j], mode);
                EXPECT_TRUE(SameBands(merged.Bands(), SortedCombine(regions[i], regions[j], mode)));
                ++compared;
            }
    EXPECT_EQ(compared, 22 * 22 * 5);
    // A box united or xored in place, as a clip record of one box does: the
    // same as the combination.
    const RECT boxes[] = {{5, 5, 6, 6},     {-10, -10, 200, 200}, {7, 3, 25, 9},    {0, 0, 10, 10},
                          {10, 10, 20, 20}, {2, -20, 3, 300},     {150, 0, 160, 5}, {4, 4, 4, 9}};
    for (size_t i = 0; i < regions.size(); ++i)
        for (const RECT& b : boxes)
            for (int mode : {RGN_OR, RGN_XOR}) {
                SCOPED_TRACE(testing::Message() << "region " << i << ", box " << b.left << "," << b.top << ","
                                                << b.right << "," << b.bottom << ", mode " << mode);
                gdi::Region inPlace = regions[i];
                EXPECT_TRUE(inPlace.CombineBox(b, mode));
                EXPECT_TRUE(inPlace == gdi::Region::Combine(regions[i], gdi::Region::FromRect(b), mode));
            }
    // The random regions are of many bands and intervals, not boxes.
    EXPECT_GT(regions.back().Bands().size(), 50u);
    EXPECT_GT(regions.back().Intervals(), 500);
}

TEST(GdiRegion, AClipXoredBoxByBoxIsTheBoxesItHoldsAnOddNumberOfTimes) {
    // Pixel by pixel: 300 random boxes xored one after another into a clip
    // (combined, or in place), then a pixel is inside when an odd number of
    // the boxes hold it.
    std::mt19937 random(91);
    std::uniform_int_distribution<int> at(0, 63), size(1, 20);
    gdi::Region clip = gdi::Region::FromRect(0, 0, 80, 80);
    std::vector<RECT> boxes;
    for (int i = 0; i < 300; ++i) {
        const int x = at(random), y = at(random);
        boxes.push_back({x, y, x + size(random), y + size(random)});
        if (i % 2) clip = gdi::Region::Combine(clip, gdi::Region::FromRect(boxes.back()), RGN_XOR);
        else ASSERT_TRUE(clip.CombineBox(boxes.back(), RGN_XOR));
    }
    for (int y = -1; y <= 85; ++y)
        for (int x = -1; x <= 85; ++x) {
            bool in = x >= 0 && y >= 0 && x < 80 && y < 80;
            for (const RECT& b : boxes) in ^= x >= b.left && x < b.right && y >= b.top && y < b.bottom;
            ASSERT_EQ(clip.Contains(x, y), in) << x << "," << y;
        }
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

// One pixel wide columns, and one pixel high rows, over Side pixels.
std::pair<gdi::Region, gdi::Region> ColumnsAndRows(int Count, int Side) {
    std::vector<RECT> columns, rows;
    for (int i = 0; i < Count; ++i) {
        columns.push_back({2 * i, 0, 2 * i + 1, Side});
        rows.push_back({0, 2 * i, Side, 2 * i + 1});
    }
    return {gdi::Region::FromBoxes(std::move(columns)), gdi::Region::FromBoxes(std::move(rows))};
}

// A row of many intervals meets every band of the other region: the result
// holds the product of their sizes, and so does the work. Both are paid as
// they are made, so a load's meter stops the combination inside.
TEST(GdiRegion, ACombinationPaysForTheProductOfItsRegions) {
    const auto [columns, rows] = ColumnsAndRows(500, 1000);
    {
        TRDLoadScope load;
        const gdi::Region grid = gdi::Region::Combine(columns, rows, RGN_AND);
        EXPECT_EQ(grid.Intervals(), 500 * 500);
        EXPECT_GE(RDLoadWorkOf(TRDLoadWork::FillPixel), int64_t(500) * 500 * 4);
        EXPECT_FALSE(RDLoadRefused());
    }
    const auto [manyColumns, manyRows] = ColumnsAndRows(3000, 6000);
    const int64_t floor = RDGetDataFloorBytes();
    RDSetDataFloorBytes(int64_t(16) << 20);
    {
        TRDLoadScope load;
        TRDLoadDrawing drawn;
        RDSetMaxImagePixels(int64_t(1) << 20);
        const gdi::Region grid = gdi::Region::Combine(manyColumns, manyRows, RGN_AND);
        RDSetMaxImagePixels(RDDefaultMaxImagePixels);
        EXPECT_TRUE(RDLoadRefused());
        EXPECT_TRUE(grid.Empty());
    }
    RDSetDataFloorBytes(floor);
    // Outside a load nothing stops it.
    EXPECT_EQ(gdi::Region::Combine(manyColumns, manyRows, RGN_AND).Intervals(), int64_t(3000) * 3000);
}

} // namespace
} // namespace tess
