#include "imaging/formats/jpeg2000.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/streams.h"
#include "imaging/formats/jpeg2000codestream.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/stream.h"
#include "tests/support/rastertools.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include <string>
#include <vector>

namespace tess {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

bool HaveOpenJPEGTools() { return test::HaveProgram("opj_compress") && test::HaveProgram("opj_decompress"); }

std::unique_ptr<TRDBitmap> ReadJ2K(const std::string& Bytes, TIOParamsVals& Params, test::ReadResult* Result = nullptr,
                                   bool ParamsOnly = false) {
    auto b = std::make_unique<TRDBitmap>();
    auto r = test::ReadBytes(
        Bytes, [&](TStream* S, TRDProgressRecord& P) { RDReadJ2000Stream(S, b.get(), Params, P, ParamsOnly); });
    if (Result) *Result = r;
    return b;
}

std::string WriteJ2K(TRDBitmap& B, TIOParamsVals& Params, int Format, bool* Aborting = nullptr) {
    return test::WriteBytes([&](TStream* S, TRDProgressRecord& P) { RDWriteJ2000Stream(S, &B, Params, P, Format); },
                            Aborting);
}

class J2KTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveOpenJPEGTools() || !test::HaveConvert()) GTEST_SKIP() << "OpenJPEG's tools and ImageMagick are needed";
        RDJ2000Initialize();
        test::FillPicture(picture, 37, 21, 40);
    }
    // Runs one of the tools and says whether it worked.
    bool Run(const std::string& Line) { return RunCommand(Line + " >/dev/null 2>&1").ExitCode == 0; }
    std::string Decoded(const std::string& File) {
        const std::string png = dir / "decoded.png";
        std::remove(png.c_str());
        if (!Run("opj_decompress -i " + ShellQuote(File) + " -o " + ShellQuote(png))) return {};
        return test::ToolRGBA(png);
    }
    // What the tool decodes of File as our reader gives it: the top 8 bits of
    // the first component (grey) or the first three, as RGBA rows.
    std::string ToolPixels(const std::string& File, const std::string& Options = "") {
        const std::string base = dir / ("split" + std::to_string(++splits));
        if (!Run("opj_decompress " + Options + " -i " + ShellQuote(File) + " -split-pnm -o " +
                 ShellQuote(base + ".pnm")))
            return {};
        std::vector<test::Pnm> planes;
        if (!std::filesystem::exists(base + "_0.pgm")) planes.push_back(test::ParsePnm(test::ReadFile(base + ".pnm")));
        else
            for (int c = 0; c < 3; ++c)
                planes.push_back(test::ParsePnm(test::ReadFile(base + "_" + std::to_string(c) + ".pgm")));
        const int shift = planes[0].MaxVal > 255 ? 8 : 0;
        std::string out;
        for (int y = 0; y < planes[0].Height; ++y)
            for (int x = 0; x < planes[0].Width; ++x) {
                for (int c = 0; c < 3; ++c) out += char(planes[planes.size() == 1 ? 0 : c].Sample(x, y, 0) >> shift);
                out += char(255);
            }
        return out;
    }
    TempDir dir;
    TRDBitmap picture;
    int splits = 0;
};

// Files made by OpenJPEG's own encoder read as its decoder reads them.
TEST_F(J2KTools, ToolFilesReadAsTheToolDecodesThem) {
    ASSERT_TRUE(Run("convert -size 37x21 plasma:fractal -seed 3 -depth 8 " + ShellQuote(dir / "rgb.ppm")));
    ASSERT_TRUE(Run("convert " + ShellQuote(dir / "rgb.ppm") + " -colorspace gray " + ShellQuote(dir / "grey.pgm")));
    struct Case {
        const char* Name;
        const char* Input;
        const char* Output;
        const char* Options;
        int Samples;
    };
    const Case cases[] = {
        {"RGB JP2", "rgb.ppm", "a.jp2", "-n 4", 3},
        {"RGB code stream", "rgb.ppm", "a.j2k", "-n 4", 3},
        {"grey JP2", "grey.pgm", "g.jp2", "-n 3", 1},
        {"grey code stream, resolution order", "grey.pgm", "g.j2k", "-n 3 -p RLCP", 1},
        {"lossy RGB", "rgb.ppm", "l.jp2", "-n 4 -r 20 -I", 3},
        {"tiles and precincts", "rgb.ppm", "t.j2k", "-n 2 -t 16,8 -c [32,32],[32,32]", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = dir / c.Output;
        ASSERT_TRUE(Run(std::string("opj_compress -i ") + ShellQuote(dir / c.Input) + " -o " + ShellQuote(file) + " " +
                        c.Options));
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        auto b = ReadJ2K(test::ReadFile(file), params, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(params.SAMPLESPERPIXEL, c.Samples);
        EXPECT_EQ(params.BITSPERSAMPLE, 8);
        EXPECT_EQ(params.WIDTH, 37);
        EXPECT_EQ(params.HEIGHT, 21);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), Decoded(file)));
    }
}

