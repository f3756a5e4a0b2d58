// Valid pictures of 24 megapixels, written by the outside tools, load through
// the component (one load, every picture it holds counted together) and equal
// what those tools decode: a reader that keeps a second copy, an alpha
// channel or a layer beside its image must not trip the load's limits.

#include "imaging/core/bitmap.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/view/layer.h"
#include "imaging/view/rododuzview.h"
#include "platform/sys/stream.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/bytewriter.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/rastertools.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tess {
namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// 256 colours (so that a GIF keeps them all), varied enough that no coding
// packs them to nothing; Shift gives another picture of the same kind.
std::string SourcePpm(int Shift = 0) {
    std::string out = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    out.reserve(out.size() + size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int v = (x / 7 + y / 5 + Shift) & 15, w = (x / 13 ^ y / 3) & 15;
            out += char(v * 16), out += char(w * 16), out += char((v * 16 + w) & 0xFF);
        }
    return out;
}

std::string PnmRGBA(const test::Pnm& P) {
    std::string out;
    out.reserve(size_t(P.Width) * P.Height * 4);
    for (int y = 0; y < P.Height; ++y)
        for (int x = 0; x < P.Width; ++x) {
            for (int c = 0; c < 3; ++c) out += char(P.Sample(x, y, P.Channels == 3 ? c : 0));
            out += char(255);
        }
    return out;
}

bool RunQuietly(const std::string& CommandLine) {
    return test::RunCommand(CommandLine + " >/dev/null 2>&1").ExitCode == 0;
}

class LargePictures : public test::ControlsTest {
protected:
    void SetUp() override {
        test::ControlsTest::SetUp();
        RDInitialize();
        if (!test::HaveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
        test::WriteFile(FDir / "in.ppm", SourcePpm());
    }
    void TearDown() override {
        RDFinalize();
        test::ControlsTest::TearDown();
    }
    test::TempDir FDir;
};

struct TFormatCase {
    const char* File;
    const char* Make;   // writes {out} from {in}
    const char* Decode; // the tool that decodes it: ImageMagick, djpeg or opj_decompress
};

const TFormatCase kFormats[] = {
    {"lzw.tif", "/usr/bin/convert {in} -compress lzw {out}", "convert"},
    {"packbits.tif", "/usr/bin/convert {in} -compress rle {out}", "convert"},
    {"a.png", "/usr/bin/convert {in} {out}", "convert"},
    {"a.bmp", "/usr/bin/convert {in} {out}", "convert"},
    {"a.gif", "/usr/bin/convert {in} {out}", "convert"},
    {"a.pcx", "/usr/bin/convert {in} {out}", "convert"},
    {"a.tga", "/usr/bin/convert {in} {out}", "convert"},
    {"a.ppm", "/usr/bin/convert {in} {out}", "convert"},
    {"a.psd", "/usr/bin/convert {in} {out}", "convert"},
    {"a.jpg", "/usr/bin/cjpeg -quality 90 -outfile {out} {in}", "djpeg"},
    {"a.jp2", "/usr/bin/opj_compress -i {in} -o {out}", "opj_decompress"},
};

void PrintTo(const TFormatCase& C, std::ostream* Out) { *Out << C.File; }

class EachFormat : public LargePictures, public ::testing::WithParamInterface<TFormatCase> {};

TEST_P(EachFormat, At24MegapixelsEqualsTheOutsideTools) {
    const TFormatCase& c = GetParam();
    const std::string path = FDir / c.File, quoted = test::ShellQuote(path);
    std::string make = c.Make;
    const std::string tool = make.substr(0, make.find(' '));
    if (!test::HaveProgram(tool)) GTEST_SKIP() << tool << " is missing";
    make.replace(make.find("{in}"), 4, test::ShellQuote(FDir / "in.ppm"));
    make.replace(make.find("{out}"), 5, quoted);
    ASSERT_TRUE(RunQuietly(make));
    TRododUzIO io(nullptr);
    io.LoadFromFile(test::Wide(path));
    ASSERT_FALSE(io.Aborting) << io.GetLoadFailReason();
    ASSERT_EQ(io.GetRDBitmap()->GetWidth(), kWidth);
    ASSERT_EQ(io.GetRDBitmap()->GetHeight(), kHeight);
    std::string expected;
    // ImageMagick keeps a bottom-up TGA's rows in file order unless asked to orient them.
    if (std::string(c.Decode) == "convert") expected = test::ToolRGBA(path, 0, "-auto-orient");
    else if (std::string(c.Decode) == "djpeg")
        expected = PnmRGBA(test::ParsePnm(test::RunCommand("/usr/bin/djpeg -pnm " + quoted).Output));
    else {
        const test::CommandResult r = test::RunCommand("/usr/bin/opj_decompress -i " + quoted + " -o " +
                                                       test::ShellQuote(FDir / "back.ppm") + " 2>&1");
        ASSERT_EQ(r.ExitCode, 0) << r.Output;
        expected = PnmRGBA(test::ParsePnm(test::ReadFile(FDir / "back.ppm")));
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*io.GetRDBitmap()), expected));
}

