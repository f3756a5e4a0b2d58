// Metafiles through the component: the size arguments, background and alpha,
// the loads by name, damaged files, and the pictures beside the outside
// renderers' (emf2svg, wmf2svg) within a tolerance.

#include "imaging/core/bitmap.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/classlib/colors.h"
#include "platform/classlib/metafile.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"
#include "tests/support/childload.h"
#include "tests/support/metafilebuilder.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/rastertools.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <tuple>

namespace tess {
namespace {

std::wstring W(const std::string& S) { return std::filesystem::path(S).wstring(); }

std::unique_ptr<TMetafile> Load(const std::vector<uint8_t>& Bytes) {
    TMemoryStream s;
    s.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    s.SetPosition(0);
    auto m = std::make_unique<TMetafile>();
    m->LoadFromStream(&s);
    return m;
}

std::string Str(const std::vector<uint8_t>& Bytes) { return std::string(Bytes.begin(), Bytes.end()); }

class MetafileImport : public ::testing::Test {
protected:
    void SetUp() override {
        RDInitialize();
        io.OnFinishWork = [this](TObject*) { ++finishes; };
        io.GetRDBitmap()->Allocate(3, 3, rd8g);
    }
    void TearDown() override { RDFinalize(); }
    TRDBitmap& Image() { return *io.GetRDBitmap(); }

