#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/core/resample.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::HaveProgram;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

// A one-row grey image as rd8g.
void Row8(TRDBitmap& B, std::vector<int> Values) {
    ASSERT_TRUE(B.Allocate(int(Values.size()), 1, rd8g));
    for (size_t i = 0; i < Values.size(); ++i) B.SetPixel8(int(i), 0, uint8_t(Values[i]));
}

std::vector<int> Values8(TRDBitmap& B) {
    std::vector<int> v;
    for (int x = 0; x < B.GetWidth(); ++x) v.push_back(B.GetPixel8(x, 0));
    return v;
}

// A one-row image resized by a filter, as grey values; rd24RGB rows through the 24-bit form.
std::vector<int> Resized(std::vector<int> Values, int Width, TResampleFilter Filter, bool Colour = true) {
    TRDBitmap s;
    Row8(s, Values);
    if (Colour) s.SetPixelFormat(rd24RGB);
    TRDBitmap d(Width, 1, s.GetPixelFormat());
    d.Fill(Colour ? 0x010101 : 1);
    RDResampleFiltered(&s, &d, Filter);
    std::vector<int> v;
    for (int x = 0; x < Width; ++x) v.push_back(d.GetPixelRGB(x, 0).G);
    return v;
}

TEST(PixelsResampleTest, KernelVectors) {
    EXPECT_EQ(Resized({0, 255}, 4, rfTriangle), (std::vector<int>{0, 84, 170, 255}));
    EXPECT_EQ(Resized({0, 100, 200, 255}, 2, rfTriangle), (std::vector<int>{88, 219}));
    EXPECT_EQ(Resized({0, 255}, 4, rfTriangle, false), (std::vector<int>{0, 84, 170, 255}));
    EXPECT_EQ(Resized({0, 255}, 4, rfFastLinear), (std::vector<int>{0, 127, 255, 255}));
    EXPECT_EQ(Resized({0, 100, 200, 255}, 2, rfFastLinear), (std::vector<int>{100, 200}));
    EXPECT_EQ(Resized({0, 100, 200, 255}, 2, rfBilinear), (std::vector<int>{50, 228}));
    EXPECT_EQ(Resized({0, 100, 200, 255}, 2, rfBilinear, false), (std::vector<int>{50, 228}));
    EXPECT_EQ(RDBoxFilter(0.5), 1);
    EXPECT_EQ(RDBoxFilter(-0.5), 0);
    EXPECT_EQ(RDLinearFilter(-1), 0);
    EXPECT_EQ(RDSinc(0), 1);
    EXPECT_NEAR(RDMitchellFilter(0), 16.0 / 18, 1e-12);
}

TEST(PixelsResampleTest, DeepImagesTakeTheKernels) {
    TRDBitmap s(2, 1, rd16g);
    s.SetPixel16(0, 0, 0);
    s.SetPixel16(1, 0, 65535);
    TRDBitmap d(4, 1, rd16g);
    d.Fill(7);
    RDResampleFiltered(&s, &d, rfTriangle);
    EXPECT_EQ(d.GetPixel16(0, 0), 0);
    EXPECT_EQ(d.GetPixel16(1, 0), 21759); // 85 * 65535 / 256
    EXPECT_EQ(d.GetPixel16(3, 0), 65535);
    TRDBitmap c(4, 4, rdRGB48), cd(2, 2, rdRGB48);
    c.Fill(0x0000FF);
    RDResampleFiltered(&c, &cd, rfLanczos3);
    uint16_t R, G, B;
    cd.GetPixel48(1, 1, R, G, B);
    EXPECT_EQ(R, 65535);
    EXPECT_EQ(G, 0);
}

TEST(PixelsResampleTest, UnscaledAxisIsCopied) {
    // Doubling only the height leaves every row as it was.
    TRDBitmap s;
    Row8(s, {0, 100, 200, 255});
    s.SetPixelFormat(rd24RGB);
    TRDBitmap d(4, 2, rd24RGB);
    RDResampleFiltered(&s, &d, rfFastLinear);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.GetPixelRGB(x, 1), s.GetPixelRGB(x, 0)) << x;
}

