// TBitmap: storage layout, formats, canvas use and the BMP file form.

#include "platform/classlib/graphics.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace tess {
namespace {

TEST(CanvasBitmap, RowsAreBottomUpInOneBlockAndStayPutWhileDrawing) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(5, 4);
    auto* r0 = static_cast<uint8_t*>(b.GetScanLine(0));
    auto* r1 = static_cast<uint8_t*>(b.GetScanLine(1));
    auto* r3 = static_cast<uint8_t*>(b.GetScanLine(3));
    EXPECT_EQ(b.GetRowBytes(), 16); // 15 bytes padded to 32 bits
    EXPECT_EQ(r0 - r1, 16);
    EXPECT_EQ(r0 - r3, 3 * 16); // row 3 has the lowest address
    b.GetCanvas()->GetPen()->SetColor(clRed);
    b.GetCanvas()->MoveTo(0, 0);
    b.GetCanvas()->LineTo(3, 0);
    b.GetCanvas()->GetBrush()->SetColor(clBlue);
    b.GetCanvas()->FillRect(Rect(0, 3, 5, 4));
    EXPECT_EQ(b.GetScanLine(0), r0);
    EXPECT_EQ(r0[0], 0x00); // B, G, R
    EXPECT_EQ(r0[2], 0xFF);
    EXPECT_EQ(r0[3 * 3 + 2], 0xFF); // the white background past the line's end
    EXPECT_EQ(r3[0], 0xFF);
    EXPECT_EQ(r3[2], 0x00);
    EXPECT_THROW(b.GetScanLine(4), EInvalidGraphicOperation);
    EXPECT_THROW(b.GetScanLine(-1), EInvalidGraphicOperation);
}

// In every format a new area is white and the top-left pixels stay; an 8-bit
// bitmap keeps its indices as they stand, a colour its table holds twice too.
TEST(CanvasBitmap, SizeChangesKeepTheTopLeftPixels) {
    for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf15bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(int(pf));
        TBitmap b;
        b.SetPixelFormat(pf);
        b.SetSize(4, 4);
        b.GetCanvas()->SetPixels(1, 1, clBlack);
        b.SetSize(40, 6);
        EXPECT_EQ(b.GetCanvas()->GetPixels(1, 1), clBlack);
        for (auto [x, y] : {std::pair{0, 0}, {3, 3}, {39, 0}, {0, 5}, {39, 5}})
            EXPECT_EQ(b.GetCanvas()->GetPixels(x, y), clWhite) << x << ", " << y;
        b.SetSize(2, 2);
        EXPECT_EQ(b.GetCanvas()->GetPixels(1, 1), clBlack);
        b.SetSize(0, 0);
        EXPECT_TRUE(b.GetEmpty());
    }
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(3, 2);
    std::vector<RGBQUAD> table(256, RGBQUAD{0, 0, 0, 0});
    table[7] = table[9] = RGBQUAD{0, 0, 255, 0};
    table[200] = RGBQUAD{255, 255, 255, 0};
    b.SetColorTable(table);
    static_cast<uint8_t*>(b.GetScanLine(1))[2] = 9;
    b.SetSize(1000, 700);
    EXPECT_EQ(static_cast<uint8_t*>(b.GetScanLine(1))[2], 9);
    EXPECT_EQ(static_cast<uint8_t*>(b.GetScanLine(0))[999], 200);
    EXPECT_EQ(static_cast<uint8_t*>(b.GetScanLine(699))[0], 200);
}

TEST(CanvasBitmap, PixelFormatConversions) {
    const TColor colours[] = {clBlack, clWhite, clRed, clLime, clBlue, clGray};
    TBitmap src;
    src.SetPixelFormat(pf24bit);
    src.SetSize(6, 2);
    for (int i = 0; i < 6; ++i) src.GetCanvas()->SetPixels(i, 0, colours[i]);
    struct Case {
        TPixelFormat pf;
        int rowBytes;
        bool exact; // every test colour survives
    };
    const Case cases[] = {{pf4bit, 4, true},   {pf8bit, 8, true},   {pf15bit, 12, false}, {pf16bit, 12, false},
                          {pf24bit, 20, true}, {pf32bit, 24, true}, {pfDevice, 24, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pf));
        TBitmap b;
        b.Assign(&src);
        b.SetPixelFormat(c.pf);
        EXPECT_EQ(b.GetPixelFormat(), c.pf);
        EXPECT_EQ(b.GetRowBytes(), c.rowBytes);
        b.SetPixelFormat(pf24bit);
        for (int i = 0; i < 6; ++i) {
            TColor got = b.GetCanvas()->GetPixels(i, 0);
            if (c.exact) {
                EXPECT_EQ(got, colours[i]) << i;
            } else {
                for (int sh = 0; sh < 24; sh += 8) EXPECT_NEAR((got >> sh) & 0xFF, (colours[i] >> sh) & 0xFF, 8) << i;
            }
        }
    }
    // One bit: light colours go white, dark ones black.
    TBitmap mono;
    mono.Assign(&src);
    mono.SetMonochrome(true);
    EXPECT_EQ(mono.GetPixelFormat(), pf1bit);
    EXPECT_EQ(mono.GetCanvas()->GetPixels(0, 0), clBlack);
    EXPECT_EQ(mono.GetCanvas()->GetPixels(1, 0), clWhite);
    EXPECT_EQ(mono.GetColorTable().size(), 2u);
}

