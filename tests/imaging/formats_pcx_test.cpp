#include "imaging/formats/pcx.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"
#include "tests/support/rastertools.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

std::unique_ptr<TRDBitmap> ReadPCX(const std::string& Bytes, TIOParamsVals& Params,
                                   test::ReadResult* Result = nullptr) {
    auto b = std::make_unique<TRDBitmap>();
    auto r = test::ReadBytes(Bytes, [&](TStream* S, TRDProgressRecord& P) {
        RDReadPCXStream(S, b.get(), Params, int64_t(Bytes.size()), P, false);
    });
    if (Result) *Result = r;
    return b;
}

std::unique_ptr<TRDBitmap> ReadDCX(const std::string& Bytes, TIOParamsVals& Params,
                                   test::ReadResult* Result = nullptr) {
    auto b = std::make_unique<TRDBitmap>();
    auto r = test::ReadBytes(Bytes,
                             [&](TStream* S, TRDProgressRecord& P) { RDReadDCXStream(S, b.get(), Params, P, false); });
    if (Result) *Result = r;
    return b;
}

std::string WritePCX(TRDBitmap& B, TIOParamsVals& Params) {
    return test::WriteBytes([&](TStream* S, TRDProgressRecord& P) { RDWritePCXStream(S, &B, Params, P); });
}

// Inserts B into the DCX held in Bytes (empty: a new one).
std::string InsertPage(const std::string& Bytes, TRDBitmap& B, int Index, bool* Aborting = nullptr) {
    TMemoryStream m;
    m.Write(Bytes.data(), int64_t(Bytes.size()));
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    TIOParamsVals params(nullptr);
    params.DCX_IMAGEINDEX = Index;
    RDWriteDCXStream(&m, &B, params, progress);
    if (Aborting) *Aborting = aborting;
    return std::string(static_cast<const char*>(m.GetMemory()), size_t(m.GetSize()));
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& Line) {
    std::vector<uint8_t> out(Line.size() * 2 + 2);
    out.resize(size_t(RDPCXEncodeLine(out.data(), Line.data(), int(Line.size()), 1, 0)));
    return out;
}

class PCXTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveConvert()) GTEST_SKIP() << "ImageMagick is needed";
        test::FillPicture(picture, 43, 21, 14);
        TIOParamsVals p(nullptr);
        p.BITSPERSAMPLE = 8;
        p.SAMPLESPERPIXEL = 3;
        test::WriteFile(dir / "src.pcx", WritePCX(picture, p));
    }
    TempDir dir;
    TRDBitmap picture;
};

TEST_F(PCXTools, ImageMagickFilesDecodeToItsPixels) {
    struct Case {
        const char* Name;
        const char* Options;
    };
    const Case cases[] = {
        {"24-bit", ""},
        {"256 colours", "-type palette"},
        {"16 colours", "-colors 14 -type palette"},
        {"bilevel", "-monochrome"},
        {"uncompressed", "-compress none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = dir / "t.pcx";
        ASSERT_EQ(RunCommand(std::string(test::kConvert) + " " + ShellQuote(dir / "src.pcx") + " " + c.Options + " " +
                             ShellQuote(out))
                      .ExitCode,
                  0);
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        auto b = ReadPCX(test::ReadFile(out), params, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), test::ToolRGBA(out)));
    }
    // A DCX of three pages from ImageMagick.
    const std::string dcx = dir / "t.dcx";
    ASSERT_EQ(RunCommand(std::string(test::kConvert) + " " + ShellQuote(dir / "src.pcx") +
                         " \\( +clone -negate \\) \\( " + ShellQuote(dir / "src.pcx") + " -colors 9 \\) " +
                         ShellQuote(dcx))
                  .ExitCode,
              0);
    const std::string bytes = test::ReadFile(dcx);
    TRDMemStream m(bytes.data(), int64_t(bytes.size()));
    EXPECT_TRUE(RDTryDCXStream(&m));
    for (int page : {0, 1, 2}) {
        SCOPED_TRACE(page);
        TIOParamsVals params(nullptr);
        params.DCX_IMAGEINDEX = page;
        test::ReadResult r;
        auto b = ReadDCX(bytes, params, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(params.IMAGECOUNT, 3);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), test::ToolRGBA(dcx, page)));
    }
}

