#include "imaging/formats/tga.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/datetime.h"
#include "platform/sys/stream.h"
#include "tests/support/rastertools.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

std::unique_ptr<TRDBitmap> ReadTGA(const std::string& Bytes, TIOParamsVals& Params,
                                   test::ReadResult* Result = nullptr) {
    auto b = std::make_unique<TRDBitmap>();
    auto r = test::ReadBytes(
        Bytes, [&](TStream* S, TRDProgressRecord& P) { RDReadTGAStream(S, b.get(), Params, P, false, false); });
    if (Result) *Result = r;
    return b;
}

std::string WriteTGA(TRDBitmap& B, TIOParamsVals& Params) {
    return test::WriteBytes([&](TStream* S, TRDProgressRecord& P) {
        RDWriteTGAStream(S, &B, Params, P, B.HasAlphaChannel() ? B.GetAlphaChannel() : nullptr);
    });
}

std::string Header(int IdLength, int MapType, int Type, int MapLength, int EntrySize, int W, int H, int Depth,
                   int Descriptor) {
    std::string h(18, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&h[0]);
    p[0] = uint8_t(IdLength), p[1] = uint8_t(MapType), p[2] = uint8_t(Type);
    StoreLE16(p + 5, uint16_t(MapLength));
    p[7] = uint8_t(EntrySize);
    StoreLE16(p + 12, uint16_t(W));
    StoreLE16(p + 14, uint16_t(H));
    p[16] = uint8_t(Depth), p[17] = uint8_t(Descriptor);
    return h;
}

class TGATools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveConvert()) GTEST_SKIP() << "ImageMagick is needed";
        test::FillPicture(picture, 41, 19, 30);
        picture.GetAlphaChannel()->FillRect(0, 0, 9, 5, 0);
        picture.GetAlphaChannel()->FillRect(10, 0, 19, 5, 77);
        TIOParamsVals p(nullptr);
        p.TGA_COMPRESSED = false;
        test::WriteFile(dir / "src.tga", WriteTGA(picture, p));
    }
    TempDir dir;
    TRDBitmap picture;
};

TEST_F(TGATools, ImageMagickFilesDecodeToItsPixels) {
    struct Case {
        const char* Name;
        const char* Options;
    };
    const Case cases[] = {
        {"24-bit", "-alpha off -compress none"},
        {"24-bit RLE", "-alpha off -compress RLE"},
        {"32-bit alpha", "-compress none"},
        {"32-bit alpha RLE", "-compress RLE"},
        {"colour-mapped", "-alpha off -type palette -compress none"},
        {"colour-mapped RLE", "-alpha off -type palette -compress RLE"},
        {"grey", "-alpha off -type grayscale -compress none"},
        {"grey RLE", "-alpha off -type grayscale -compress RLE"},
        {"bottom-up rows", "-alpha off -orient bottomleft -compress none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = dir / "t.tga";
        ASSERT_EQ(RunCommand(std::string(test::kConvert) + " " + ShellQuote(dir / "src.tga") + " " + c.Options + " " +
                             ShellQuote(out))
                      .ExitCode,
                  0);
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        const std::string bytes = test::ReadFile(out);
        TRDMemStream m(bytes.data(), int64_t(bytes.size()));
        EXPECT_TRUE(RDTryTGAStream(&m));
        auto b = ReadTGA(bytes, params, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        // ImageMagick keeps a bottom-up file's rows in file order unless asked to orient them.
        EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(test::BitmapRGBA(*b)),
                                     test::VisibleRGBA(test::ToolRGBA(out, 0, "-auto-orient"))));
    }
}

TEST_F(TGATools, OurFilesReadBackByTheTools) {
    struct Case {
        const char* Name;
        int Bits, Samples;
        bool Compressed, Grey, Alpha;
    };
    const Case cases[] = {
        {"24-bit", 8, 3, false, false, false},   {"24-bit RLE", 8, 3, true, false, false},
        {"32-bit", 8, 4, false, false, true},    {"8-bit mapped", 8, 1, false, false, false},
        {"8-bit RLE", 8, 1, true, false, false}, {"1-bit", 1, 1, false, false, false},
    };
    TRDBitmap opaque;
    test::FillPicture(opaque, 41, 19, 30);
    TRDBitmap two;
    test::FillPicture(two, 41, 19, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params(nullptr);
        params.BITSPERSAMPLE = c.Bits;
        params.SAMPLESPERPIXEL = c.Samples;
        params.TGA_COMPRESSED = c.Compressed;
        TRDBitmap& src = c.Alpha ? picture : c.Bits == 1 ? two : opaque;
        test::WriteFile(dir / "o.tga", WriteTGA(src, params));
        std::string expect = test::VisibleRGBA(test::BitmapRGBA(src));
        if (c.Bits == 1) {
            TIOParamsVals back(nullptr);
            expect = test::BitmapRGBA(*ReadTGA(test::ReadFile(dir / "o.tga"), back));
        }
        // ImageMagick reads no 1-bit TGA files; Pillow does.
        if (c.Bits != 1) {
            EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(test::ToolRGBA(dir / "o.tga")), expect));
        }
        auto pil = RunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                              "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\" " +
                              ShellQuote(dir / "o.tga") + " 2>/dev/null");
        if (pil.ExitCode == 0) {
            EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(pil.Output), expect));
        }
        TIOParamsVals back(nullptr);
        auto b = ReadTGA(test::ReadFile(dir / "o.tga"), back);
        EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(test::BitmapRGBA(*b)), expect));
    }
    // The grey image ImageMagick sees is the grey value of each colour.
    TIOParamsVals grey(nullptr);
    grey.BITSPERSAMPLE = 8;
    grey.SAMPLESPERPIXEL = 1;
    grey.TGA_GRAYLEVEL = true;
    test::WriteFile(dir / "g.tga", WriteTGA(opaque, grey));
    TIOParamsVals back(nullptr);
    auto b = ReadTGA(test::ReadFile(dir / "g.tga"), back);
    EXPECT_TRUE(back.TGA_GRAYLEVEL);
    EXPECT_TRUE(test::SamePixels(test::ToolRGBA(dir / "g.tga"), test::BitmapRGBA(*b)));
}