TEST(CanvasBitmap, EightBitGreyPaletteAndDrawingIntoIt) {
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(4, 1);
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i) grey[size_t(i)] = {BYTE(i), BYTE(i), BYTE(i), 0};
    b.SetColorTable(grey);
    EXPECT_EQ(b.GetColorTable()[200].rgbRed, 200);
    b.GetCanvas()->SetPixels(2, 0, TColor(RGB(77, 77, 77)));
    EXPECT_EQ(static_cast<uint8_t*>(b.GetScanLine(0))[2], 77);
    PALETTEENTRY pe[256];
    EXPECT_EQ(GetPaletteEntries(b.GetPalette(), 0, 256, pe), 256u);
    EXPECT_EQ(pe[77].peGreen, 77);
}

TEST(CanvasBitmap, AssignCopiesAndDrawHonoursTransparency) {
    TBitmap a;
    a.SetPixelFormat(pf24bit);
    a.SetSize(3, 3);
    a.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    a.GetCanvas()->FillRect(Rect(0, 0, 3, 3));
    a.GetCanvas()->SetPixels(1, 1, clNavy);
    TBitmap copy;
    copy.Assign(&a);
    EXPECT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(copy.GetCanvas()->GetPixels(1, 1), clNavy);
    EXPECT_NE(copy.GetScanLine(0), a.GetScanLine(0));

    TBitmap dst;
    dst.SetPixelFormat(pf24bit);
    dst.SetSize(5, 5);
    a.SetTransparent(true);
    EXPECT_EQ(a.GetTransparentColor(), clFuchsia); // the bottom-left pixel
    dst.GetCanvas()->Draw(1, 1, &a);
    EXPECT_EQ(dst.GetCanvas()->GetPixels(2, 2), clNavy);
    EXPECT_EQ(dst.GetCanvas()->GetPixels(1, 1), clWhite);
    a.SetTransparent(false);
    dst.GetCanvas()->StretchDraw(Rect(0, 0, 5, 5), &a);
    EXPECT_EQ(dst.GetCanvas()->GetPixels(0, 0), clFuchsia);
    EXPECT_EQ(dst.GetCanvas()->GetPixels(2, 2), clNavy);
}

TEST(CanvasBitmap, BmpRoundTripReadByImageMagick) {
    if (!test::HaveProgram("identify")) GTEST_SKIP() << "ImageMagick identify missing";
    test::TempDir dir;
    for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(int(pf));
        TBitmap b;
        b.SetPixelFormat(pf);
        b.SetSize(7, 5);
        b.GetCanvas()->GetBrush()->SetColor(clBlack);
        b.GetCanvas()->FillRect(Rect(0, 0, 3, 2));
        std::string path = dir / ("b" + std::to_string(int(pf)) + ".bmp");
        b.SaveToFile(path);
        auto r = test::RunCommand("identify -format '%w %h %m' " + test::ShellQuote(path));
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(r.Output.substr(0, 7), "7 5 BMP");
        TBitmap back;
        back.LoadFromFile(path);
        EXPECT_EQ(back.GetPixelFormat(), pf);
        EXPECT_EQ(back.GetWidth(), 7);
        EXPECT_EQ(back.GetCanvas()->GetPixels(0, 0), clBlack);
        EXPECT_EQ(back.GetCanvas()->GetPixels(6, 4), clWhite);
        EXPECT_EQ(std::memcmp(back.GetScanLine(4), b.GetScanLine(4), size_t(b.GetRowBytes())), 0);
    }
    // And ImageMagick's own BMP reads back.
    std::string made = dir / "made.bmp";
    auto r = test::RunCommand("convert -size 3x2 xc:red -type TrueColor BMP3:" + test::ShellQuote(made));
    if (r.ExitCode == 0) {
        TBitmap m;
        m.LoadFromFile(made);
        EXPECT_EQ(m.GetWidth(), 3);
        EXPECT_EQ(m.GetCanvas()->GetPixels(2, 1), clRed);
    }
}

