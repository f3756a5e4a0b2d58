#include "imaging/formats/hdphoto.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"
#include "platform/wic/jxrcodec.h"
#include "tests/support/rastertools.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

std::unique_ptr<TRDBitmap> ReadHDP(const std::string& Bytes, TIOParamsVals& Params, test::ReadResult* Result = nullptr,
                                   bool ParamsOnly = false) {
    auto b = std::make_unique<TRDBitmap>();
    auto r = test::ReadBytes(
        Bytes, [&](TStream* S, TRDProgressRecord& P) { RDReadHDPStream(S, b.get(), Params, P, ParamsOnly); });
    if (Result) *Result = r;
    return b;
}

std::string WriteHDP(TRDBitmap& B, TIOParamsVals& Params, bool* Aborting = nullptr) {
    return test::WriteBytes([&](TStream* S, TRDProgressRecord& P) { RDWriteHDPStream(S, &B, Params, P); }, Aborting);
}

class HDPTest : public ::testing::Test {
protected:
    void SetUp() override {
        RDWICInitialize();
        ASSERT_TRUE(RDWICAvailable);
        test::FillPicture(picture, 37, 23, 60);
    }
    TRDBitmap picture;
};

class HDPTools : public HDPTest {
protected:
    void SetUp() override {
        if (!test::HaveProgram("JxrEncApp") || !test::HaveProgram("JxrDecApp") || !test::HaveConvert())
            GTEST_SKIP() << "jxrlib's tools and ImageMagick are needed";
        HDPTest::SetUp();
    }
    bool Run(const std::string& Line) { return RunCommand(Line + " >/dev/null 2>&1").ExitCode == 0; }
    TempDir dir;
};

// Files of the reference encoder read as its decoder reads them; lossless ones
// as their source. Images taller than the decoder's stripes, lossy with the
// overlap filter across the stripes' edges, too.
TEST_F(HDPTools, ToolFilesReadAsTheToolDecodesThem) {
    for (const char* size : {"37x23", "45x150"}) {
        const std::string s = size;
        ASSERT_TRUE(Run("convert -size " + s +
                        " plasma:fractal -seed 5 -type truecolor BMP3:" + ShellQuote(dir / (s + "c.bmp"))));
        ASSERT_TRUE(Run("convert " + ShellQuote(dir / (s + "c.bmp")) + " -colorspace gray -depth 8 " +
                        ShellQuote(dir / (s + "g.pgm"))));
    }
    // With alpha, which the reader leaves out: compared with the source without it.
    ASSERT_TRUE(Run("convert " + ShellQuote(dir / "45x150c.bmp") +
                    " -alpha set -channel A -evaluate set 60% +channel -depth 8 " + ShellQuote(dir / "45x150a.tif")));
    ASSERT_TRUE(Run("convert " + ShellQuote(dir / "45x150a.tif") +
                    " -alpha off -type truecolor BMP3:" + ShellQuote(dir / "45x150o.bmp")));
    struct Case {
        const char* Name;
        const char* Input;
        const char* Options;
        bool Native;
        TRDPixelFormat Expected;
    };
    const Case cases[] = {
        {"24-bit BGR", "37x23c.bmp", "-c 0 -q 1", false, rd24RGB},
        {"8-bit grey, native", "37x23g.pgm", "-c 2 -q 1", true, rd8g},
        {"8-bit grey as colour", "37x23g.pgm", "-c 2 -q 1", false, rd24RGB},
        {"tall 24-bit BGR", "45x150c.bmp", "-c 0 -q 1", false, rd24RGB},
        {"tall 24-bit BGR, lossy, overlapped", "45x150c.bmp", "-c 0 -q 40 -l 2", false, rd24RGB},
        {"tall 8-bit grey as colour, lossy", "45x150g.pgm", "-c 2 -q 30 -l 1", false, rd24RGB},
        {"32-bit BGRA as colour", "45x150a.tif", "-c 22 -q 1", false, rd24RGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = dir / "t.jxr", decoded = dir / "t.bmp";
        std::remove(decoded.c_str());
        ASSERT_TRUE(Run("JxrEncApp -i " + ShellQuote(dir / c.Input) + " -o " + ShellQuote(file) + " " + c.Options));
        // The tool decodes alpha into its output; the source without alpha is the reference then.
        const bool alpha = std::strstr(c.Input, "a.tif") != nullptr;
        ASSERT_TRUE(Run(alpha ? "cp " + ShellQuote(dir / "45x150o.bmp") + " " + ShellQuote(decoded)
                              : "JxrDecApp -i " + ShellQuote(file) + " -o " + ShellQuote(decoded)));
        TIOParamsVals p(nullptr);
        p.ISNATIVEPIXELFORMAT = c.Native;
        test::ReadResult r;
        auto b = ReadHDP(test::ReadFile(file), p, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(b->GetPixelFormat(), c.Expected);
        const int w = std::stoi(c.Input), h = std::stoi(std::strchr(c.Input, 'x') + 1);
        EXPECT_EQ(p.WIDTH, w);
        EXPECT_EQ(p.HEIGHT, h);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), test::ToolRGBA(decoded)));
        // And the source itself: the tool's lossless mode is exact.
        if (std::strstr(c.Options, "-q 1") && !alpha) {
            EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), test::ToolRGBA(dir / c.Input)));
        }
    }
}