INSTANTIATE_TEST_SUITE_P(LargePictures, EachFormat, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<TFormatCase>& Info) {
                             std::string name = Info.param.File;
                             for (char& ch : name)
                                 if (ch == '.') ch = '_';
                             return name;
                         });

// Three pages of 24 megapixels joined by the TIFF tools: the last loads as
// ImageMagick reads it, the walk past the others costing nothing.
TEST_F(LargePictures, AMultiPageTiffLoadsItsLastPage) {
    if (!test::HaveProgram("/usr/bin/tiffcp")) GTEST_SKIP() << "tiffcp is missing";
    for (int page = 0; page < 3; ++page) {
        test::WriteFile(FDir / "p.ppm", SourcePpm(page * 5));
        ASSERT_TRUE(RunQuietly("/usr/bin/convert " + test::ShellQuote(FDir / "p.ppm") + " -compress lzw " +
                               test::ShellQuote(FDir / ("p" + std::to_string(page) + ".tif"))));
    }
    const std::string multi = FDir / "multi.tif";
    ASSERT_TRUE(RunQuietly("/usr/bin/tiffcp " + test::ShellQuote(FDir / "p0.tif") + " " +
                           test::ShellQuote(FDir / "p1.tif") + " " + test::ShellQuote(FDir / "p2.tif") + " " +
                           test::ShellQuote(multi)));
    TRododUzIO io(nullptr);
    io.Params->SetImageIndex(2);
    io.LoadFromFile(test::Wide(multi));
    ASSERT_FALSE(io.Aborting) << io.GetLoadFailReason();
    EXPECT_EQ(io.Params->TIFF_IMAGECOUNT, 3);
    EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*io.GetRDBitmap()), test::ToolRGBA(multi, 2)));
}

// An uncompressed TIFF of 24 megapixels whose strip holds half its rows: it
// loads, the rows it lacks black; a third of them is refused.
TEST_F(LargePictures, ATiffCutAtHalfLoads) {
    test::bombs::DataFloorScope floor(test::kDataRuleFloor);
    const std::string source = SourcePpm();
    const size_t pixels = source.size() - size_t(kWidth) * kHeight * 3;
    for (const auto& [rows, loads] : {std::pair{kHeight / 2, true}, {kHeight / 3, false}}) {
        SCOPED_TRACE(rows);
        test::ByteWriter w(false);
        w.Put({'I', 'I', 42, 0});
        w.U32(8);
        const uint32_t entries[][3] = {{256, 4, kWidth}, {257, 4, kHeight}, {258, 3, 8},
                                       {259, 3, 1},      {262, 3, 2},       {273, 4, 0},
                                       {277, 3, 3},      {278, 4, kHeight}, {279, 4, uint32_t(kWidth) * kHeight * 3}};
        const uint32_t dataAt = 8 + 2 + 12 * 9 + 4 + 6;
        w.U16(9);
        for (const auto& e : entries) {
            w.U16(uint16_t(e[0]));
            w.U16(uint16_t(e[1]));
            w.U32(e[0] == 258 ? 3 : 1);
            w.U32(e[0] == 273 ? dataAt : e[0] == 258 ? 8 + 2 + 12 * 9 + 4 : e[2]);
        }
        w.U32(0);
        w.Put({8, 0, 8, 0, 8, 0});
        std::string file(w.Bytes.begin(), w.Bytes.end());
        file.append(source, pixels, size_t(kWidth) * 3 * size_t(rows));
        test::WriteFile(FDir / "cut.tif", file);
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(FDir / "cut.tif"));
        ASSERT_EQ(io.Aborting, !loads) << io.GetLoadFailReason();
        if (!loads) continue;
        TRDBitmap& b = *io.GetRDBitmap();
        for (int y : {0, rows - 1})
            for (int x : {0, 1234, kWidth - 1}) {
                const size_t at = pixels + (size_t(y) * kWidth + size_t(x)) * 3;
                const TRGB c = b.GetPixelRGB(x, y);
                EXPECT_EQ(std::string({char(c.R), char(c.G), char(c.B)}), source.substr(at, 3));
            }
        EXPECT_EQ(b.GetPixelRGB(kWidth - 1, rows), TRGB{});
        EXPECT_EQ(b.GetPixelRGB(0, kHeight - 1), TRGB{});
    }
}