    test::TempDir dir;
    TRododUzIO io{nullptr};
    int finishes = 0;
};

TEST_F(MetafileImport, SizeArgumentsKeepProportionsAndTheLimit) {
    test::EmfWriter huge(20000, 10000);
    huge.Rec(43, {0, 0, 100, 100}).Rec(70, {8192}, std::vector<uint8_t>(8192));
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int width, height, expectW, expectH;
    };
    const Case cases[] = {
        {"width given, height by proportion", test::SampleEmf(), 800, -1, 800, 400},
        {"height given, width by proportion", test::SampleEmf(), -1, 50, 100, 50},
        {"both given", test::SampleWmf(), 300, 30, 300, 30},
        {"its own size", test::SampleWmf(), -1, -1, 200, 100},
        {"its own size past the limit", huge.Finish(), -1, -1, 8000, 4000},
        {"asked past the limit", test::SampleEmf(), 100, 16000, 50, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = Load(c.file);
        io.ImportMetafile(m.get(), c.width, c.height, false);
        EXPECT_FALSE(io.Aborting);
        EXPECT_EQ(Image().GetWidth(), c.expectW);
        EXPECT_EQ(Image().GetHeight(), c.expectH);
        EXPECT_EQ(io.Params->WIDTH, c.expectW);
        EXPECT_EQ(Image().GetPixelFormat(), rd24RGB);
    }
    // A zero argument does nothing; a picture without size fails.
    auto m = Load(test::SampleEmf());
    Image().Allocate(3, 3, rd8g);
    io.ImportMetafile(m.get(), 0, 50, false);
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(Image().GetWidth(), 3);
    test::WmfWriter empty(0, 0, 1440);
    auto none = Load(empty.Finish());
    io.ImportMetafile(none.get(), -1, -1, false);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(Image().GetWidth(), 3);
}

TEST_F(MetafileImport, BackgroundParametersAndAlpha) {
    io.SetBackground(clBlue);
    test::EmfWriter e(200, 100);
    e.Rec(39, {1, 0, test::kYellow, 0}).Rec(37, {1}).Rec(37, {0x80000008}).Rec(43, {10, 10, 90, 90});
    auto m = Load(e.Finish());
    io.ImportMetafile(m.get(), -1, -1, true);
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(io.Params->FILETYPE, 10);
    EXPECT_EQ(io.Params->BITSPERSAMPLE, 8);
    EXPECT_EQ(io.Params->SAMPLESPERPIXEL, 3);
    EXPECT_EQ(io.Params->DPIX, RDDefaultDPIX);
    TRGB back = Image().GetPixelRGB(195, 5), fill = Image().GetPixelRGB(50, 50);
    EXPECT_EQ((std::array{back.R, back.G, back.B}), (std::array<uint8_t, 3>{0, 0, 255}))
        << "the component's Background";
    EXPECT_EQ((std::array{fill.R, fill.G, fill.B}), (std::array<uint8_t, 3>{255, 255, 0}));
    ASSERT_TRUE(Image().HasAlphaChannel());
    EXPECT_EQ(Image().GetAlphaChannel()->GetPixel8(195, 5), 0) << "undrawn";
    EXPECT_EQ(Image().GetAlphaChannel()->GetPixel8(50, 50), 255) << "drawn";

    auto w = Load(test::SampleWmf());
    io.ImportMetafile(w.get(), -1, -1, false);
    EXPECT_EQ(io.Params->FILETYPE, 9);
    EXPECT_FALSE(Image().HasAlphaChannel());
}

// One rectangle of an enhanced metafile whose frame is Side x Side hundredths
// of a millimetre (132 bytes).
std::vector<uint8_t> OneRectangleInAFrameOf(uint32_t Right, uint32_t Bottom) {
    test::EmfWriter e(100, 100);
    e.Rec(43, {0, 0, 100, 100});
    std::vector<uint8_t> bytes = e.Finish();
    for (int i = 0; i < 4; ++i) {
        bytes[32 + size_t(i)] = uint8_t(Right >> (8 * i));
        bytes[36 + size_t(i)] = uint8_t(Bottom >> (8 * i));
    }
    return bytes;
}

TEST_F(MetafileImport, TheSizeAskedIsTheSizeGivenOrTheLoadFails) {
    // Small files once got a raster their bytes paid for: a file of 2 KB asked
    // at 8000 wide came back at 4011 x 2005, and reported success.
    test::EmfWriter sample(200, 100);
    sample.Rec(39, {1, 0, test::kRed, 0}).Rec(37, {1}).Rec(43, {0, 0, 200, 100});
    sample.Rec(70, {1800}, std::vector<uint8_t>(1800)); // a comment: about 2 KB in all
    const std::vector<uint8_t> small = sample.Finish();
    ASSERT_LT(small.size(), 2100u);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int width, height, expectW, expectH;
    };
    const Case cases[] = {
        {"one rectangle in a frame of 2^31 - 1 by 2^30 - 1, its own size",
         OneRectangleInAFrameOf(0x7FFFFFFF, 0x3FFFFFFF), -1, -1, 8000, 4000},
        {"both given", small, 6000, 5000, 6000, 5000},
        {"4000 high, width by proportion", small, -1, 4000, 8000, 4000},
        {"8000 wide, height by proportion", small, 8000, -1, 8000, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = Load(c.file);
        io.ImportMetafile(m.get(), c.width, c.height, false);
        ASSERT_FALSE(io.Aborting) << io.GetLoadFailReason();
        EXPECT_EQ(Image().GetWidth(), c.expectW);
        EXPECT_EQ(Image().GetHeight(), c.expectH);
        EXPECT_EQ(io.Params->WIDTH, c.expectW);
        EXPECT_EQ(io.Params->HEIGHT, c.expectH);
    }
    // The records fill the picture they were asked for, to its far corner.
    const TRGB corner = Image().GetPixelRGB(7999, 3999);
    EXPECT_EQ((std::array{corner.R, corner.G, corner.B}), (std::array<uint8_t, 3>{255, 0, 0}));

    // Past the pixel limit the load fails, and says why; the image stays.
    const int64_t limit = RDGetMaxImagePixels();
    RDSetMaxImagePixels(1000000);
    Image().Allocate(3, 3, rd8g);
    auto m = Load(small);
    io.ImportMetafile(m.get(), 8000, -1, true);
    RDSetMaxImagePixels(limit);
    EXPECT_TRUE(io.Aborting);
    EXPECT_NE(io.GetLoadFailReason().find("pixel limit"), std::string::npos) << io.GetLoadFailReason();
    EXPECT_EQ(Image().GetWidth(), 3);
}

TEST_F(MetafileImport, ThePictureIsTheSameWhereverTheImageKeepsItsRows) {
    // In memory the records draw straight into the new image's rows; in a
    // temporary file or a class-library bitmap they draw into a DIB of their
    // own, copied over. The image keeps its storage settings either way.
    io.SetBackground(clWhite);
    test::EmfWriter e(101, 37); // rows of 303 bytes: padded
    e.Rec(39, {1, 0, test::kYellow, 0}).Rec(37, {1}).Rec(37, {0x80000008}).Rec(43, {10, 5, 90, 30});
    const std::vector<uint8_t> file = e.Finish();
    struct Case {
        const char* name;
        TRDLocation location;
        int64_t threshold;
    } cases[] = {{"memory", rdMemory, int64_t(1) << 40}, {"temporary file", rdFile, 0}, {"class bitmap", rdTBitmap, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image().FileThreshold = c.threshold;
        Image().MonoMethod = 0;
        Image().SetLocation(c.location);
        auto m = Load(file);
        io.ImportMetafile(m.get(), -1, -1, true);
        ASSERT_FALSE(io.Aborting);
        EXPECT_EQ(Image().GetLocation(), c.location);
        EXPECT_EQ(Image().FileThreshold, c.threshold);
        EXPECT_EQ(Image().MonoMethod, 0);
        ASSERT_EQ(Image().GetWidth(), 101);
        ASSERT_EQ(Image().GetHeight(), 37);
        for (auto [x, y, drawn] : {std::tuple{50, 20, true}, {100, 36, false}, {0, 0, false}, {89, 29, true}}) {
            const TRGB p = Image().GetPixelRGB(x, y);
            EXPECT_EQ((std::array{p.R, p.G, p.B}),
                      drawn ? (std::array<uint8_t, 3>{255, 255, 0}) : (std::array<uint8_t, 3>{255, 255, 255}))
                << x << ", " << y;
            EXPECT_EQ(Image().GetAlphaChannel()->GetPixel8(x, y), drawn ? 255 : 0);
        }
        Image().SetLocation(rdMemory);
    }
}

TEST_F(MetafileImport, AlphaIsWhatThePlaybackDrew) {
    // One playback: the pixels it wrote are opaque, whatever their colour
    // (the key colour of a second playback, RGB 3, 2, 1, included).
    io.SetBackground(clWhite);
    test::EmfWriter e(100, 100);
    e.Rec(39, {1, 0, 0x010203, 0}).Rec(37, {1}).Rec(37, {0x80000008}).Rec(43, {10, 10, 50, 50});
    e.Rec(20, {11}).Rec(43, {60, 60, 90, 90}); // R2_NOP: a rectangle that leaves every pixel
    auto m = Load(e.Finish());
    io.ImportMetafile(m.get(), -1, -1, true);
    ASSERT_FALSE(io.Aborting);
    TRDBitmap* alpha = Image().GetAlphaChannel();
    const TRGB key = Image().GetPixelRGB(30, 30);
    EXPECT_EQ((std::array{key.R, key.G, key.B}), (std::array<uint8_t, 3>{3, 2, 1}));
    EXPECT_EQ(alpha->GetPixel8(30, 30), 255) << "drawn in the key colour";
    EXPECT_EQ(alpha->GetPixel8(75, 75), 0) << "a pen mode that draws nothing";
    EXPECT_EQ(alpha->GetPixel8(5, 5), 0) << "undrawn";
}

TEST_F(MetafileImport, PlaybackPastItsWorkFailsTheLoad) {
    // 5000 rectangles over the whole picture (70 KB): the raster filled 5000
    // times over; the load's meter stops the playback instead, the load
    // failing with its reason. A damaged record gives another.
    test::WmfWriter w(3200, 3200, 96);
    w.Rec(0x02FC, {0, int(test::kRed & 0xFFFF), int(test::kRed >> 16), 0}).Rec(0x012D, {0});
    for (int i = 0; i < 5000; ++i) w.Rec(0x041B, {3200, 3200, 0, 0});
    test::WriteFile(dir / "many.wmf", Str(w.Finish()));
    io.LoadFromFile(W(dir / "many.wmf"));
    EXPECT_TRUE(io.Aborting);
    EXPECT_TRUE(test::MeterRefused(io.GetLoadFailReason())) << io.GetLoadFailReason();
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(Image().GetWidth(), 3) << "the image stays as it was";

    // A dozen solid boxes over a picture of 48 megapixels (a background and
    // panels) is ordinary drawing, well within the load's floor.
    test::EmfWriter panels(8000, 6000);
    panels.Rec(39, {1, 0, test::kRed, 0}).Rec(37, {1});
    for (int i = 0; i < 12; ++i) panels.Rec(43, {0, 0, 8000, 6000});
    auto p = Load(panels.Finish());
    io.ImportMetafile(p.get(), -1, -1, false);
    EXPECT_FALSE(io.Aborting) << io.GetLoadFailReason();
    EXPECT_EQ(Image().GetWidth(), 8000);
    Image().Allocate(3, 3, rd8g);

    std::vector<uint8_t> cut = test::SampleEmf();
    cut[88 + 7] = 0x10; // the first record runs past the end
    auto m = Load(cut);
    io.ImportMetafile(m.get(), -1, -1, false);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.GetLoadFailReason(), "the metafile's records could not be played");
}

TEST_F(MetafileImport, HostileDrawingIsDrawnOrRefused) {
    // A few hundred bytes asking for drawing over all of the largest
    // picture: drawn, the first row a repeat of eight pixels for the fills
    // and the lines across its centre, or refused with the meter's reason.
    io.SetBackground(clWhite);
    for (const test::HostileMetafile& f : test::HostileMetafiles()) {
        SCOPED_TRACE(f.name);
        const std::string path = dir / (f.bytes[0] == 1 ? "hostile.emf" : "hostile.wmf");
        test::WriteFile(path, f.bytes);
        io.LoadFromFile(W(path));
        if (io.Aborting) {
            EXPECT_TRUE(test::MeterRefused(io.GetLoadFailReason())) << io.GetLoadFailReason();
            continue;
        }
        ASSERT_EQ(Image().GetWidth(), 8000);
        ASSERT_EQ(Image().GetHeight(), 8000);
        auto rgb = [&](int X, int Y) {
            const TRGB p = Image().GetPixelRGB(X, Y);
            return std::array{p.R, p.G, p.B};
        };
        if (f.name.find("lines") != std::string::npos) {
            EXPECT_EQ(rgb(4000, 4000), (std::array<uint8_t, 3>{255, 0, 0}));
            EXPECT_EQ(rgb(4000, 4040), (std::array<uint8_t, 3>{255, 255, 255}));
            continue;
        }
        bool two = false;
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(rgb(x, 0), rgb(x + 8, 0));
            EXPECT_EQ(rgb(x, 0), rgb(x + 7992, 0));
            two |= rgb(x, 0) != rgb(0, 0);
        }
        EXPECT_TRUE(two);
    }
}

// Four times a file's records cost at most 4.5 times the once file's time (a
// few hundredths of a second beside, for the start of a load). A shared
// machine slows a run now and then: a pair past the ratio is timed again,
// best of three, before it counts.
void ExpectGrowthWithinTheFile(test::ChildLoad One, test::ChildLoad More, const std::string& OnePath,
                               const std::string& MorePath) {
    if (!test::kOptimised || !One.Loaded || !More.Loaded) return;
    auto grows = [&] { return More.Charge.Judged(More.Seconds) > 4.5 * One.Charge.Judged(One.Seconds) + 0.05; };
    if (grows()) {
        One = test::LoadInChildBestOf(OnePath);
        More = test::LoadInChildBestOf(MorePath);
    }
    EXPECT_FALSE(grows()) << test::Figures(One) << "\n" << test::Figures(More);
}

// Files whose work once grew faster than their records end, loaded or
// refused with the meter's reason, within the bounds of a load of their
// size; four times their records or repetitions cost at most 4.5 times as
// much (a few hundredths of a second beside, for the start of a load).
TEST(MetafileBounds, WorkGrowsNoFasterThanTheFile) {
    RDInitialize();
    test::TempDir dir;
    const std::vector<test::GrowingMetafile> once = test::GrowingMetafiles(1), four = test::GrowingMetafiles(4);
    for (size_t i = 0; i < once.size(); ++i) {
        SCOPED_TRACE(once[i].name);
        auto fileOf = [&](const test::GrowingMetafile& F, const char* Times) {
            const std::string path = dir / (std::string(Times) + (F.bytes[0] == 1 ? ".emf" : ".wmf"));
            test::WriteFile(path, F.bytes);
            return path;
        };
        auto load = [&](const test::GrowingMetafile& F, const char* Times) {
            const test::ChildLoad r = test::LoadInChild(fileOf(F, Times));
            EXPECT_TRUE(r.Reported);
            EXPECT_TRUE(r.Loaded || r.Reason[0] != 0) << "refused without a reason";
            const double bytes = double(F.bytes.size());
            if (test::kOptimised) {
                EXPECT_LE(r.Charge.Judged(r.Seconds), std::max(2.0, 1.5 * (1 + 40e-9 * bytes))) << test::Figures(r);
                EXPECT_LE(double(r.PeakBytes), 300.0 * (1 << 20) + 2 * bytes) << test::Figures(r);
            }
            std::printf("[ bounds   ] %s, %s (%zu KB): %s\n", F.name.c_str(), Times, F.bytes.size() >> 10,
                        test::Figures(r).c_str());
            return r;
        };
        ExpectGrowthWithinTheFile(load(once[i], "once"), load(four[i], "four times"), fileOf(once[i], "once"),
                                  fileOf(four[i], "four times"));
    }
    RDFinalize();
}

// Clip records of one box each xored into the clip of a 4000 x 4000 picture
// (1500 and 2000 of them, and four times as many): each changes the bands its
// box meets, whatever the clip holds, so that four times the records cost at
// most 4.5 times as much, all within the bounds of a load of their size.
TEST(MetafileBounds, ClipRecordsOfOneBoxCostByTheirCount) {
    RDInitialize();
    test::TempDir dir;
    for (int count : {1500, 2000}) {
        SCOPED_TRACE(count);
        auto pathOf = [&](int Records) { return dir / ("xor-" + std::to_string(Records) + ".emf"); };
        auto load = [&](int Records) {
            const std::vector<uint8_t> bytes = test::ClipXorMetafile(Records);
            const std::string path = pathOf(Records);
            test::WriteFile(path, bytes);
            const test::ChildLoad r = test::LoadInChild(path);
            EXPECT_TRUE(r.Reported);
            EXPECT_TRUE(r.Loaded) << r.Reason;
            if (test::kOptimised) {
                EXPECT_LE(r.Charge.Judged(r.Seconds), std::max(2.0, 1.5 * (1 + 40e-9 * double(bytes.size()))))
                    << test::Figures(r);
                EXPECT_LE(double(r.PeakBytes), 300.0 * (1 << 20) + 2 * double(bytes.size())) << test::Figures(r);
            }
            std::printf("[ bounds   ] %d xored clip boxes (%zu KB): %s\n", Records, bytes.size() >> 10,
                        test::Figures(r).c_str());
            return r;
        };
        ExpectGrowthWithinTheFile(load(count), load(4 * count), pathOf(count), pathOf(4 * count));
    }
    RDFinalize();
}

TEST_F(MetafileImport, LoadsByNameAndType) {
    test::WriteFile(dir / "a.emf", Str(test::SampleEmf()));
    test::WriteFile(dir / "b.WMF", Str(test::SampleWmf()));
    struct Case {
        const char* file;
        int32_t type;
        bool byType;
    };
    for (const Case c : {Case{"a.emf", 10, false}, Case{"b.WMF", 9, false}, Case{"a.emf", 10, true}}) {
        SCOPED_TRACE(c.file);
        finishes = 0;
        Image().Allocate(3, 3, rd8g);
        if (c.byType) io.LoadFromFileFormat(W(dir / c.file), c.type);
        else io.LoadFromFile(W(dir / c.file));
        EXPECT_FALSE(io.Aborting);
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(Image().GetWidth(), 200);
        EXPECT_EQ(Image().GetHeight(), 100);
        EXPECT_EQ(io.Params->FILETYPE, c.type);
        EXPECT_EQ(io.Params->FILENAME, W(dir / c.file));
        EXPECT_TRUE(Image().HasAlphaChannel()) << "loads by name ask for alpha";
    }
}

TEST_F(MetafileImport, DamagedFilesAbortWithOneFinish) {
    std::vector<uint8_t> cut = test::SampleEmf();
    cut[88 + 7] = 0x10; // the first record runs past the end
    test::WmfWriter deep(1500, 1500, 1440);
    for (int i = 0; i < 3000; ++i) deep.Rec(0x001E, {});
    test::EmfWriter tiny(8000, 8000);
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
    };
    const Case cases[] = {
        {"a record past the end", "cut.emf", Str(cut)},
        {"saved states without end", "deep.wmf", Str(deep.Finish())},
        {"not a metafile", "text.wmf", "just some text"},
        {"an empty file", "empty.emf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finishes = 0;
        Image().Allocate(3, 3, rd8g);
        test::WriteFile(dir / c.file, c.bytes);
        EXPECT_NO_THROW(io.LoadFromFile(W(dir / c.file)));
        EXPECT_TRUE(io.Aborting);
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(Image().GetWidth(), 3) << "the image stays as it was";
    }
    finishes = 0;
    EXPECT_THROW(io.LoadFromFile(W(dir / "missing.emf")), EStreamError);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes, 1);
}