TEST_F(PCXTools, OurFilesReadBackByTheTools) {
    struct Case {
        const char* Name;
        int Bits, Samples, Compression;
    };
    const Case cases[] = {
        {"24-bit RLE", 8, 3, 1}, {"24-bit", 8, 3, 0}, {"8-bit RLE", 8, 1, 1}, {"8-bit", 8, 1, 0},
        {"4-bit RLE", 4, 1, 1},  {"4-bit", 4, 1, 0},  {"1-bit RLE", 1, 1, 1}, {"1-bit", 1, 1, 0},
    };
    // Black and white: a 1-bit file's header palette is not read back.
    TRDBitmap two(43, 21, rd1g);
    auto noise = test::PatternBytes(size_t(two.GetRowLen()) * 21, 5);
    for (int y = 0; y < 21; ++y) std::copy_n(noise.begin() + y * two.GetRowLen(), two.GetRowLen(), two.GetScanline(y));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params(nullptr);
        params.BITSPERSAMPLE = c.Bits;
        params.SAMPLESPERPIXEL = c.Samples;
        params.PCX_COMPRESSION = uint8_t(c.Compression);
        TRDBitmap& src = c.Bits == 1 ? two : picture;
        test::WriteFile(dir / "o.pcx", WritePCX(src, params));
        TIOParamsVals back(nullptr);
        auto b = ReadPCX(test::ReadFile(dir / "o.pcx"), back);
        const std::string expect = test::BitmapRGBA(src);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), expect));
        // ImageMagick takes a set bit of a 1-bit PCX as black, Pillow (and we) as white.
        if (c.Bits != 1) {
            EXPECT_TRUE(test::SamePixels(test::ToolRGBA(dir / "o.pcx"), expect));
        }
        auto pil = RunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                              "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\" " +
                              ShellQuote(dir / "o.pcx") + " 2>/dev/null");
        if (pil.ExitCode == 0 && c.Bits != 4) {
            EXPECT_TRUE(test::SamePixels(pil.Output, expect));
        }
    }
}

TEST(PCXFormat, LineCodecCases) {
    EXPECT_EQ(Encode(std::vector<uint8_t>(100, 7)), (std::vector<uint8_t>{0xFF, 7, 0xE5, 7}));
    EXPECT_EQ(Encode({0xC5}), (std::vector<uint8_t>{0xC1, 0xC5, 0}));
    EXPECT_EQ(Encode({1, 2, 2}), (std::vector<uint8_t>{1, 0xC2, 2, 0}));

    // A run from the end of the red line into the green one of a 3-plane image.
    std::string h(128, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&h[0]);
    p[0] = 10, p[1] = 5, p[2] = 1, p[3] = 8;
    StoreLE16(p + 8, 1), StoreLE16(p + 10, 0);
    StoreLE16(p + 12, 300), StoreLE16(p + 14, 0);
    p[65] = 3;
    StoreLE16(p + 66, 2);
    const std::string data("\x11\xC3\x22\x33", 4);
    TIOParamsVals params(nullptr);
    test::ReadResult r;
    auto b = ReadPCX(h + data, params, &r);
    ASSERT_FALSE(r.Aborting);
    EXPECT_EQ(b->GetPixelRGB(0, 0), (TRGB{0x33, 0x22, 0x11}));
    EXPECT_EQ(b->GetPixelRGB(1, 0), (TRGB{0, 0x22, 0x22}));
    EXPECT_EQ(params.DPIX, RDDefaultDPIX);
    EXPECT_EQ(params.DPIY, RDDefaultDPIY);
}