// OpenJPEG's own files at rates 1 to 200, tiled or not, of one, three and four
// components of 8 and 16 bits, as JP2 files and codestreams: each pays for
// itself even where the data rule asks every picture to (its floor lowered to
// 4 KB), and reads as the tool decodes it.
TEST_F(J2KTools, ToolFilesOfEveryRateAndTilingPayForThemselves) {
    const std::string plasma = dir / "plasma.png";
    ASSERT_TRUE(Run("convert -size 400x300 plasma:fractal -seed 5 " + ShellQuote(plasma)));
    struct Input {
        const char* File;
        const char* Convert;
    };
    const Input inputs[] = {
        {"g8.pgm", "-colorspace gray -depth 8"},
        {"g16.pgm", "-colorspace gray -depth 16"},
        {"c8.ppm", "-depth 8"},
        {"c16.ppm", "-depth 16"},
        {"a8.png", "\\( +clone -colorspace gray -evaluate multiply 0.8 \\) -alpha off -compose CopyOpacity -composite "
                   "-depth 8"},
        {"a16.png", "\\( +clone -colorspace gray \\) -alpha off -compose CopyOpacity -composite -depth 16"},
    };
    const char* rates[] = {"-r 1", "-r 20", "-r 200"};
    const char* tilings[] = {"", "-t 128,128", "-t 96,80"};
    test::bombs::DataFloorScope floor(4096);
    int n = 0;
    for (const Input& in : inputs) {
        const std::string source = dir / in.File;
        ASSERT_TRUE(Run("convert " + ShellQuote(plasma) + " " + in.Convert + " " + ShellQuote(source)));
        const bool deep = std::string(in.File).find("16") != std::string::npos;
        for (size_t i = 0; i < std::size(rates); ++i)
            for (size_t k = 0; k < std::size(tilings); ++k) {
                // Deeper samples at each rate once.
                if (deep && i != k) continue;
                const char *rate = rates[i], *tiles = tilings[k];
                const std::string file = dir / (++n % 2 ? "f.jp2" : "f.j2k");
                SCOPED_TRACE(std::string(in.File) + " " + rate + " " + tiles + " " + file);
                ASSERT_TRUE(Run("opj_compress -i " + ShellQuote(source) + " -o " + ShellQuote(file) + " " + rate + " " +
                                tiles));
                TIOParamsVals params(nullptr);
                test::ReadResult r;
                auto b = ReadJ2K(test::ReadFile(file), params, &r);
                ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
                EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), ToolPixels(file)));
            }
    }
}

