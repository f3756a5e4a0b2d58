#include "imaging/core/bitmap.h"
#include "imaging/core/colorreduction.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/flips.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/mask.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/utils.h"
#include "imaging/library/startup.h"
#include "platform/classlib/graphics.h"
#include "tests/support/bytewriter.h"
#include "tests/support/childload.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace tess {
namespace {

// Bytes that depend on row and column, over the meaningful part of each row.
void Paint(TRDBitmap& B, uint8_t Seed) {
    int used = (B.GetWidth() * B.GetBitCount() + 7) / 8;
    for (int y = 0; y < B.GetHeight(); ++y) {
        uint8_t* p = B.GetScanline(y);
        for (int i = 0; i < used; ++i) p[i] = uint8_t(y * 31 + i * 7 + Seed);
    }
}

::testing::AssertionResult Painted(TRDBitmap& B, uint8_t Seed) {
    int used = (B.GetWidth() * B.GetBitCount() + 7) / 8;
    for (int y = 0; y < B.GetHeight(); ++y) {
        const uint8_t* p = B.GetScanline(y);
        for (int i = 0; i < used; ++i)
            if (p[i] != uint8_t(y * 31 + i * 7 + Seed))
                return ::testing::AssertionFailure() << "row " << y << " byte " << i;
    }
    return ::testing::AssertionSuccess();
}

TEST(TBitmapStorageTest, FormatsMapOntoClassLibraryFormats) {
    struct Case {
        TRDPixelFormat Format;
        TPixelFormat Class;
        TRDPixelFormat Result;
    };
    const Case cases[] = {
        {rd1g, pf1bit, rd1g},  {rd8p, pf8bit, rd8p},        {rd8g, pf8bit, rd8g},
        {rd16g, pf8bit, rd8g}, {rd24RGB, pf24bit, rd24RGB}, {rd32RGB, pf32bit, rd32RGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Format));
        TRDBitmap b;
        b.SetLocation(rdTBitmap);
        ASSERT_TRUE(b.Allocate(13, 5, c.Format));
        EXPECT_EQ(b.GetLocation(), rdTBitmap);
        EXPECT_EQ(b.GetPixelFormat(), c.Result);
        ASSERT_NE(b.GetClassBitmap(), nullptr);
        EXPECT_EQ(b.GetClassBitmap()->GetPixelFormat(), c.Class);
        EXPECT_EQ(b.GetWidth(), 13);
        EXPECT_EQ(b.GetHeight(), 5);
        EXPECT_EQ(b.GetRowLen(), b.GetClassBitmap()->GetRowBytes());
        // Rows are the class-library bitmap's own, top first.
        EXPECT_EQ(b.GetScanline(0), b.GetClassBitmap()->GetScanLine(0));
        EXPECT_EQ(b.GetScanline(4), b.GetClassBitmap()->GetScanLine(4));
        if (c.Result == rd8g) {
            EXPECT_TRUE(RDIsGrayPaletteBitmap(b.GetClassBitmap()));
        }
    }
}

// Every change of format the class-library storage makes: the rows, their
// length and the bits a pixel agree afterwards, and a fill stays within them.
TEST(TBitmapStorageTest, EveryFormatChangeLeavesRowsOfTheNewFormat) {
    const TRDPixelFormat formats[] = {rd1g, rd8p, rd8g, rd16g, rd24RGB, rd32RGB};
    for (TRDPixelFormat from : formats)
        for (TRDPixelFormat to : formats) {
            SCOPED_TRACE(testing::Message() << int(from) << " to " << int(to));
            TRDBitmap b;
            b.SetLocation(rdTBitmap);
            ASSERT_TRUE(b.Allocate(901, 7, from));
            Paint(b, 5);
            b.SetPixelFormat(to);
            TBitmap* cb = b.GetClassBitmap();
            ASSERT_NE(cb, nullptr);
            EXPECT_EQ(b.GetWidth(), 901);
            EXPECT_EQ(b.GetHeight(), 7);
            EXPECT_EQ(b.GetRowLen(), cb->GetRowBytes());
            EXPECT_GE(int64_t(b.GetRowLen()) * 8, int64_t(b.GetWidth()) * b.GetBitCount());
            for (int y = 0; y < 7; ++y) ASSERT_EQ(b.GetScanline(y), cb->GetScanLine(y)) << y;
            b.Fill(255); // within the rows, which the sanitizer build checks
        }
}

