// Drawing through the GDI+ layer, checked at chosen pixels of a DC's memory.

#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/sys/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tess {
namespace {

HDC gTestDc = nullptr; // the DC a case of the surfaces' comparison draws on

struct Started {
    uintptr_t Token = 0;
    Started() {
        GdiplusStartupInput in;
        GdiplusStartup(&Token, &in, nullptr);
    }
    ~Started() { GdiplusShutdown(Token); }
};

// A white 64 x 64 surface with a DC and a graphics on it.
struct Canvas {
    Started S;
    std::vector<uint32_t> Px = std::vector<uint32_t>(64 * 64, 0xFFFFFFFF);
    HDC Dc = CreateDCForBits(Px.data(), 64, 64, 64 * 4);
    GpGraphics* G = nullptr;
    Canvas() { EXPECT_EQ(GdipCreateFromHDC(Dc, &G), Ok); }
    ~Canvas() {
        GdipDeleteGraphics(G);
        DeleteDC(Dc);
    }
    uint32_t At(int X, int Y) const { return Px[size_t(Y) * 64 + size_t(X)] & 0xFFFFFF; }
    int Red(int X, int Y) const { return int((At(X, Y) >> 16) & 255); }
    int Blue(int X, int Y) const { return int(At(X, Y) & 255); }
};

TEST(GdiplusDraw, AntiAliasedEllipseHasPartialEdgeAndFullInside) {
    Canvas c;
    GpSolidFill* b = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0xFF000000, &b), Ok);
    ASSERT_EQ(GdipSetSmoothingMode(c.G, SmoothingModeAntiAlias), Ok);
    ASSERT_EQ(GdipFillEllipse(c.G, b, 10, 10, 40, 40), Ok);
    EXPECT_EQ(c.At(30, 30), 0u);       // centre
    EXPECT_EQ(c.At(2, 30), 0xFFFFFFu); // outside
    // Along the diagonal the edge crosses pixels part way: grey ones exist.
    int partial = 0;
    for (int x = 10; x < 30; ++x) {
        int v = c.Red(x, x);
        if (v > 10 && v < 245) ++partial;
    }
    EXPECT_GE(partial, 1);

    // Without anti-aliasing the same shape has no grey pixels.
    Canvas h;
    GdipFillEllipse(h.G, b, 10, 10, 40, 40);
    for (int x = 0; x < 64; ++x) {
        int v = h.Red(x, x);
        EXPECT_TRUE(v == 0 || v == 255) << x;
    }
    GdipDeleteBrush(b);
}

TEST(GdiplusDraw, LinearGradientEndsHaveEndColours) {
    Canvas c;
    GpRectF r{0, 0, 64, 64};
    GpLineGradient* b = nullptr;
    ASSERT_EQ(GdipCreateLineBrushFromRect(&r, 0xFFFF0000, 0xFF0000FF, LinearGradientModeHorizontal, WrapModeTile, &b),
              Ok);
    ASSERT_EQ(GdipFillRectangle(c.G, b, 0, 0, 64, 64), Ok);
    EXPECT_GE(c.Red(0, 5), 245);
    EXPECT_LE(c.Blue(0, 5), 10);
    EXPECT_GE(c.Blue(63, 5), 245);
    EXPECT_LE(c.Red(63, 5), 10);
    EXPECT_NEAR(c.Red(32, 5), 127, 12);
    // Vertical mode runs top to bottom.
    GpLineGradient* v = nullptr;
    ASSERT_EQ(GdipCreateLineBrushFromRect(&r, 0xFFFF0000, 0xFF0000FF, LinearGradientModeVertical, WrapModeTile, &v),
              Ok);
    GdipFillRectangle(c.G, v, 0, 0, 64, 64);
    EXPECT_GE(c.Red(40, 0), 245);
    EXPECT_GE(c.Blue(40, 63), 245);
    GdipDeleteBrush(b);
    GdipDeleteBrush(v);
}

