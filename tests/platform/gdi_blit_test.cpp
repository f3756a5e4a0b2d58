// Block transfers, raster operations, stretching and DIB transfers.

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdiprivate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tess {
namespace {

struct Buf {
    Buf(int w, int h, uint32_t fill = 0xFFFFFF) : W(w), H(h), px(size_t(w * h), fill) {
        dc = CreateDCForBits(px.data(), w, h, w * 4);
    }
    ~Buf() { DeleteDC(dc); }
    uint32_t& at(int x, int y) { return px[size_t(y * W + x)]; }
    int W, H;
    std::vector<uint32_t> px;
    HDC dc;
};

void Pattern(Buf& b) {
    for (int y = 0; y < b.H; ++y)
        for (int x = 0; x < b.W; ++x) b.at(x, y) = uint32_t((x * 37 + y * 101) & 0xFF) << 8 | uint32_t(x);
}

TEST(GdiBlit, RasterOperations) {
    Buf src(8, 8), dst(8, 8);
    Pattern(src);
    Pattern(dst);
    for (auto& p : dst.px) p ^= 0x00A5A5;
    auto before = dst.px;
    // SRCINVERT twice restores.
    BitBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, SRCINVERT);
    EXPECT_NE(dst.px, before);
    BitBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(dst.px, before);

    struct Case {
        DWORD rop;
        uint32_t (*f)(uint32_t s, uint32_t d);
    };
    const Case cases[] = {
        {SRCCOPY, [](uint32_t s, uint32_t) { return s; }},
        {SRCAND, [](uint32_t s, uint32_t d) { return s & d; }},
        {SRCPAINT, [](uint32_t s, uint32_t d) { return s | d; }},
        {NOTSRCCOPY, [](uint32_t s, uint32_t) { return ~s & 0xFFFFFF; }},
        {DSTINVERT, [](uint32_t, uint32_t d) { return ~d & 0xFFFFFF; }},
        {SRCERASE, [](uint32_t s, uint32_t d) { return s & ~d & 0xFFFFFF; }},
        {MERGEPAINT, [](uint32_t s, uint32_t d) { return (~s | d) & 0xFFFFFF; }},
        {BLACKNESS, [](uint32_t, uint32_t) { return 0u; }},
        {WHITENESS, [](uint32_t, uint32_t) { return 0xFFFFFFu; }},
    };
    for (const Case& c : cases) {
        dst.px = before;
        BitBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, c.rop);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(dst.px[size_t(i)], c.f(src.px[size_t(i)], before[size_t(i)])) << std::hex << c.rop;
    }
    // PATCOPY paints the selected brush.
    HBRUSH b = CreateSolidBrush(RGB(0x10, 0x20, 0x30));
    SelectObject(dst.dc, b);
    PatBlt(dst.dc, 2, 2, 3, 3, PATCOPY);
    EXPECT_EQ(dst.at(3, 3), 0x102030u);
    PatBlt(dst.dc, 2, 2, 3, 3, PATINVERT);
    EXPECT_EQ(dst.at(3, 3), 0u);
    SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
}

TEST(GdiBlit, OverlappingCopyWithinOneSurface) {
    Buf b(10, 1);
    for (int x = 0; x < 10; ++x) b.at(x, 0) = uint32_t(x);
    BitBlt(b.dc, 2, 0, 8, 1, b.dc, 0, 0, SRCCOPY);
    for (int x = 2; x < 10; ++x) EXPECT_EQ(b.at(x, 0), uint32_t(x - 2));
    // Downwards too, and with XOR (which takes a copy first).
    Buf v(1, 6);
    for (int y = 0; y < 6; ++y) v.at(0, y) = uint32_t(y + 1);
    BitBlt(v.dc, 0, 2, 1, 4, v.dc, 0, 0, SRCCOPY);
    for (int y = 2; y < 6; ++y) EXPECT_EQ(v.at(0, y), uint32_t(y - 1));
    BitBlt(v.dc, 0, 1, 1, 5, v.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(v.at(0, 1), 1u ^ 2u);
}

TEST(GdiBlit, ScrollDCMovesPixelsAndReportsTheUncoveredArea) {
    Buf b(6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) b.at(x, y) = uint32_t(y * 6 + x);
    RECT r{0, 0, 6, 6}, upd;
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_TRUE(ScrollDC(b.dc, 0, -2, &r, &r, rgn, &upd));
    EXPECT_EQ(b.at(3, 0), uint32_t(2 * 6 + 3));
    EXPECT_EQ(b.at(3, 3), uint32_t(5 * 6 + 3));
    EXPECT_EQ(upd, Rect(0, 4, 6, 6));
    EXPECT_TRUE(PtInRegion(rgn, 1, 5));
    EXPECT_FALSE(PtInRegion(rgn, 1, 3));
    DeleteObject(rgn);
}

TEST(GdiBlit, SourceOutsideItsSurfaceLeavesTheDestination) {
    Buf src(4, 4, 0x111111), dst(6, 6, 0xFFFFFF);
    BitBlt(dst.dc, 0, 0, 6, 6, src.dc, -2, -2, SRCCOPY);
    EXPECT_EQ(dst.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(dst.at(2, 2), 0x111111u);
    EXPECT_EQ(dst.at(5, 5), 0x111111u);
    // A clipped destination takes only its part.
    HRGN r = CreateRectRgn(0, 0, 3, 6);
    SelectClipRgn(dst.dc, r);
    DeleteObject(r);
    BitBlt(dst.dc, 0, 0, 6, 6, src.dc, 0, 0, NOTSRCCOPY);
    EXPECT_EQ(dst.at(2, 2), 0xEEEEEEu);
    EXPECT_EQ(dst.at(4, 2), 0x111111u);
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY)); // a source is needed
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS));
}