// A BMP file image built by hand.
std::string Bmp(int w, int h, int bpp, uint32_t compression, const std::vector<uint8_t>& table,
                const std::vector<uint8_t>& data) {
    std::string s;
    auto u32 = [&](uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); };
    s += "BM";
    u32(uint32_t(54 + table.size() + data.size()));
    u32(0);
    u32(uint32_t(54 + table.size()));
    u32(40);
    u32(uint32_t(w));
    u32(uint32_t(h));
    u16(1);
    u16(uint16_t(bpp));
    u32(compression);
    u32(uint32_t(data.size()));
    u32(0);
    u32(0);
    u32(uint32_t(table.size() / 4));
    u32(0);
    s.append(table.begin(), table.end());
    s.append(data.begin(), data.end());
    return s;
}

TEST(CanvasBitmap, LoadsTopDownAndRleAndRefusesDamage) {
    // 2x2 top-down 24-bit: first row red, second row blue.
    std::vector<uint8_t> rows = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
    TStringStream top(Bmp(2, -2, 24, BI_RGB, {}, rows));
    TBitmap b;
    b.LoadFromStream(&top);
    EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clRed);
    EXPECT_EQ(b.GetCanvas()->GetPixels(1, 1), clBlue);

    // RLE8: 3x2, bottom row = three of index 1, top row = literal 0,1,0.
    std::vector<uint8_t> table = {0, 0, 0, 0, 255, 255, 255, 0};
    std::vector<uint8_t> rle = {3, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1};
    TStringStream rs(Bmp(3, 2, 8, BI_RLE8, table, rle));
    TBitmap r;
    r.LoadFromStream(&rs);
    EXPECT_EQ(r.GetCanvas()->GetPixels(0, 1), clWhite);
    EXPECT_EQ(r.GetCanvas()->GetPixels(0, 0), clBlack);
    EXPECT_EQ(r.GetCanvas()->GetPixels(1, 0), clWhite);

    const std::string good = Bmp(2, 2, 24, BI_RGB, {}, rows);
    const std::string bad[] = {
        "",
        "XX" + good.substr(2),
        good.substr(0, 30),
        good.substr(0, good.size() - 3), // truncated pixels
        Bmp(0, 2, 24, BI_RGB, {}, rows),
        Bmp(2, 2, 7, BI_RGB, {}, rows),
        Bmp(2, 2, 24, BI_RLE8, {}, rows),
        Bmp(100000, 100000, 24, BI_RGB, {}, rows),
    };
    for (const std::string& s : bad) {
        TStringStream st(s);
        TBitmap x;
        EXPECT_THROW(x.LoadFromStream(&st), EInvalidGraphic) << s.size();
    }
}

// A picture read here is a load: the pixel limit judges it before its rows are
// read, in the limit's own words, and the meter prices it.
TEST(CanvasBitmap, APictureFileReadIsALoad) {
    std::vector<uint8_t> rows(size_t(BytesPerScanline(300, 24)) * 200, 0x40);
    const std::string file = Bmp(300, 200, 24, BI_RGB, {}, rows);
    {
        const int64_t limit = RDGetMaxImagePixels();
        RDSetMaxImagePixels(50'000);
        TScopeGuard back([&] { RDSetMaxImagePixels(limit); });
        TStringStream s(file);
        TBitmap b;
        try {
            b.LoadFromStream(&s);
            ADD_FAILURE() << "past the pixel limit, read";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message, RDPixelLimitRefusal());
        }
        EXPECT_EQ(b.GetWidth(), 0);
    }
    TStringStream s(file);
    TBitmap b;
    {
        TRDLoadScope load;
        b.LoadFromStream(&s);
        EXPECT_GE(RDLoadWorkOf(TRDLoadWork::DecodePixel), 300 * 200);
    }
    EXPECT_EQ(b.GetWidth(), 300);
    EXPECT_EQ(b.GetCanvas()->GetPixels(299, 199), TColor(0x404040));
}

