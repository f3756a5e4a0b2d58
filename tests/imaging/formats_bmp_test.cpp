#include "imaging/formats/bmp.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/rastertools.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

std::unique_ptr<TRDBitmap> ReadBMP(const std::string& Bytes, TIOParamsVals& Params, test::ReadResult* Result = nullptr,
                                   bool IgnoreAlpha = false) {
    auto b = std::make_unique<TRDBitmap>();
    auto r = test::ReadBytes(Bytes, [&](TStream* S, TRDProgressRecord& P) {
        RDReadBMPStream(S, b.get(), 0, Params, P, false, false, IgnoreAlpha);
    });
    if (Result) *Result = r;
    return b;
}

std::string WriteBMP(TRDBitmap& B, TIOParamsVals& Params, bool SaveAlpha = true) {
    return test::WriteBytes([&](TStream* S, TRDProgressRecord& P) { RDWriteBMPStream(S, &B, Params, P, SaveAlpha); });
}

// 5-bit and 6-bit fields read with their low bits 0, as the reader scales them.
std::string KeepHighBits(std::string RGBA, int RedBits, int GreenBits, int BlueBits) {
    const int bits[3] = {RedBits, GreenBits, BlueBits};
    for (size_t i = 0; i < RGBA.size(); ++i)
        if (i % 4 < 3) RGBA[i] = char(uint8_t(RGBA[i]) & uint8_t(0xFF << (8 - bits[i % 4])));
    return RGBA;
}

class BMPTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveConvert()) GTEST_SKIP() << "ImageMagick is needed";
        test::FillPicture(picture, 37, 23, 12);
        picture.GetAlphaChannel()->FillRect(0, 0, 9, 5, 0);
        picture.GetAlphaChannel()->FillRect(10, 0, 19, 5, 128);
        TIOParamsVals p(nullptr);
        p.BMP_VERSION = 1;
        test::WriteFile(dir / "src.bmp", WriteBMP(picture, p));
    }
    TempDir dir;
    TRDBitmap picture;
};