// A file cut short loads what it holds, the rest as the tool fills it, while
// its data can pay for half the picture (the data floor lowered to 256 KB,
// below the picture and above the records of its tiles): one tile cut at half;
// twelve tiles cut where the tiles it holds cost more than half the picture,
// not cut to a tenth. Tiles cut at half hold about half the picture, as strips
// do, and load or not by their content.
TEST_F(J2KTools, AFileCutShortLoadsWhatItHolds) {
    const std::string source = dir / "c.ppm";
    ASSERT_TRUE(Run("convert -size 400x300 plasma:fractal -seed 7 -depth 8 " + ShellQuote(source)));
    struct Case {
        const char* Name;
        const char* File;
        const char* Options;
        double Kept;
        bool Loads;
    };
    const Case cases[] = {
        {"one tile, cut at half", "one.j2k", "", 0.5, true},
        {"twelve tiles, cut at three fifths", "tiles.jp2", "-t 128,128", 0.6, true},
        {"twelve tiles, cut to a tenth", "tiles.jp2", "-t 128,128", 0.1, false},
    };
    test::bombs::DataFloorScope floor(256 << 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string whole = dir / c.File, cut = dir / (std::string("cut-") + c.File);
        ASSERT_TRUE(Run("opj_compress -i " + ShellQuote(source) + " -o " + ShellQuote(whole) + " " + c.Options));
        const std::string bytes = test::ReadFile(whole);
        test::WriteFile(cut, bytes.substr(0, size_t(double(bytes.size()) * c.Kept)));
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        auto b = ReadJ2K(test::ReadFile(cut), params, &r);
        EXPECT_EQ(r.Aborting, !c.Loads);
        if (c.Loads) EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), ToolPixels(cut, "-allow-partial")));
        else EXPECT_STREQ(r.Reason, "JPEG 2000 image larger than its codestream can fill");
    }
}

// The decoder runs out of the meter's sight, so its time is paid up front:
// lossless noise, every coding pass full, is the dearest a valid file gets,
// and its price must stand well above what it costs here, in 8 and 16 bits,
// grey and in colour, whole or tiled (a price below it refused a valid
// 16-bit photograph on a quiet machine, and 24 megapixels on a slower one).
// Best of three runs in processor time, with room for a busy machine.
TEST_F(J2KTools, DecodingIsPricedWellAboveWhatTheDearestFilesCost) {
    if (!test::kOptimised) GTEST_SKIP() << "the price is of an optimised build";
    struct Case {
        const char* Name;
        int Width, Height, Channels, MaxVal;
        const char* Options;
    };
    const Case cases[] = {
        {"8-bit colour", 1000, 800, 3, 255, ""},
        {"16-bit colour", 800, 500, 3, 65535, ""},
        {"16-bit grey, tiled", 1000, 1000, 1, 65535, "-t 256,256"},
    };
    uint32_t seed = 99;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int bytes = c.MaxVal > 255 ? 2 : 1;
        std::string pnm = std::string(c.Channels == 3 ? "P6" : "P5") + "\n" + std::to_string(c.Width) + " " +
                          std::to_string(c.Height) + "\n" + std::to_string(c.MaxVal) + "\n";
        for (int64_t i = 0; i < int64_t(c.Width) * c.Height * c.Channels * bytes; ++i)
            pnm += char((seed = seed * 1664525 + 1013904223) >> 24);
        const std::string source = dir / (c.Channels == 3 ? "noise.ppm" : "noise.pgm"), file = dir / "noise.j2k";
        test::WriteFile(source, pnm);
        ASSERT_TRUE(Run("opj_compress -i " + ShellQuote(source) + " -o " + ShellQuote(file) + " " + c.Options));
        const std::string coded = test::ReadFile(file);
        TRDMemStream m(coded.data(), int64_t(coded.size()));
        const TJ2KCodestreamCost cost = RDJ2KMeasureCodestream(&m, 0, int64_t(coded.size()), 0);
        ASSERT_TRUE(cost.Read);
        double least = 0;
        for (int run = 0; run < 3; ++run) {
            TRDLoadScope scope;
            RDLoadInput(int64_t(coded.size()));
            const double start = test::ThreadNanoseconds();
            TIOParamsVals params(nullptr);
            test::ReadResult r;
            ReadJ2K(coded, params, &r);
            const double spent = test::ThreadNanoseconds() - start;
            ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
            least = run == 0 ? spent : std::min(least, spent);
        }
        std::printf("[ price    ] %-20s %6.0f ms priced %6.0f ms (%.1f)\n", c.Name, least / 1e6,
                    double(cost.DecodeNs) / 1e6, double(cost.DecodeNs) / least);
        EXPECT_GE(double(cost.DecodeNs), 2 * least);
    }
}