TEST(GdiBlit, StretchHalvesAndMirrors) {
    Buf src(4, 2), dst(4, 2, 0);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) src.at(x, y) = uint32_t(x * 0x10 + y);
    // Mirror horizontally: negative destination width runs leftwards.
    StretchBlt(dst.dc, 3, 0, -4, 2, src.dc, 0, 0, 4, 2, SRCCOPY);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, 0), src.at(3 - x, 0));
    // Halving.
    Buf half(2, 1, 0);
    StretchBlt(half.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 2, SRCCOPY);
    EXPECT_EQ(half.at(0, 0) & 0xF0, 0x10u);
    // Halftone averages.
    Buf grey(1, 1, 0), bw(2, 1);
    bw.at(0, 0) = 0;
    bw.at(1, 0) = 0xFEFEFE;
    SetStretchBltMode(grey.dc, HALFTONE);
    StretchBlt(grey.dc, 0, 0, 1, 1, bw.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(grey.at(0, 0), 0x7F7F7Fu);
    // Halftone and mirrored: each half averages its own side.
    Buf four(4, 1), two(2, 1, 0x123456);
    four.at(0, 0) = four.at(1, 0) = 0;
    four.at(2, 0) = four.at(3, 0) = 0xFEFEFE;
    SetStretchBltMode(two.dc, HALFTONE);
    StretchBlt(two.dc, 1, 0, -2, 1, four.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(two.at(0, 0), 0xFEFEFEu);
    EXPECT_EQ(two.at(1, 0), 0u);
}

TEST(GdiBlit, MonochromeSourceTakesTextAndBackgroundColours) {
    HDC mono = CreateCompatibleDC(nullptr);
    const uint8_t bits[2] = {0xA0, 0x00}; // 1010 in one 16-bit padded row
    HBITMAP m = CreateBitmap(4, 1, 1, 1, bits);
    SelectObject(mono, m);
    Buf dst(4, 1, 0x123456);
    SetTextColor(dst.dc, RGB(255, 0, 0));
    SetBkColor(dst.dc, RGB(0, 0, 255));
    BitBlt(dst.dc, 0, 0, 4, 1, mono, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.at(0, 0), 0x0000FFu); // 1 bits take the background colour
    EXPECT_EQ(dst.at(1, 0), 0xFF0000u); // 0 bits the text colour
    DeleteDC(mono);
    DeleteObject(m);
    // A compatible bitmap of a fresh memory DC is monochrome, of a colour DC is not.
    HDC mem = CreateCompatibleDC(nullptr);
    BITMAP bm;
    HBITMAP c1 = CreateCompatibleBitmap(mem, 4, 4);
    GetObject(c1, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HBITMAP c2 = CreateCompatibleBitmap(dst.dc, 4, 4);
    GetObject(c2, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(c1);
    DeleteObject(c2);
    DeleteDC(mem);
}

// A 1-bit bottom-up DIB with a black/white table.
struct MonoDib {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
};

TEST(GdiBlit, StretchDIBitsFromOneBitInvertsWhereSetAndTwiceRestores) {
    MonoDib info{};
    info.h.biWidth = 2;
    info.h.biHeight = 2;
    info.h.biBitCount = 1;
    info.colors[1] = {255, 255, 255, 0};
    // Bottom row first: bottom row = 10, top row = 01.
    const uint8_t bits[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
    Buf dst(4, 4);
    Pattern(dst);
    auto before = dst.px;
    auto* bi = reinterpret_cast<const BITMAPINFO*>(&info);
    StretchDIBits(dst.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, bi, DIB_RGB_COLORS, SRCINVERT);
    EXPECT_EQ(dst.at(0, 0), before[0]); // top-left comes from the top row's 0 bit
    EXPECT_EQ(dst.at(3, 0), ~before[3] & 0xFFFFFF);
    EXPECT_EQ(dst.at(0, 3), ~before[12] & 0xFFFFFF);
    StretchDIBits(dst.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, bi, DIB_RGB_COLORS, SRCINVERT);
    EXPECT_EQ(dst.px, before);
}

TEST(GdiBlit, DIBitsRoundTripAcrossFormats) {
    Buf src(5, 3);
    const uint32_t colours[4] = {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) src.at(x, y) = colours[(x + y) % 4];
    HBITMAP bmp = CreateCompatibleBitmap(src.dc, 5, 3);
    HDC mem = CreateCompatibleDC(src.dc);
    SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, 5, 3, src.dc, 0, 0, SRCCOPY);
    SelectObject(mem, GetStockObject(DEFAULT_PALETTE)); // no-op for the bitmap
    for (int bpp : {4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        bi->bmiHeader.biSize = 40;
        bi->bmiHeader.biWidth = 5;
        bi->bmiHeader.biHeight = 3; // bottom-up
        bi->bmiHeader.biBitCount = WORD(bpp);
        std::vector<uint8_t> bits(size_t(BytesPerScanline(5, bpp) * 3));
        HDC probe = CreateCompatibleDC(nullptr);
        EXPECT_EQ(GetDIBits(probe, bmp, 0, 3, bits.data(), bi, DIB_RGB_COLORS), 3);
        Buf back(5, 3, 0x777777);
        SetDIBitsToDevice(back.dc, 0, 0, 5, 3, 0, 0, 0, 3, bits.data(), bi, DIB_RGB_COLORS);
        for (int i = 0; i < 15; ++i) EXPECT_EQ(back.px[size_t(i)], src.px[size_t(i)]) << i;
        DeleteDC(probe);
    }
    DeleteDC(mem);
    DeleteObject(bmp);
}

TEST(GdiBlit, DIBSectionBitsAreBottomUpAndDrawnInPlace) {
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 2 * 4);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader.biSize = 40;
    bi->bmiHeader.biWidth = 8;
    bi->bmiHeader.biHeight = 4;
    bi->bmiHeader.biBitCount = 1;
    bi->bmiColors[1] = {255, 255, 255, 0};
    void* bits = nullptr;
    HBITMAP h = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, h);
    SetPixel(dc, 0, 0, RGB(255, 255, 255)); // top-left lands in the last row in memory
    EXPECT_EQ(static_cast<uint8_t*>(bits)[3 * 4], 0x80);
    EXPECT_EQ(static_cast<uint8_t*>(bits)[0], 0x00);
    RGBQUAD table[2];
    EXPECT_EQ(GetDIBColorTable(dc, 0, 2, table), 2u);
    EXPECT_EQ(table[1].rgbRed, 255);
    DIBSECTION ds;
    EXPECT_EQ(GetObject(h, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, 4);
    DeleteDC(dc);
    DeleteObject(h);
    // Bad headers are refused.
    bi->bmiHeader.biBitCount = 3;
    EXPECT_EQ(CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}

// New sections start zeroed, small and camera-size alike; black and white
// fills of 24-bit rows keep to the clip and leave the row padding alone.
TEST(GdiBlit, FreshSectionsAreZeroAndPlainFillsKeepToTheClip) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biBitCount = 24;
    struct Case {
        int W, H;
    };
    for (const Case c : {Case{5, 3}, Case{1601, 1200}}) {
        SCOPED_TRACE(c.W);
        bi.bmiHeader.biWidth = c.W;
        bi.bmiHeader.biHeight = c.H;
        void* bits = nullptr;
        HBITMAP h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bits, nullptr);
        const size_t stride = size_t((c.W * 3 + 3) & ~3);
        const auto* p = static_cast<const uint8_t*>(bits);
        const size_t bytes = stride * size_t(c.H);
        EXPECT_EQ(std::count(p, p + bytes, uint8_t(0)), std::ptrdiff_t(bytes));
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, h);
        HRGN r = CreateRectRgn(1, 1, 4, 3);
        SelectClipRgn(dc, r);
        DeleteObject(r);
        EXPECT_TRUE(PatBlt(dc, -2, -2, c.W + 4, c.H + 4, WHITENESS));
        // Read from memory: GetPixel answers nothing outside the clip.
        auto at = [&](int x, int y) { return p[size_t(c.H - 1 - y) * stride + size_t(x) * 3 + 1]; };
        EXPECT_EQ(at(1, 1), 255);
        EXPECT_EQ(at(3, 2), 255);
        EXPECT_EQ(at(0, 1), 0);
        EXPECT_EQ(at(4, 1), 0);
        EXPECT_EQ(at(2, 0), 0);
        // Memory row 0 is the bottom one: its padding bytes stay 0.
        for (size_t k = size_t(c.W) * 3; k < stride; ++k) EXPECT_EQ(p[k], 0);
        SelectClipRgn(dc, nullptr);
        EXPECT_TRUE(PatBlt(dc, 0, 0, c.W, c.H, BLACKNESS));
        EXPECT_EQ(at(2, 2), 0);
        DeleteDC(dc);
        DeleteObject(h);
    }
}

TEST(GdiBlit, TransparentAndAlphaBlend) {
    Buf src(2, 1), dst(2, 1, 0x00FF00);
    src.at(0, 0) = 0xFF00FF;
    src.at(1, 0) = 0x0000FF;
    TransparentBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, RGB(255, 0, 255));
    EXPECT_EQ(dst.at(0, 0), 0x00FF00u);
    EXPECT_EQ(dst.at(1, 0), 0x0000FFu);
    Buf a(1, 1, 0x80000000u | 0x000080), d(1, 1, 0xFFFFFF); // premultiplied half blue
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(d.dc, 0, 0, 1, 1, a.dc, 0, 0, 1, 1, bf);
    EXPECT_NEAR(double(d.at(0, 0) & 0xFF), 255.0, 1.0);
    EXPECT_NEAR(double((d.at(0, 0) >> 16) & 0xFF), 127.0, 1.0);
}

