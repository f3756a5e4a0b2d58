// Every format the component saves reads back what it wrote: a blank and a
// photographic picture at 24 megapixels (at its largest where the format
// keeps smaller pictures), and the formats of pages with many large pages,
// saved through the component and loaded in a fresh process, on a machine
// 2.2 times slower: equal for the lossless formats, close for the others.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/pcx.h"
#include "imaging/formats/tiffwriter.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/stream.h"
#include "tests/support/childload.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace tess {
namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr const char* kOpjDecompress = "/usr/bin/opj_decompress";

// A gradient under noise, or white: the two kinds of picture a writer meets.
std::unique_ptr<TRDBitmap> Picture(int Width, int Height, bool Photographic, uint32_t Seed = 12345) {
    auto b = std::make_unique<TRDBitmap>();
    if (!b->Allocate(Width, Height, rd24RGB)) return nullptr;
    for (int y = 0; y < Height; ++y) {
        uint8_t* row = b->GetScanline(y);
        if (!Photographic) {
            std::fill_n(row, size_t(Width) * 3, uint8_t(255));
            continue;
        }
        for (int x = 0; x < Width; ++x) {
            const int rgb[3] = {x * 200 / Width + y * 40 / Height, y * 180 / Height + 30,
                                int((int64_t(x) + y) * 150 / (int64_t(Width) + Height)) + 60};
            for (int c = 0; c < 3; ++c) {
                Seed = Seed * 1664525u + 1013904223u;
                row[3 * x + 2 - c] = uint8_t(std::clamp(rgb[c] + int(Seed >> 24) % 49 - 24, 0, 255));
            }
        }
    }
    return b;
}

// What a fresh process read back of a page, against the picture saved.
struct TReadBack {
    test::ChildLoad Load;
    int MostDifference = 0;    // of a sample
    double MeanDifference = 0; // over the samples
};

// Page Index of Path loaded in a child forked from the test, the meter reading
// its processor time ClockScale times as long, set beside Expected.
TReadBack ReadBackInChild(const std::string& Path, int Index, TRDBitmap& Expected, double ClockScale) {
    return test::RunInChild<TReadBack>([&] {
        TReadBack r;
        TRododUzIO io(nullptr);
        if (Index > 0) io.Params->SetImageIndex(Index);
        test::MeasureLoad(io, Path, ClockScale, r.Load);
        TRDBitmap& got = *io.GetRDBitmap();
        const test::ChildLoad& l = r.Load;
        if (!l.Loaded || l.Width != Expected.GetWidth() || l.Height != Expected.GetHeight()) return r;
        int64_t sum = 0;
        auto& expected = Expected;
        for (int y = 0; y < l.Height; ++y)
            for (int x = 0; x < l.Width; ++x) {
                const TRGB a = got.GetPixelRGB(x, y), b = expected.GetPixelRGB(x, y);
                for (const int d : {std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)}) {
                    sum += d;
                    r.MostDifference = std::max(r.MostDifference, d);
                }
            }
        r.MeanDifference = double(sum) / (3.0 * l.Width * l.Height);
        return r;
    });
}

// The read back of a page, tried up to three times: a busy machine may slow one load past the clock.
TReadBack ReadBack(const std::string& Path, int Index, TRDBitmap& Expected) {
    TReadBack r;
    for (int run = 0; run < 3 && !(r.Load.Reported && r.Load.Loaded); ++run)
        r = ReadBackInChild(Path, Index, Expected, 2.2);
    return r;
}

std::string Figures(const TReadBack& R) {
    char line[400];
    std::snprintf(line, sizeof line, "%s in %.3f s, %lld MB, %dx%d, samples off by %.3f on average, %d at most%s%s",
                  R.Load.Loaded ? "read back" : "refused", R.Load.Seconds,
                  static_cast<long long>(R.Load.PeakBytes >> 20), R.Load.Width, R.Load.Height, R.MeanDifference,
                  R.MostDifference, R.Load.Loaded ? "" : ": ", R.Load.Loaded ? "" : R.Load.Reason);
    return line;
}

// What a page must come back as: equal for a lossless format, close for the others.
void ExpectReadBack(const TReadBack& R, TRDBitmap& Expected, double MostMean, int MostSample) {
    ASSERT_TRUE(R.Load.Reported) << "the child died";
    ASSERT_TRUE(R.Load.Loaded) << Figures(R);
    ASSERT_EQ(R.Load.Width, Expected.GetWidth());
    ASSERT_EQ(R.Load.Height, Expected.GetHeight());
    EXPECT_LE(R.MeanDifference, MostMean) << Figures(R);
    EXPECT_LE(R.MostDifference, MostSample) << Figures(R);
    if (test::kOptimised) {
        EXPECT_LE(R.Load.PeakBytes, (int64_t(300) << 20) + 6 * int64_t(Expected.GetWidth()) * Expected.GetHeight())
            << Figures(R);
    }
}