// Samples of other precisions and signed samples come to 8 bits by their top
// bits; signed ones are moved up by half their range first.
TEST_F(J2KTools, PrecisionAndSignedSamples) {
    struct Case {
        const char* Name;
        int Bits;
        bool Signed;
        std::vector<int> Raw;      // stored samples (signed as two's complement)
        std::vector<int> Expected; // 8-bit results
    };
    const Case cases[] = {
        {"4-bit", 4, false, {0, 1, 8, 15}, {0, 16, 128, 240}},
        {"12-bit", 12, false, {0, 0x123, 0x800, 0xFFF}, {0, 0x12, 0x80, 0xFF}},
        {"16-bit", 16, false, {0, 0x1234, 0x8000, 0xFFFF}, {0, 0x12, 0x80, 0xFF}},
        {"8-bit signed", 8, true, {-128, -1, 0, 127}, {0, 127, 128, 255}},
        {"12-bit signed", 12, true, {-2048, -1, 0, 2047}, {0, 0x7F, 0x80, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string raw;
        for (int v : c.Raw) {
            // The tool reads 16-bit samples whole: signed ones sign-extended.
            const int u = c.Signed ? v & 0xFFFF : v;
            if (c.Bits > 8) raw += char(u >> 8);
            raw += char(u & 0xFF);
        }
        test::WriteFile(dir / "s.raw", raw);
        const std::string file = dir / "s.j2k";
        ASSERT_TRUE(Run("opj_compress -i " + ShellQuote(dir / "s.raw") + " -o " + ShellQuote(file) + " -n 1 -F 4,1,1," +
                        std::to_string(c.Bits) + "," + (c.Signed ? "s" : "u") + "@1x1"));
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        auto b = ReadJ2K(test::ReadFile(file), params, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(params.BITSPERSAMPLE, c.Bits);
        ASSERT_EQ(b->GetPixelFormat(), rd24RGB);
        for (int x = 0; x < 4; ++x) {
            const TRGB px = b->GetPixelRGB(x, 0);
            EXPECT_EQ(px.R, c.Expected[size_t(x)]) << "x " << x;
            EXPECT_EQ(px.G, px.R);
            EXPECT_EQ(px.B, px.R);
        }
    }
}

// A JP2 file whose colour box says sYCC, its chroma subsampled 2x2: each pixel
// takes the chroma sample covering it and the fixed conversion terms.
TEST_F(J2KTools, SubsampledYCbCr) {
    const int w = 6, h = 4;
    std::string raw;
    std::vector<int> luma, cb, cr;
    for (int i = 0; i < w * h; ++i) luma.push_back(40 + i * 7);
    for (int i = 0; i < w * h / 4; ++i) cb.push_back(60 + i * 23), cr.push_back(200 - i * 19);
    for (int v : luma) raw += char(v);
    for (int v : cb) raw += char(v);
    for (int v : cr) raw += char(v);
    test::WriteFile(dir / "y.raw", raw);
    const std::string file = dir / "y.jp2";
    ASSERT_TRUE(Run("opj_compress -i " + ShellQuote(dir / "y.raw") + " -o " + ShellQuote(file) +
                    " -n 1 -F 6,4,3,8,u@1x1:2x2:2x2"));
    std::string bytes = test::ReadFile(file);
    const size_t colr = bytes.find("colr");
    ASSERT_NE(colr, std::string::npos);
    bytes[colr + 10] = 18; // enumerated colour space sYCC, big-endian, last byte
    TIOParamsVals params(nullptr);
    test::ReadResult r;
    auto b = ReadJ2K(bytes, params, &r);
    ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
    EXPECT_EQ(params.SAMPLESPERPIXEL, 3);
    const TRDJ2000YCbCrTables& t = RDJ2000YCbCrTables;
    auto clamp = [](int v) { return std::min(255, std::max(0, v)); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            const int Y = luma[size_t(y * w + x)], Cb = cb[size_t(y / 2 * 3 + x / 2)],
                      Cr = cr[size_t(y / 2 * 3 + x / 2)];
            const TRGB px = b->GetPixelRGB(x, y);
            EXPECT_EQ(px.R, clamp(Y + t.CrR[Cr]));
            EXPECT_EQ(px.G, clamp(Y + t.CbG[Cb] + t.CrG[Cr]));
            EXPECT_EQ(px.B, clamp(Y + t.CbB[Cb]));
        }
}

TEST(J2KTables, ConversionTerms) {
    RDJ2000BuildYCbCrTables();
    const TRDJ2000YCbCrTables& t = RDJ2000YCbCrTables;
    EXPECT_EQ(t.CrR[128], 0);
    EXPECT_EQ(t.CrR[255], 178); // 1.402 x 127
    EXPECT_EQ(t.CbB[0], -227);  // 1.772 x -128
    EXPECT_EQ(t.CrG[255], -91); // -0.714 x 127
    EXPECT_EQ(t.CbG[255], -44); // -0.344 x 127
    EXPECT_EQ(t.CbG[0], 44);
}

// The tables made while compiling hold what the single-precision formula
// gives at run time.
TEST(J2KTables, MadeWhileCompilingAsAtRunTime) {
    const float kr = 0.299f, kg = 0.587f, kb = 0.114f;
    const float a = 2 - 2 * kr, b = 2 - 2 * kb, c = kr * a / kg, d = kb * b / kg;
    const TRDJ2000YCbCrTables& t = RDJ2000YCbCrTables;
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const float v = float(i - 128);
        EXPECT_EQ(t.CrR[i], int32_t(std::nearbyint(a * v)));
        EXPECT_EQ(t.CbB[i], int32_t(std::nearbyint(b * v)));
        EXPECT_EQ(t.CrG[i], int32_t(std::nearbyint(-c * v)));
        EXPECT_EQ(t.CbG[i], int32_t(std::nearbyint(-d * v)));
    }
}

// What we write decodes in OpenJPEG's own decoder; lossless by default.
TEST_F(J2KTools, OurFilesDecodeInTheTool) {
    TRDBitmap withAlpha;
    test::FillPicture(withAlpha, 23, 14, 17, 5);
    withAlpha.GetAlphaChannel()->FillRect(0, 0, 9, 5, 0);
    withAlpha.GetAlphaChannel()->FillRect(10, 0, 19, 5, 130);
    TRDBitmap bilevel;
    bilevel.Allocate(19, 9, rd1g);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 19; ++x) RDSetBit(bilevel.GetScanline(y), x, (x * y + x) % 3 == 0);
    TRDBitmap tiny;
    tiny.Allocate(1, 1, rd24RGB);
    tiny.SetPixel24(0, 0, TRGB{10, 200, 30});
    struct Case {
        const char* Name;
        TRDBitmap* Bitmap;
        int ColourSpace;
        int Format;
    };
    const Case cases[] = {
        {"RGB JP2", &picture, 1, 0},
        {"RGB code stream", &picture, 1, 1},
        {"YCbCr asked: RGB written", &picture, 2, 0},
        {"with alpha", &withAlpha, 1, 0},
        {"bilevel", &bilevel, 1, 0},
        {"1x1", &tiny, 1, 0},
        {"1x1 code stream", &tiny, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals p(nullptr);
        p.J2000_COLORSPACE = uint8_t(c.ColourSpace);
        bool aborting = false;
        const std::string file = dir / (c.Format == 0 ? "ours.jp2" : "ours.j2k");
        test::WriteFile(file, WriteJ2K(*c.Bitmap, p, c.Format, &aborting));
        ASSERT_FALSE(aborting);
        std::string expected = test::BitmapRGBA(*c.Bitmap);
        if (c.Bitmap == &withAlpha) expected = test::VisibleRGBA(expected);
        std::string got = Decoded(file);
        if (c.Bitmap == &withAlpha) got = test::VisibleRGBA(got);
        EXPECT_TRUE(test::SamePixels(got, expected));
        // And back through our reader.
        TIOParamsVals back(nullptr);
        test::ReadResult r;
        auto b = ReadJ2K(test::ReadFile(file), back, &r);
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(b->GetPixelFormat(), c.Bitmap == &bilevel ? rd1g : rd24RGB);
        // Our reader leaves the opacity component out.
        TRDBitmap opaque;
        opaque.Assign(c.Bitmap);
        opaque.RemoveAlphaChannel(false, 0);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), test::BitmapRGBA(opaque)));
    }
}