TEST_F(BMPTools, ImageMagickFilesDecodeToItsPixels) {
    struct Case {
        const char* Name;
        const char* Output;
        const char* Options;
        int FieldBits[3];
    };
    const Case cases[] = {
        {"OS/2 24-bit", "bmp2:", "", {8, 8, 8}},
        {"OS/2 8-bit", "bmp2:", "-type palette", {8, 8, 8}},
        {"40-byte 24-bit", "bmp3:", "-alpha off", {8, 8, 8}},
        {"40-byte 8-bit", "bmp3:", "-type palette", {8, 8, 8}},
        {"40-byte 4-bit", "bmp3:", "-colors 12 -type palette -define bmp:format=bmp3", {8, 8, 8}},
        {"1-bit", "bmp3:", "-monochrome", {8, 8, 8}},
        {"RLE8", "bmp3:", "-type palette -compress RLE", {8, 8, 8}},
        {"RLE8, 124-byte header", "bmp:", "-type palette -compress RLE", {8, 8, 8}},
        {"RLE4", "bmp3:", "-colors 12 -type palette -compress RLE", {8, 8, 8}},
        {"RGB565, 124-byte header", "bmp:", "-alpha off -define bmp:subtype=RGB565", {5, 6, 5}},
        {"RGB555", "bmp:", "-alpha off -define bmp:subtype=RGB555", {5, 5, 5}},
        {"32-bit alpha", "bmp:", "", {8, 8, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = dir / "t.bmp";
        ASSERT_EQ(RunCommand(std::string(test::kConvert) + " " + ShellQuote(dir / "src.bmp") + " " + c.Options + " " +
                             c.Output + ShellQuote(out))
                      .ExitCode,
                  0);
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        auto b = ReadBMP(test::ReadFile(out), params, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        const std::string tool = test::ToolRGBA(out);
        ASSERT_FALSE(tool.empty());
        EXPECT_TRUE(
            test::SamePixels(test::VisibleRGBA(test::BitmapRGBA(*b)),
                             KeepHighBits(test::VisibleRGBA(tool), c.FieldBits[0], c.FieldBits[1], c.FieldBits[2])));
    }
}

// A run-length file of Width x Height at Bits 8 or 4, whose palette's entry 0
// is neither black nor white, with Runs as its run data.
std::string RunLengthBMP(int32_t Width, int32_t Height, int Bits, const std::vector<uint8_t>& Runs) {
    const int entries = 1 << Bits;
    const uint32_t dataAt = 14 + 40 + 4 * uint32_t(entries);
    std::string f(dataAt, '\0');
    auto* p = reinterpret_cast<uint8_t*>(f.data());
    p[0] = 'B', p[1] = 'M';
    StoreLE32(p + 2, dataAt + uint32_t(Runs.size()));
    StoreLE32(p + 10, dataAt);
    StoreLE32(p + 14, 40);
    StoreLE32(p + 18, uint32_t(Width));
    StoreLE32(p + 22, uint32_t(Height));
    StoreLE16(p + 26, 1);
    StoreLE16(p + 28, uint16_t(Bits));
    StoreLE32(p + 30, Bits == 8 ? 1 : 2);
    StoreLE32(p + 34, uint32_t(Runs.size()));
    StoreLE32(p + 46, uint32_t(entries));
    for (int i = 0; i < entries; ++i) {
        uint8_t* e = p + 54 + 4 * i;
        e[0] = uint8_t(i == 0 ? 30 : i * 7), e[1] = uint8_t(i == 0 ? 20 : 255 - i), e[2] = uint8_t(i == 0 ? 10 : i);
    }
    f.append(Runs.begin(), Runs.end());
    return f;
}

// 2000 x 1500 in a few runs, absolute runs, deltas and an early end of bitmap:
// most pixels untouched, as colour 0. ImageMagick refuses a file of so few bytes
// for so many pixels: it reads the same runs followed by zeros.
TEST_F(BMPTools, SparseRunLengthFilesEqualImageMagick) {
    std::vector<uint8_t> runs = {255, 1, 255, 2, 100, 3, 0, 2, 100, 10, 200, 4, 0, 5, 9, 8, 7, 6, 5, 0, 0, 0};
    for (int k = 0; k < 20; ++k) runs.insert(runs.end(), {0, 2, uint8_t(40 + 9 * k), 60, 50, uint8_t(5 + k % 3), 0, 0});
    runs.insert(runs.end(), {0, 0, 30, 6, 0, 1});
    for (int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        const std::string file = RunLengthBMP(2000, 1500, bits, runs);
        std::vector<uint8_t> padded = runs;
        padded.resize(runs.size() + 20000);
        test::WriteFile(dir / "sparse.bmp", RunLengthBMP(2000, 1500, bits, padded));
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        auto b = ReadBMP(file, params, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        ASSERT_EQ(b->GetWidth(), 2000);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), test::ToolRGBA(dir / "sparse.bmp")));
        EXPECT_EQ(b->GetPixelRGB(1000, 700), (TRGB{30, 20, 10}));
    }
}

TEST_F(BMPTools, OurFilesReadBackByTheTools) {
    struct Case {
        const char* Name;
        int Version, Bits, Samples, Compression;
    };
    const Case cases[] = {
        {"24-bit", 1, 8, 3, 0},    {"32-bit alpha", 1, 8, 4, 0}, {"8-bit", 1, 8, 1, 0},
        {"8-bit RLE", 1, 8, 1, 1}, {"4-bit", 1, 4, 1, 0},        {"4-bit RLE", 1, 4, 1, 1},
        {"1-bit", 1, 1, 1, 0},     {"OS/2 8-bit", 2, 8, 1, 0},   {"64-byte header", 3, 8, 3, 0},
    };
    TRDBitmap twelve;
    test::FillPicture(twelve, 37, 23, 12);
    TRDBitmap two;
    test::FillPicture(two, 37, 23, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params(nullptr);
        params.BMP_VERSION = uint8_t(c.Version);
        params.BITSPERSAMPLE = c.Bits;
        params.SAMPLESPERPIXEL = c.Samples;
        params.BMP_COMPRESSION = uint8_t(c.Compression);
        TRDBitmap& src = c.Samples == 4 ? picture : c.Bits == 1 ? two : twelve;
        test::WriteFile(dir / "o.bmp", WriteBMP(src, params));
        const std::string expect = test::VisibleRGBA(test::BitmapRGBA(src));
        EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(test::ToolRGBA(dir / "o.bmp")), expect));
        TIOParamsVals back(nullptr);
        auto b = ReadBMP(test::ReadFile(dir / "o.bmp"), back);
        EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(test::BitmapRGBA(*b)), expect));
        // Pillow reads the fourth byte of a 40-byte-header file as padding, and
        // drops the last pixel of an odd absolute run in RLE4 data.
        if (c.Bits == 4 && c.Compression == 1) continue;
        auto pil = RunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                              "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\" " +
                              ShellQuote(dir / "o.bmp") + " 2>/dev/null");
        if (pil.ExitCode == 0 && c.Version != 3) {
            std::string opaque = test::BitmapRGBA(src);
            for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = char(255);
            EXPECT_TRUE(test::SamePixels(pil.Output, opaque));
        }
    }
}