TEST(PixelsResampleTest, NearestAndOneByOne) {
    TRDBitmap s;
    Row8(s, {10, 20, 30});
    TRDBitmap two(2, 1, rd8g);
    RDResampleNearest(&s, &two);
    EXPECT_EQ(Values8(two), (std::vector<int>{10, 20}));
    TRDBitmap s2;
    Row8(s2, {10, 20});
    TRDBitmap three(3, 1, rd8g);
    RDResampleNearest(&s2, &three);
    EXPECT_EQ(Values8(three), (std::vector<int>{10, 10, 20}));

    TRDBitmap one;
    Row8(one, {77});
    TRDBitmap big(3, 3, rd8g);
    big.Fill(5);
    RDResample(&one, &big, rfTriangle);
    EXPECT_EQ(big.GetPixel8(1, 1), 5);
    RDResample(&one, &big, rfNone);
    EXPECT_EQ(big.GetPixel8(2, 2), 77);

    TRDBitmap p(2, 2, rd8p);
    p.SetPaletteColor(3, TRGB{1, 2, 3});
    TRDBitmap pd(4, 4, rd8p);
    RDResample(&p, &pd, rfNone);
    EXPECT_EQ(pd.GetPalette()[3], (TRGB{1, 2, 3}));

    std::vector<int> reports;
    TRDBitmap tall(1, 10, rd8g), t2(1, 10, rd8g);
    RDResampleNearest(&tall, &t2, nullptr, [&](TObject*, int P) { reports.push_back(P); });
    EXPECT_EQ(reports, (std::vector<int>{0, 9, 19, 28, 38, 47, 57, 66, 76, 85}));
}