TEST(GdiplusDraw, HatchRepeatsEveryEightPixels) {
    Canvas c;
    for (int style : {HatchStyleHorizontal, HatchStyleForwardDiagonal, HatchStyleDiagonalCross, HatchStyle50Percent,
                      HatchStyleLargeConfetti}) {
        GpHatch* b = nullptr;
        ASSERT_EQ(GdipCreateHatchBrush(style, 0xFF000000, 0xFFFFFFFF, &b), Ok);
        GdipFillRectangle(c.G, b, 0, 0, 64, 64);
        int fore = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                ASSERT_EQ(c.At(x, y), c.At(x + 8, y)) << style;
                ASSERT_EQ(c.At(x, y), c.At(x, y + 8)) << style;
                fore += c.At(x, y) == 0;
            }
        EXPECT_GT(fore, 0) << style;
        // The pattern's own rows, anchored at the surface's (0,0).
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(c.At(x, y) == 0, ((GdipHatchRow(style, y) >> (7 - x)) & 1) == 1);
        GdipDeleteBrush(b);
    }
    GpHatch* bad = nullptr;
    EXPECT_EQ(GdipCreateHatchBrush(HatchStyleTotal, 0, 0, &bad), InvalidParameter);
}

// A 4 x 4 24-bit BMP: magenta everywhere except a green pixel at (1, 1).
std::string SmallBmp() {
    std::string f(54 + 4 * 12, '\0');
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 4);
    put32(22, 4);
    f[26] = 1, f[28] = 24;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            size_t p = 54 + size_t(y) * 12 + size_t(x) * 3;
            bool green = x == 1 && (3 - y) == 1; // rows are stored bottom-up
            f[p] = char(green ? 0 : 255), f[p + 1] = char(green ? 255 : 0), f[p + 2] = char(green ? 0 : 255);
        }
    return f;
}

TEST(GdiplusDraw, DrawImageWithColourKeyLeavesKeyedPixelsTransparent) {
    Started s;
    TMemoryStream m;
    std::string bmp = SmallBmp();
    m.Write(bmp.data(), int64_t(bmp.size()));
    GpImage* img = nullptr;
    ASSERT_EQ(GdipLoadImageFromStream(&m, &img), Ok);
    GpImageFormat kind{};
    GdipGetImageRawFormat(img, &kind);
    EXPECT_EQ(kind, ImageFormatBMP);
    GpPixelFormat pf = 0;
    GdipGetImagePixelFormat(img, &pf);
    EXPECT_EQ(pf, PixelFormat24bppRGB);

    GpBitmap* target = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(8, 8, 0, PixelFormat32bppARGB, nullptr, &target), Ok);
    GpGraphics* g = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(target, &g), Ok);
    GpImageAttributes* a = nullptr;
    ASSERT_EQ(GdipCreateImageAttributes(&a), Ok);
    ASSERT_EQ(GdipSetImageAttributesColorKeys(a, 0, 1, 0xFFFF00FF, 0xFFFF00FF), Ok);
    ASSERT_EQ(GdipDrawImageRectRect(g, img, 2, 2, 4, 4, 0, 0, 4, 4, UnitPixel, a, nullptr, nullptr), Ok);
    ARGB c = 1;
    GdipBitmapGetPixel(target, 3, 3, &c);
    EXPECT_EQ(c, 0xFF00FF00u);
    GdipBitmapGetPixel(target, 2, 2, &c);
    EXPECT_EQ(c >> 24, 0u); // keyed: still transparent
    GdipBitmapGetPixel(target, 5, 5, &c);
    EXPECT_EQ(c >> 24, 0u);

    // A colour matrix halves the opacity.
    ColorMatrix cm;
    for (int i = 0; i < 5; ++i) cm.m[i][i] = 1;
    cm.m[3][3] = 0.5f;
    GdipSetImageAttributesColorKeys(a, 0, 0, 0, 0);
    GdipSetImageAttributesColorMatrix(a, 0, 1, &cm, nullptr, 0);
    GdipGraphicsClear(g, 0);
    GdipDrawImageRectRect(g, img, 0, 0, 4, 4, 0, 0, 4, 4, UnitPixel, a, nullptr, nullptr);
    GdipBitmapGetPixel(target, 0, 0, &c);
    EXPECT_NEAR(int(c >> 24), 128, 2);

    GdipDisposeImageAttributes(a);
    GdipDeleteGraphics(g);
    GdipDisposeImage(target);
    GdipDisposeImage(img);
}