// A 1-bit file with a coloured palette loads with its colours; black, white and
// white, black load as bilevel images with 1 = white.
TEST(BMPFormat, OneBitPalettes) {
    struct Case {
        const char* Name;
        TRGB C0, C1;
        TRDPixelFormat Format;
    };
    const Case cases[] = {
        {"black, white", {0, 0, 0}, {255, 255, 255}, rd1g},
        {"white, black", {255, 255, 255}, {0, 0, 0}, rd1g},
        {"red, blue", {0, 0, 255}, {255, 0, 0}, rd24RGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // 2 x 1: pixel 0 index 1, pixel 1 index 0.
        std::string f("BM\0\0\0\0\0\0\0\0\x3E\0\0\0", 14);
        std::string ih(40, '\0');
        StoreLE32(reinterpret_cast<uint8_t*>(&ih[0]), 40);
        StoreLE32(reinterpret_cast<uint8_t*>(&ih[4]), 2);
        StoreLE32(reinterpret_cast<uint8_t*>(&ih[8]), 1);
        ih[12] = 1;
        ih[14] = 1;
        std::string pal = {char(c.C0.B), char(c.C0.G), char(c.C0.R), 0, char(c.C1.B), char(c.C1.G), char(c.C1.R), 0};
        std::string rows("\x80\0\0\0", 4);
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        auto b = ReadBMP(f + ih + pal + rows, params, &r);
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(b->GetPixelFormat(), c.Format);
        EXPECT_EQ(b->GetPixelRGB(0, 0), c.C1);
        EXPECT_EQ(b->GetPixelRGB(1, 0), c.C0);
    }
}

TEST(BMPFormat, SixteenBitFieldsAndHeaderSizes) {
    // 1 x 1, 16 bits, 40-byte header, no masks: 0x7FFF gives 248, 248, 248.
    std::string f("BM\0\0\0\0\0\0\0\0\x36\0\0\0", 14);
    std::string ih(40, '\0');
    ih[0] = 40, ih[4] = 1, ih[8] = 1, ih[12] = 1, ih[14] = 16;
    TIOParamsVals params(nullptr);
    auto b = ReadBMP(f + ih + std::string("\xFF\x7F\0\0", 4), params);
    EXPECT_EQ(b->GetPixelRGB(0, 0), (TRGB{248, 248, 248}));
    EXPECT_EQ(params.BITSPERSAMPLE, 5);
    EXPECT_EQ(params.SAMPLESPERPIXEL, 3);
}

TEST(BMPFormat, RunLengthRowsAndHeaders) {
    std::vector<uint8_t> row(10, 7), out(64);
    int n = RDBMPEncodeRLE8(row.data(), 10, out.data());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), (std::vector<uint8_t>{10, 7, 0, 0}));
    row = {1, 2, 3, 3, 3};
    n = RDBMPEncodeRLE4(row.data(), 5, out.data());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), (std::vector<uint8_t>{2, 0x12, 3, 0x33, 0, 0}));
    row = {1, 2, 3, 4, 5};
    n = RDBMPEncodeRLE8(row.data(), 5, out.data());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), (std::vector<uint8_t>{0, 5, 1, 2, 3, 4, 5, 0, 0, 0}));

    TRDBitmap src;
    test::FillPicture(src, 30, 9, 5);
    TIOParamsVals params(nullptr);
    params.BITSPERSAMPLE = 8;
    params.SAMPLESPERPIXEL = 1;
    params.BMP_COMPRESSION = 1;
    std::string bytes = WriteBMP(src, params);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(LoadLE32(p + 2), bytes.size());
    EXPECT_EQ(LoadLE32(p + 10), 14u + 40 + 1024);
    EXPECT_EQ(LoadLE32(p + 30), 1u);
    EXPECT_EQ(LoadLE32(p + 34), bytes.size() - (14 + 40 + 1024));
    EXPECT_EQ(LoadLE32(p + 50), 0u); // colours important: all
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\0\1", 2));
}

