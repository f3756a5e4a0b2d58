// Device contexts, objects and hard-edged shapes.

#include "platform/gdi/gdi.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace tess {
namespace {

// A memory DC over a fresh 32-bit DIB section, filled white.
struct Canvas32 {
    explicit Canvas32(int w, int h) : W(w), H(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = SelectObject(dc, bmp);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas32() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    // Marks which pixels differ from white, row by row.
    std::vector<std::string> Map() const {
        std::vector<std::string> m;
        for (int y = 0; y < H; ++y) {
            std::string row;
            for (int x = 0; x < W; ++x) row += bits[y * W + x] == 0xFFFFFF ? '.' : '#';
            m.push_back(row);
        }
        return m;
    }
    int W, H;
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    uint32_t* bits = nullptr;
};

TEST(GdiDraw, RectangleWithOnePixelPenCoversLeftToRightMinusOne) {
    Canvas32 c(14, 14);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(c.dc, pen);
    SelectObject(c.dc, brush);
    Rectangle(c.dc, 0, 0, 10, 10);
    EXPECT_EQ(c.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.At(9, 9), RGB(255, 0, 0));
    EXPECT_EQ(c.At(9, 5), RGB(255, 0, 0));
    EXPECT_EQ(c.At(5, 9), RGB(255, 0, 0));
    EXPECT_EQ(c.At(10, 5), RGB(255, 255, 255));
    EXPECT_EQ(c.At(5, 10), RGB(255, 255, 255));
    EXPECT_EQ(c.At(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(c.At(8, 8), RGB(0, 0, 255));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(GdiDraw, LineLeavesOutItsEndPoint) {
    Canvas32 c(12, 12);
    MoveToEx(c.dc, 1, 1, nullptr);
    LineTo(c.dc, 8, 1);
    EXPECT_EQ(c.At(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(c.At(7, 1), RGB(0, 0, 0));
    EXPECT_EQ(c.At(8, 1), RGB(255, 255, 255));
    POINT p;
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p, Point(8, 1));
    // Diagonal and vertical too.
    MoveToEx(c.dc, 0, 3, nullptr);
    LineTo(c.dc, 5, 8);
    EXPECT_EQ(c.At(4, 7), RGB(0, 0, 0));
    EXPECT_EQ(c.At(5, 8), RGB(255, 255, 255));
}

TEST(GdiDraw, LineDDAVisitsEveryPointButTheLast) {
    std::vector<POINT> pts;
    LineDDA(
        0, 0, 4, 2,
        [](int x, int y, LPARAM d) {
            reinterpret_cast<std::vector<POINT>*>(d)->push_back({x, y});
        },
        reinterpret_cast<LPARAM>(&pts));
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts.front(), Point(0, 0));
    EXPECT_EQ(pts.back().x, 3);
    pts.clear();
    LineDDA(
        3, 3, 3, 3,
        [](int x, int y, LPARAM d) {
            reinterpret_cast<std::vector<POINT>*>(d)->push_back({x, y});
        },
        reinterpret_cast<LPARAM>(&pts));
    EXPECT_TRUE(pts.empty());
}

TEST(GdiDraw, NotPenTwiceRestoresThePixels) {
    Canvas32 c(20, 20);
    for (int i = 0; i < 20; ++i) c.bits[i * 20 + i] = 0x123456 * uint32_t(i + 1) & 0xFFFFFF;
    std::vector<uint32_t> before(c.bits, c.bits + 400);
    SetROP2(c.dc, R2_NOT);
    HPEN dot = CreatePen(PS_DOT, 1, 0);
    SelectObject(c.dc, dot);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    for (int pass = 0; pass < 2; ++pass) {
        Rectangle(c.dc, 2, 2, 18, 15);
        MoveToEx(c.dc, 0, 19, nullptr);
        LineTo(c.dc, 19, 0);
        if (pass == 0) {
            EXPECT_NE(std::vector<uint32_t>(c.bits, c.bits + 400), before);
        }
    }
    EXPECT_EQ(std::vector<uint32_t>(c.bits, c.bits + 400), before);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
}

TEST(GdiDraw, NullPenRectangleFillsOnePixelLess) {
    Canvas32 c(12, 12);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Rectangle(c.dc, 0, 0, 10, 10);
    EXPECT_EQ(c.At(8, 8), RGB(0, 0, 0));
    EXPECT_EQ(c.At(9, 9), RGB(255, 255, 255));
}

TEST(GdiDraw, EllipseStaysInsideItsBoxAndTouchesItsSides) {
    Canvas32 c(24, 16);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Ellipse(c.dc, 2, 2, 22, 14);
    auto m = c.Map();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            if (m[size_t(y)][size_t(x)] == '#') {
                EXPECT_GE(x, 2);
                EXPECT_LT(x, 22);
                EXPECT_GE(y, 2);
                EXPECT_LT(y, 14);
            }
    EXPECT_EQ(m[8][2], '#');
    EXPECT_EQ(m[8][21], '#');
    EXPECT_EQ(m[2][12], '#');
    EXPECT_EQ(m[13][12], '#');
    EXPECT_EQ(m[2][2], '.'); // corners stay clear
}

TEST(GdiDraw, PolygonFillModesDifferOnAStar) {
    POINT star[5] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    Canvas32 a(21, 21), w(21, 21);
    for (Canvas32* c : {&a, &w}) {
        SelectObject(c->dc, GetStockObject(NULL_PEN));
        SelectObject(c->dc, GetStockObject(BLACK_BRUSH));
    }
    SetPolyFillMode(w.dc, WINDING);
    Polygon(a.dc, star, 5);
    Polygon(w.dc, star, 5);
    EXPECT_EQ(a.At(10, 10), RGB(255, 255, 255)); // the centre is outside with alternate
    EXPECT_EQ(w.At(10, 10), RGB(0, 0, 0));
    EXPECT_EQ(a.At(10, 3), RGB(0, 0, 0));
}

TEST(GdiDraw, WidePenAndHatchBrush) {
    Canvas32 c(30, 30);
    HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 128, 0));
    SelectObject(c.dc, pen);
    MoveToEx(c.dc, 5, 15, nullptr);
    LineTo(c.dc, 25, 15);
    EXPECT_EQ(c.At(15, 13), RGB(0, 128, 0));
    EXPECT_EQ(c.At(15, 17), RGB(0, 128, 0));
    EXPECT_EQ(c.At(15, 18), RGB(255, 255, 255));
    EXPECT_EQ(c.At(25, 15), RGB(0, 128, 0)); // round cap reaches past the end
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);

    Canvas32 h(16, 16);
    HBRUSH hb = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    SetBkMode(h.dc, TRANSPARENT);
    RECT r{0, 0, 16, 16};
    FillRect(h.dc, &r, hb);
    int red = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) red += h.At(x, y) == RGB(255, 0, 0);
    EXPECT_EQ(red, 15); // one row and one column of each 8x8 cell
    DeleteObject(hb);
}

TEST(GdiDraw, RoundRectArcAndPieKeepTheirShape) {
    Canvas32 c(40, 40);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    RoundRect(c.dc, 0, 0, 20, 20, 10, 10);
    EXPECT_EQ(c.At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(c.At(10, 0), RGB(0, 0, 0));
    EXPECT_EQ(c.At(0, 10), RGB(0, 0, 0));
    // A pie over the upper-right quarter (counter-clockwise from east to north).
    Pie(c.dc, 20, 20, 40, 40, 40, 30, 30, 20);
    EXPECT_EQ(c.At(34, 25), RGB(0, 0, 0));
    EXPECT_EQ(c.At(25, 34), RGB(255, 255, 255));
    SetArcDirection(c.dc, AD_CLOCKWISE);
    Canvas32 d(20, 20);
    SetArcDirection(d.dc, AD_CLOCKWISE);
    Arc(d.dc, 0, 0, 20, 20, 20, 10, 10, 0);
    // Clockwise from east to north covers the bottom, west and top-left.
    EXPECT_EQ(d.At(10, 19), RGB(0, 0, 0));
    EXPECT_EQ(d.At(17, 3), RGB(255, 255, 255));
}

TEST(GdiDraw, ViewportOriginAndClipping) {
    Canvas32 c(20, 20);
    SetViewportOrgEx(c.dc, 5, 5, nullptr);
    EXPECT_EQ(IntersectClipRect(c.dc, 0, 0, 4, 4), SIMPLEREGION);
    RECT all{-5, -5, 15, 15};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 0)); // logical 0,0 is device 5,5
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    EXPECT_EQ(GetPixel(c.dc, 4, 4), CLR_INVALID); // outside the clip
    SelectClipRgn(c.dc, nullptr);
    EXPECT_EQ(GetPixel(c.dc, 4, 4), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 9, 9), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 8, 8), RGB(0, 0, 0));
    // Exclusion and save/restore.
    int saved = SaveDC(c.dc);
    ExcludeClipRect(c.dc, 0, 0, 10, 20);
    RECT box;
    GetClipBox(c.dc, &box);
    EXPECT_EQ(box, Rect(10, 0, 20, 20));
    RestoreDC(c.dc, saved);
    GetClipBox(c.dc, &box);
    EXPECT_EQ(box, Rect(0, 0, 20, 20));
}

