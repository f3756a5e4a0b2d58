// Valid files the outside tools write across the options they offer (PNG
// depths, colour types and interlace; TIFF compressions, predictors, strips,
// tiles, depths and planes; PSD depths and layers) load in a fresh optimised
// process within their yardstick: half as much again as the reference
// decoder's processor time on the same file, and a second; within 300 MB and
// 6 bytes a pixel the file declares; and again on a machine 2.2 times slower.
// The small files also equal what ImageMagick decodes. No file near the pixel
// limit is made: ImageMagick takes gigabytes and minutes to write one, too dear
// for the suite on a shared machine.

#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "tests/support/childload.h"
#include "tests/support/rastertools.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace tess {
namespace {

// A gradient under noise: photographic enough that no coding packs it to nothing.
std::string NoisyGradientPpm(int Width, int Height) {
    std::string out = "P6\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n";
    const size_t head = out.size();
    out.resize(head + size_t(Width) * size_t(Height) * 3);
    char* p = out.data() + head;
    uint32_t seed = 12345;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const int base[3] = {x * 200 / Width + y * 40 / Height, y * 180 / Height + 30,
                                 int((int64_t(x) + y) * 150 / (int64_t(Width) + Height)) + 60};
            for (int v : base) {
                seed = seed * 1664525u + 1013904223u;
                *p++ = char(std::clamp(v + int(seed >> 24) % 49 - 24, 0, 255));
            }
        }
    return out;
}

constexpr int kLargeWidth = 6000, kLargeHeight = 4000, kSmallWidth = 1500, kSmallHeight = 1000;

struct TSweepCase {
    const char* Name;
    bool Large;       // 24 megapixels; else 1.5
    const char* Make; // writes {out} from {in}, a PPM
    int Tolerance;    // of a sample against ImageMagick's decoding (16-bit samples are rounded there, cut here)
};

void PrintTo(const TSweepCase& C, std::ostream* Out) { *Out << C.Name; }

#define ALPHA " -alpha set -channel A -evaluate set 70% +channel"
#define PNG_AS(Depth, Type) " -define png:bit-depth=" #Depth " -define png:color-type=" #Type
#define PALETTE(Colours, Depth) " +dither -colors " #Colours PNG_AS(Depth, 3) " png8:{out}"