// The codec's reduction refuses a frame with a side shorter than its divisor,
// which the codec would decode for ever, and takes the next one.
TEST_F(HDPTest, ReductionRefusesSidesShorterThanItsDivisor) {
    TRDBitmap thin;
    test::FillPicture(thin, 600, 8, 20);
    TIOParamsVals p(nullptr);
    p.HDP_LOSSLESS = true;
    const std::string bytes = WriteHDP(thin, p);
    TRDMemStream stream(bytes.data(), int64_t(bytes.size()));
    wic::TJxrDecoder decoder;
    ASSERT_TRUE(decoder.Open(&stream)) << decoder.Error;
    EXPECT_FALSE(decoder.SetReduction(16));
    EXPECT_EQ(decoder.Info().Width, 600);
    ASSERT_TRUE(decoder.SetReduction(4)) << decoder.Error;
    EXPECT_EQ(decoder.Info().Width, 150);
    EXPECT_EQ(decoder.Info().Height, 2);
    std::vector<uint8_t> pixels(150 * 2 * 3);
    EXPECT_TRUE(decoder.Decode(wic::TJxrPixelFormat::BGR24, pixels.data(), 150 * 3)) << decoder.Error;
}

// A thumbnail request reads the codec's native reduction, as the reference
// decoder's reduced-resolution mode gives it, a quarter or a sixteenth of each
// side; a frame too small for either gives the whole frame.
TEST_F(HDPTools, ThumbnailIsTheNativeReduction) {
    struct Case {
        int Width, Height;
        int Mode; // the tool's reduced-resolution mode: 2 a quarter, 4 a sixteenth, 0 none
        int ThumbWidth, ThumbHeight;
    };
    // A side shorter than the divisor takes the next reduction: the codec would never end that one.
    const Case cases[] = {{518, 387, 2, 130, 97}, {2050, 16, 4, 129, 1}, {2050, 6, 2, 513, 2}, {37, 23, 0, 37, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height);
        TRDBitmap image;
        test::FillPicture(image, c.Width, c.Height, 200);
        TIOParamsVals p(nullptr);
        p.HDP_LOSSLESS = true;
        const std::string file = dir / "t.wdp", decoded = dir / "t.bmp";
        std::remove(decoded.c_str());
        test::WriteFile(file, WriteHDP(image, p));
        // The tool's mode 0 skips detail bits: without a reduction it is not asked for one.
        ASSERT_TRUE(Run("JxrDecApp -i " + ShellQuote(file) + " -o " + ShellQuote(decoded) +
                        (c.Mode ? " -T " + std::to_string(c.Mode) : std::string())));
        TIOParamsVals q(nullptr);
        q.SetGetThumbnail(true);
        test::ReadResult r;
        auto b = ReadHDP(test::ReadFile(file), q, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(b->GetWidth(), c.ThumbWidth);
        EXPECT_EQ(b->GetHeight(), c.ThumbHeight);
        EXPECT_EQ(q.WIDTH, c.ThumbWidth);
        EXPECT_EQ(q.ORIGINALWIDTH, c.Width);
        EXPECT_EQ(q.ORIGINALHEIGHT, c.Height);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), test::ToolRGBA(decoded)));
    }
}