// A bilevel bitmap is written as one 1-bit grey component whatever was asked.
TEST_F(J2KTools, BilevelSetsItsParameters) {
    TRDBitmap bilevel;
    bilevel.Allocate(16, 8, rd1g);
    TIOParamsVals p(nullptr);
    p.BITSPERSAMPLE = 8;
    p.J2000_COLORSPACE = 1;
    test::WriteFile(dir / "b.j2k", WriteJ2K(bilevel, p, 1));
    EXPECT_EQ(p.BITSPERSAMPLE, 1);
    EXPECT_EQ(p.J2000_COLORSPACE, 0);
    const std::string dump = RunCommand("opj_dump -i " + ShellQuote(dir / "b.j2k") + " 2>&1").Output;
    EXPECT_NE(dump.find("numcomps=1"), std::string::npos);
    EXPECT_NE(dump.find("prec=1"), std::string::npos);
}

// The options reach the coder: progression order, the alpha as a fourth
// component, and the rate as a fraction of the raw size.
TEST_F(J2KTools, OptionsReachTheCoder) {
    TRDBitmap big;
    test::FillPicture(big, 128, 96, 200, 9);
    for (int scalable : {0, 1}) {
        SCOPED_TRACE(scalable);
        TIOParamsVals p(nullptr);
        p.J2000_SCALABLEBY = uint8_t(scalable);
        test::WriteFile(dir / "o.j2k", WriteJ2K(big, p, 1));
        const std::string dump = RunCommand("opj_dump -i " + ShellQuote(dir / "o.j2k") + " 2>&1").Output;
        EXPECT_NE(dump.find(scalable ? "prg=0x1\n" : "prg=0\n"), std::string::npos);
    }
    TIOParamsVals lossless(nullptr), tenth(nullptr);
    tenth.J2000_RATE = 0.1;
    const size_t raw = 128 * 96 * 3;
    const std::string full = WriteJ2K(big, lossless, 1), small = WriteJ2K(big, tenth, 1);
    EXPECT_LE(small.size(), raw / 10 + 300);
    EXPECT_LT(small.size(), full.size());
    TIOParamsVals back(nullptr);
    test::ReadResult r;
    ReadJ2K(small, back, &r);
    EXPECT_FALSE(r.Aborting);
}

