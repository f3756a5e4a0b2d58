#include "imaging/core/bitmap.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/io/iosettings.h"
#include "imaging/proc/dibinterchange.h"

#include "tests/imaging/proc_imagemagick.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tess {
namespace {

uint8_t* At32(std::vector<uint8_t>& D, size_t Offset) { return D.data() + Offset; }
void Put32(std::vector<uint8_t>& D, size_t Offset, uint32_t V) { std::memcpy(At32(D, Offset), &V, 4); }

// A 24-bit DIB section holds the same pixels as a rd24RGB bitmap, each
// sample within Tolerance.
bool SameAsDib(TRDBitmap& B, TRDDibbitmap& D, int Tolerance = 0) {
    if (D.GetBitCount() != 24 || D.GetWidth() != B.GetWidth() || D.GetHeight() != B.GetHeight()) return false;
    for (int y = 0; y < B.GetHeight(); ++y)
        for (size_t i = 0; i < size_t(B.GetWidth()) * 3; ++i)
            if (std::abs(B.GetScanline(y)[i] - D.GetScanline(y)[i]) > Tolerance) return false;
    return true;
}

TEST(ProcDibInterchangeTest, YUVLimitsToTheByteRange) {
    uint8_t c[3];
    RDYUVToRGB(16, 128, 128, c);
    EXPECT_EQ(c[0] + c[1] + c[2], 0);
    RDYUVToRGB(235, 128, 128, c);
    EXPECT_EQ(c[0], 255);
    EXPECT_EQ(c[2], 255);
}

// ImageMagick's BMP files less their 14-byte file header are packed DIBs.
TEST(ProcDibInterchangeTest, ReadsImageMagickBitmaps) {
    if (!test::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    TRDBitmap src;
    test::SmoothPicture(src, 37, 11);
    struct Case {
        const char* Options;
        uint16_t Bits;
        bool Exact;
    };
    const Case cases[] = {{"BMP3:", 24, true},
                          {"-colors 200 -type palette -compress none BMP3:", 8, false},
                          {"-colors 12 -type palette -compress none BMP3:", 4, false},
                          {"-define bmp:subtype=RGB565 BMP:", 16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options);
        test::TempDir dir;
        test::WritePPM(src, dir / "in.ppm");
        std::string cmd =
            "convert " + test::ShellQuote(dir / "in.ppm") + " " + c.Options + test::ShellQuote(dir / "out.bmp");
        ASSERT_EQ(test::RunCommand(cmd).ExitCode, 0);
        std::string file = test::ReadFile(dir / "out.bmp");
        ASSERT_GT(file.size(), 54u);
        TRDBitmap ours;
        std::string error;
        EXPECT_EQ(RDCopyDIBToRDBitmap(reinterpret_cast<const uint8_t*>(file.data()) + 14, file.size() - 14, &ours,
                                      nullptr, 0, &error),
                  c.Bits)
            << error;
        ASSERT_EQ(ours.GetWidth(), 37);
        ASSERT_EQ(ours.GetHeight(), 11);
        // Drawn into a DIB section, the same pixels (5- and 6-bit fields may widen differently).
        TRDDibbitmap drawn;
        EXPECT_EQ(RDDrawDIBToDibBitmap(reinterpret_cast<const uint8_t*>(file.data()) + 14, file.size() - 14, &drawn,
                                       nullptr, 0, &error),
                  c.Bits)
            << error;
        EXPECT_TRUE(SameAsDib(ours, drawn, c.Bits == 16 ? 7 : 0));
        // Against ImageMagick's own reading of the file.
        ASSERT_EQ(test::RunCommand("convert " + test::ShellQuote(dir / "out.bmp") + " -depth 8 -type TrueColor " +
                                   test::ShellQuote(dir / "back.ppm"))
                      .ExitCode,
                  0);
        TRDBitmap theirs;
        ASSERT_TRUE(test::ReadPPM(dir / "back.ppm", theirs));
        // 5- and 6-bit fields widen by a shift here, by scaling there.
        if (c.Bits == 16) {
            EXPECT_GE(test::CentrePSNR(ours, theirs, 0), 35.0);
        } else {
            EXPECT_TRUE(test::SamePixels24(ours, theirs));
        }
        if (c.Exact) {
            EXPECT_TRUE(test::SamePixels24(ours, src));
        }
    }
}

TEST(ProcDibInterchangeTest, RoundTripsAndTopDownRows) {
    TRDBitmap src;
    test::SmoothPicture(src, 9, 5);
    auto dib = _CopyBitmaptoDIBEx(&src, 0, 0, 0, 0, 96, 96);
    TRDBitmap back;
    ASSERT_EQ(RDCopyDIBToRDBitmap(dib.data(), dib.size(), &back), 24);
    EXPECT_TRUE(test::SamePixels24(back, src));
    // The same rows stored top row first, with a negative height.
    const size_t rowLen = 28, rows = 40;
    std::vector<uint8_t> flipped(dib);
    Put32(flipped, 8, uint32_t(-5));
    for (size_t k = 0; k < 5; ++k) std::memcpy(&flipped[rows + k * rowLen], &dib[rows + (4 - k) * rowLen], rowLen);
    ASSERT_EQ(RDCopyDIBToRDBitmap(flipped.data(), flipped.size(), &back), 24);
    EXPECT_TRUE(test::SamePixels24(back, src));
}

TEST(ProcDibInterchangeTest, OneBitDIBsFollowTheirColourTable) {
    TRDBitmap bits(10, 2, rd1g);
    bits.Fill(0);
    bits.GetScanline(0)[0] = 0x80; // pixel 0 of row 0 white
    auto dib = _CopyBitmaptoDIBEx(&bits, 3, 0, 0, 0, 96, 96);
    EXPECT_EQ(dib.size(), 44u + 8 + 8);
    auto whole = _CopyBitmaptoDIBEx(&bits, 0, 0, 0, 0, 96, 96);
    TRDBitmap back;
    ASSERT_EQ(RDCopyDIBToRDBitmap(whole.data(), whole.size(), &back), 1);
    EXPECT_EQ(back.GetPixelFormat(), rd1g);
    EXPECT_NE(RDGetBit(back.GetScanline(0), 0), 0);
    // Table white, black: the same image, the bits inverted.
    Put32(whole, 40, 0xFFFFFF), Put32(whole, 44, 0);
    for (size_t i = 48; i < whole.size(); ++i) whole[i] = uint8_t(~whole[i]);
    ASSERT_EQ(RDCopyDIBToRDBitmap(whole.data(), whole.size(), &back), 1);
    EXPECT_NE(RDGetBit(back.GetScanline(0), 0), 0);
    EXPECT_EQ(RDGetBit(back.GetScanline(0), 1), 0);
    // Any other table: colours (the bits are still inverted: pixel 1 is set).
    Put32(whole, 40, 0x0000FF), Put32(whole, 44, 0x00FF00);
    ASSERT_EQ(RDCopyDIBToRDBitmap(whole.data(), whole.size(), &back), 1);
    EXPECT_EQ(back.GetPixelFormat(), rd24RGB);
    EXPECT_EQ(back.GetPixel24(0, 0), (TRGB{255, 0, 0}));
    EXPECT_EQ(back.GetPixel24(1, 0), (TRGB{0, 255, 0}));
}

// Odd widths and heights decode every pixel, the tail sharing its group's chroma.
TEST(ProcDibInterchangeTest, YUVFramesDecodeTheirTailPixels) {
    auto header = [](const char* Code, int W, int H) {
        std::vector<uint8_t> d(40, 0);
        Put32(d, 0, 40), Put32(d, 4, uint32_t(W)), Put32(d, 8, uint32_t(H));
        uint32_t c;
        std::memcpy(&c, Code, 4);
        Put32(d, 16, c);
        d[14] = 16;
        return d;
    };
    std::vector<uint8_t> yuy2 = header("YUY2", 3, 1);
    for (uint8_t b : {235, 128, 235, 128, 235, 128, 0, 128}) yuy2.push_back(b);
    TRDBitmap out;
    ASSERT_EQ(RDCopyDIBToRDBitmap(yuy2.data(), yuy2.size(), &out), 16);
    EXPECT_EQ(out.GetPixel24(2, 0), (TRGB{255, 255, 255}));
    std::vector<uint8_t> i420 = header("I420", 3, 3);
    for (int i = 0; i < 9; ++i) i420.push_back(235);
    for (int i = 0; i < 2; ++i) i420.push_back(128);
    ASSERT_EQ(RDCopyDIBToRDBitmap(i420.data(), i420.size(), &out), 16);
    EXPECT_EQ(out.GetPixel24(2, 2), (TRGB{255, 255, 255}));
    i420.pop_back(); // a frame one byte short is refused
    std::string error;
    EXPECT_EQ(RDCopyDIBToRDBitmap(i420.data(), i420.size(), &out, nullptr, 0, &error), 0);
    EXPECT_FALSE(error.empty());
}

std::vector<uint8_t> FrameHeader(const char* Code, int W, int H) {
    std::vector<uint8_t> d(40, 0);
    Put32(d, 0, 40), Put32(d, 4, uint32_t(W)), Put32(d, 8, uint32_t(H));
    uint32_t c;
    std::memcpy(&c, Code, 4);
    Put32(d, 16, c);
    d[14] = 16;
    return d;
}

// Every packed layout, a width that leaves a partial last group, two rows of
// different brightness: every pixel decoded, rows in the layout's order.
TEST(ProcDibInterchangeTest, PackedYUVLayoutsDecodeEveryPixelInRowOrder) {
    struct Case {
        const char* Code;
        std::vector<int> Group; // 1 where a luma byte sits
        int Pixels;
        bool BottomFirst;
    };
    const Case cases[] = {{"YUY2", {1, 0, 1, 0}, 2, false}, {"UYVY", {0, 1, 0, 1}, 2, false},
                          {"cyuv", {0, 1, 0, 1}, 2, true},  {"YVYU", {1, 0, 1, 0}, 2, false},
                          {"Y211", {1, 0, 1, 0}, 4, false}, {"IYU1", {0, 1, 1, 0, 1, 1}, 4, false},
                          {"IYU2", {0, 1, 0}, 1, false},    {"Y41P", {0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1}, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        const int w = 2 * c.Pixels + 1;
        std::vector<uint8_t> frame = FrameHeader(c.Code, w, 2);
        for (int row = 0; row < 2; ++row)
            for (int g = 0; g < 3; ++g)
                for (int luma : c.Group) frame.push_back(uint8_t(luma ? (row == 0 ? 235 : 16) : 128));
        TRDBitmap out;
        std::string error;
        ASSERT_EQ(RDCopyDIBToRDBitmap(frame.data(), frame.size(), &out, nullptr, 0, &error), 16) << error;
        ASSERT_EQ(out.GetWidth(), w);
        int top = c.BottomFirst ? 1 : 0;
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(out.GetPixel24(x, top), (TRGB{255, 255, 255})) << x;
            EXPECT_EQ(out.GetPixel24(x, 1 - top), (TRGB{0, 0, 0})) << x;
        }
        frame.resize(frame.size() - 1);
        EXPECT_EQ(RDCopyDIBToRDBitmap(frame.data(), frame.size(), &out), 0);
    }
}

TEST(ProcDibInterchangeTest, HeadersThatDoNotFitTheBlockAreRefused) {
    TRDBitmap src;
    test::SmoothPicture(src, 4, 4);
    auto good = _CopyBitmaptoDIBEx(&src, 0, 0, 0, 0, 96, 96);
    struct Case {
        const char* Name;
        size_t Offset;
        uint32_t Value;
        size_t Cut;
    };
    const Case cases[] = {{"header size", 0, 5000, 0},
                          {"small header", 0, 12, 0},
                          {"rows cut", 0, 40, 10},
                          {"colour count", 32, 100000, 0},
                          {"height", 8, 0x80000000u, 0},
                          {"rle", 16, 1, 0},
                          {"short block", 0, 40, good.size() - 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bad(good);
        Put32(bad, c.Offset, c.Value);
        if (c.Name == std::string("colour count")) Put32(bad, 14, 8); // an 8-bit DIB
        bad.resize(bad.size() - c.Cut);
        TRDBitmap out;
        std::string error;
        EXPECT_EQ(RDCopyDIBToRDBitmap(bad.data(), bad.size(), &out, nullptr, 0, &error), 0);
        EXPECT_FALSE(error.empty());
        TRDDibbitmap drawn;
        drawn.AllocateBits(2, 2, 24);
        error.clear();
        EXPECT_EQ(RDDrawDIBToDibBitmap(bad.data(), bad.size(), &drawn, nullptr, 0, &error), 0);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(drawn.Bits, nullptr) << "nothing drawn is left";
    }
}

TEST(ProcDibInterchangeTest, DrawsOneBitThirtyTwoBitAndVideoFrames) {
    // One bit: a 1-bit section with the same bits.
    TRDBitmap bits(10, 2, rd1g);
    bits.Fill(0);
    bits.GetScanline(0)[0] = 0x80;
    auto mono = _CopyBitmaptoDIBEx(&bits, 0, 0, 0, 0, 96, 96);
    TRDDibbitmap drawn;
    ASSERT_EQ(RDDrawDIBToDibBitmap(mono.data(), mono.size(), &drawn), 1);
    EXPECT_EQ(drawn.GetBitCount(), 1);
    EXPECT_EQ(drawn.GetScanline(0)[0] & 0xC0, 0x80);
    EXPECT_EQ(drawn.GetScanline(1)[0], 0);

    // Thirty-two bits without bit fields: blue, green, red and a spare byte.
    std::vector<uint8_t> wide(40 + 8, 0);
    Put32(wide, 0, 40), Put32(wide, 4, 2), Put32(wide, 8, 1);
    wide[12] = 1, wide[14] = 32;
    for (uint8_t b : {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0}) wide.push_back(b);
    wide.erase(wide.begin() + 40, wide.begin() + 48);
    ASSERT_EQ(RDDrawDIBToDibBitmap(wide.data(), wide.size(), &drawn), 32);
    EXPECT_EQ(drawn.GetScanline(0)[0], 0x10);
    EXPECT_EQ(drawn.GetScanline(0)[5], 0x60);

    // A video frame: the pixels the copy decodes.
    std::vector<uint8_t> yuy2 = FrameHeader("YUY2", 4, 2);
    for (uint8_t b : {235, 90, 81, 240, 41, 110, 16, 128, 145, 54, 170, 34, 210, 16, 16, 146}) yuy2.push_back(b);
    TRDBitmap copied;
    ASSERT_EQ(RDCopyDIBToRDBitmap(yuy2.data(), yuy2.size(), &copied), 16);
    ASSERT_EQ(RDDrawDIBToDibBitmap(yuy2.data(), yuy2.size(), &drawn), 16);
    EXPECT_TRUE(SameAsDib(copied, drawn));

    // Rows given apart from the header.
    auto colour = _CopyBitmaptoDIBEx(&copied, 0, 0, 0, 0, 96, 96);
    std::vector<uint8_t> rows(colour.begin() + 40, colour.end());
    ASSERT_EQ(RDDrawDIBToDibBitmap(colour.data(), 40, &drawn, rows.data(), rows.size()), 24);
    EXPECT_TRUE(SameAsDib(copied, drawn));
}

TEST(ProcDibInterchangeTest, CopyToDIBLogsItsSteps) {
    test::TempDir dir;
    RDDebugLogFileName = dir / "dib.log";
    TRDBitmap grey(3, 2, rd16g);
    _CopyBitmaptoDIBEx(&grey, 0, 0, 0, 0, 96, 96);
    RDDebugLogFileName.clear();
    const std::string log = test::ReadFile(dir / "dib.log");
    size_t at = 0;
    for (const char* step :
         {"_CopyBitmaptoDIBEx: begin",
          "_CopyBitmaptoDIBEx: not supported pixel format, converting to 24bit and recurse",
          "_CopyBitmaptoDIBEx: begin", "_CopyBitmaptoDIBEx: allocate 68 bytes", "_CopyBitmaptoDIBEx: rd24RGB"}) {
        SCOPED_TRACE(step);
        at = log.find(step, at);
        ASSERT_NE(at, std::string::npos) << log;
        ++at;
    }
}

} // namespace
} // namespace tess