// Our picture beside an outside renderer's: the SVG it writes, rasterised.
struct Difference {
    double mean = 0;   // per channel, 0..255
    double farOff = 0; // share of pixels with a channel more than 160 away: more than an antialiased edge
};

// 200-pixel-wide RGBA pictures, leaving out the rectangles in Ignore.
Difference Compare(const std::string& Ours, const std::string& Theirs, const std::vector<RECT>& Ignore) {
    Difference d;
    size_t pixels = 0, far = 0;
    double sum = 0;
    for (size_t i = 0; i < Ours.size() / 4; ++i) {
        const int x = int(i % 200), y = int(i / 200);
        bool skip = false;
        for (const RECT& r : Ignore) skip |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        if (skip) continue;
        ++pixels;
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int diff = std::abs(int(uint8_t(Ours[4 * i + c])) - int(uint8_t(Theirs[4 * i + c])));
            sum += diff;
            worst = std::max(worst, diff);
        }
        far += worst > 160;
    }
    d.mean = sum / double(pixels * 3);
    d.farOff = double(far) / double(pixels);
    return d;
}

TEST_F(MetafileImport, PicturesAgreeWithOutsideRenderers) {
    const std::string rsvg = "/usr/bin/rsvg-convert";
    if (!test::HaveProgram(rsvg) || !test::HaveConvert()) GTEST_SKIP() << "rsvg-convert and convert are needed";
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        std::string tool;         // writes the SVG: %1 the metafile, %2 the SVG
        std::vector<RECT> ignore; // what the renderer leaves out
    };
    const Case cases[] = {
        {"sample.emf", test::SampleEmf(), "/usr/bin/emf2svg-conv -i %1 -o %2", {}},
        // wmf2svg draws no clip and places bitmaps apart; its SVG lacks the xlink namespace.
        {"sample.wmf",
         test::SampleWmf(),
         "cd " + test::ShellQuote(dir.Path()) +
             " && /usr/bin/wmf2svg -o %2 %1 && sed -i 's|<svg |<svg "
             "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" |' %2",
         {{100, 50, 200, 60}, {100, 60, 120, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string program =
            c.tool.find("emf2svg") != std::string::npos ? "/usr/bin/emf2svg-conv" : "/usr/bin/wmf2svg";
        if (!test::HaveProgram(program)) {
            ADD_FAILURE() << program << " is needed (scripts/setup installs it)";
            continue;
        }
        const std::string meta = dir / c.file, svg = meta + ".svg", png = meta + ".png";
        test::WriteFile(meta, Str(c.bytes));
        std::string command = c.tool;
        for (size_t at; (at = command.find("%1")) != std::string::npos;) command.replace(at, 2, test::ShellQuote(meta));
        for (size_t at; (at = command.find("%2")) != std::string::npos;) command.replace(at, 2, test::ShellQuote(svg));
        ASSERT_EQ(test::RunCommand(command + " >/dev/null 2>&1").ExitCode, 0) << command;
        ASSERT_EQ(test::RunCommand(rsvg + " -w 200 -h 100 -b white -o " + test::ShellQuote(png) + " " +
                                   test::ShellQuote(svg) + " 2>/dev/null")
                      .ExitCode,
                  0);
        const std::string theirs = test::ToolRGBA(png);
        ASSERT_EQ(theirs.size(), size_t(200 * 100 * 4));

        io.SetBackground(clWhite);
        io.LoadFromFile(W(meta));
        ASSERT_FALSE(io.Aborting);
        Image().RemoveAlphaChannel(false, clWhite);
        const std::string ours = test::BitmapRGBA(Image());
        ASSERT_EQ(ours.size(), theirs.size());
        const Difference d = Compare(ours, theirs, c.ignore);
        EXPECT_LT(d.mean, 6.0) << "mean difference per channel";
        EXPECT_LT(d.farOff, 0.02) << "share of pixels far off";
    }
}

} // namespace
} // namespace tess