// A bottom-up DIB section of Side x Side at Depth bits, selected into a
// memory DC of its own; both go with it.
struct TDibDc {
    HBITMAP Bitmap = nullptr;
    HDC Dc = nullptr;
    TDibDc(int Side, WORD Depth) {
        BITMAPINFO bi{};
        bi.bmiHeader.biWidth = Side;
        bi.bmiHeader.biHeight = Side;
        bi.bmiHeader.biBitCount = Depth;
        void* bits = nullptr;
        Bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        Dc = CreateCompatibleDC(nullptr);
        SelectObject(Dc, Bitmap);
    }
    ~TDibDc() {
        DeleteDC(Dc);
        DeleteObject(Bitmap);
    }
    TDibDc(const TDibDc&) = delete;
    TDibDc& operator=(const TDibDc&) = delete;
};

TEST(GdiplusDraw, DcOriginClipAndBottomUpSurfaces) {
    Started s;
    for (WORD depth : {WORD(24), WORD(32)}) {
        SCOPED_TRACE(depth);
        // A bottom-up 24-bit DIB section: drawn through a shadow copy.
        TDibDc dib(16, depth);
        HDC dc = dib.Dc;
        SetViewportOrgEx(dc, 4, 4, nullptr);
        IntersectClipRect(dc, 0, 0, 4, 4);
        GpGraphics* g = nullptr;
        ASSERT_EQ(GdipCreateFromHDC(dc, &g), Ok);
        GpSolidFill* b = nullptr;
        GdipCreateSolidFill(0xFF0000FF, &b);
        GdipFillRectangle(g, b, 0, 0, 16, 16);
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
        EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 255));
        SelectClipRgn(dc, nullptr);
        EXPECT_EQ(GetPixel(dc, 4, 4), RGB(0, 0, 0));   // clipped
        EXPECT_EQ(GetPixel(dc, -1, -1), RGB(0, 0, 0)); // before the origin
        // Drawing with GDI between GDI+ calls is seen by both.
        SetPixel(dc, 1, 1, RGB(255, 0, 0));
        GdipFillRectangle(g, b, 0, 0, 1, 1);
        EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
        GdipDeleteBrush(b);
        GdipDeleteGraphics(g);
    }
}