TEST(J2KWriter, RefusesWhatItCannotWrite) {
    TRDBitmap b;
    b.Allocate(8, 8, rd24RGB);
    TIOParamsVals p(nullptr);
    p.J2000_COLORSPACE = 3;
    bool aborting = false;
    EXPECT_TRUE(WriteJ2K(b, p, 0, &aborting).empty());
    EXPECT_TRUE(aborting);
    TIOParamsVals q(nullptr);
    q.BITSPERSAMPLE = 0;
    aborting = false;
    EXPECT_TRUE(WriteJ2K(b, q, 0, &aborting).empty());
    EXPECT_TRUE(aborting);
}

TEST(J2KDetect, SignaturesAtTheStart) {
    TRDBitmap b;
    test::FillPicture(b, 8, 8, 4);
    TIOParamsVals p(nullptr);
    const std::string jp2 = WriteJ2K(b, p, 0), j2k = WriteJ2K(b, p, 1);
    struct Case {
        const char* Name;
        std::string Bytes;
        bool JP2, J2K;
    };
    const Case cases[] = {
        {"JP2", jp2, true, false},
        {"code stream", j2k, false, true},
        {"code stream after a byte", std::string(1, '\0') + j2k, false, false},
        {"short", j2k.substr(0, 3), false, false},
        {"empty", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRDMemStream m(c.Bytes.data(), int64_t(c.Bytes.size()));
        EXPECT_EQ(RDTryJP2Stream(&m), c.JP2);
        EXPECT_EQ(m.GetPosition(), 0);
        EXPECT_EQ(RDTryJ2KStream(&m), c.J2K);
        EXPECT_EQ(m.GetPosition(), 0);
    }
}

// A file inside a larger stream is read from the stream's position.
TEST(J2KReader, StartsAtThePosition) {
    RDJ2000Initialize();
    TRDBitmap b;
    test::FillPicture(b, 9, 7, 5);
    TIOParamsVals p(nullptr);
    const std::string bytes = std::string(13, 'x') + WriteJ2K(b, p, 0);
    TRDMemStream m(bytes.data(), int64_t(bytes.size()));
    m.SetPosition(13);
    TRDBitmap out;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    TIOParamsVals q(nullptr);
    RDReadJ2000Stream(&m, &out, q, progress, false);
    ASSERT_FALSE(aborting);
    EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(out), test::BitmapRGBA(b)));
}