// Bit 5 alone puts the first row on top; bit 4 mirrors each row.
TEST(TGAFormat, RowOrderAndMirroring) {
    const std::string rows = std::string("\x01\x01\x01\x02\x02\x02", 6) + std::string("\x03\x03\x03\x04\x04\x04", 6);
    struct Case {
        int Descriptor;
        uint8_t TopLeft;
    };
    for (const auto& c : {Case{0x00, 3}, Case{0x20, 1}, Case{0x10, 4}, Case{0x30, 2}}) {
        SCOPED_TRACE(c.Descriptor);
        TIOParamsVals params(nullptr);
        auto b = ReadTGA(Header(0, 0, 2, 0, 0, 2, 2, 24, c.Descriptor) + rows, params);
        EXPECT_EQ(b->GetPixelRGB(0, 0).B, c.TopLeft);
    }
}

TEST(TGAFormat, RunLengthPacketsAcrossRowsAndPackedUnits) {
    // A run of 6 pixels covers a 4-pixel row and half of the next one.
    std::string rle = Header(0, 0, 10, 0, 0, 4, 2, 24, 0x20);
    rle += std::string("\x85\x10\x20\x30\x01\x01\x02\x03\x04\x05\x06", 11);
    TIOParamsVals params(nullptr);
    test::ReadResult r;
    auto b = ReadTGA(rle, params, &r);
    ASSERT_FALSE(r.Aborting);
    EXPECT_EQ(b->GetPixelRGB(1, 1), (TRGB{0x10, 0x20, 0x30}));
    EXPECT_EQ(b->GetPixelRGB(2, 1), (TRGB{1, 2, 3}));
    EXPECT_EQ(b->GetPixelRGB(3, 1), (TRGB{4, 5, 6}));

    // Depth 1, run-length: packets count bytes of eight pixels.
    std::string bw = Header(0, 0, 11, 0, 0, 16, 1, 1, 0x20) + std::string("\x81\xF0", 2);
    b = ReadTGA(bw, params, &r);
    ASSERT_EQ(b->GetPixelFormat(), rd1g);
    EXPECT_EQ(b->GetScanline(0)[0], 0xF0);
    EXPECT_EQ(b->GetScanline(0)[1], 0xF0);

    // A 24-bit row A B C C: a raw packet of two, then a run of two.
    TRDBitmap src(4, 1, rd24RGB);
    const TRGB a{1, 1, 1}, bb{2, 2, 2}, c{3, 3, 3};
    src.SetPixel24(0, 0, a), src.SetPixel24(1, 0, bb), src.SetPixel24(2, 0, c), src.SetPixel24(3, 0, c);
    TIOParamsVals w(nullptr);
    w.TGA_COMPRESSED = true;
    std::string bytes = WriteTGA(src, w);
    EXPECT_EQ(bytes.substr(19, 11), std::string("\x01\x01\x01\x01\x02\x02\x02\x81\x03\x03\x03", 11));
}