TEST(GdiDraw, StaleHandlesAreRefused) {
    HBRUSH b = CreateSolidBrush(0);
    ASSERT_TRUE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(b));
    HBRUSH again = CreateSolidBrush(0); // likely reuses the slot
    EXPECT_NE(again, b);
    EXPECT_EQ(GetObjectType(b), 0u);
    EXPECT_EQ(GetObjectType(again), DWORD(OBJ_BRUSH));
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(dc, b), nullptr);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(dc))); // a DC is no GDI object
    DeleteObject(again);
    // Stock objects survive deletion.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), DWORD(OBJ_PEN));
}

TEST(GdiDraw, DeletedObjectStillSelectedKeepsDrawing) {
    Canvas32 c(4, 4);
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    SelectObject(c.dc, b);
    DeleteObject(b);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 0, 0, 3, 3);
    EXPECT_EQ(c.At(0, 0), RGB(1, 2, 3));
}

TEST(GdiDraw, DCForBitsDrawsIntoTheCallersBufferWithOriginAndSystemClip) {
    std::vector<uint32_t> buf(16 * 8, 0xFFFFFF);
    HDC dc = CreateDCForBits(buf.data(), 16, 8, 16 * 4);
    ASSERT_NE(dc, nullptr);
    // A child control at (4, 2), 6x4: its own clip reset must not escape.
    SetDCOrgEx(dc, 4, 2, nullptr);
    HRGN vis = CreateRectRgn(4, 2, 10, 6);
    SetDCSystemClip(dc, vis);
    DeleteObject(vis);
    SelectClipRgn(dc, nullptr);
    RECT r{-10, -10, 100, 100};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(buf[2 * 16 + 4], 0u);
    EXPECT_EQ(buf[5 * 16 + 9], 0u);
    EXPECT_EQ(buf[5 * 16 + 10], 0xFFFFFFu);
    EXPECT_EQ(buf[1 * 16 + 4], 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    // What a layered engine sees: the buffer, the child's origin, the visible part.
    DCSURFACE info;
    ASSERT_TRUE(GetDCSurface(dc, &info));
    EXPECT_EQ(info.Bits, buf.data());
    EXPECT_EQ(info.Origin, Point(4, 2));
    EXPECT_EQ(info.BitCount, 32);
    HRGN drawable = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetDCDrawableRgn(dc, drawable), SIMPLEREGION);
    RECT vb;
    GetRgnBox(drawable, &vb);
    EXPECT_EQ(vb, Rect(4, 2, 10, 6));
    DeleteObject(drawable);
    // Clip regions are relative to the child's origin.
    HRGN own = CreateRectRgn(0, 0, 1, 1);
    SelectClipRgn(dc, own);
    DeleteObject(own);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, Rect(0, 0, 1, 1));
    DeleteDC(dc);
}