TEST(TBitmapStorageTest, RefusedFormatsFailWithoutRaising) {
    for (TRDPixelFormat f : {rd32f, rdCMYK, rdRGB48, rdCIELab}) {
        TRDBitmap b;
        b.SetLocation(rdTBitmap);
        EXPECT_FALSE(b.Allocate(4, 4, f));
        EXPECT_EQ(b.GetWidth(), 0);
        EXPECT_TRUE(b.IsEmpty());
    }
    // Moving such an image into class-library storage keeps it where it was.
    TRDBitmap lab(3, 3, rdCIELab);
    lab.SetLocation(rdTBitmap);
    EXPECT_NE(lab.GetLocation(), rdTBitmap);
    EXPECT_EQ(lab.GetWidth(), 3);
}

TEST(TBitmapStorageTest, RoundTripsBetweenStoragesKeepPixelsAndPalette) {
    for (TRDPixelFormat f : {rd1g, rd8p, rd8g, rd24RGB, rd32RGB}) {
        SCOPED_TRACE(int(f));
        TRDBitmap b(17, 6, f);
        Paint(b, 3);
        if (f == rd8p) b.SetPaletteColor(200, TRGB{1, 2, 3});
        b.GetAlphaChannel()->GetScanline(5)[16] = 77;
        b.SetLocation(rdTBitmap);
        ASSERT_EQ(b.GetLocation(), rdTBitmap);
        EXPECT_EQ(b.GetPixelFormat(), f);
        EXPECT_TRUE(Painted(b, 3));
        EXPECT_EQ(b.GetAlphaChannel()->GetScanline(5)[16], 77);
        if (f == rd8p) {
            auto table = b.GetClassBitmap()->GetColorTable();
            ASSERT_EQ(table.size(), 256u);
            EXPECT_EQ(table[200].rgbBlue, 1);
            EXPECT_EQ(table[200].rgbRed, 3);
        }
        // Assign from class-library storage into the heap and back.
        TRDBitmap heap;
        heap.Assign(&b);
        EXPECT_EQ(heap.GetLocation(), rdMemory);
        EXPECT_TRUE(Painted(heap, 3));
        TRDBitmap back;
        back.SetLocation(rdTBitmap);
        back.Assign(&heap);
        EXPECT_EQ(back.GetPixelFormat(), f);
        EXPECT_TRUE(Painted(back, 3));
        b.SetLocation(rdMemory);
        EXPECT_EQ(b.GetLocation(), rdMemory);
        EXPECT_TRUE(Painted(b, 3));
        if (f == rd8p) {
            TRGB c;
            b.GetPaletteColor(200, c);
            EXPECT_EQ(c, (TRGB{1, 2, 3}));
        }
    }
}

TEST(TBitmapStorageTest, SixteenBitGreyArrivesAsEightBitGrey) {
    TRDBitmap g(3, 2, rd16g);
    g.SetPixel16(1, 1, 0xABCD);
    TRDBitmap b;
    b.SetLocation(rdTBitmap);
    b.Assign(&g);
    EXPECT_EQ(b.GetPixelFormat(), rd8g);
    EXPECT_EQ(b.GetPixel8(1, 1), 0xAB);
    EXPECT_EQ(g.GetPixelFormat(), rd16g); // the source is left alone
    g.SetLocation(rdTBitmap);
    EXPECT_EQ(g.GetPixelFormat(), rd8g);
    EXPECT_EQ(g.GetPixel8(1, 1), 0xAB);
}