TEST(TGAFormat, ImageIdAndExtensionArea) {
    TRDBitmap src;
    test::FillPicture(src, 5, 3, 4);
    TIOParamsVals p(nullptr);
    p.TGA_DESCRIPTOR = "an image";
    p.TGA_AUTHOR = "someone";
    p.TGA_IMAGENAME = "job";
    p.TGA_DATE = EncodeDate(2021, 6, 7) + EncodeTime(8, 9, 10, 0);
    p.TGA_ASPECTRATIO = 1.5;
    p.TGA_GAMMA = 1.0;
    p.TGA_BACKGROUND = TRGB{3, 2, 1};
    std::string bytes = WriteTGA(src, p);
    EXPECT_EQ(uint8_t(bytes[0]), 9);
    EXPECT_EQ(bytes.substr(18, 9), std::string("an image\0", 9));
    const auto* e = reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size() - 26 - 495;
    EXPECT_EQ(LoadLE16(e + 474), 15000);
    EXPECT_EQ(LoadLE16(e + 476), 10000);
    TIOParamsVals back(nullptr);
    ReadTGA(bytes, back);
    EXPECT_EQ(back.TGA_DESCRIPTOR, "an image");
    EXPECT_EQ(back.TGA_AUTHOR, "someone");
    EXPECT_EQ(back.TGA_IMAGENAME, "job");
    EXPECT_NEAR(back.TGA_DATE, p.TGA_DATE, 1e-6);
    EXPECT_DOUBLE_EQ(back.TGA_ASPECTRATIO, 1.5);
    EXPECT_EQ(back.TGA_BACKGROUND, (TRGB{3, 2, 1}));

    // Read back and written again, the ID does not grow; a long one is cut at 254.
    std::string again = WriteTGA(src, back);
    EXPECT_EQ(uint8_t(again[0]), 9);
    p.TGA_DESCRIPTOR = std::string(300, 'd');
    EXPECT_EQ(uint8_t(WriteTGA(src, p)[0]), 255);

    // No footer: today, 1.0 and 2.2. A year of 2500 keeps today.
    TIOParamsVals none(nullptr);
    ReadTGA(bytes.substr(0, bytes.size() - 26 - 495), none);
    EXPECT_EQ(none.TGA_DATE, Date());
    EXPECT_EQ(none.TGA_ASPECTRATIO, 1.0);
    EXPECT_EQ(none.TGA_GAMMA, 2.2);
    std::string future = bytes;
    StoreLE16(reinterpret_cast<uint8_t*>(&future[future.size() - 26 - 495 + 371]), 2500);
    TIOParamsVals later(nullptr);
    ReadTGA(future, later);
    EXPECT_EQ(later.TGA_DATE, Date());
}

TEST(TGAFormat, FourBitFilesAndEmptyAlpha) {
    TRDBitmap src;
    test::FillPicture(src, 9, 4, 10);
    TIOParamsVals p(nullptr);
    p.BITSPERSAMPLE = 4;
    p.SAMPLESPERPIXEL = 1;
    std::string bytes = WriteTGA(src, p);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(LoadLE16(reinterpret_cast<const uint8_t*>(bytes.data()) + 5), 16);
    EXPECT_EQ(bytes[7], 24);
    EXPECT_EQ(bytes[16], 4);
    TIOParamsVals back(nullptr);
    auto b = ReadTGA(bytes, back);
    EXPECT_EQ(test::BitmapRGBA(*b), test::BitmapRGBA(src));

    // A 32-bit image whose alpha is 0 everywhere reads as opaque.
    std::string zero = Header(0, 0, 2, 0, 0, 1, 1, 32, 0x28) + std::string("\x10\x20\x30\x00", 4);
    b = ReadTGA(zero, back);
    EXPECT_FALSE(b->HasAlphaChannel());
}

TEST(TGAFormat, BadHeadersAndHugeImagesFail) {
    TIOParamsVals params(nullptr);
    test::ReadResult r;
    ReadTGA(Header(0, 0, 5, 0, 0, 4, 4, 24, 0), params, &r);
    EXPECT_TRUE(r.Aborting);
    ReadTGA(Header(0, 0, 10, 0, 0, 65535, 65535, 24, 0) + "\x80\x01\x02\x03", params, &r);
    EXPECT_TRUE(r.Aborting);
    EXPECT_NE(r.Reason, nullptr);
}

TEST(TGAFormat, MutationsNeverCrashOrHang) {
    RDSetMaxImagePixels(1 << 20);
    TRDBitmap src;
    test::FillPicture(src, 30, 20, 40);
    src.GetAlphaChannel()->FillRect(0, 0, 4, 4, 0);
    TRDBitmap opaque;
    test::FillPicture(opaque, 30, 20, 40);
    std::vector<std::string> seeds;
    for (int bits : {1, 4, 8, 24})
        for (bool rle : {false, true}) {
            TIOParamsVals params(nullptr);
            params.BITSPERSAMPLE = bits == 24 ? 8 : bits;
            params.SAMPLESPERPIXEL = bits == 24 ? 3 : 1;
            params.TGA_COMPRESSED = rle;
            seeds.push_back(WriteTGA(opaque, params));
        }
    TIOParamsVals a(nullptr);
    seeds.push_back(WriteTGA(src, a));
    for (size_t s = 0; s < seeds.size(); ++s)
        test::MutateAndRead(seeds[s], uint32_t(s + 1), [](const std::string& Bytes) {
            TIOParamsVals params(nullptr);
            TRDMemStream m(Bytes.data(), int64_t(Bytes.size()));
            RDTryTGAStream(&m);
            ReadTGA(Bytes, params);
        });
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
}

TEST(TGAFormat, DetectorTurnsDownLargeRawFilesReadingLittle) {
    for (const std::string& file : test::RawLikeFiles()) {
        test::CountingStream s(file.data(), int64_t(file.size()));
        EXPECT_FALSE(RDTryTGAStream(&s));
        EXPECT_EQ(s.GetPosition(), 0);
        EXPECT_LE(s.BytesRead, 18);
    }
}

} // namespace
} // namespace tess