// Pixel blocks freed by one bitmap serve the next: each comes cleared, whatever
// size it had before, and what is kept for reuse stays bounded.
TEST(GdiBlit, DIBSectionsComeClearedWhenTheirMemoryIsReused) {
    auto make = [](int W, int H, void** Bits) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = 40;
        bi.bmiHeader.biWidth = W;
        bi.bmiHeader.biHeight = H;
        bi.bmiHeader.biBitCount = 32;
        return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, Bits, nullptr, 0);
    };
    // Small, a quarter-megabyte and a window-sized block, then a smaller one
    // that takes the bigger block freed before it.
    const SIZE sizes[] = {{20, 20}, {200, 120}, {400, 300}, {900, 700}, {300, 200}, {200, 120}};
    for (SIZE s : sizes) {
        SCOPED_TRACE(s.cx);
        void* bits = nullptr;
        HBITMAP h = make(s.cx, s.cy, &bits);
        ASSERT_NE(h, nullptr);
        const size_t bytes = size_t(s.cx) * size_t(s.cy) * 4;
        const auto* p = static_cast<const uint8_t*>(bits);
        EXPECT_TRUE(std::all_of(p, p + bytes, [](uint8_t b) { return b == 0; }));
        std::memset(bits, 0xA5, bytes);
        DeleteObject(h);
    }
    std::vector<HBITMAP> many;
    for (int i = 0; i < 12; ++i) {
        void* bits = nullptr;
        many.push_back(make(1000, 800, &bits));
        ASSERT_NE(many.back(), nullptr);
        std::memset(bits, 0x5A, 1000 * 800 * 4);
    }
    for (HBITMAP h : many) DeleteObject(h);
    EXPECT_LE(gdi::KeptPixelBytes(), size_t{16} << 20);
    void* bits = nullptr;
    HBITMAP h = make(1000, 800, &bits);
    const auto* p = static_cast<const uint8_t*>(bits);
    EXPECT_TRUE(std::all_of(p, p + 1000 * 800 * 4, [](uint8_t b) { return b == 0; }));
    DeleteObject(h);
}

} // namespace
} // namespace tess
