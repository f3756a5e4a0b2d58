// Regions: shapes, set operations and use as a clip.

#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tess