const TSweepCase kCases[] = {
    // PNG: every depth of every colour type, plain and interlaced.
    {"png_grey1", false, "{in} -colorspace gray" PNG_AS(1, 0) " {out}", 0},
    {"png_grey2", false, "{in} -colorspace gray" PNG_AS(2, 0) " {out}", 0},
    {"png_grey4", false, "{in} -colorspace gray" PNG_AS(4, 0) " {out}", 0},
    {"png_grey8", false, "{in} -colorspace gray" PNG_AS(8, 0) " {out}", 0},
    {"png_grey16", false, "{in} -colorspace gray" PNG_AS(16, 0) " {out}", 1},
    {"png_greyalpha8", false, "{in} -colorspace gray" ALPHA PNG_AS(8, 4) " {out}", 0},
    {"png_greyalpha16", false, "{in} -colorspace gray" ALPHA PNG_AS(16, 4) " {out}", 1},
    {"png_palette1", false, "{in}" PALETTE(2, 1), 0},
    {"png_palette2", false, "{in}" PALETTE(4, 2), 0},
    {"png_palette4", false, "{in}" PALETTE(16, 4), 0},
    {"png_palette8", false, "{in}" PALETTE(200, 8), 0},
    {"png_rgb8", false, "{in}" PNG_AS(8, 2) " {out}", 0},
    {"png_rgb16", false, "{in}" PNG_AS(16, 2) " {out}", 1},
    {"png_rgba8", false, "{in}" ALPHA PNG_AS(8, 6) " {out}", 0},
    {"png_rgba16", false, "{in}" ALPHA PNG_AS(16, 6) " {out}", 1},
    {"png_adam7_grey1", false, "{in} -interlace png -colorspace gray" PNG_AS(1, 0) " {out}", 0},
    {"png_adam7_grey2", false, "{in} -interlace png -colorspace gray" PNG_AS(2, 0) " {out}", 0},
    {"png_adam7_grey4", false, "{in} -interlace png -colorspace gray" PNG_AS(4, 0) " {out}", 0},
    {"png_adam7_grey8", false, "{in} -interlace png -colorspace gray" PNG_AS(8, 0) " {out}", 0},
    {"png_adam7_grey16", false, "{in} -interlace png -colorspace gray" PNG_AS(16, 0) " {out}", 1},
    {"png_adam7_greyalpha8", false, "{in} -interlace png -colorspace gray" ALPHA PNG_AS(8, 4) " {out}", 0},
    {"png_adam7_greyalpha16", false, "{in} -interlace png -colorspace gray" ALPHA PNG_AS(16, 4) " {out}", 1},
    {"png_adam7_palette1", false, "{in} -interlace png" PALETTE(2, 1), 0},
    {"png_adam7_palette2", false, "{in} -interlace png" PALETTE(4, 2), 0},
    {"png_adam7_palette4", false, "{in} -interlace png" PALETTE(16, 4), 0},
    {"png_adam7_palette8", false, "{in} -interlace png" PALETTE(200, 8), 0},
    {"png_adam7_rgb8", false, "{in} -interlace png" PNG_AS(8, 2) " {out}", 0},
    {"png_adam7_rgb16", false, "{in} -interlace png" PNG_AS(16, 2) " {out}", 1},
    {"png_adam7_rgba8", false, "{in} -interlace png" ALPHA PNG_AS(8, 6) " {out}", 0},
    {"png_adam7_rgba16", false, "{in} -interlace png" ALPHA PNG_AS(16, 6) " {out}", 1},
    // TIFF: compressions, predictors, strips and tiles, depths, planes.
    {"tif_none", false, "{in} -compress none {out}", 0},
    {"tif_lzw", false, "{in} -compress lzw -define tiff:predictor=1 {out}", 0},
    {"tif_lzw_predictor2", false, "{in} -compress lzw -define tiff:predictor=2 {out}", 0},
    {"tif_deflate", false, "{in} -compress zip -define tiff:predictor=1 {out}", 0},
    {"tif_deflate_predictor2", false, "{in} -compress zip -define tiff:predictor=2 {out}", 0},
    {"tif_packbits", false, "{in} -compress rle {out}", 0},
    {"tif_jpeg", false, "{in} -compress jpeg -quality 90 {out}", 3},
    {"tif_strips16_deflate", false, "{in} -define tiff:rows-per-strip=16 -compress zip {out}", 0},
    {"tif_tiles_lzw", false, "{in} -define tiff:tile-geometry=256x256 -compress lzw {out}", 0},
    {"tif_planar_lzw", false, "{in} -interlace plane -compress lzw {out}", 0},
    {"tif_rgba_lzw", false, "{in}" ALPHA " -compress lzw {out}", 0},
    {"tif_grey_lzw", false, "{in} -colorspace gray -compress lzw {out}", 0},
    {"tif_grey16_deflate", false, "{in} -colorspace gray -depth 16 -compress zip {out}", 1},
    {"tif_16_lzw_predictor2", false, "{in} -depth 16 -compress lzw -define tiff:predictor=2 {out}", 1},
    {"tif_16_planar_deflate", false, "{in} -depth 16 -interlace plane -compress zip {out}", 1},
    {"tif_16_tiles_deflate", false, "{in} -depth 16 -define tiff:tile-geometry=256x256 -compress zip {out}", 1},
    // tiffcp's own layouts, from an uncompressed file.
    {"tif_tiffcp_tiles_lzw2", false, "tiffcp -c lzw:2 -t -w 512 -l 512 {in} {out}", 0},
    {"tif_tiffcp_separate_zip2", false, "tiffcp -p separate -c zip:2 {in} {out}", 0},
    {"tif_tiffcp_separate_tiles_packbits", false, "tiffcp -p separate -c packbits -t {in} {out}", 0},
    {"tif_tiffcp_jpeg_rows64", false, "tiffcp -c jpeg:90 -r 64 {in} {out}", 3},
    // PSD: both depths, both codings, with and without layers.
    {"psd_8", false, "{in} -compress none {out}", 0},
    {"psd_8_rle", false, "{in} -compress rle {out}", 0},
    {"psd_16", false, "{in} -depth 16 {out}", 1},
    {"psd_16_rle", false, "{in} -depth 16 -compress rle {out}", 1},
    {"psd_8_layers", false,
     "{in} ( {in} -crop 600x400+100+100 -repage +50+60 ) ( {in} -crop 500x500+300+200 -repage +400+300 ) {out}", 0},
    {"psd_16_layers", false,
     "{in} -depth 16 ( {in} -crop 600x400+100+100 -repage +50+60 ) ( {in} -crop 500x500+300+200 -repage +400+300 ) "
     "-depth 16 {out}",
     1},
    // 24 megapixels.
    {"large_png_rgb8", true, "{in} {out}", 0},
    {"large_png_adam7_rgb8", true, "{in} -interlace png {out}", 0},
    {"large_png_adam7_rgb16", true, "{in} -interlace png" PNG_AS(16, 2) " {out}", 0},
    {"large_png_rgba16", true, "{in}" ALPHA PNG_AS(16, 6) " {out}", 0},
    {"large_tif_lzw_predictor2", true, "{in} -compress lzw -define tiff:predictor=2 {out}", 0},
    {"large_tif_16_deflate", true, "{in} -depth 16 -compress zip {out}", 0},
    {"large_tif_jpeg", true, "{in} -compress jpeg -quality 90 {out}", 0},
    {"large_tif_tiles_lzw", true, "{in} -define tiff:tile-geometry=256x256 -compress lzw {out}", 0},
    {"large_tif_planar_deflate", true, "{in} -interlace plane -compress zip {out}", 0},
    {"large_psd_8_rle", true, "{in} -compress rle {out}", 0},
    {"large_psd_16", true, "{in} -depth 16 {out}", 0},
};