// A 24-bit surface is drawn on through a shadow that copies only what a
// picture can reach: every pixel comes out as on a 32-bit surface, whatever
// the transform, origin, clip or mode, and GDI's pixels between calls stay.
TEST(GdiplusDraw, PicturesOnA24BitSurfaceGiveThePixelsOfA32BitOne) {
    Started s;
    TMemoryStream m;
    const std::string bmp = SmallBmp();
    m.Write(bmp.data(), int64_t(bmp.size()));
    GpImage* img = nullptr;
    ASSERT_EQ(GdipLoadImageFromStream(&m, &img), Ok);
    struct Case {
        const char* Name;
        std::function<void(GpGraphics*)> Draw;
    } cases[] = {
        {"scaled to a fraction", [&](GpGraphics* g) { GdipDrawImageRect(g, img, 3.5f, 2.25f, 9.3f, 7.1f); }},
        {"rotated and scaled",
         [&](GpGraphics* g) {
             GdipTranslateWorldTransform(g, 20, 5, 0);
             GdipRotateWorldTransform(g, 30, 0);
             GdipScaleWorldTransform(g, 2.5f, 1.5f, 0);
             GdipDrawImageRect(g, img, 0.5f, 0.5f, 4, 4);
         }},
        {"nearest, copied over",
         [&](GpGraphics* g) {
             GdipSetInterpolationMode(g, InterpolationModeNearestNeighbor);
             GdipSetCompositingMode(g, CompositingModeSourceCopy);
             GdipDrawImageRect(g, img, 30.7f, 31.2f, 12, 3);
         }},
        {"mostly off the surface", [&](GpGraphics* g) { GdipDrawImageRect(g, img, -10.5f, -9, 15, 15); }},
        {"far off", [&](GpGraphics* g) { GdipDrawImageRect(g, img, 1e12f, -1e12f, 5e12f, 4); }},
        {"beside GDI's pixels",
         [&](GpGraphics* g) {
             GdipDrawImageRect(g, img, 2, 2, 8, 8);
             SetPixel(gTestDc, 12, 12, RGB(1, 2, 3));
             GdipDrawImageRect(g, img, 9.5f, 9.5f, 8, 8);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<COLORREF> seen[2];
        for (WORD depth : {WORD(24), WORD(32)}) {
            TDibDc dib(40, depth);
            HDC dc = dib.Dc;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) SetPixel(dc, x, y, RGB(x * 6, y * 6, (x ^ y) * 4));
            SetViewportOrgEx(dc, 3, 1, nullptr);
            IntersectClipRect(dc, 0, 0, 33, 36);
            GpGraphics* g = nullptr;
            ASSERT_EQ(GdipCreateFromHDC(dc, &g), Ok);
            gTestDc = dc;
            c.Draw(g);
            GdipDeleteGraphics(g);
            SetViewportOrgEx(dc, 0, 0, nullptr);
            SelectClipRgn(dc, nullptr);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) seen[depth == 32].push_back(GetPixel(dc, x, y));
        }
        EXPECT_EQ(seen[0], seen[1]);
    }
    GdipDisposeImage(img);
}

TEST(GdiplusDraw, SurfacesUpToTheSideLimitGetAGraphics) {
    Started s;
    const struct {
        int Width, Height;
        GpStatus Status;
    } cases[] = {{GdipMaxSurfaceSide, 2, Ok},
                 {2, GdipMaxSurfaceSide, Ok},
                 {GdipMaxSurfaceSide + 1, 2, ValueOverflow},
                 {2, GdipMaxSurfaceSide + 1, ValueOverflow}};
    for (const auto& c : cases) {
        std::vector<uint32_t> px(size_t(c.Width) * size_t(c.Height));
        HDC dc = CreateDCForBits(px.data(), c.Width, c.Height, c.Width * 4);
        GpGraphics* g = nullptr;
        EXPECT_EQ(GdipCreateFromHDC(dc, &g), c.Status) << c.Width << " x " << c.Height;
        EXPECT_EQ(g != nullptr, c.Status == Ok);
        GdipDeleteGraphics(g);
        DeleteDC(dc);
    }
}