TEST(PCXFormat, PaletteAndDataSizesAreChecked) {
    TRDBitmap src;
    test::FillPicture(src, 30, 10, 50);
    TIOParamsVals p(nullptr);
    p.BITSPERSAMPLE = 8;
    p.SAMPLESPERPIXEL = 1;
    const std::string bytes = WritePCX(src, p);
    TIOParamsVals params(nullptr);
    test::ReadResult r;
    ReadPCX(bytes.substr(0, 128 + 100), params, &r);
    EXPECT_TRUE(r.Aborting);
    ReadPCX(bytes.substr(0, 100), params, &r);
    EXPECT_TRUE(r.Aborting);
    // 60000 x 60000 pixels claimed by a 200-byte file.
    std::string big = bytes.substr(0, 200);
    StoreLE16(reinterpret_cast<uint8_t*>(&big[8]), 59999);
    StoreLE16(reinterpret_cast<uint8_t*>(&big[10]), 59999);
    p.BITSPERSAMPLE = 8;
    p.SAMPLESPERPIXEL = 3;
    ReadPCX(big, params, &r);
    EXPECT_TRUE(r.Aborting);
    EXPECT_NE(r.Reason, nullptr);
}

TEST(PCXFormat, OddBitDepthsKeepToTheHeaderPalette) {
    // One plane of 5 to 7 bits: the colour map cannot pass the header's 16 entries.
    for (uint8_t bits : {2, 4, 5, 7}) {
        SCOPED_TRACE(int(bits));
        std::string file(128 + 16 + 768, '\0');
        file[0] = 10, file[1] = 5, file[2] = 1, file[3] = char(bits), file[65] = 1, file[66] = 4;
        StoreLE16(reinterpret_cast<uint8_t*>(&file[8]), 3);
        StoreLE16(reinterpret_cast<uint8_t*>(&file[10]), 3);
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        ReadPCX(file, params, &r);
        EXPECT_FALSE(r.Aborting);
        EXPECT_EQ(params.COLORMAPCOUNT, std::min(1 << bits, 16));
    }
}

TEST(PCXFormat, DCXInsertionAndTheirLimits) {
    TRDBitmap a, b, c, d;
    test::FillPicture(a, 5, 4, 3, 1);
    test::FillPicture(b, 6, 4, 3, 2);
    test::FillPicture(c, 7, 4, 3, 3);
    test::FillPicture(d, 8, 4, 3, 4);
    std::string dcx = InsertPage("", a, 0);
    EXPECT_EQ(LoadLE32(reinterpret_cast<const uint8_t*>(dcx.data())), 987654321u);
    EXPECT_EQ(LoadLE32(reinterpret_cast<const uint8_t*>(dcx.data()) + 4), 12u);
    EXPECT_EQ(LoadLE32(reinterpret_cast<const uint8_t*>(dcx.data()) + 8), 0u);
    dcx = InsertPage(dcx, b, 1);
    dcx = InsertPage(dcx, c, 2);
    // Three pages a b c; d goes second, then one past the end goes last.
    std::string four = InsertPage(dcx, d, 1);
    std::vector<int> widths;
    for (int page = 0; page < 4; ++page) {
        TIOParamsVals params(nullptr);
        params.DCX_IMAGEINDEX = page;
        widths.push_back(ReadDCX(four, params)->GetWidth());
    }
    EXPECT_EQ(widths, (std::vector<int>{5, 8, 6, 7}));
    std::string last = InsertPage(dcx, d, 9);
    TIOParamsVals params(nullptr);
    params.DCX_IMAGEINDEX = 7;
    EXPECT_EQ(ReadDCX(last, params)->GetWidth(), 8);
    EXPECT_EQ(params.DCX_IMAGEINDEX, 3);
    EXPECT_EQ(params.GIF_IMAGEINDEX, 3);
    EXPECT_EQ(params.IMAGECOUNT, 4);

    // A stream that is not a DCX is left alone; so is a full one.
    bool aborting = false;
    EXPECT_EQ(InsertPage("not a dcx at all", a, 0, &aborting), "not a dcx at all");
    EXPECT_TRUE(aborting);
    std::string full(4 + 4 * 1025, '\0');
    StoreLE32(reinterpret_cast<uint8_t*>(&full[0]), 987654321u);
    for (int i = 0; i < 1024; ++i) StoreLE32(reinterpret_cast<uint8_t*>(&full[size_t(4 + 4 * i)]), 4 + 4 * 1025);
    full += dcx.substr(12);
    EXPECT_EQ(InsertPage(full, a, 0, &aborting), full);
    EXPECT_TRUE(aborting);

    // A page that is not written whole leaves the container as it was.
    TMemoryStream m;
    m.Write(dcx.data(), int64_t(dcx.size()));
    bool stopped = true;
    TRDProgressRecord progress;
    progress.AbortFlag = &stopped;
    TIOParamsVals params2(nullptr);
    RDWriteDCXStream(&m, &d, params2, progress);
    EXPECT_EQ(std::string(static_cast<const char*>(m.GetMemory()), size_t(m.GetSize())), dcx);
}