// What we write decodes in the reference decoder, exactly when lossless.
TEST_F(HDPTools, OurFilesDecodeInTheTool) {
    TRDBitmap grey;
    grey.Assign(&picture);
    grey.SetPixelFormat(rd8g);
    TRDBitmap palette;
    palette.Assign(&picture);
    palette.SetPixelFormat(rd8p);
    struct Case {
        const char* Name;
        TRDBitmap* Bitmap;
    };
    const Case cases[] = {{"24-bit", &picture}, {"8-bit grey", &grey}, {"palette, written as colour", &palette}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals p(nullptr);
        p.HDP_LOSSLESS = true;
        bool aborting = false;
        const std::string file = dir / "o.wdp", decoded = dir / "o.bmp";
        std::remove(decoded.c_str());
        test::WriteFile(file, WriteHDP(*c.Bitmap, p, &aborting));
        ASSERT_FALSE(aborting);
        ASSERT_TRUE(Run("JxrDecApp -i " + ShellQuote(file) + " -o " + ShellQuote(decoded)));
        EXPECT_TRUE(test::SamePixels(test::ToolRGBA(decoded), test::BitmapRGBA(*c.Bitmap)));
        EXPECT_EQ(c.Bitmap->GetPixelFormat(), c.Bitmap == &palette ? rd8p : c.Bitmap->GetPixelFormat());
    }
}