TEST(TBitmapStorageTest, OutsideResizeOfEncapsulatedBitmapResyncs) {
    TBitmap tb;
    tb.SetPixelFormat(pf24bit);
    tb.SetSize(8, 4);
    {
        TRDBitmap b;
        b.EncapsulateTBitmap(&tb, true);
        EXPECT_EQ(b.GetLocation(), rdTBitmap);
        EXPECT_TRUE(b.GetClassBitmapBorrowed());
        EXPECT_EQ(b.GetPixelFormat(), rd24RGB);
        b.GetAlphaChannel();
        b.SetPixel24(7, 3, TRGB{1, 2, 3});
        EXPECT_EQ(static_cast<uint8_t*>(tb.GetScanLine(3))[21], 1);

        tb.SetSize(20, 9);
        EXPECT_EQ(b.GetWidth(), 20);
        EXPECT_EQ(b.GetHeight(), 9);
        EXPECT_EQ(b.GetRowLen(), tb.GetRowBytes());
        EXPECT_EQ(b.GetScanline(8), tb.GetScanLine(8));
        EXPECT_EQ(b.GetPixel24(7, 3), (TRGB{1, 2, 3}));
        ASSERT_TRUE(b.HasAlphaChannel());
        EXPECT_EQ(b.GetAlphaChannel()->GetWidth(), 20);
        EXPECT_EQ(b.GetAlphaChannel()->GetHeight(), 9);

        // A format change outside shows too; 16-bit rows are widened to 24 bits.
        tb.SetPixelFormat(pf16bit);
        EXPECT_EQ(b.GetPixelFormat(), rd24RGB);
        EXPECT_EQ(tb.GetPixelFormat(), pf24bit);
        EXPECT_EQ(b.GetRowLen(), tb.GetRowBytes());
    }
    // The caller's bitmap outlives the container that borrowed it.
    EXPECT_EQ(tb.GetWidth(), 20);
    EXPECT_NE(tb.GetScanLine(0), nullptr);
}

TEST(TBitmapStorageTest, PaletteFollowsBothWays) {
    TRDBitmap b;
    b.SetLocation(rdTBitmap);
    ASSERT_TRUE(b.Allocate(4, 4, rd8p));
    b.SetPaletteColor(5, TRGB{10, 20, 30});
    auto table = b.GetClassBitmap()->GetColorTable();
    EXPECT_EQ(table[5].rgbBlue, 10);
    EXPECT_EQ(table[5].rgbGreen, 20);
    EXPECT_EQ(table[5].rgbRed, 30);

    table[6] = RGBQUAD{40, 50, 60, 0};
    b.GetClassBitmap()->SetColorTable(table);
    TRGB c;
    b.GetPaletteColor(6, c); // no sync yet
    EXPECT_EQ(b.GetPixelFormat(), rd8p);
    b.GetPaletteColor(6, c);
    EXPECT_EQ(c, (TRGB{40, 50, 60}));

    // A grey ramp written outside makes it read back as grey.
    RDSetGrayPalette(b.GetClassBitmap());
    EXPECT_EQ(b.GetPixelFormat(), rd8g);
    EXPECT_EQ(b.GetPaletteLen(), 0);

    // An alpha channel in class-library storage always reads back as grey.
    TBitmap tb;
    tb.SetPixelFormat(pf8bit);
    tb.SetSize(2, 2);
    tb.SetColorTable({RGBQUAD{9, 9, 1, 0}});
    TRDBitmap alpha;
    alpha.IsAlphaChannel = true;
    alpha.EncapsulateTBitmap(&tb, true);
    EXPECT_EQ(alpha.GetPixelFormat(), rd8g);
    TRDBitmap colour;
    colour.EncapsulateTBitmap(&tb, true);
    EXPECT_EQ(colour.GetPixelFormat(), rd8p);
}

TEST(TBitmapStorageTest, CanvasDrawingLandsInThePixels) {
    TRDBitmap b(6, 6, rd24RGB);
    b.Fill(double(clWhite));
    TCanvas* canvas = b.GetCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(b.GetLocation(), rdTBitmap);
    canvas->GetBrush()->SetColor(clRed);
    canvas->FillRect(TRect{1, 1, 3, 3});
    EXPECT_EQ(b.GetPixel24(1, 1), (TRGB{0, 0, 255}));
    EXPECT_EQ(b.GetPixel24(3, 3), (TRGB{255, 255, 255}));
}