struct TTripCase {
    const char* Ext;
    int Side;        // the largest the format keeps, 0 for 24 megapixels
    double MostMean; // how far the samples may stray on average
    int MostSample;  // and one at most
    // Sets the parameters of the save; may be null.
    void (*Prepare)(TIOParamsVals& Params);
};

void PrintTo(const TTripCase& C, std::ostream* Out) { *Out << C.Ext; }

const TTripCase kFormats[] = {
    {"tif", 0, 0, 0, nullptr},
    {"png", 0, 0, 0, nullptr},
    {"bmp", 0, 0, 0, nullptr},
    {"pcx", 0, 0, 0, nullptr},
    {"dcx", 0, 0, 0, nullptr},
    {"tga", 0, 0, 0, nullptr},
    {"ppm", 0, 0, 0, nullptr},
    {"psd", 0, 0, 0, nullptr},
    {"ico", 256, 0, 0,
     [](TIOParamsVals& P) {
         P.ICO_SizeList[0][0] = P.ICO_SizeList[0][1] = 256;
         P.ICO_BitCountList[0] = 24;
     }},
    {"jpg", 0, 16, 255, nullptr},
    {"jp2", 0, 8, 255, nullptr},
    {"j2k", 0, 8, 255, nullptr},
    {"hdp", 0, 8, 255, nullptr},
    {"gif", 0, 24, 255, nullptr},
    {"wbmp", 255, 0, 0, nullptr}, // against the picture made bilevel first
};

class RoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RDInitialize();
        FDir = std::make_unique<test::TempDir>();
    }
    static void TearDownTestSuite() {
        FDir.reset();
        FPictures.clear();
        RDFinalize();
    }
    // The pictures of a size and kind, made once per suite.
    static TRDBitmap& Source(int Side, bool Photographic) {
        const int w = Side ? Side : kWidth, h = Side ? Side : kHeight;
        std::unique_ptr<TRDBitmap>& b = FPictures[std::to_string(w) + (Photographic ? "p" : "b")];
        if (!b) b = Picture(w, h, Photographic);
        return *b;
    }
    // Saves Picture through the component as Path; false when the save failed.
    static bool Save(TRDBitmap& Picture, const std::string& Path, void (*Prepare)(TIOParamsVals&) = nullptr) {
        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Assign(&Picture);
        if (Prepare) Prepare(*io.Params);
        io.SaveToFile(test::Wide(Path));
        return !io.Aborting;
    }
    static std::unique_ptr<test::TempDir> FDir;
    static std::map<std::string, std::unique_ptr<TRDBitmap>> FPictures;
};

std::unique_ptr<test::TempDir> RoundTrip::FDir;
std::map<std::string, std::unique_ptr<TRDBitmap>> RoundTrip::FPictures;

class EachWriter : public RoundTrip, public ::testing::WithParamInterface<TTripCase> {};