// Every native layout comes back as it went in; CMYK keeps its inks.
TEST_F(HDPTest, NativeLayoutsRoundTrip) {
    struct Case {
        const char* Name;
        TRDPixelFormat Format;
    };
    const Case cases[] = {{"bilevel", rd1g},   {"grey", rd8g},      {"16-bit grey", rd16g},
                          {"colour", rd24RGB}, {"48-bit", rdRGB48}, {"CMYK", rdCMYK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRDBitmap b;
        b.Assign(&picture);
        b.SetPixelFormat(c.Format);
        TIOParamsVals p(nullptr);
        p.HDP_LOSSLESS = true;
        bool aborting = false;
        const std::string bytes = WriteHDP(b, p, &aborting);
        ASSERT_FALSE(aborting);
        TIOParamsVals q(nullptr);
        q.ISNATIVEPIXELFORMAT = true;
        test::ReadResult r;
        auto back = ReadHDP(bytes, q, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        ASSERT_EQ(back->GetPixelFormat(), c.Format);
        bool same = true;
        const size_t rowBytes = size_t(b.GetWidth()) * b.GetBitCount() / 8;
        for (int y = 0; y < b.GetHeight(); ++y)
            same = same && std::memcmp(back->GetScanline(y), b.GetScanline(y), rowBytes) == 0;
        EXPECT_TRUE(same);
    }
}

// The frame's size and resolution survive the directory's tags.
TEST_F(HDPTest, SizeAndResolutionKept) {
    TIOParamsVals p(nullptr);
    p.DPIX = 150, p.DPIY = 200;
    p.EXIF_HASEXIF = true;
    p.EXIF_MAKE = "Tessarine";
    const std::string bytes = WriteHDP(picture, p);
    for (bool paramsOnly : {false, true}) {
        SCOPED_TRACE(paramsOnly);
        TIOParamsVals q(nullptr);
        test::ReadResult r;
        auto b = ReadHDP(bytes, q, &r, paramsOnly);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(q.WIDTH, 37);
        EXPECT_EQ(q.HEIGHT, 23);
        EXPECT_EQ(q.ORIGINALWIDTH, 37);
        EXPECT_EQ(q.DPIX, 150);
        EXPECT_EQ(q.DPIY, 200);
        EXPECT_EQ(q.SAMPLESPERPIXEL, 3);
        EXPECT_EQ(q.BITSPERSAMPLE, 8);
        EXPECT_EQ(b->GetWidth(), paramsOnly ? 0 : 37);
    }
}

// The frame's resolution goes in through the setters, whole dots, so the EXIF
// resolutions say the same.
TEST_F(HDPTest, FractionalResolutionThroughTheSetters) {
    wic::TJxrEncodeSettings settings;
    settings.Width = 8, settings.Height = 4;
    settings.DpiX = 96.7, settings.DpiY = 72.4;
    std::vector<uint8_t> pixels(8 * 4 * 3, 90);
    TMemoryStream s;
    const char* error = nullptr;
    ASSERT_TRUE(wic::JxrEncode(&s, settings, pixels.data(), 8 * 3, &error)) << error;
    const std::string bytes(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize()));
    for (bool paramsOnly : {false, true}) {
        SCOPED_TRACE(paramsOnly);
        TIOParamsVals q(nullptr);
        test::ReadResult r;
        ReadHDP(bytes, q, &r, paramsOnly);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(q.DPIX, 96);
        EXPECT_EQ(q.DPIY, 72);
        EXPECT_EQ(q.EXIF_XRESOLUTION, 96.0);
        EXPECT_EQ(q.EXIF_YRESOLUTION, 72.0);
    }
}

// Higher qualities never quantise more coarsely, and the files grow with them.
TEST_F(HDPTest, QualityMapsMonotonically) {
    EXPECT_EQ(RDHDPQuantiser(1.0, false), 1);
    EXPECT_EQ(RDHDPQuantiser(0.2, true), 1);
    EXPECT_EQ(RDHDPQuantiser(0.9, false), 11);
    EXPECT_EQ(RDHDPQuantiser(-1, false), 11);
    EXPECT_EQ(RDHDPQuantiser(0.0, false), 101);
    for (int q = 1; q <= 100; ++q) EXPECT_LE(RDHDPQuantiser(q / 100.0, false), RDHDPQuantiser((q - 1) / 100.0, false));
    TRDBitmap big;
    test::FillPicture(big, 96, 64, 250, 3);
    size_t last = 0;
    for (double quality : {0.3, 0.7, 0.95, 1.0}) {
        SCOPED_TRACE(quality);
        TIOParamsVals p(nullptr);
        p.HDP_IMAGEQUALITY = quality;
        const size_t size = WriteHDP(big, p).size();
        EXPECT_GT(size, last);
        last = size;
    }
}

TEST_F(HDPTest, ProgressAtBothEnds) {
    std::vector<int> seen;
    TIOParamsVals p(nullptr);
    TMemoryStream out;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    progress.ProgressProc = [&](TObject*, int Per) { seen.push_back(Per); };
    RDWriteHDPStream(&out, &picture, p, progress);
    out.SetPosition(0);
    TRDBitmap b;
    RDReadHDPStream(&out, &b, p, progress, false);
    EXPECT_EQ(seen, (std::vector<int>{0, 100, 0, 100}));
}

const char kAbortingContainer[] =
    "\x49\x49\xbc\x01\x20\x00\x00\x00\x24\xc3\xdd\x6f\x03\x4e\xfe\x4b\xb1\x85\x3d\x77\x76\x8d\xc9\x0c"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x08\x00\x01\xbc\x01\x00\x10\x00\x00\x00\x08\x00\x00\x00\x02\xbc"
    "\x04\x00\x01\x00\x00\x00\x82\xbc\x0b\x00\x01\x00\x00\x00\x00\x00\xc0\xff\x83\xbc\x0b\x00\x01\x00"
    "\x00\x00\x00\x00\xc0\x42\xc0\xbc\x04\x00\x01\x00\x00\x00\x86\x00\x00\x00\xc1\xbc\x04\x00\x01\x00"
    "\x00\x00\x97\x00\x00\x00\x00\x00\x00\x00\x57\x4d\x50\x48\x4f\x54\x4f\x00\x11\x45\x26\x41";

TEST_F(HDPTest, BadInputSetsTheFlag) {
    TIOParamsVals p(nullptr);
    const std::string good = WriteHDP(picture, p);
    struct Case {
        const char* Name;
        std::string Bytes;
        int Index;
    };
    const Case cases[] = {
        {"not HD Photo", "hello, world, this is not an image at all", 0},
        {"empty", "", 0},
        {"cut short", good.substr(0, good.size() / 2), 0},
        {"header only", good.substr(0, 40), 0},
        {"a frame that is not there", good, 3},
        // An orientation value past the codec's table: its parser asserts.
        {"a container value the codec aborts on", std::string(kAbortingContainer, sizeof kAbortingContainer - 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals q(nullptr);
        q.IMAGEINDEX = c.Index;
        test::ReadResult r;
        ReadHDP(c.Bytes, q, &r);
        EXPECT_TRUE(r.Aborting);
        EXPECT_NE(r.Reason, nullptr);
    }
    // Without the codec nothing is written.
    RDWICAvailable = false;
    bool aborting = false;
    EXPECT_TRUE(WriteHDP(picture, p, &aborting).empty());
    EXPECT_TRUE(aborting);
    RDWICAvailable = true;
}

// Sizes that say 22000 x 22000 (or 10000 x 10000) over the few kilobytes of a
// small picture's data are refused before anything of that size is allocated
// and before the decoding child runs.
TEST_F(HDPTest, DeclaredSizeIsBoundedByTheCodedData) {
    TIOParamsVals p(nullptr);
    const std::string good = WriteHDP(picture, p);
    for (uint32_t side : {22000u, 10000u}) {
        SCOPED_TRACE(side);
        test::bombs::Bytes bytes(good.begin(), good.end());
        ASSERT_TRUE(test::bombs::SetHdPhotoSize(bytes, side, side));
        TIOParamsVals q(nullptr);
        test::ReadResult r;
        auto b = ReadHDP(std::string(bytes.begin(), bytes.end()), q, &r);
        EXPECT_TRUE(r.Aborting);
        EXPECT_STREQ(r.Reason, "HD Photo image larger than its data can fill");
        EXPECT_TRUE(b->IsEmpty());
        EXPECT_EQ(q.ORIGINALWIDTH, int(side));
    }
}

// The start-up probe finds the codec's library without opening it, so one
// that is installed and still will not open fails each read and write with
// the loader's reason, not the program.
TEST(HDPDeathTest, ACodecLibraryThatWillNotOpenFailsTheLoadNotTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a new process, started with the path below
    TempDir dir;
    test::WriteFile(dir / "libjxrglue.so.0", std::string(64, 'x'));
    test::ScopedEnvironment path("LD_LIBRARY_PATH", dir.Path());
    auto readAndWrite = [] {
        RDWICInitialize();
        TIOParamsVals p(nullptr);
        test::ReadResult read;
        ReadHDP(std::string("II\xBC\x01") + std::string(60, '\0'), p, &read);
        TRDBitmap picture;
        test::FillPicture(picture, 5, 4, 60);
        bool writeFailed = false;
        WriteHDP(picture, p, &writeFailed);
        std::fprintf(stderr, "available %d, read failed %d: %s, write failed %d\n", int(RDWICAvailable),
                     int(read.Aborting), read.Reason ? read.Reason : "", int(writeFailed));
        std::exit(0);
    };
    EXPECT_EXIT(readAndWrite(), ::testing::ExitedWithCode(0),
                "available 1, read failed 1: cannot load libjxrglue.so.0: .*invalid ELF header.*, write failed 1");
}

TEST_F(HDPTest, MutationsEndCleanly) {
    RDSetMaxImagePixels(1 << 20);
    TIOParamsVals p(nullptr);
    p.HDP_LOSSLESS = true;
    const std::string seed = WriteHDP(picture, p);
    test::MutateAndRead(seed, 1, [](const std::string& Bytes) {
        TIOParamsVals q(nullptr);
        ReadHDP(Bytes, q);
    });
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
}

} // namespace
} // namespace tess