TEST(CanvasBitmap, PackedDIBOfABitmap) {
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(3, 2);
    b.GetCanvas()->SetPixels(0, 0, clRed);
    DWORD infoSize = 0, imageSize = 0;
    GetDIBSizes(b.GetHandle(), infoSize, imageSize);
    EXPECT_EQ(infoSize, 40u + 256 * 4);
    EXPECT_EQ(imageSize, 8u);
    std::vector<uint8_t> info(infoSize), bits(imageSize);
    ASSERT_TRUE(GetDIB(b.GetHandle(), nullptr, info.data(), bits.data()));
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    EXPECT_EQ(bi->bmiHeader.biBitCount, 8);
    EXPECT_EQ(bi->bmiHeader.biHeight, 2);
    const RGBQUAD& top = bi->bmiColors[bits[4]]; // row 0 is the second row in memory
    EXPECT_EQ(top.rgbRed, 255);
    EXPECT_EQ(top.rgbBlue, 0);
    EXPECT_FALSE(GetDIB(nullptr, nullptr, info.data(), bits.data()));
}

TEST(CanvasBitmap, NamedResourcesAreDrawnByRegisteredPainters) {
    RegisterBitmapResource("TESTGLYPH", [](TBitmap* b) {
        b->SetPixelFormat(pf24bit);
        b->SetSize(12, 11);
        b->GetCanvas()->GetBrush()->SetColor(clBtnFace);
        b->GetCanvas()->FillRect(Rect(0, 0, 12, 11));
    });
    TBitmap b;
    b.LoadFromResourceName(nullptr, "TESTGLYPH");
    EXPECT_EQ(b.GetWidth(), 12);
    EXPECT_EQ(b.GetCanvas()->GetPixels(5, 5), ColorToRGB(clBtnFace));
    EXPECT_THROW(b.LoadFromResourceName(nullptr, "NOSUCHGLYPH"), EResNotFound);
    // The program's own glyphs: sizes, and the transparent colour in the bottom-left pixel.
    struct Glyph {
        const char* name;
        int w, h;
    };
    for (Glyph g : {Glyph{"KITOFCC", 13, 13}, Glyph{"KITOFCUH", 13, 13}, Glyph{"KITOFRCD", 12, 12},
                    Glyph{"KITOFRU", 12, 12}, Glyph{"KitDirectoryEdit", 12, 11}}) {
        SCOPED_TRACE(g.name);
        TBitmap glyph;
        glyph.LoadFromResourceName(nullptr, g.name);
        EXPECT_EQ(glyph.GetWidth(), g.w);
        EXPECT_EQ(glyph.GetHeight(), g.h);
        EXPECT_EQ(glyph.GetTransparentColor(), clFuchsia);
        EXPECT_NE(glyph.GetCanvas()->GetPixels(g.w / 2, g.h / 2 + 1), clFuchsia);
    }
    TBitmap on, off;
    on.LoadFromResourceName(nullptr, "KITOFCC");
    off.LoadFromResourceName(nullptr, "KITOFCU");
    EXPECT_NE(on.GetCanvas()->GetPixels(5, 8), off.GetCanvas()->GetPixels(5, 8)); // the tick
}

} // namespace
} // namespace tess

namespace tess {
namespace {

// Every truncation and a spread of corrupted bytes either loads or raises
// EInvalidGraphic: nothing else.
TEST(CanvasBitmap, DamagedFilesNeverCrashTheLoaders) {
    std::vector<std::string> samples;
    for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit}) {
        TBitmap b;
        b.SetPixelFormat(pf);
        b.SetSize(9, 7);
        b.GetCanvas()->Ellipse(0, 0, 9, 7);
        TStringStream s;
        b.SaveToStream(&s);
        samples.push_back(s.GetDataString());
    }
    {
        TBitmap b;
        b.SetPixelFormat(pf24bit);
        b.SetSize(16, 16);
        TIcon icon;
        icon.FromBitmap(&b, clWhite);
        TStringStream s;
        icon.SaveToStream(&s);
        samples.push_back(s.GetDataString());
    }
    auto tryLoad = [](const std::string& data, bool icon) {
        TStringStream s(data);
        try {
            if (icon) {
                TIcon i;
                i.LoadFromStream(&s);
            } else {
                TBitmap b;
                b.LoadFromStream(&s);
            }
        } catch (const EInvalidGraphic&) {
        }
    };
    auto bytes = test::PatternBytes(4096, 7);
    for (size_t k = 0; k < samples.size(); ++k) {
        const std::string& good = samples[k];
        bool icon = k + 1 == samples.size();
        for (size_t n = 0; n < good.size(); n += 3) tryLoad(good.substr(0, n), icon);
        for (size_t i = 0; i < 300; ++i) {
            std::string bad = good;
            size_t at = bytes[i * 2] % std::min<size_t>(bad.size(), 80);
            bad[at] = char(bytes[i * 2 + 1]);
            tryLoad(bad, icon);
        }
    }
    SUCCEED();
}

} // namespace
} // namespace tess