TEST(BMPFormat, NativePaletteAndTopDownRows) {
    TRDBitmap src;
    test::FillPicture(src, 11, 4, 6);
    TIOParamsVals params(nullptr);
    params.BITSPERSAMPLE = 8;
    params.SAMPLESPERPIXEL = 1;
    std::string bytes = WriteBMP(src, params);
    TIOParamsVals native(nullptr);
    native.ISNATIVEPIXELFORMAT = true;
    auto b = ReadBMP(bytes, native);
    EXPECT_EQ(b->GetPixelFormat(), rd8p);
    EXPECT_EQ(test::BitmapRGBA(*b), test::BitmapRGBA(src));

    // The same 24-bit image stored top row first under a negative height.
    TIOParamsVals p24(nullptr);
    std::string up = WriteBMP(src, p24);
    const int rowLen = (11 * 3 + 3) / 4 * 4;
    std::string down = up.substr(0, 54);
    StoreLE32(reinterpret_cast<uint8_t*>(&down[22]), uint32_t(-4));
    for (int r = 3; r >= 0; --r) down += up.substr(size_t(54 + r * rowLen), size_t(rowLen));
    TIOParamsVals back(nullptr);
    b = ReadBMP(down, back);
    EXPECT_EQ(test::BitmapRGBA(*b), test::BitmapRGBA(src));
}

TEST(BMPFormat, SizesAreCheckedAgainstTheStream) {
    std::string f("BM\0\0\0\0\0\0\0\0\x36\0\0\0", 14);
    std::string ih(40, '\0');
    ih[0] = 40, ih[12] = 1, ih[14] = 24;
    StoreLE32(reinterpret_cast<uint8_t*>(&ih[4]), 30000);
    StoreLE32(reinterpret_cast<uint8_t*>(&ih[8]), 30000);
    TIOParamsVals params(nullptr);
    test::ReadResult r;
    auto b = ReadBMP(f + ih + std::string(100, '\x11'), params, &r);
    EXPECT_TRUE(r.Aborting);
    EXPECT_NE(r.Reason, nullptr);
    EXPECT_TRUE(b->IsEmpty());
    ReadBMP("BX" + std::string(60, '\0'), params, &r);
    EXPECT_TRUE(r.Aborting);
}