TEST(TBitmapStorageTest, FormatAndSizeChangesGoThroughTheClassBitmap) {
    TRDBitmap b;
    b.SetLocation(rdTBitmap);
    ASSERT_TRUE(b.Allocate(10, 3, rd1g));
    b.GetScanline(0)[0] = 0x80; // only the first pixel white
    b.SetPixelFormat(rd24RGB);
    EXPECT_EQ(b.GetPixelFormat(), rd24RGB);
    EXPECT_EQ(b.GetClassBitmap()->GetPixelFormat(), pf24bit);
    EXPECT_EQ(b.GetPixel24(0, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(b.GetPixel24(1, 0), (TRGB{0, 0, 0}));

    b.MonoMethod = 1;
    b.SetPixelFormat(rd1g);
    EXPECT_EQ(b.GetPixelFormat(), rd1g);
    EXPECT_EQ(b.GetClassBitmap()->GetPixelFormat(), pf1bit);
    EXPECT_EQ(b.GetScanline(0)[0] & 0xC0, 0x80);

    b.SetPixelFormat(rd8g);
    EXPECT_EQ(b.GetPixelFormat(), rd8g);
    EXPECT_EQ(b.GetPixel8(0, 0), 255);
    EXPECT_EQ(b.GetPixel8(1, 0), 0);

    b.SetWidth(20);
    b.SetHeight(7);
    EXPECT_EQ(b.GetWidth(), 20);
    EXPECT_EQ(b.GetHeight(), 7);
    EXPECT_EQ(b.GetClassBitmap()->GetWidth(), 20);
    EXPECT_EQ(b.GetPixel8(0, 0), 255);
    EXPECT_EQ(b.GetScanline(6), b.GetClassBitmap()->GetScanLine(6));

    // A format the class library cannot hold leaves the image as it was.
    b.SetPixelFormat(rd32f);
    EXPECT_EQ(b.GetPixelFormat(), rd8g);
    EXPECT_EQ(b.GetPixel8(0, 0), 255);
}

TEST(TBitmapStorageTest, CopyFromTBitmapByFormat) {
    TBitmap tb;
    tb.SetPixelFormat(pf16bit);
    tb.SetSize(2, 1);
    std::memset(tb.GetScanLine(0), 0xFF, 2);
    TRDBitmap b;
    b.Assign(&tb);
    EXPECT_EQ(b.GetPixelFormat(), rd24RGB);
    EXPECT_EQ(b.GetPixel24(0, 0), (TRGB{248, 252, 248}));

    TBitmap four;
    four.SetPixelFormat(pf4bit);
    four.SetSize(3, 1);
    static_cast<uint8_t*>(four.GetScanLine(0))[0] = 0x5A;
    static_cast<uint8_t*>(four.GetScanLine(0))[1] = 0x30;
    b.CopyFromTBitmap(&four);
    EXPECT_EQ(b.GetPixelFormat(), rd8p);
    EXPECT_EQ(b.GetPixel8(0, 0), 5);
    EXPECT_EQ(b.GetPixel8(1, 0), 10);
    EXPECT_EQ(b.GetPixel8(2, 0), 3);

    // Into class-library storage other formats arrive as 24-bit, and the
    // caller's bitmap keeps its own format.
    TRDBitmap c;
    c.SetLocation(rdTBitmap);
    c.CopyFromTBitmap(&tb);
    EXPECT_EQ(c.GetPixelFormat(), rd24RGB);
    EXPECT_EQ(c.GetWidth(), 2);
    EXPECT_EQ(tb.GetPixelFormat(), pf16bit);
    EXPECT_NE(c.GetClassBitmap(), &tb);
}

TEST(TBitmapStorageTest, CopyFromDibBitmap) {
    TRDDibbitmap dib;
    ASSERT_TRUE(dib.AllocateBits(5, 2, 24));
    dib.GetScanline(1)[0] = 42;
    TRDBitmap heap;
    heap.CopyFromTDibBitmap(&dib);
    EXPECT_EQ(heap.GetPixelFormat(), rd24RGB);
    EXPECT_EQ(heap.GetScanline(1)[0], 42);
    TRDBitmap cls;
    cls.SetLocation(rdTBitmap);
    cls.CopyFromTDibBitmap(&dib);
    EXPECT_EQ(cls.GetLocation(), rdTBitmap);
    EXPECT_EQ(cls.GetPixelFormat(), rd24RGB);
    EXPECT_EQ(cls.GetWidth(), 5);
    EXPECT_EQ(cls.GetScanline(1)[0], 42);
}

TEST(TBitmapStorageTest, RenderIntoATBitmap) {
    TRDBitmap src(4, 4, rd8g);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.SetPixel8(x, y, uint8_t(x * 60));
    TBitmap dest;
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(8, 8);
    src.RenderToTBitmap(&dest, 0, 0, 8, 8, 0, 0, 4, 4, 255, rfNone, 0);
    const auto* row = static_cast<const uint8_t*>(dest.GetScanLine(5));
    EXPECT_EQ(row[3 * 7], 180);    // column 7 comes from source column 3
    EXPECT_EQ(row[3 * 2 + 1], 60); // column 2 from source column 1
    EXPECT_EQ(dest.GetWidth(), 8); // the caller's bitmap stays as it was
}

// A new class-library bitmap is filled all over with its first pixel, white
// where its table has white, made a row at a time: its fill is paid as copied
// pixels. A load that has tripped its meter gets none.
TEST(TBitmapStorageTest, ANewClassBitmapIsFilledWholeAndPaidAsCopiedPixels) {
    for (TRDPixelFormat format : {rd1g, rd8g, rd24RGB}) {
        SCOPED_TRACE(int(format));
        TRDLoadScope load;
        TRDBitmap b;
        b.SetLocation(rdTBitmap);
        ASSERT_TRUE(b.Allocate(301, 200, format));
        EXPECT_EQ(RDLoadWorkOf(TRDLoadWork::CopyPixel), 301 * 200 * RDLoadPrice(TRDLoadWork::CopyPixel));
        TCanvas* canvas = b.GetClassBitmap()->GetCanvas();
        // The nearest colour to white in a new 8-bit table, which the grey table then replaces.
        if (format != rd8g) {
            EXPECT_EQ(canvas->GetPixels(0, 0), clWhite);
        }
        for (auto [x, y] : {std::pair{300, 0}, {150, 100}, {0, 199}, {300, 199}})
            EXPECT_EQ(canvas->GetPixels(x, y), canvas->GetPixels(0, 0)) << x << ", " << y;
        RDLoadRefuse("refused by the test");
        TRDBitmap refused;
        refused.SetLocation(rdTBitmap);
        EXPECT_FALSE(refused.Allocate(10, 10, format));
    }
}

// A PSD of 100 layers, each with a mask of 1000 x 1000, loads into a layered
// view within the bounds of a load: each mask is an 8-bit class-library
// bitmap, which the drawing layer whitened a pixel at a time (1.1-3.7 s).
TEST(TBitmapStorageTest, APsdOfManyLayerMasksLoadsIntoAViewWithinTheBoundsOfALoad) {
    constexpr size_t kLayers = 100;
    constexpr uint32_t kSide = 1000;
    // Each mask row: runs of 128 zeros (two bytes each), the last shorter.
    test::ByteWriter mask(true);
    mask.U16(1);
    std::vector<uint8_t> row;
    for (uint32_t left = kSide; left > 0; left -= std::min<uint32_t>(left, 128))
        row.insert(row.end(), {uint8_t(257 - std::min<uint32_t>(left, 128)), 0});
    for (uint32_t y = 0; y < kSide; ++y) mask.U16(uint16_t(row.size()));
    for (uint32_t y = 0; y < kSide; ++y) mask.Put(row);
    // Layers of one pixel, three raw channels of one byte, and the mask channel (-2).
    test::ByteWriter records(true);
    records.U16(uint16_t(kLayers));
    for (size_t i = 0; i < kLayers; ++i) {
        for (uint32_t v : {0u, 0u, 1u, 1u}) records.U32(v);
        records.U16(4);
        for (uint16_t c : {0, 1, 2}) {
            records.U16(c);
            records.U32(3);
        }
        records.U16(0xFFFE);
        records.U32(uint32_t(mask.Size()));
        records.Put({'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
        records.U32(32); // the mask's fields, no blending ranges, an empty name padded to 4
        records.U32(20);
        for (uint32_t v : {0u, 0u, kSide, kSide}) records.U32(v);
        records.Put({255, 0, 0, 0});
        records.U32(0);
        records.Put({0, 0, 0, 0});
    }
    for (size_t i = 0; i < kLayers; ++i) {
        for (int c = 0; c < 3; ++c) records.Put({0, 0, 9});
        records.Put(mask.Bytes);
    }
    test::ByteWriter psd(true);
    test::bombs::PsdHead(psd, kSide, kSide);
    psd.U32(uint32_t(4 + records.Size()));
    psd.U32(uint32_t(records.Size()));
    psd.Put(records.Bytes);
    psd.U16(0);
    psd.Put(std::vector<uint8_t>(size_t(3) * kSide * kSide, 0));

    RDInitialize();
    {
        test::TempDir dir;
        const std::string path = dir / "masks.psd";
        test::WriteFile(path, psd.Bytes);
        // Not judged by its price: most of its time is the first touch of
        // fresh memory, which the meter prices as memory reused.
        const test::ChildLoad r = test::LoadInChildBestOf(path, {}, true);
        EXPECT_TRUE(r.Loaded) << r.Reason;
        EXPECT_EQ(r.Layers, int(2 * kLayers));
        EXPECT_EQ(test::LoadBoundsFault(r), "") << test::Figures(r);
        std::printf("[ bounds   ] %zu layer masks (%zu KB): %s\n", kLayers, psd.Size() >> 10, test::Figures(r).c_str());
    }
    RDFinalize();
}

TEST(TBitmapRoutinesTest, CopyCloneAndExpand) {
    TBitmap one;
    one.SetPixelFormat(pf1bit);
    one.SetSize(10, 2);
    static_cast<uint8_t*>(one.GetScanLine(1))[0] = 0xA0;
    static_cast<uint8_t*>(one.GetScanLine(1))[1] = 0x40;
    std::unique_ptr<TBitmap> clone = RDCloneTBitmap(&one);
    EXPECT_EQ(clone->GetPixelFormat(), pf1bit);
    EXPECT_EQ(clone->GetWidth(), 10);
    EXPECT_EQ(static_cast<uint8_t*>(clone->GetScanLine(1))[0], 0xA0);

    TBitmap wide;
    RDExpand1BitTo24Bit(clone.get(), &wide);
    ASSERT_EQ(wide.GetPixelFormat(), pf24bit);
    ASSERT_EQ(wide.GetWidth(), 10);
    const auto* row = static_cast<const uint8_t*>(wide.GetScanLine(1));
    const uint8_t expect[10] = {255, 0, 255, 0, 0, 0, 0, 0, 0, 255};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(row[3 * x + 1], expect[x]) << x;

    TBitmap empty, dest;
    empty.SetPixelFormat(pf8bit);
    RDCopyTBitmap(&empty, &dest);
    EXPECT_EQ(dest.GetWidth(), 1);
    EXPECT_EQ(dest.GetPixelFormat(), pf8bit);
}

TEST(TBitmapRoutinesTest, GreyPaletteAndFontStyles) {
    TBitmap tb;
    tb.SetPixelFormat(pf8bit);
    tb.SetSize(1, 1);
    RDSetGrayPalette(&tb);
    EXPECT_TRUE(RDIsGrayPaletteBitmap(&tb));
    auto table = tb.GetColorTable();
    table[128].rgbGreen = 0;
    tb.SetColorTable(table);
    EXPECT_FALSE(RDIsGrayPaletteBitmap(&tb));

    TRDBitmap p(1, 1, rd8p);
    RDCopyClassPalette(&tb, &p);
    TRGB c;
    p.GetPaletteColor(128, c);
    EXPECT_EQ(c, (TRGB{128, 0, 128}));

    LOGFONT lf;
    EXPECT_EQ(RDLogFontToFontStyles(nullptr), 0u);
    lf.lfWeight = 699;
    lf.lfItalic = 1;
    lf.lfStrikeOut = 1;
    EXPECT_EQ(RDLogFontToFontStyles(&lf), fsItalic | fsStrikeOut);
    lf.lfWeight = 700;
    lf.lfItalic = 0;
    lf.lfStrikeOut = 0;
    lf.lfUnderline = 1;
    EXPECT_EQ(RDLogFontToFontStyles(&lf), fsBold | fsUnderline);
}

TEST(TBitmapRoutinesTest, SystemColoursResolveThroughTheClassLibrary) {
    uint32_t face = uint32_t(ColorToRGB(clBtnFace));
    EXPECT_EQ(RDColorToRGB(clBtnFace), RDMakeRGB(uint8_t(face), uint8_t(face >> 8), uint8_t(face >> 16)));
    EXPECT_EQ(RDColorToRGB(0x00102030), RDMakeRGB(0x30, 0x20, 0x10));
    // A fill with a system colour takes the colour it stands for.
    TRDBitmap b(2, 1, rd24RGB);
    b.Fill(double(clBtnFace));
    EXPECT_EQ(b.GetPixel24(1, 0), RDColorToRGB(clBtnFace));
}

TEST(TBitmapRoutinesTest, MaskCarriesItsDrawingHeaderAndPixel) {
    TRDMask m;
    EXPECT_EQ(m.DrawInfo.bmiHeader.biSize, 40u);
    EXPECT_EQ(m.DrawInfo.bmiHeader.biBitCount, 1);
    EXPECT_EQ(m.DrawInfo.bmiColors[1].rgbRed, 255);
    ASSERT_NE(m.PixelBitmap, nullptr);
    EXPECT_EQ(m.PixelBitmap->GetPixelFormat(), pf24bit);
    ASSERT_EQ(m.PixelPtr, m.PixelBitmap->GetScanLine(0));
}

} // namespace
} // namespace tess