// A PSD of three real layers of 4000 x 3000 over a 24-megapixel picture loads
// every layer into a layered view, each as ImageMagick reads it.
TEST_F(LargePictures, APsdOfAFewRealLayersLoadsThemAll) {
    const std::string in = test::ShellQuote(FDir / "in.ppm");
    const std::string psd = FDir / "layers.psd";
    std::string command = "/usr/bin/convert " + in;
    for (int i = 0; i < 3; ++i)
        command += " \\( " + in + " -crop 4000x3000+" + std::to_string(500 * i) + "+" + std::to_string(300 * i) +
                   " -repage +" + std::to_string(600 * i) + "+" + std::to_string(400 * i) + " \\)";
    ASSERT_TRUE(RunQuietly(command + " " + test::ShellQuote(psd)));
    TForm* form = ShownForm(240, 200);
    auto* view = new TRododUzView(form);
    view->SetBounds(0, 0, 200, 160);
    view->SetParent(form);
    TRododUzIO* io = view->GetIO();
    io->Params->PSD_LOADLAYERS = true;
    io->Params->PSD_REPLACELAYERS = true;
    io->LoadFromFile(test::Wide(psd));
    ASSERT_FALSE(io->Aborting) << io->GetLoadFailReason();
    ASSERT_EQ(view->LayersCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TRDLayer* l = view->Layers(i);
        EXPECT_EQ(l->PosX, 600 * i);
        EXPECT_EQ(l->PosY, 400 * i);
        EXPECT_EQ(l->Bitmap->GetWidth(), 4000);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*l->Bitmap), test::ToolRGBA(psd, i + 1)));
    }
}

// Crops of the picture, Side x Side at (Step * I, 0) for I below Count, as
// PPM files ImageMagick writes; their paths.
std::vector<std::string> Crops(const test::TempDir& Dir, int Count, int Side, int Step) {
    std::vector<std::string> crops;
    for (int i = 0; i < Count; ++i) {
        crops.push_back(Dir / ("crop" + std::to_string(i) + ".ppm"));
        const std::string geometry = std::to_string(Side) + "x" + std::to_string(Side) + "+" + std::to_string(Step * i);
        EXPECT_TRUE(RunQuietly("/usr/bin/convert " + test::ShellQuote(Dir / "in.ppm") + " -crop " + geometry +
                               "+0 +repage " + test::ShellQuote(crops.back())));
    }
    return crops;
}

// A layers file of three real layers of 4000 x 4000, as PNG files and as
// deflated raw records, loads every layer into a layered view, each as
// ImageMagick reads it.
TEST_F(LargePictures, ALayersFileOfAFewRealLayersLoadsThemAll) {
    const std::vector<std::string> crops = Crops(FDir, 3, 4000, 1000);
    std::vector<std::string> expected;
    TForm* form = ShownForm(240, 200);
    auto* source = new TRododUzView(form);
    source->SetParent(form);
    for (int i = 0; i < 3; ++i) {
        if (i > 0) source->LayersAdd();
        source->GetIO()->LoadFromFile(test::Wide(crops[size_t(i)]));
        ASSERT_FALSE(source->GetIO()->Aborting) << source->GetIO()->GetLoadFailReason();
        expected.push_back(test::ToolRGBA(crops[size_t(i)]));
    }
    for (const int encoding : {8, -1}) {
        SCOPED_TRACE(encoding);
        const std::string file = FDir / "layers.lyr";
        {
            TFileStream out(file, fmCreate);
            source->LayersSaveToStream(&out, encoding);
        }
        auto* view = new TRododUzView(form);
        view->SetParent(form);
        view->GetIO()->LoadFromFile(test::Wide(file));
        ASSERT_FALSE(view->GetIO()->Aborting) << view->GetIO()->GetObjectsFailReason();
        ASSERT_EQ(view->LayersCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*view->GetLayerBitmap(i)), expected[size_t(i)])) << i;
        delete view;
    }
}

// An objects file of three real pictures of 3000 x 3000 loads each picture
// as ImageMagick reads it.
TEST_F(LargePictures, AnObjectsFileOfAFewRealPicturesLoadsThemAll) {
    const std::vector<std::string> crops = Crops(FDir, 3, 3000, 1500);
    TForm* form = ShownForm(240, 200);
    auto* source = new TRododUzVect(form);
    source->SetParent(form);
    source->SetShareBitmaps(false);
    for (int i = 0; i < 3; ++i) {
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(crops[size_t(i)]));
        ASSERT_FALSE(io.Aborting) << io.GetLoadFailReason();
        TRDVectObject o;
        o.Kind = vokBitmap;
        o.X1 = 100 * i, o.Y1 = 0, o.X2 = 100 * i + 2999, o.Y2 = 2999;
        source->SetObjBitmap(source->AddObjectRecord(o), io.GetRDBitmap());
    }
    const std::string file = FDir / "pictures.rdv";
    {
        TFileStream out(file, fmCreate);
        source->SaveToStreamRDV(&out);
    }
    auto* view = new TRododUzVect(form);
    view->SetParent(form);
    view->GetIO()->LoadFromFile(test::Wide(file));
    ASSERT_FALSE(view->GetIO()->Aborting) << view->GetIO()->GetObjectsFailReason();
    ASSERT_EQ(view->GetObjectsCount(), 3);
    EXPECT_EQ(view->GetRDBitmap()->GetWidth(), 200 + 3000);
    for (int i = 0; i < 3; ++i) {
        TRDBitmap* b = view->GetSharedBitmap(view->GetObjRecord(i)->BitmapIndex);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), test::ToolRGBA(crops[size_t(i)]))) << i;
    }
}

} // namespace
} // namespace tess