// Rows come from the stream a few at a time, never the whole file at once; the
// image is not cleared first, so rows past a cut must still read as black.
TEST(BMPFormat, RowsAreReadAsTheyGoAndACutLeavesBlackRows) {
    TRDBitmap picture(1500, 1000, rd24RGB);
    test::FillPicture(picture, 1500, 1000, 3);
    picture.RemoveAlphaChannel(false, 0);
    TIOParamsVals p(nullptr);
    const std::string file = WriteBMP(picture, p, false);
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "whole");
        // Half the rows; the file holds the bottom row first.
        const std::string bytes = cut ? file.substr(0, file.size() / 2) : file;
        test::CountingStream s(bytes.data(), int64_t(bytes.size()));
        TRDBitmap back;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        TIOParamsVals params(nullptr);
        RDReadBMPStream(&s, &back, 0, params, progress, false, false, true);
        EXPECT_LE(s.LargestRead, 256 * 1024);
        ASSERT_FALSE(aborting) << (progress.FailReason ? progress.FailReason : "");
        if (cut) {
            // The bottom rows are there, the top ones black.
            EXPECT_EQ(back.GetPixel24(700, 999), picture.GetPixel24(700, 999));
            EXPECT_EQ(back.GetPixel24(700, 600), picture.GetPixel24(700, 600));
            EXPECT_EQ(back.GetPixel24(700, 400), (TRGB{0, 0, 0}));
            EXPECT_EQ(back.GetPixel24(1499, 0), (TRGB{0, 0, 0}));
            continue;
        }
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(back), test::BitmapRGBA(picture)));
    }
    // A last row without its padding still reads; the missing bytes' pixels are black.
    const int64_t rowLength = 1500 * 3;
    const std::string shortLast = file.substr(0, file.size() - rowLength / 2);
    TRDBitmap back;
    auto r = test::ReadBytes(
        shortLast, [&](TStream* S, TRDProgressRecord& P) { RDReadBMPStream(S, &back, 0, p, P, false, false, true); });
    ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
    EXPECT_EQ(back.GetPixel24(1499, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(back.GetPixel24(0, 0), picture.GetPixel24(0, 0));
    EXPECT_EQ(back.GetPixel24(1499, 1), picture.GetPixel24(1499, 1));
}

// Past the floor under which any picture passes: 6000 x 4000 (24 megapixels)
// holding half its rows loads, the rows it lacks black; a third is refused.
TEST(BMPFormat, ALargeFileCutAtHalfLoads) {
    test::bombs::DataFloorScope floor(test::kDataRuleFloor);
    constexpr int32_t W = 6000, H = 4000;
    constexpr int64_t rowLength = W * 3;
    std::string header(54, '\0');
    auto* p = reinterpret_cast<uint8_t*>(header.data());
    p[0] = 'B', p[1] = 'M';
    StoreLE32(p + 2, uint32_t(54 + rowLength * H));
    StoreLE32(p + 10, 54);
    StoreLE32(p + 14, 40);
    StoreLE32(p + 18, W);
    StoreLE32(p + 22, H);
    StoreLE16(p + 26, 1);
    StoreLE16(p + 28, 24);
    for (const auto& [rows, loads] : {std::pair{H / 2, true}, {H / 3, false}}) {
        SCOPED_TRACE(rows);
        std::string file = header;
        file.reserve(size_t(54 + rowLength * rows));
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < W; ++x) file += {char(x), char(r), char(x + r)};
        TIOParamsVals params(nullptr);
        test::ReadResult result;
        auto b = ReadBMP(file, params, &result);
        EXPECT_EQ(result.Aborting, !loads);
        if (!loads) {
            EXPECT_STREQ(result.Reason, "BMP image larger than its rows can fill");
            EXPECT_TRUE(b->IsEmpty());
            continue;
        }
        ASSERT_EQ(b->GetWidth(), W);
        // The file holds the bottom row first.
        EXPECT_EQ(b->GetPixel24(5, H - 1), (TRGB{5, 0, 5}));
        EXPECT_EQ(b->GetPixel24(300, H / 2), (TRGB{uint8_t(300), uint8_t(H / 2 - 1), uint8_t(300 + H / 2 - 1)}));
        EXPECT_EQ(b->GetPixel24(300, H / 2 - 1), (TRGB{0, 0, 0}));
        EXPECT_EQ(b->GetPixel24(W - 1, 0), (TRGB{0, 0, 0}));
    }
}

TEST(BMPFormat, MutationsNeverCrashOrHang) {
    RDSetMaxImagePixels(1 << 20);
    TRDBitmap src;
    test::FillPicture(src, 33, 17, 9);
    src.GetAlphaChannel()->FillRect(0, 0, 4, 4, 0);
    std::vector<std::string> seeds;
    for (int bits : {1, 4, 8, 24, 32})
        for (int compression : {0, 1}) {
            TIOParamsVals params(nullptr);
            params.BITSPERSAMPLE = bits == 24 || bits == 32 ? 8 : bits;
            params.SAMPLESPERPIXEL = bits == 24 ? 3 : bits == 32 ? 4 : 1;
            params.BMP_COMPRESSION = uint8_t(compression);
            seeds.push_back(WriteBMP(src, params));
        }
    for (size_t s = 0; s < seeds.size(); ++s)
        test::MutateAndRead(seeds[s], uint32_t(s + 1), [](const std::string& Bytes) {
            for (bool native : {false, true}) {
                TIOParamsVals params(nullptr);
                params.ISNATIVEPIXELFORMAT = native;
                ReadBMP(Bytes, params);
            }
        });
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
}

} // namespace
} // namespace tess