// The data come from the stream a block at a time, never the whole file; the
// image is not cleared first, so rows past a cut read as black all the same.
TEST(PCXFormat, LinesAreReadAsTheyGoAndACutLeavesBlackRows) {
    TRDBitmap picture;
    test::FillPicture(picture, 1500, 1000, 200);
    for (const int compression : {0, 1}) {
        TIOParamsVals p(nullptr);
        p.BITSPERSAMPLE = 8;
        p.SAMPLESPERPIXEL = 3;
        p.PCX_COMPRESSION = compression;
        const std::string file = WritePCX(picture, p);
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(std::to_string(compression) + (cut ? " cut" : " whole"));
            const std::string bytes = cut ? file.substr(0, file.size() / 2) : file;
            test::CountingStream s(bytes.data(), int64_t(bytes.size()));
            TRDBitmap back;
            bool aborting = false;
            TRDProgressRecord progress;
            progress.AbortFlag = &aborting;
            TIOParamsVals params(nullptr);
            RDReadPCXStream(&s, &back, params, int64_t(bytes.size()), progress, false);
            ASSERT_FALSE(aborting);
            EXPECT_LE(s.LargestRead, 64 * 1024);
            if (!cut) {
                EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(back), test::BitmapRGBA(picture)));
                continue;
            }
            EXPECT_EQ(back.GetPixel24(0, 0), picture.GetPixel24(0, 0));
            EXPECT_EQ(back.GetPixel24(1499, 999), (TRGB{0, 0, 0}));
        }
    }
}

TEST(PCXFormat, MutationsNeverCrashOrHang) {
    RDSetMaxImagePixels(1 << 20);
    TRDBitmap src;
    test::FillPicture(src, 33, 17, 20);
    std::vector<std::string> seeds;
    for (int bits : {1, 4, 8, 24}) {
        TIOParamsVals params(nullptr);
        params.BITSPERSAMPLE = bits == 24 ? 8 : bits;
        params.SAMPLESPERPIXEL = bits == 24 ? 3 : 1;
        seeds.push_back(WritePCX(src, params));
    }
    seeds.push_back(InsertPage(InsertPage("", src, 0), src, 1));
    for (size_t s = 0; s < seeds.size(); ++s)
        test::MutateAndRead(seeds[s], uint32_t(s + 1), [](const std::string& Bytes) {
            TIOParamsVals params(nullptr);
            ReadPCX(Bytes, params);
            params.DCX_IMAGEINDEX = 1;
            ReadDCX(Bytes, params);
        });
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
}

TEST(PCXFormat, DCXDetectorTurnsDownLargeRawFilesReadingLittle) {
    for (const std::string& file : test::RawLikeFiles()) {
        test::CountingStream s(file.data(), int64_t(file.size()));
        RDTryDCXStream(&s);
        EXPECT_EQ(s.GetPosition(), 0);
        EXPECT_LE(s.BytesRead, 4 + 4 * 1024);
    }
}

} // namespace
} // namespace tess