#undef ALPHA
#undef PNG_AS
#undef PALETTE

std::string Extension(const TSweepCase& C) {
    const std::string name = C.Name;
    const size_t at = name.rfind("large_", 0) == 0 ? 6 : 0;
    return name.substr(at, 3);
}

class ValidSweep : public ::testing::TestWithParam<TSweepCase> {
protected:
    static void SetUpTestSuite() {
        RDInitialize();
        FDir = std::make_unique<test::TempDir>();
    }
    static void TearDownTestSuite() {
        FDir.reset(); // the sources and every file made go with it
        RDFinalize();
    }
    // The source picture of a size, made once per suite: a PPM, and an
    // uncompressed TIFF of it for tiffcp.
    static std::string Source(bool Large, bool ForTiffcp) {
        const std::string ppm = *FDir / (Large ? "large.ppm" : "small.ppm");
        const std::string tif = *FDir / (Large ? "large.tif" : "small.tif");
        if (!std::ifstream(ppm).good())
            test::WriteFile(ppm,
                            NoisyGradientPpm(Large ? kLargeWidth : kSmallWidth, Large ? kLargeHeight : kSmallHeight));
        if (ForTiffcp && !std::ifstream(tif).good())
            test::RunCommand("/usr/bin/convert " + test::ShellQuote(ppm) + " -compress none " + test::ShellQuote(tif));
        return ForTiffcp ? tif : ppm;
    }
    static std::unique_ptr<test::TempDir> FDir;
};

std::unique_ptr<test::TempDir> ValidSweep::FDir;

std::string Replaced(std::string Text, const std::string& Key, const std::string& By) {
    for (size_t at = Text.find(Key); at != std::string::npos; at = Text.find(Key, at + By.size()))
        Text.replace(at, Key.size(), By);
    return Text;
}

// The largest difference of a sample, alpha included; -1 for pictures of other sizes.
int LargestDifference(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return -1;
    int most = 0;
    for (size_t i = 0; i < A.size(); ++i) most = std::max(most, std::abs(int(uint8_t(A[i])) - int(uint8_t(B[i]))));
    return most;
}