TEST(GdiplusDraw, NullObjectsGiveInvalidParameter) {
    Canvas c;
    GpPen* p = nullptr;
    GdipCreatePen1(0xFF000000, 1, UnitWorld, &p);
    EXPECT_EQ(GdipFillRectangle(c.G, nullptr, 0, 0, 4, 4), InvalidParameter);
    EXPECT_EQ(GdipDrawPath(c.G, p, nullptr), InvalidParameter);
    EXPECT_EQ(GdipDrawLine(nullptr, p, 0, 0, 1, 1), InvalidParameter);
    EXPECT_EQ(GdipDeletePen(nullptr), InvalidParameter);
    EXPECT_EQ(GdipDeleteGraphics(nullptr), InvalidParameter);
    int mode = 0;
    EXPECT_EQ(GdipGetSmoothingMode(nullptr, &mode), InvalidParameter);
    GpGraphics* g = nullptr;
    EXPECT_NE(GdipCreateFromHDC(nullptr, &g), Ok);
    EXPECT_EQ(g, nullptr);
    GpImage* img = nullptr;
    TMemoryStream junk;
    junk.Write("junk", 4);
    EXPECT_EQ(GdipLoadImageFromStream(&junk, &img), UnknownImageFormat);
    EXPECT_EQ(img, nullptr);
    // A GIF claiming a 30000 x 30000 screen for a 1 x 1 frame.
    std::string gif("GIF89a\x30\x75\x30\x75\0\0\0,\0\0\0\0\1\0\1\0\0\2\2\x44\1\0;", 27);
    TMemoryStream big;
    big.Write(gif.data(), int64_t(gif.size()));
    EXPECT_EQ(GdipLoadImageFromStream(&big, &img), UnknownImageFormat);
    // A frame and screen of 16000 x 16000 from a few bytes: refused before either is reserved.
    std::string wide = gif;
    wide[6] = wide[8] = wide[18] = wide[20] = char(0x80), wide[7] = wide[9] = wide[19] = wide[21] = char(0x3E);
    TMemoryStream claimed;
    claimed.Write(wide.data(), int64_t(wide.size()));
    EXPECT_EQ(GdipLoadImageFromStream(&claimed, &img), UnknownImageFormat);
    EXPECT_EQ(img, nullptr);
    gif[6] = gif[8] = 1, gif[7] = gif[9] = 0; // the same with a 1 x 1 screen
    TMemoryStream small;
    small.Write(gif.data(), int64_t(gif.size()));
    ASSERT_EQ(GdipLoadImageFromStream(&small, &img), Ok);
    GdipDisposeImage(img);
    img = nullptr;
    GpBitmap* huge = nullptr;
    EXPECT_NE(GdipCreateBitmapFromScan0(100000, 100000, 0, PixelFormat32bppARGB, nullptr, &huge), Ok);
    EXPECT_EQ(huge, nullptr);
    wchar_t nosuch[] = L"No Such Family 12345";
    GpFontFamily* f = nullptr;
    EXPECT_EQ(GdipCreateFontFamilyFromName(nosuch, nullptr, &f), FontFamilyNotFound);
    EXPECT_EQ(GdipCreateFontFamilyFromName(L"Arial", nullptr, &f), Ok);
    GdipDeleteFontFamily(f);
    GdipDeletePen(p);
}

TEST(GdiplusDraw, PathGradientCentreAndSurround) {
    Canvas c;
    GpPath* path = nullptr;
    GdipCreatePath(FillModeAlternate, &path);
    GdipAddPathRectangle(path, 0, 0, 64, 64);
    GpPathGradient* b = nullptr;
    ASSERT_EQ(GdipCreatePathGradientFromPath(path, &b), Ok);
    int n = 0;
    GdipGetPathGradientPointCount(b, &n);
    EXPECT_EQ(n, 4);
    GdipSetPathGradientCenterColor(b, 0xFFFF0000);
    ARGB blue[] = {0xFF0000FF};
    int count = 1;
    EXPECT_EQ(GdipSetPathGradientSurroundColorsWithCount(b, blue, &count), Ok);
    count = 5;
    EXPECT_EQ(GdipSetPathGradientSurroundColorsWithCount(b, blue, &count), InvalidParameter);
    GdipFillPath(c.G, b, path);
    EXPECT_GE(c.Red(32, 32), 240);
    EXPECT_GE(c.Blue(0, 32), 200);
    EXPECT_GT(c.Blue(8, 32), c.Blue(24, 32));
    GdipDeleteBrush(b);
    GdipDeletePath(path);
}