TEST_P(EachWriter, ReadsBackABlankAndAPhotographicPicture) {
    const TTripCase& c = GetParam();
    const std::string ext = c.Ext;
    if (ext == "hdp" && !RDWICAvailable) GTEST_SKIP() << "the HD Photo codec is missing";
    for (const bool photographic : {false, true}) {
        SCOPED_TRACE(photographic ? "photographic" : "blank");
        TRDBitmap* saved = &Source(c.Side, photographic);
        TRDBitmap bilevel;
        if (ext == "wbmp") {
            bilevel.Assign(saved);
            bilevel.SetPixelFormat(rd1g);
            saved = &bilevel;
        }
        const std::string path = *FDir / ("picture." + ext);
        const double start = test::ProcessSeconds();
        ASSERT_TRUE(Save(*saved, path, c.Prepare));
        const double saving = test::ProcessSeconds() - start;
        TReadBack r = ReadBack(path, 0, *saved);
        ExpectReadBack(r, *saved, c.MostMean, c.MostSample);
        // A blank JPEG 2000 picture is a few hundred bytes, decoded by its
        // pixels: held to the reference decoder's time on it, in the same run.
        const bool j2k = ext == "jp2" || ext == "j2k";
        if (j2k && !photographic && test::kOptimised && test::HaveProgram(kOpjDecompress)) {
            const double opj = test::ToolSeconds(std::string(kOpjDecompress) + " -i " + test::ShellQuote(path) +
                                                     " -o " + test::ShellQuote(*FDir / "decoded.ppm"),
                                                 3);
            // The best of three reads: a busy machine slows one now and then.
            for (int run = 1; run < 3 && r.Load.Seconds > 1.5 * opj + 1; ++run) {
                const TReadBack again = ReadBackInChild(path, 0, *saved, 2.2);
                if (again.Load.Loaded) r.Load.Seconds = std::min(r.Load.Seconds, again.Load.Seconds);
            }
            std::printf("[ trip     ] %s blank: opj_decompress %.3f s\n", c.Ext, opj);
            EXPECT_LE(r.Load.Seconds, 1.5 * opj + 1) << Figures(r);
            std::remove((*FDir / "decoded.ppm").c_str());
        }
        std::printf("[ trip     ] %s %s (%lld KB): saved in %.3f s, %s\n", c.Ext,
                    photographic ? "photographic" : "blank",
                    static_cast<long long>(std::ifstream(path, std::ios::ate | std::ios::binary).tellg() >> 10), saving,
                    Figures(r).c_str());
        std::remove(path.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EachWriter, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<TTripCase>& Info) { return std::string(Info.param.Ext); });

// The formats of pages: three pages of 24 megapixels, photographic, blank and
// photographic again, the first saved through the component and the others
// added by the format's own insertion; each page reads back equal.
TEST_F(RoundTrip, ManyLargePagesReadBackEachPage) {
    TRDBitmap* pages[] = {&Source(0, true), &Source(0, false), &Source(0, true)};
    const struct {
        const char* Ext;
        std::function<void(TStream*, TRDBitmap*, int, TRDProgressRecord&)> Insert;
    } kinds[] = {
        {"tif",
         [](TStream* S, TRDBitmap* B, int Index, TRDProgressRecord& P) {
             TIOParamsVals params(nullptr);
             params.TIFF_IMAGEINDEX = Index;
             RDWriteTIFFStream(S, true, B, params, P);
         }},
        {"dcx",
         [](TStream* S, TRDBitmap* B, int Index, TRDProgressRecord& P) {
             TIOParamsVals params(nullptr);
             params.DCX_IMAGEINDEX = Index;
             RDWriteDCXStream(S, B, params, P);
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.Ext);
        const std::string path = *FDir / (std::string("pages.") + kind.Ext);
        ASSERT_TRUE(Save(*pages[0], path));
        for (int index = 1; index < 3; ++index) {
            TFileStream file(path, fmOpenReadWrite);
            bool aborting = false;
            TRDProgressRecord progress;
            progress.AbortFlag = &aborting;
            kind.Insert(&file, pages[index], index, progress);
            ASSERT_FALSE(aborting) << index;
        }
        for (int index = 0; index < 3; ++index) {
            SCOPED_TRACE(index);
            const TReadBack r = ReadBack(path, index, *pages[index]);
            ExpectReadBack(r, *pages[index], 0, 0);
            std::printf("[ trip     ] %s page %d: %s\n", kind.Ext, index, Figures(r).c_str());
        }
        std::remove(path.c_str());
    }
}

// An icon of many sizes reads back each of them, the largest equal to the picture.
TEST_F(RoundTrip, AnIconOfManySizesReadsBackEachSize) {
    TRDBitmap& picture = Source(256, true);
    const std::string path = *FDir / "sizes.ico";
    const int sides[] = {256, 128, 64, 48, 32, 16};
    ASSERT_TRUE(Save(picture, path, [](TIOParamsVals& P) {
        const int list[] = {256, 128, 64, 48, 32, 16};
        for (int i = 0; i < 6; ++i) {
            P.ICO_SizeList[i][0] = P.ICO_SizeList[i][1] = list[i];
            P.ICO_BitCountList[i] = i % 2 ? 32 : 24;
        }
    }));
    for (int index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        TRododUzIO io(nullptr);
        io.Params->SetImageIndex(index);
        io.LoadFromFile(test::Wide(path));
        ASSERT_FALSE(io.Aborting) << io.GetLoadFailReason();
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), sides[index]);
        EXPECT_EQ(io.GetRDBitmap()->GetHeight(), sides[index]);
    }
    ExpectReadBack(ReadBack(path, 0, picture), picture, 0, 0);
    std::remove(path.c_str());
}

} // namespace
} // namespace tess