TEST_P(ValidSweep, LoadsWithinItsReferenceDecodersTime) {
    const TSweepCase& c = GetParam();
    if (!test::HaveConvert()) GTEST_SKIP() << "ImageMagick is missing";
    const bool tiffcp = std::string(c.Make).rfind("tiffcp", 0) == 0;
    if (tiffcp && !test::HaveProgram("/usr/bin/tiffcp")) GTEST_SKIP() << "tiffcp is missing";
    const std::string ext = Extension(c), path = *FDir / (std::string(c.Name) + "." + ext);
    const std::string tool = tiffcp ? "/usr/bin/" : "/usr/bin/convert ";
    // Parentheses group ImageMagick's layers; the shell is told they are words.
    const std::string make = tool + Replaced(Replaced(Replaced(Replaced(c.Make, "(", "\\("), ")", "\\)"), "{in}",
                                                      test::ShellQuote(Source(c.Large, tiffcp))),
                                             "{out}", test::ShellQuote(path));
    ASSERT_EQ(test::RunCommand(make + " >/dev/null 2>&1").ExitCode, 0) << make;
    if (ext == "png" && test::HaveProgram("/usr/bin/pngcheck")) {
        ASSERT_EQ(test::RunCommand("/usr/bin/pngcheck -q " + test::ShellQuote(path)).ExitCode, 0) << "pngcheck";
    }
    const std::string reference = ext == "tif" && test::HaveProgram("/usr/bin/tiffinfo")
                                      ? "/usr/bin/tiffinfo -D " + test::ShellQuote(path)
                                      : "/usr/bin/convert " + test::ShellQuote(path) + " ppm:/dev/null";

    // The reference in the same run; a load past it is tried again, the best of three kept.
    double toolSeconds = test::ToolSeconds(reference, c.Large ? 1 : 3);
    ASSERT_GT(toolSeconds, -1) << reference;
    test::ChildLoad load = test::LoadInChild(path);
    for (int run = 1; run < 3 && !test::PastReference(load, toolSeconds).empty(); ++run) {
        toolSeconds = std::min(toolSeconds, test::ToolSeconds(reference));
        const test::ChildLoad again = test::LoadInChild(path);
        if (again.Reported && (!load.Loaded || (again.Loaded && again.Seconds < load.Seconds))) load = again;
    }
    const int width = c.Large ? kLargeWidth : kSmallWidth, height = c.Large ? kLargeHeight : kSmallHeight;
    const int64_t memoryBound = (int64_t(300) << 20) + 6 * int64_t(width) * height;
    EXPECT_EQ(test::PastReference(load, toolSeconds), "") << test::Figures(load);
    EXPECT_EQ(load.Width, width);
    EXPECT_EQ(load.Height, height);
    if (test::kOptimised) {
        EXPECT_LE(load.PeakBytes, memoryBound) << test::Figures(load);
    }
    std::printf("[ sweep    ] %s (%lld KB): %.3f s against the reference's %.3f s, %lld MB; %s\n", c.Name,
                static_cast<long long>(std::ifstream(path, std::ios::ate | std::ios::binary).tellg() >> 10),
                load.Seconds, toolSeconds, static_cast<long long>(load.PeakBytes >> 20), test::Figures(load).c_str());

    // A machine 2.2 times slower loads it too.
    test::ChildLoad slow = test::LoadInChild(path, false, {}, 2.2);
    for (int run = 1; run < 3 && !(slow.Reported && slow.Loaded); ++run) slow = test::LoadInChild(path, false, {}, 2.2);
    EXPECT_TRUE(slow.Loaded) << "at 2.2 times the processor time: " << test::Figures(slow);

    if (!c.Large) {
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(path));
        ASSERT_FALSE(io.Aborting) << io.GetLoadFailReason();
        const std::string expected = test::ToolRGBA(path);
        ASSERT_FALSE(expected.empty());
        const int most = LargestDifference(test::BitmapRGBA(*io.GetRDBitmap()), expected);
        EXPECT_GE(most, 0) << "another size";
        EXPECT_LE(most, c.Tolerance) << "a sample differs from ImageMagick's by " << most;
    }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, ValidSweep, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TSweepCase>& Info) { return std::string(Info.param.Name); });

// ImageMagick's floating-point TIFF (predictor 3 among them) holds samples the
// reader does not convert: it is turned down at once with its reason, never
// loaded as a picture of whatever its rows held.
TEST_F(ValidSweep, FloatingPointTiffIsTurnedDownWithItsReason) {
    if (!test::HaveConvert()) GTEST_SKIP() << "ImageMagick is missing";
    for (const char* predictor : {"1", "3"}) {
        SCOPED_TRACE(predictor);
        const std::string path = *FDir / "float.tif";
        ASSERT_EQ(test::RunCommand("/usr/bin/convert " + test::ShellQuote(Source(false, false)) +
                                   " -depth 32 -define quantum:format=floating-point -compress zip "
                                   "-define tiff:predictor=" +
                                   predictor + " " + test::ShellQuote(path) + " >/dev/null 2>&1")
                      .ExitCode,
                  0);
        const test::ChildLoad load = test::LoadInChild(path);
        ASSERT_TRUE(load.Reported);
        EXPECT_FALSE(load.Loaded);
        EXPECT_STRNE(load.Reason, "");
        EXPECT_LT(load.Seconds, 2.0);
        std::remove(path.c_str());
    }
}

} // namespace
} // namespace tess