// Within a load the rows a resampler writes are the load's work, counted as
// it goes; once the load's meter refuses more, a resample writes nothing.
TEST(PixelsResampleTest, RowsWrittenAreTheLoadsWork) {
    struct Case {
        const char* name;
        TRDPixelFormat format;
        void (*run)(TRDBitmap* S, TRDBitmap* D);
    } cases[] = {
        {"nearest", rd24RGB, [](TRDBitmap* S, TRDBitmap* D) { RDResampleNearest(S, D); }},
        {"fast linear", rd24RGB, [](TRDBitmap* S, TRDBitmap* D) { RDResampleFiltered(S, D, rfFastLinear); }},
        {"kernel", rd24RGB, [](TRDBitmap* S, TRDBitmap* D) { RDResampleFiltered(S, D, rfLanczos3); }},
        {"area", rd24RGB, [](TRDBitmap* S, TRDBitmap* D) { RDResampleFiltered(S, D, rfBicubic); }},
        {"deep kernel", rdRGB48, [](TRDBitmap* S, TRDBitmap* D) { RDResampleFiltered(S, D, rfTriangle); }},
        {"one bit", rd1g, [](TRDBitmap* S, TRDBitmap* D) { RDResample1Bit(S, D, rfFastLinear); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRDBitmap source(100, 80, c.format);
        source.Fill(0);
        for (const bool refused : {false, true}) {
            const TRDPixelFormat out = c.format == rd1g ? rd24RGB : c.format;
            TRDBitmap dest(300, 200, out);
            dest.Fill(0xFFFFFF);
            const std::vector<uint8_t> before(dest.GetScanline(199), dest.GetScanline(199) + dest.GetRowLen());
            TRDLoadScope load;
            if (refused) RDLoadRefuse("refused before the resample");
            c.run(&source, &dest);
            if (!refused) {
                EXPECT_GE(RDLoadWorkDone(), 300 * 200);
            }
            const std::vector<uint8_t> after(dest.GetScanline(199), dest.GetScanline(199) + dest.GetRowLen());
            EXPECT_EQ(after == before, refused);
        }
    }
}

TEST(PixelsResampleTest, TransparentPixelsSampleGreyWithoutTouchingTheSource) {
    TRDBitmap s(4, 4, rd24RGB);
    s.Fill(0x0000FF);
    s.SetAlpha(1, 1, 0);
    TRDBitmap d(2, 2, rd24RGB);
    RDResample(&s, &d, rfTriangle);
    EXPECT_EQ(s.GetPixel24(1, 1), (TRGB{0, 0, 255}));
    ASSERT_TRUE(d.HasAlphaChannel());
    EXPECT_LT(d.GetAlpha(0, 0), 255);
    EXPECT_GT(d.GetPixel24(0, 0).G, 0); // the grey took part
}

TEST(PixelsResampleTest, OneBitSources) {
    TRDBitmap s(8, 8, rd1g);
    s.Fill(1);
    TRDBitmap d(4, 4, rd24RGB);
    RDResample(&s, &d, rfLanczos3);
    EXPECT_EQ(d.GetPixelFormat(), rd24RGB);
    EXPECT_EQ(d.GetPixelRGB(2, 2).R, 255);
    TRDBitmap p(4, 4, rd24RGB);
    RDResample(&s, &p, rfProjectWB);
    EXPECT_EQ(p.GetPixelFormat(), rd1g);

    // Average of a cell of four pixels with two set: 510 div 4.
    TRDBitmap half(2, 2, rd1g);
    half.Fill(0);
    pixcolor::SetBit(half.GetScanline(0), 0, true);
    pixcolor::SetBit(half.GetScanline(1), 1, true);
    TRDBitmap avg(1, 1, rd24RGB);
    RDResampleRectAverage(&half, 0, 0, 1, 1, &avg);
    EXPECT_EQ(avg.GetPixelRGB(0, 0).R, 127);
}

TEST(PixelsResampleTest, ProjectionKeepsLinesAnywhere) {
    for (int line : {2, 6, 7}) {
        TRDBitmap s(8, 4, rd24RGB);
        s.Fill(0xFFFFFF);
        for (int y = 0; y < 4; ++y) s.SetPixel24(line, y, TRGB{0, 0, 0});
        TRDBitmap bw(2, 2, rd1g);
        RDProject24(&s, &bw, false);
        EXPECT_EQ(bw.GetPixelRGB(line / 4, 1).R, 0) << line;
        EXPECT_EQ(bw.GetPixelRGB(1 - line / 4, 1).R, 255) << line;
        TRDBitmap wb(2, 2, rd1g);
        RDProject24(&s, &wb, true);
        EXPECT_EQ(wb.GetPixelRGB(line / 4, 0).R, 255) << line;
    }
    TRDBitmap g(4, 4, rd24RGB);
    g.Fill(0x808080);
    TRDBitmap a(2, 2, rd1g), b(2, 2, rd1g);
    RDProject24(&g, &a, false);
    RDProject24(&g, &b, true);
    EXPECT_EQ(a.GetPixelRGB(0, 0).R, 255);
    EXPECT_EQ(b.GetPixelRGB(0, 0).R, 0);
}

// ---- against an independent implementation

// A smooth test picture with detail in all three channels.
void Picture(TRDBitmap& B, int W, int H) {
    ASSERT_TRUE(B.Allocate(W, H, rd24RGB));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double fx = double(x) / W, fy = double(y) / H;
            auto v = [](double t) { return uint8_t(std::lround(std::clamp(t, 0.0, 1.0) * 255)); };
            B.SetPixel24(x, y,
                         TRGB{v(0.5 + 0.4 * std::sin(6.0 * fx + 4.0 * fy)), v(fy * 0.8 + 0.1 * std::cos(9.0 * fx)),
                              v(fx * 0.9 + 0.05 * std::sin(12.0 * fy))});
        }
}

void WritePPM(TRDBitmap& B, const std::string& Path) {
    std::string data = "P6\n" + std::to_string(B.GetWidth()) + " " + std::to_string(B.GetHeight()) + "\n255\n";
    for (int y = 0; y < B.GetHeight(); ++y)
        for (int x = 0; x < B.GetWidth(); ++x) {
            TRGB c = B.GetPixel24(x, y);
            data += char(c.R);
            data += char(c.G);
            data += char(c.B);
        }
    test::WriteFile(Path, data);
}

// The pixels of a binary PPM of the given size, red first.
std::vector<uint8_t> ReadPPM(const std::string& Path, int W, int H) {
    std::string s = test::ReadFile(Path);
    size_t want = size_t(W) * H * 3;
    if (s.size() < want) return {};
    return std::vector<uint8_t>(s.end() - long(want), s.end());
}

double PSNR(TRDBitmap& B, const std::vector<uint8_t>& Ref) {
    double se = 0;
    size_t i = 0;
    for (int y = 0; y < B.GetHeight(); ++y)
        for (int x = 0; x < B.GetWidth(); ++x) {
            TRGB c = B.GetPixel24(x, y);
            for (int v : {int(c.R), int(c.G), int(c.B)}) {
                double d = v - Ref[i++];
                se += d * d;
            }
        }
    double mse = se / double(i);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(PixelsResampleTest, MatchesImageMagickFilters) {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    TRDBitmap src;
    Picture(src, 240, 160);
    WritePPM(src, dir / "in.ppm");
    struct Case {
        TResampleFilter Filter;
        const char* Name;
        int W, H;
    };
    const Case cases[] = {
        {rfTriangle, "Triangle", 60, 40},  {rfLanczos3, "Lanczos", 60, 40},     {rfMitchell, "Mitchell", 60, 40},
        {rfHermite, "Hermite", 80, 50},    {rfBSpline, "Spline", 60, 40},       {rfTriangle, "Triangle", 480, 320},
        {rfLanczos3, "Lanczos", 360, 240}, {rfBilinear, "Box", 60, 40},         {rfBilinear, "Triangle", 480, 320},
        {rfBicubic, "Catrom", 480, 320},   {rfFastLinear, "Triangle", 480, 320}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.W));
        std::string out = dir / "out.ppm";
        std::string cmd = "convert " + ShellQuote(dir / "in.ppm") + " -filter " + c.Name + " -resize " +
                          std::to_string(c.W) + "x" + std::to_string(c.H) + "! " + ShellQuote(out);
        ASSERT_EQ(RunCommand(cmd).ExitCode, 0) << cmd;
        auto ref = ReadPPM(out, c.W, c.H);
        ASSERT_FALSE(ref.empty());
        TRDBitmap ours(c.W, c.H, rd24RGB);
        RDResampleFiltered(&src, &ours, c.Filter);
        EXPECT_GE(PSNR(ours, ref), 40.0);
    }
}