TEST(GdiDraw, FocusRectAndInvertRectUndoThemselves) {
    Canvas32 c(10, 10);
    std::vector<uint32_t> before(c.bits, c.bits + 100);
    RECT r{1, 1, 9, 8};
    DrawFocusRect(c.dc, &r);
    EXPECT_NE(std::vector<uint32_t>(c.bits, c.bits + 100), before);
    EXPECT_EQ(c.At(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(c.At(2, 1), RGB(255, 255, 255));
    DrawFocusRect(c.dc, &r);
    InvertRect(c.dc, &r);
    InvertRect(c.dc, &r);
    EXPECT_EQ(std::vector<uint32_t>(c.bits, c.bits + 100), before);
}

TEST(GdiDraw, DrawEdgeUsesSystemColoursAndAdjusts) {
    Canvas32 c(10, 10);
    RECT r{0, 0, 10, 10};
    DrawEdge(c.dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    EXPECT_EQ(r, Rect(2, 2, 8, 8));
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(c.At(9, 9), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(c.At(1, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.At(8, 8), GetSysColor(COLOR_3DLIGHT));
    RECT f{0, 0, 16, 16};
    Canvas32 d(16, 16);
    EXPECT_TRUE(DrawFrameControl(d.dc, &f, DFC_SCROLL, DFCS_SCROLLCOMBOBOX));
    EXPECT_EQ(d.At(8, 8), GetSysColor(COLOR_BTNTEXT)); // the arrow sits in the middle
}

TEST(GdiDraw, GradientFillInterpolatesBetweenVertices) {
    Canvas32 c(101, 4);
    TRIVERTEX v[2];
    v[0] = {0, 0, 0, 0, 0, 0};
    v[1] = {100, 4, 0xFF00, 0x8000, 0, 0};
    GRADIENT_RECT gr{0, 1};
    ASSERT_TRUE(GradientFill(c.dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(c.At(50, 2), RGB(128, 64, 0));
    EXPECT_EQ(c.At(100, 2), RGB(255, 255, 255)); // right edge excluded
    GRADIENT_RECT bad{0, 7};
    EXPECT_FALSE(GradientFill(c.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_V));
}

TEST(GdiDraw, MulDivRoundsHalfAwayFromZero) {
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(7, 3, 0), -1);
    EXPECT_EQ(MulDiv(2000000000, 3, 4), 1500000000);
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(GdiDraw, FarOffCoordinatesCostNothingAndDrawTheVisiblePart) {
    Canvas32 c(10, 10);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    MoveToEx(c.dc, -2000000000, 5, nullptr);
    LineTo(c.dc, 2000000000, 5);
    EXPECT_EQ(c.At(3, 5), RGB(0, 0, 0));
    Ellipse(c.dc, -2000000000, -2000000000, 2000000000, 2000000000);
    EXPECT_EQ(c.At(5, 5), RGB(0, 0, 0));
    POINT tri[3] = {{-2000000000, -2000000000}, {2000000000, 0}, {-2000000000, 2000000000}};
    Polygon(c.dc, tri, 3);
    HPEN wide = CreatePen(PS_SOLID, 7, RGB(255, 0, 0));
    SelectObject(c.dc, wide);
    MoveToEx(c.dc, 5, -2000000000, nullptr);
    LineTo(c.dc, 5, 2000000000);
    EXPECT_EQ(c.At(5, 1), RGB(255, 0, 0));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
    HRGN huge = CreateEllipticRgn(-2000000000, -2000000000, 2000000000, 2000000000);
    RECT box;
    EXPECT_EQ(GetRgnBox(huge, &box), NULLREGION); // refused rather than exhausting memory
    DeleteObject(huge);
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(GdiDraw, PalettesResolveIndexesAndNearestColours) {
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = {10, 20, 30, 0};
    lp->palPalEntry[1] = {200, 0, 0, 0};
    lp->palPalEntry[2] = {0, 0, 250, 0};
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(190, 10, 10)), 1u);
    Canvas32 c(4, 4);
    HPALETTE old = SelectPalette(c.dc, pal, false);
    EXPECT_EQ(RealizePalette(c.dc), 0u);
    SetPixel(c.dc, 1, 1, PALETTEINDEX(2));
    EXPECT_EQ(c.At(1, 1), RGB(0, 0, 250));
    PALETTEENTRY e{1, 2, 3, 0};
    EXPECT_EQ(SetPaletteEntries(pal, 0, 1, &e), 1u);
    PALETTEENTRY back[3];
    EXPECT_EQ(GetPaletteEntries(pal, 0, 3, back), 3u);
    EXPECT_EQ(back[0].peBlue, 3);
    WORD n = 0;
    GetObject(pal, sizeof n, &n);
    EXPECT_EQ(n, 3);
    SelectPalette(c.dc, old, false);
    DeleteObject(pal);
}

TEST(GdiDraw, SeparateDCsDrawFromSeveralThreads) {
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &ok] {
            std::vector<uint32_t> px(64 * 32, 0xFFFFFF);
            HDC dc = CreateDCForBits(px.data(), 64, 32, 256);
            HFONT f = CreateFont(-12 - t, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
            for (int i = 0; i < 20; ++i) {
                HBRUSH b = CreateSolidBrush(RGB(t * 40, i, 0));
                RECT r{0, 0, 64, 32};
                FillRect(dc, &r, b);
                DeleteObject(b);
                HGDIOBJ o = SelectObject(dc, f);
                TextOut(dc, 1, 1, "Thread", 6);
                SelectObject(dc, o);
            }
            ok[size_t(t)] = px[0] == uint32_t((t * 40) << 16 | 19 << 8);
            DeleteObject(f);
            DeleteDC(dc);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(GdiDraw, ExtremeArcsAndRoundRectsAreSafe) {
    Canvas32 c(8, 8);
    const int big = 2000000000;
    Arc(c.dc, -big, -big, big, big, big, 0, 0, -big);
    ArcTo(c.dc, -big, -big, big, big, big, 0, 0, -big);
    Pie(c.dc, -big, -big, big, big, big, 0, 0, -big);
    Chord(c.dc, -big, -big, big, big, big, 0, 0, -big);
    RoundRect(c.dc, -big, -big, big, big, INT32_MIN, INT32_MIN);
    Rectangle(c.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    HRGN r = CreateRoundRectRgn(0, 0, 10, 10, INT32_MIN, INT32_MIN);
    EXPECT_NE(r, nullptr);
    DeleteObject(r);
    SUCCEED();
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(GdiDraw, GeometricPenCapsAndPatternBrushes) {
    struct Case {
        DWORD cap;
        bool pastEnd; // does the stroke reach 2 pixels past the end point?
    };
    for (Case c : {Case{PS_ENDCAP_FLAT, false}, Case{PS_ENDCAP_SQUARE, true}, Case{PS_ENDCAP_ROUND, true}}) {
        SCOPED_TRACE(c.cap);
        Canvas32 cv(30, 20);
        LOGBRUSH lb;
        lb.lbColor = RGB(0, 0, 255);
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | c.cap | PS_JOIN_MITER, 7, &lb, 0, nullptr);
        ASSERT_NE(pen, nullptr);
        SelectObject(cv.dc, pen);
        MoveToEx(cv.dc, 5, 10, nullptr);
        LineTo(cv.dc, 20, 10);
        EXPECT_EQ(cv.At(12, 10), RGB(0, 0, 255));
        EXPECT_EQ(cv.At(22, 10) == RGB(0, 0, 255), c.pastEnd);
        SelectObject(cv.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
    // A cosmetic pen must be one pixel wide.
    LOGBRUSH lb;
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr), nullptr);

    // A monochrome 8x8 pattern draws 0 bits in the text colour, 1 bits in the background.
    // Rows of 16 bits: the left four pixels of each are set.
    std::vector<uint8_t> bits;
    for (int row = 0; row < 8; ++row) bits.insert(bits.end(), {uint8_t(0xF0), uint8_t(0)});
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, bits.data());
    HBRUSH pat = CreatePatternBrush(mono);
    DeleteObject(mono); // the brush keeps its own copy
    Canvas32 cv(16, 8);
    SetTextColor(cv.dc, RGB(255, 0, 0));
    SetBkColor(cv.dc, RGB(0, 255, 0));
    RECT r{0, 0, 16, 8};
    FillRect(cv.dc, &r, pat);
    EXPECT_EQ(cv.At(1, 1), RGB(0, 255, 0));
    EXPECT_EQ(cv.At(6, 1), RGB(255, 0, 0));
    EXPECT_EQ(cv.At(9, 1), RGB(0, 255, 0)); // the pattern repeats
    DeleteObject(pat);
}

// A memory DC over a fresh DIB section of Bpp bits, filled with a gradient
// so that every mix reads a different destination. A table of 8 bits is a
// ramp of greys: the header is followed by all the colours it declares.
struct Canvas {
    Canvas(int w, int h, int Bpp) : W(w), H(h) {
        struct {
            BITMAPINFOHEADER bmiHeader;
            RGBQUAD bmiColors[256];
        } bi{};
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = h;
        bi.bmiHeader.biBitCount = WORD(Bpp);
        for (int i = 0; i < 256; ++i) bi.bmiColors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bmp = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bmp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetPixelV(dc, x, y, RGB(x * 5, y * 7, (x + y) * 3));
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> p;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) p.push_back(GetPixel(dc, x, y));
        return p;
    }
    int W, H;
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
};

TEST(GdiDraw, PatternAndHatchFillsRepeatTheirCellAlongTheRow) {
    // A shape of runs of every length and start (an ellipse less a box)
    // filled at once is the same as each of its pixels filled alone, with
    // every paint and mix.
    auto pattern = [] { // 5 x 3 colours
        BITMAPINFO bi{};
        bi.bmiHeader.biWidth = 5;
        bi.bmiHeader.biHeight = -3;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP cell = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        for (uint32_t i = 0; i < 15; ++i) static_cast<uint32_t*>(bits)[i] = (i * 0x3B1F07u) & 0xFFFFFF;
        HBRUSH brush = CreatePatternBrush(cell);
        DeleteObject(cell);
        return brush;
    };
    struct Case {
        const char* name;
        std::function<HBRUSH()> brush;
        int bkMode, rop2, bpp;
    };
    auto hatch = [] { return CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0)); };
    auto solid = [] { return CreateSolidBrush(RGB(200, 100, 50)); };
    const Case cases[] = {
        {"hatch, opaque, 24 bits", hatch, OPAQUE, R2_COPYPEN, 24},
        {"hatch, opaque, 32 bits", hatch, OPAQUE, R2_COPYPEN, 32},
        {"hatch, transparent, 24 bits", hatch, TRANSPARENT, R2_COPYPEN, 24},
        {"hatch, transparent, 32 bits", hatch, TRANSPARENT, R2_COPYPEN, 32},
        {"hatch, xor, 16 bits", hatch, OPAQUE, R2_XORPEN, 16},
        {"hatch, transparent, xor, 24 bits", hatch, TRANSPARENT, R2_XORPEN, 24},
        {"hatch, transparent, not-merge, 32 bits", hatch, TRANSPARENT, R2_NOTMERGEPEN, 32},
        {"solid, xor, 24 bits", solid, OPAQUE, R2_XORPEN, 24},
        {"solid, mask-not, 24 bits", solid, OPAQUE, R2_MASKPENNOT, 24},
        {"pattern, 24 bits", pattern, OPAQUE, R2_COPYPEN, 24},
        {"pattern, 32 bits", pattern, OPAQUE, R2_COPYPEN, 32},
        {"pattern, 8 bits", pattern, OPAQUE, R2_COPYPEN, 8},
        {"pattern, xor, 24 bits", pattern, OPAQUE, R2_XORPEN, 24},
        {"pattern, merge, 32 bits", pattern, TRANSPARENT, R2_MERGEPEN, 32},
    };
    HRGN shape = CreateEllipticRgn(-7, 2, 61, 45), box = CreateRectRgn(20, 10, 23, 30);
    CombineRgn(shape, shape, box, RGN_DIFF);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas whole(60, 40, k.bpp), single(60, 40, k.bpp);
        HBRUSH brush = k.brush();
        ASSERT_NE(brush, nullptr);
        for (HDC dc : {whole.dc, single.dc}) {
            SetBkMode(dc, k.bkMode);
            SetBkColor(dc, RGB(0, 90, 255));
            SetROP2(dc, k.rop2);
            SetBrushOrgEx(dc, 3, 5, nullptr);
        }
        FillRgn(whole.dc, shape, brush);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                if (!PtInRegion(shape, x, y)) continue;
                HRGN dot = CreateRectRgn(x, y, x + 1, y + 1);
                FillRgn(single.dc, dot, brush);
                DeleteObject(dot);
            }
        EXPECT_EQ(whole.Pixels(), single.Pixels());
        DeleteObject(brush);
    }
    DeleteObject(shape);
    DeleteObject(box);
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(GdiDraw, AWidePenWorksOnlyOnTheRowsItReaches) {
    // 3000 dots of a 3-pixel pen: each kept one row list for every row of the
    // clip, 40,000 on the tall canvas (1 MB made and walked a dot), whatever
    // it drew. Now each keeps the rows it can reach: both canvases take about
    // as long.
    auto dots = [](int Height) {
        Canvas32 c(50, Height);
        LOGBRUSH lb{BS_SOLID, RGB(0, 0, 255), 0};
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 3, &lb, 0, nullptr);
        SelectObject(c.dc, pen);
        const double start = test::ThreadSeconds();
        for (int i = 0; i < 3000; ++i) {
            const POINT p[2] = {{(i * 13) % 50, (i * 7) % 50}, {(i * 13) % 50 + 1, (i * 7) % 50}};
            Polyline(c.dc, p, 2);
        }
        const double spent = test::ThreadSeconds() - start;
        EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
        return spent;
    };
    const double shortCanvas = dots(50), tallCanvas = dots(40000);
    EXPECT_LT(tallCanvas, 4 * shortCanvas + 0.05) << shortCanvas << " s on 50 rows";
}

TEST(GdiDraw, MiterJoinsPastTheLimitAreBevelled) {
    // A 20-pixel pen turning almost back on itself: the miter's point lay
    // 2000 pixels beyond the turn, a spike across the picture. Past ten half
    // widths the join is bevelled, as the system's miter limit has it.
    Canvas32 c(400, 100);
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 255), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 20, &lb, 0, nullptr);
    SelectObject(c.dc, pen);
    const POINT back[3] = {{10, 50}, {300, 50}, {10, 53}};
    Polyline(c.dc, back, 3);
    EXPECT_EQ(c.At(200, 50), RGB(0, 0, 255));
    EXPECT_EQ(c.At(380, 51), RGB(255, 255, 255)) << "no spike";
    // A right angle keeps its square corner.
    const POINT corner[3] = {{320, 20}, {370, 20}, {370, 90}};
    Polyline(c.dc, corner, 3);
    EXPECT_EQ(c.At(378, 12), RGB(0, 0, 255));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

} // namespace
} // namespace tess