TEST(J2KReader, BadInputSetsTheFlag) {
    RDJ2000Initialize();
    TRDBitmap b;
    test::FillPicture(b, 12, 10, 6);
    TIOParamsVals p(nullptr);
    const std::string jp2 = WriteJ2K(b, p, 0);
    std::string cmyk = jp2;
    const size_t colr = cmyk.find("colr");
    ASSERT_NE(colr, std::string::npos);
    cmyk[colr + 10] = 12; // CMYK
    // A code stream that declares 20000 x 20000 pixels (and tiles) in three
    // components: 4.8 GB of samples for OpenJPEG, refused before decoding.
    std::string huge = WriteJ2K(b, p, 1);
    for (int field : {0, 1, 4, 5}) {
        const size_t at = 8 + 4 * size_t(field); // Xsiz, Ysiz, XTsiz, YTsiz after FF4F FF51 Lsiz Rsiz
        huge[at] = 0, huge[at + 1] = 0, huge[at + 2] = char(0x4E), huge[at + 3] = char(0x20);
    }
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const Case cases[] = {
        {"not JPEG 2000", "hello, world"},
        {"cut before its first tile-part", jp2.substr(0, jp2.find("\xFF\x90"))},
        {"header only", jp2.substr(0, 20)},
        {"CMYK colour space", cmyk},
        {"declared size beyond the limit", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals q(nullptr);
        test::ReadResult r;
        ReadJ2K(c.Bytes, q, &r);
        EXPECT_TRUE(r.Aborting);
        EXPECT_NE(r.Reason, nullptr);
    }
}

// With the data floor lowered below a 256 x 256 picture of 16 tiles (but above
// the records of its tiles alone), what each tile's own bytes can carry pays
// for that tile alone: 16 bytes in each tile pay for the picture, the same 256
// bytes in the first tile do not, and zero bytes (empty packets) pay for
// nothing.
TEST(J2KReader, EachTilePaysForItselfWithBytesThatCanCarryData) {
    RDJ2000Initialize();
    test::bombs::DataFloorScope floor(256 << 10);
    auto tiled = [](const test::bombs::Bytes& Each, const test::bombs::Bytes& First) {
        test::bombs::J2KShape s;
        s.Width = s.Height = 256, s.TileWidth = s.TileHeight = 64, s.EveryTile = true;
        s.TileData = Each, s.FirstTileData = First;
        const test::bombs::Bytes b = test::bombs::J2KCodestreamOf(s);
        return std::string(b.begin(), b.end());
    };
    // A packet header of one bit set and no block included: a packet that
    // carries nothing, but a byte that could.
    const test::bombs::Bytes some(16, 0x80), none(16, 0), lot(256, 0x80);
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Loads;
    };
    const Case cases[] = {
        {"16 bytes in each tile", tiled(some, {}), true},
        {"256 bytes in the first tile", tiled(none, lot), false},
        {"zero bytes", tiled(test::bombs::Bytes(256, 0), {}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals q(nullptr);
        test::ReadResult r;
        auto b = ReadJ2K(c.Bytes, q, &r);
        EXPECT_EQ(r.Aborting, !c.Loads);
        if (c.Loads) EXPECT_EQ(b->GetPixelRGB(255, 255).G, 128);
        else EXPECT_STREQ(r.Reason, "JPEG 2000 image larger than its codestream can fill");
    }
}

// A blank picture's codestream is a few hundred bytes whatever its size, so
// past the data floor (lowered to 64 MB) its pixels pay for its decode while
// the decoder's planes of four bytes a sample and the picture of three bytes
// a pixel stay within the floor and six bytes a pixel: grey up to about 64
// megapixels, colour up to about 7.
TEST(J2KReader, ABlankPictureIsPaidByItsPixelsWithinSixBytesAPixel) {
    RDJ2000Initialize();
    test::bombs::DataFloorScope floor(64 << 20);
    struct Case {
        const char* Name;
        int Side;
        bool Grey, Loads;
    };
    const Case cases[] = {
        {"colour, 2500 x 2500", 2500, false, true},
        {"grey, 5000 x 5000", 5000, true, true},
        {"colour, 4000 x 4000", 4000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRDBitmap blank(c.Side, c.Side, rd24RGB);
        blank.Fill(0xFFFFFF);
        TIOParamsVals p(nullptr);
        p.J2000_COLORSPACE = c.Grey ? 0 : 1;
        const std::string j2k = WriteJ2K(blank, p, 1);
        ASSERT_LT(j2k.size(), 1000u);
        TIOParamsVals q(nullptr);
        test::ReadResult r;
        auto b = ReadJ2K(j2k, q, &r);
        EXPECT_EQ(r.Aborting, !c.Loads);
        if (c.Loads) EXPECT_EQ(b->GetPixelRGB(c.Side - 1, c.Side - 1).G, 255);
        else EXPECT_STREQ(r.Reason, "JPEG 2000 image larger than its codestream can fill");
    }
}

// A codestream cut right after a tile-part's start of data: the decoder
// library overruns its buffers on one (the sanitizers show it), so it is
// handed the data up to the marker, a tile-part cut within its header. The
// picture's header reads, and the load ends cleanly.
TEST(J2KReader, ATilePartCutRightAfterItsStartOfDataEndsCleanly) {
    TRDBitmap b;
    test::FillPicture(b, 30, 20, 6);
    TIOParamsVals p(nullptr);
    const std::string j2k = WriteJ2K(b, p, 1);
    const size_t sod = j2k.find("\xFF\x93");
    ASSERT_NE(sod, std::string::npos);
    TIOParamsVals q(nullptr);
    test::ReadResult r;
    ReadJ2K(j2k.substr(0, sod + 2), q, &r);
    EXPECT_EQ(q.WIDTH, 30);
    TIOParamsVals h(nullptr);
    ReadJ2K(j2k.substr(0, sod + 2), h, &r, true);
    EXPECT_FALSE(r.Aborting);
    EXPECT_EQ(h.HEIGHT, 20);
    // The file the fuzzer found: 16 x 4, its one tile-part declaring 63 bytes.
    const std::string found =
        test::ReadFile(TESS_TEST_DATA "/../fuzz/corpus/jpeg2000/cut-right-after-start-of-data.j2k");
    ASSERT_EQ(found.size(), 121u);
    TIOParamsVals f(nullptr);
    ReadJ2K(found, f, &r);
    EXPECT_EQ(f.WIDTH, 16);
}

TEST(J2KReader, ParamsOnlyReadsTheHeader) {
    TRDBitmap b;
    test::FillPicture(b, 30, 20, 6);
    TIOParamsVals p(nullptr);
    const std::string j2k = WriteJ2K(b, p, 1);
    TIOParamsVals q(nullptr);
    test::ReadResult r;
    // The main header is enough: the coded data may be missing.
    auto out = ReadJ2K(j2k.substr(0, j2k.find("\xFF\x90") + 12), q, &r, true);
    EXPECT_FALSE(r.Aborting);
    EXPECT_EQ(q.WIDTH, 30);
    EXPECT_EQ(q.HEIGHT, 20);
    EXPECT_EQ(q.SAMPLESPERPIXEL, 3);
    EXPECT_EQ(q.BITSPERSAMPLE, 8);
    EXPECT_EQ(out->GetWidth(), 0);
}

TEST(J2KReader, MutationsEndCleanly) {
    RDJ2000Initialize();
    RDSetMaxImagePixels(1 << 20);
    TRDBitmap b;
    test::FillPicture(b, 21, 13, 9);
    b.GetAlphaChannel()->FillRect(0, 0, 5, 5, 30);
    TIOParamsVals p(nullptr);
    const std::string forms[] = {WriteJ2K(b, p, 0), WriteJ2K(b, p, 1)};
    uint32_t seed = 1;
    for (const std::string& form : forms)
        test::MutateAndRead(form, seed++, [](const std::string& Bytes) {
            TIOParamsVals q(nullptr);
            ReadJ2K(Bytes, q);
        });
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
}

} // namespace
} // namespace tess