// The same picture at 16 bits: rdRGB48, or rd16g from its green.
void Picture16(TRDBitmap& B, int W, int H, TRDPixelFormat Format) {
    ASSERT_TRUE(B.Allocate(W, H, Format));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double fx = double(x) / W, fy = double(y) / H;
            auto v = [](double t) { return uint16_t(std::lround(std::clamp(t, 0.0, 1.0) * 65535)); };
            uint16_t r = v(0.5 + 0.4 * std::sin(6.0 * fx + 4.0 * fy)), g = v(fy * 0.8 + 0.1 * std::cos(9.0 * fx)),
                     b = v(fx * 0.9 + 0.05 * std::sin(12.0 * fy));
            if (Format == rd16g) B.SetPixel16(x, y, g);
            else B.SetPixel48(x, y, r, g, b);
        }
}

// The samples in file order: red, green, blue, or the grey alone.
std::vector<uint16_t> Samples16(TRDBitmap& B) {
    std::vector<uint16_t> v;
    for (int y = 0; y < B.GetHeight(); ++y)
        for (int x = 0; x < B.GetWidth(); ++x) {
            if (B.GetPixelFormat() == rd16g) {
                v.push_back(B.GetPixel16(x, y));
                continue;
            }
            uint16_t r, g, b;
            B.GetPixel48(x, y, r, g, b);
            v.insert(v.end(), {r, g, b});
        }
    return v;
}

// A binary PGM or PPM with 16-bit samples, stored high byte first.
void WritePNM16(TRDBitmap& B, const std::string& Path) {
    std::string data = std::string(B.GetPixelFormat() == rd16g ? "P5" : "P6") + "\n" + std::to_string(B.GetWidth()) +
                       " " + std::to_string(B.GetHeight()) + "\n65535\n";
    for (uint16_t v : Samples16(B)) {
        data += char(v >> 8);
        data += char(v & 0xFF);
    }
    test::WriteFile(Path, data);
}

// The last Count 16-bit samples of such a file.
std::vector<uint16_t> ReadPNM16(const std::string& Path, size_t Count) {
    std::string s = test::ReadFile(Path);
    if (s.size() < Count * 2) return {};
    std::vector<uint16_t> v(Count);
    const char* p = s.data() + s.size() - Count * 2;
    for (size_t i = 0; i < Count; ++i) v[i] = uint16_t(uint8_t(p[2 * i]) << 8 | uint8_t(p[2 * i + 1]));
    return v;
}

TEST(PixelsResampleTest, DeepImagesMatchImageMagickFilters) {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    struct Case {
        TResampleFilter Filter;
        const char* Name;
        int W, H;
    };
    const Case cases[] = {{rfTriangle, "Triangle", 60, 40},   {rfLanczos3, "Lanczos", 60, 40},
                          {rfMitchell, "Mitchell", 60, 40},   {rfBSpline, "Spline", 60, 40},
                          {rfTriangle, "Triangle", 480, 320}, {rfLanczos3, "Lanczos", 360, 240}};
    for (TRDPixelFormat format : {rd16g, rdRGB48}) {
        TRDBitmap src;
        Picture16(src, 240, 160, format);
        std::string ext = format == rd16g ? ".pgm" : ".ppm";
        WritePNM16(src, dir / ("in" + ext));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format == rd16g ? "grey 16 " : "RGB48 ") + c.Name + " " + std::to_string(c.W));
            std::string out = dir / ("out" + ext);
            std::string cmd = "convert " + ShellQuote(dir / ("in" + ext)) + " -filter " + c.Name + " -resize " +
                              std::to_string(c.W) + "x" + std::to_string(c.H) + "! -depth 16 " + ShellQuote(out);
            ASSERT_EQ(RunCommand(cmd).ExitCode, 0) << cmd;
            TRDBitmap ours(c.W, c.H, format);
            RDResampleFiltered(&src, &ours, c.Filter);
            std::vector<uint16_t> mine = Samples16(ours), ref = ReadPNM16(out, mine.size());
            ASSERT_EQ(ref.size(), mine.size());
            double se = 0;
            for (size_t i = 0; i < mine.size(); ++i) se += (double(mine[i]) - ref[i]) * (double(mine[i]) - ref[i]);
            double mse = se / double(mine.size());
            EXPECT_GE(mse == 0 ? 99 : 10 * std::log10(65535.0 * 65535.0 / mse), 40.0);
        }
    }
}

} // namespace
} // namespace tess