// A shadow's gradient (clear edge, then one colour to the centre) is drawn as
// a band and a flat core; a centre one alpha step off takes the whole mesh.
// Both must look alike, with no seam or gap where band and core meet.
TEST(GdiplusDraw, PathGradientFlatCoreMatchesFullMesh) {
    auto fill = [](Canvas& C, ARGB Centre, bool Ellipse, bool AntiAlias) {
        GpPath* path = nullptr;
        GdipCreatePath(FillModeAlternate, &path);
        if (Ellipse) GdipAddPathEllipse(path, 3, 5, 57, 50);
        else GdipAddPathRectangle(path, 2, 4, 58, 54);
        GpPathGradient* b = nullptr;
        ASSERT_EQ(GdipCreatePathGradientFromPath(path, &b), Ok);
        const ARGB colours[] = {0x00000000, 0xB4102030, Centre};
        const REAL positions[] = {0, 0.1f, 1};
        GdipSetPathGradientPresetBlend(b, colours, positions, 3);
        GdipSetSmoothingMode(C.G, AntiAlias ? SmoothingModeAntiAlias : SmoothingModeNone);
        EXPECT_EQ(GdipFillPath(C.G, b, path), Ok);
        GdipDeleteBrush(b);
        GdipDeletePath(path);
    };
    for (bool ellipse : {true, false})
        for (bool aa : {true, false}) {
            SCOPED_TRACE(std::string(ellipse ? "ellipse" : "rectangle") + (aa ? " anti-aliased" : ""));
            Canvas flat, mesh;
            fill(flat, 0xB4102030, ellipse, aa);
            fill(mesh, 0xB5102030, ellipse, aa);
            int worst = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    for (int s = 0; s < 24; s += 8)
                        worst = std::max(worst,
                                         std::abs(int((flat.At(x, y) >> s) & 255) - int((mesh.At(x, y) >> s) & 255)));
            EXPECT_LE(worst, 3);
            EXPECT_LT(flat.Red(31, 30), 200); // the core is drawn
        }
}

TEST(GdiplusDraw, MeasureStringKeepsMarginsAndDropsTrailingSpaces) {
    Canvas c;
    GpFontFamily* fam = nullptr;
    ASSERT_EQ(GdipCreateFontFamilyFromName(L"Arial", nullptr, &fam), Ok);
    GpFont* f = nullptr;
    ASSERT_EQ(GdipCreateFont(fam, 12, FontStyleRegular, UnitPixel, &f), Ok);
    GpRectF lay{0, 0, 1000, 1000}, a{}, b{}, e{};
    GdipMeasureString(c.G, L"ab", -1, f, &lay, nullptr, &a, nullptr, nullptr);
    GdipMeasureString(c.G, L"ab  ", -1, f, &lay, nullptr, &b, nullptr, nullptr);
    GdipMeasureString(c.G, L"", -1, f, &lay, nullptr, &e, nullptr, nullptr);
    EXPECT_GT(a.Width, 4.0f + 2 * 12 / 6.0f - 0.01f);
    EXPECT_FLOAT_EQ(a.Width, b.Width);
    EXPECT_GT(a.Height, 10.f);
    EXPECT_EQ(e.Width, 0.f);
    GpSolidFill* br = nullptr;
    GdipCreateSolidFill(0xFF000000, &br);
    EXPECT_EQ(GdipDrawString(c.G, L"Hello", -1, f, &lay, nullptr, br), Ok);
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) dark += c.Red(x, y) < 128;
    EXPECT_GT(dark, 10);
    GdipDeleteBrush(br);
    GdipDeleteFont(f);
    GdipDeleteFontFamily(fam);
}

// An ideograph the face lacks comes from the font of fontconfig's fallback
// list that has it: the measure is that font's, and a cut down the middle of
// the character crosses its three strokes, where the face's empty box has two.
TEST(GdiplusDraw, CharactersTheFaceLacksComeFromTheFallbackFont) {
    Canvas c;
    auto measure = [&](const wchar_t* Family, const wchar_t* Text) {
        GpFontFamily* fam = nullptr;
        EXPECT_EQ(GdipCreateFontFamilyFromName(Family, nullptr, &fam), Ok);
        GpFont* f = nullptr;
        GdipCreateFont(fam, 40, FontStyleRegular, UnitPixel, &f);
        GpRectF lay{0, 0, 1000, 1000}, box{};
        GdipMeasureString(c.G, Text, -1, f, &lay, nullptr, &box, nullptr, nullptr);
        GdipDeleteFont(f);
        GdipDeleteFontFamily(fam);
        return box.Width;
    };
    ASSERT_EQ(ResolveFontFamily("WenQuanYi Micro Hei"), "WenQuanYi Micro Hei") << "the CJK font of scripts/setup";
    // The margins are the face's; the ideograph's advance is the fallback font's.
    EXPECT_NEAR(measure(L"Arial", L"a\u65E5") - measure(L"Arial", L"a"),
                measure(L"WenQuanYi Micro Hei", L"a\u65E5") - measure(L"WenQuanYi Micro Hei", L"a"), 0.5);

    GpFontFamily* fam = nullptr;
    ASSERT_EQ(GdipCreateFontFamilyFromName(L"Arial", nullptr, &fam), Ok);
    GpFont* f = nullptr;
    ASSERT_EQ(GdipCreateFont(fam, 40, FontStyleRegular, UnitPixel, &f), Ok);
    GpSolidFill* br = nullptr;
    GdipCreateSolidFill(0xFF000000, &br);
    GpRectF lay{0, 0, 64, 64};
    ASSERT_EQ(GdipDrawString(c.G, L"\u65E5", -1, f, &lay, nullptr, br), Ok);
    int left = 64, right = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (c.Red(x, y) < 128) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GT(right, left);
    int strokes = 0;
    bool ink = false;
    for (int y = 0; y < 64; ++y) {
        bool dark = c.Red((left + right) / 2, y) < 128;
        strokes += dark && !ink;
        ink = dark;
    }
    EXPECT_EQ(strokes, 3);
    GdipDeleteBrush(br);
    GdipDeleteFont(f);
    GdipDeleteFontFamily(fam);
}

TEST(GdiplusDraw2, InsetPenStaysInsideTheShape) {
    Canvas c;
    GpPen* p = nullptr;
    GdipCreatePen1(0xFF000000, 6, UnitWorld, &p);
    GdipSetPenMode(p, PenAlignmentInset);
    GdipDrawRectangle(c.G, p, 10, 10, 40, 40);
    EXPECT_EQ(c.At(8, 30), 0xFFFFFFu); // a centred pen would reach here
    EXPECT_EQ(c.At(12, 30), 0u);
    GdipSetPenMode(p, PenAlignmentCenter);
    GdipDrawRectangle(c.G, p, 10, 10, 40, 40);
    EXPECT_EQ(c.At(8, 30), 0u);
    GdipDeletePen(p);
}

TEST(GdiplusDraw2, EllipsisTrimmingShortensWideLines) {
    Canvas c;
    GpFontFamily* fam = nullptr;
    ASSERT_EQ(GdipCreateFontFamilyFromName(L"Arial", nullptr, &fam), Ok);
    GpFont* f = nullptr;
    GdipCreateFont(fam, 12, FontStyleRegular, UnitPixel, &f);
    GpStringFormat* fmt = nullptr;
    GdipCreateStringFormat(StringFormatFlagsNoWrap, 0, &fmt);
    GpRectF lay{0, 0, 40, 20}, full{}, cut{};
    GdipMeasureString(c.G, L"A rather long line of text", -1, f, &lay, fmt, &full, nullptr, nullptr);
    GdipSetStringFormatTrimming(fmt, StringTrimmingEllipsisCharacter);
    GdipMeasureString(c.G, L"A rather long line of text", -1, f, &lay, fmt, &cut, nullptr, nullptr);
    EXPECT_GT(full.Width, 40.f);
    EXPECT_LE(cut.Width, 40.5f);
    EXPECT_GT(cut.Width, 10.f);
    GdipDeleteStringFormat(fmt);
    GdipDeleteFont(f);
    GdipDeleteFontFamily(fam);
}

} // namespace
} // namespace tess
