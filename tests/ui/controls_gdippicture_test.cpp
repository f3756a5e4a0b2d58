// GDI+ pictures: sizes from file headers, assignment, drawing with a colour
// key, and the picture container.

#include "ui/controls/gdippicture.h"

#include "imaging/core/canvas.h"
#include "imaging/library/startup.h"
#include "platform/gdi/gdi.h"
#include "tests/support/metafilebuilder.h"
#include "tests/support/processfigures.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testsupport.h"
#include "ui/controls/kitimage.h"
#include "ui/html/htmlpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {
using namespace tess::test;

class GdipPicture : public ::testing::Test {
protected:
    void SetUp() override {
        KitSmoothGDIPInitialize();
        RDConnectUnits();
        RDGDIPInitialize();
    }
    void TearDown() override { KitSmoothGDIPFinalize(); }
    std::string Make(const std::string& Name, const std::string& Args) {
        std::string path = Dir / Name;
        EXPECT_EQ(RunCommand("convert " + Args + " " + ShellQuote(path)).ExitCode, 0) << Name;
        return path;
    }
    TempDir Dir;
};

TEST_F(GdipPicture, SizesFromHeadersByExtension) {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
    // One run writes every file; options apply to the writes after them.
    std::string cmd = "convert -size 200x100 xc:red";
    for (const char* name : {"a.jpg", "c.png", "d.bmp", "e.gif", "f.tiff", "h.tif"})
        cmd += " -write " + ShellQuote(Dir / name);
    cmd += " -write " + ShellQuote("png:" + (Dir / "i.xyz"));
    cmd += " -define tiff:endian=msb -write " + ShellQuote(Dir / "g.tiff");
    cmd += " -interlace JPEG " + ShellQuote(Dir / "b.jpeg");
    ASSERT_EQ(RunCommand(cmd).ExitCode, 0);
    struct Case {
        const char* Name;
        int W, H;
    } cases[] = {
        {"a.jpg", 200, 100},
        {"b.jpeg", 200, 100},
        {"c.png", 200, 100},
        {"d.bmp", 200, 100},
        {"e.gif", 200, 100},
        {"f.tiff", 200, 100},
        // Big-endian: the file's byte order is honoured.
        {"g.tiff", 200, 100},
        // Only ".tiff" is read by its header.
        {"h.tif", 0, 0},
        {"i.xyz", 0, 0},
    };
    EXPECT_EQ(ReadFile(Dir / "g.tiff").substr(0, 2), "MM");
    for (auto c : cases) {
        TKitGDIPPicture p;
        int clears = 0, changes = 0;
        p.OnClear = [&](TObject*) { ++clears; };
        p.OnChange = [&](TObject*) { ++changes; };
        p.LoadFromFile(Dir / c.Name);
        EXPECT_FALSE(p.GetEmpty()) << c.Name;
        EXPECT_EQ(p.GetWidth(), c.W) << c.Name;
        EXPECT_EQ(p.GetHeight(), c.H) << c.Name;
        EXPECT_EQ(clears, 1);
        EXPECT_EQ(changes, 1);
    }
}

TEST_F(GdipPicture, HeaderCornerCases) {
    // A lossless frame marker is not read.
    std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC3\x00\x0B\x08\x00\x64\x00\xC8", 17);
    WriteFile(Dir / "lossless.jpg", jpeg);
    TKitGDIPPicture p;
    p.LoadFromFile(Dir / "lossless.jpg");
    EXPECT_FALSE(p.GetEmpty());
    EXPECT_EQ(p.GetWidth(), 0);
    // The same bytes with a baseline marker give the frame's size.
    jpeg[9] = char(0xC0);
    WriteFile(Dir / "baseline.jpg", jpeg);
    p.LoadFromFile(Dir / "baseline.jpg");
    EXPECT_EQ(p.GetWidth(), 200);
    EXPECT_EQ(p.GetHeight(), 100);

    // A PNG wider than 65535 pixels reports the low 16 bits.
    std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\x01\x11\x70\0\0\0\x05", 24);
    WriteFile(Dir / "wide.png", png);
    p.LoadFromFile(Dir / "wide.png");
    EXPECT_EQ(p.GetWidth(), 70000 & 0xFFFF);
    EXPECT_EQ(p.GetHeight(), 5);

    // A top-down BMP (negative height) reports the height's magnitude.
    std::string bmp("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\xC8\0\0\0\x9C\xFF\xFF\xFF", 26);
    WriteFile(Dir / "topdown.bmp", bmp);
    p.LoadFromFile(Dir / "topdown.bmp");
    EXPECT_EQ(p.GetWidth(), 200);
    EXPECT_EQ(p.GetHeight(), 100);

    // Truncated and wrong headers give 0 x 0 without failing.
    for (const char* name : {"t.gif", "t.bmp", "t.tiff", "t.png"}) {
        WriteFile(Dir / name, std::string("GIF89a\x05", 7));
        TKitGDIPPicture q;
        q.LoadFromFile(Dir / name);
        EXPECT_EQ(q.GetWidth(), 0) << name;
        EXPECT_EQ(q.GetHeight(), 0) << name;
    }
    // A TIFF whose directory lies beyond the file.
    WriteFile(Dir / "far.tiff", std::string("II*\0\xFF\xFF\xFF\x7F", 8));
    TKitGDIPPicture far;
    far.LoadFromFile(Dir / "far.tiff");
    EXPECT_EQ(far.GetWidth(), 0);

    // A missing file leaves the picture empty and raises nothing.
    TKitGDIPPicture none;
    none.LoadFromFile(Dir / "missing.png");
    EXPECT_TRUE(none.GetEmpty());
}

TEST_F(GdipPicture, AssignAndStreams) {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
    TGDIPPicture a;
    a.LoadFromFile(Make("a.png", "-size 30x20 xc:red"));
    EXPECT_EQ(a.GetWidth(), 30);
    EXPECT_EQ(a.GetHeight(), 20);

    TGDIPPicture b;
    std::vector<std::string> events;
    b.OnChange = [&](TObject*) { events.push_back("change"); };
    b.OnClear = [&](TObject*) { events.push_back("clear"); };
    b.Assign(&a);
    EXPECT_FALSE(b.GetEmpty());
    EXPECT_EQ(b.GetWidth(), 30);
    events.clear();
    b.Assign(nullptr);
    EXPECT_TRUE(b.GetEmpty());
    EXPECT_EQ(events, (std::vector<std::string>{"change", "clear"}));

    // From a class-library bitmap: stored as BMP bytes.
    TBitmap bmp;
    bmp.SetSize(7, 5);
    TKitGDIPPicture k;
    k.Assign(&bmp);
    EXPECT_FALSE(k.GetEmpty());
    EXPECT_EQ(k.GetWidth(), 7);
    TMemoryStream saved;
    k.SaveToStream(&saved);
    EXPECT_EQ(saved.GetSize(), k.GetDataStream()->GetSize());

    // An empty stream: one class takes it, the other does not.
    TMemoryStream empty;
    TGDIPPicture g;
    g.LoadFromStream(&empty);
    EXPECT_FALSE(g.GetEmpty());
    TKitGDIPPicture kk;
    kk.LoadFromStream(&empty);
    EXPECT_TRUE(kk.GetEmpty());
    // Any other class leaves the picture empty.
    TPen pen;
    kk.Assign(&pen);
    EXPECT_TRUE(kk.GetEmpty());
}

TEST_F(GdipPicture, GDIPDrawKeysTransparentBitmapsOnly) {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
    // Magenta with a green block; the bottom-left pixel (the key) is magenta.
    std::string path = Make("k.bmp", "-size 4x4 xc:magenta -fill lime -draw 'point 1,1' -type truecolor");
    std::vector<uint32_t> px(16 * 16, 0xFFFFFFFF);
    HDC dc = CreateDCForBits(px.data(), 16, 16, 64);
    auto at = [&](int X, int Y) { return px[size_t(Y) * 16 + size_t(X)] & 0xFFFFFF; };
    {
        TKitGDIPPicture p;
        p.LoadFromFile(path);
        p.SetTransparent(true);
        std::unique_ptr<TGPGraphics> g(new TGPGraphics(dc));
        p.GDIPDraw(g.get(), Rect(2, 2, 14, 14)); // natural size with the key
        EXPECT_EQ(at(3, 3), 0x00FF00u);
        EXPECT_EQ(at(2, 2), 0xFFFFFFu);
        EXPECT_EQ(at(8, 8), 0xFFFFFFu);
        EXPECT_EQ(p.PixelDepth, 24);
        EXPECT_FALSE(p.HasAlpha);
    }
    {
        TKitGDIPPicture p;
        p.LoadFromFile(path);
        std::unique_ptr<TGPGraphics> g(new TGPGraphics(dc));
        p.GDIPDraw(g.get(), Rect(0, 0, 16, 16)); // stretched, no key
        EXPECT_EQ(at(15, 15), 0xFF00FFu);
        EXPECT_EQ(at(0, 0), 0xFF00FFu);
    }
    DeleteDC(dc);
}

TEST_F(GdipPicture, DrawOnCanvasStretchesOrKeysBitmaps) {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
    std::string png = Dir / "s.png", bmpFile = Dir / "k.bmp";
    ASSERT_EQ(RunCommand("convert -size 4x4 xc:blue " + ShellQuote(png)).ExitCode, 0);
    ASSERT_EQ(
        RunCommand("convert -size 4x4 xc:magenta -fill lime -draw 'point 1,1' -type truecolor " + ShellQuote(bmpFile))
            .ExitCode,
        0);
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(20, 20);
    TCanvas* c = target.GetCanvas();
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 20, 20));
    TGDIPPicture p;
    p.LoadFromFile(png);
    p.Draw(c, Rect(2, 2, 18, 18)); // stretched
    EXPECT_EQ(ColorToRGB(c->GetPixels(16, 16)), clBlue);
    EXPECT_EQ(ColorToRGB(c->GetPixels(1, 1)), clWhite);
    c->FillRect(Rect(0, 0, 20, 20));
    TGDIPPicture b;
    b.LoadFromFile(bmpFile);
    b.Draw(c, Rect(5, 5, 18, 18)); // natural size, keyed by the corner colour
    EXPECT_EQ(ColorToRGB(c->GetPixels(6, 6)), clLime);
    EXPECT_EQ(ColorToRGB(c->GetPixels(5, 5)), clWhite);
    EXPECT_EQ(ColorToRGB(c->GetPixels(12, 12)), clWhite);
}

TEST_F(GdipPicture, ContainerFindsNamesIgnoringCase) {
    TGDIPPictureContainer c(nullptr);
    EXPECT_EQ(c.GetVersion(), "1.0.0.0");
    TPictureItem* first = c.GetItems()->Add();
    first->Name = "Logo";
    first->Tag = 1;
    TPictureItem* second = c.GetItems()->Add();
    second->Name = "LOGO";
    EXPECT_EQ(c.PictureByName("logo"), first->GetPicture());
    EXPECT_EQ(c.PictureByName("other"), nullptr);
    TPictureItem copy(nullptr);
    copy.Assign(first);
    EXPECT_EQ(copy.Name, "Logo");
    EXPECT_EQ(copy.Tag, 1);
    EXPECT_THROW(copy.Assign(nullptr), EInvalidCast);
}

// ---- Pictures the image library reads: TIFF and metafiles

// The same 200 x 100 picture in each form the two classes decode beside PNG
// and JPEG: TIFF (8 and 16 bits a sample, either byte order) and the two
// metafile forms. Each gave 0 x 0 and drew nothing.
struct LibraryPicture {
    std::string Name;
    std::vector<uint8_t> Bytes;
    // Colours at chosen points of the picture at its natural size.
    std::vector<std::pair<TPoint, TColor>> Colours;
};

std::vector<LibraryPicture> LibraryPictures(const TempDir& Dir) {
    std::vector<LibraryPicture> out;
    // Red on the left half, blue on the right.
    const std::vector<std::pair<TPoint, TColor>> halves = {{{20, 50}, clRed}, {{180, 50}, clBlue}};
    for (const char* options : {"-depth 8", "-depth 16 -define tiff:endian=msb"}) {
        const std::string path = Dir / "halves.tif";
        EXPECT_EQ(RunCommand("/usr/bin/convert -size 100x100 xc:red -size 100x100 xc:blue +append " +
                             std::string(options) + " " + ShellQuote(path))
                      .ExitCode,
                  0);
        const std::string bytes = ReadFile(path);
        out.push_back({std::string("TIFF ") + options, {bytes.begin(), bytes.end()}, halves});
    }
    // The sample metafiles: a yellow box framed in blue, a red ellipse and a
    // bitmap whose top-left quarter is red, on a white ground.
    const std::vector<std::pair<TPoint, TColor>> drawn = {
        {{50, 50}, clYellow}, {{120, 30}, clRed}, {{104, 64}, clRed}, {{5, 95}, clWhite}};
    out.push_back({"EMF", SampleEmf(), drawn});
    out.push_back({"WMF", SampleWmf(), drawn});
    return out;
}

TEST_F(GdipPicture, TiffAndMetafilesHaveTheirSizeAndDraw) {
    if (!HaveProgram("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(200, 100);
    TCanvas* c = target.GetCanvas();
    std::vector<uint32_t> px(200 * 100);
    HDC dc = CreateDCForBits(px.data(), 200, 100, 800);
    for (const LibraryPicture& file : LibraryPictures(Dir)) {
        SCOPED_TRACE(file.Name);
        TMemoryStream in;
        in.Write(file.Bytes.data(), int64_t(file.Bytes.size()));
        TGDIPPicture plain;
        TKitGDIPPicture kit;
        for (TGDIPPictureData* p : std::initializer_list<TGDIPPictureData*>{&plain, &kit}) {
            SCOPED_TRACE(p == &plain ? "TGDIPPicture" : "TKitGDIPPicture");
            p->LoadFromStream(&in);
            EXPECT_FALSE(p->GetEmpty());
            EXPECT_EQ(p->GetWidth(), 200);
            EXPECT_EQ(p->GetHeight(), 100);
            c->GetBrush()->SetColor(clGray);
            c->FillRect(Rect(0, 0, 200, 100));
            p->Draw(c, Rect(0, 0, 200, 100));
            for (const auto& [at, colour] : file.Colours)
                EXPECT_EQ(ColorToRGB(c->GetPixels(at.x, at.y)), colour) << at.x << ", " << at.y;
        }
        std::fill(px.begin(), px.end(), 0xFF808080u);
        std::unique_ptr<TGPGraphics> g(new TGPGraphics(dc));
        kit.GDIPDraw(g.get(), Rect(0, 0, 200, 100));
        g.reset();
        for (const auto& [at, colour] : file.Colours) {
            const uint32_t c = uint32_t(colour);
            EXPECT_EQ(px[size_t(at.y) * 200 + size_t(at.x)] & 0xFFFFFF,
                      ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF))
                << at.x << ", " << at.y;
        }
    }
    DeleteDC(dc);
}

// ---- Bounds of a decode, each in a process of its own

// What decoding one picture cost in a child of this process.
struct PictureLoad {
    bool Reported = false, Empty = true;
    int Width = 0;
    double Seconds = 0;
    int64_t PeakBytes = 0;
    test::MachineCharge Charge;
};

// Bytes loaded from a stream by a picture of the class Make gives, in a child.
PictureLoad LoadPictureInChild(const std::function<std::unique_ptr<TGraphic>()>& Make,
                               const std::vector<uint8_t>& Bytes) {
    return test::RunInChild<PictureLoad>([&] {
        PictureLoad r;
        std::unique_ptr<TGraphic> picture = Make();
        TMemoryStream in;
        in.Write(Bytes.data(), int64_t(Bytes.size()));
        in.SetPosition(0);
        test::ResetPeak();
        const int64_t before = test::StatusBytes("VmRSS");
        const double start = test::ProcessSeconds();
        try {
            picture->LoadFromStream(&in);
        } catch (const Exception&) {
            // A refused picture raises from a stream load; the bounds are what count.
        }
        r.Seconds = test::ProcessSeconds() - start;
        r.PeakBytes = test::StatusBytes("VmHWM") - before;
        r.Empty = picture->GetEmpty() || picture->GetWidth() == 0;
        r.Width = picture->GetWidth();
        if (r.Seconds > 2.0) r.Charge = test::MeasureMachineCharge(r.PeakBytes);
        r.Reported = true;
        return r;
    });
}

// A GIF of a 1 x 1 screen whose frame claims 20000 x 20000 (150 KB) took 3-6 s
// and 397 MB in each picture class, and 65535 x 65535 (1.6 MB) 37-48 s and
// 4.2 GB: the frame's buffer was made whole and all its codes spelt out. Each
// ends within max(2 s, 1.5 x (1 s + 40 ns a byte)) and 300 MB plus twice its
// size; the small one shows its one pixel.
TEST_F(GdipPicture, AGifFrameIsDecodedOnlyWhereItsScreenShowsIt) {
    namespace bombs = test::bombs;
    struct File {
        const char* Name;
        std::vector<uint8_t> Bytes;
        bool Loads;
    } files[] = {
        {"20000 x 20000 in 150 KB", bombs::GifOfFrames(1, 1, {{20000, 20000, bombs::GifLzwOfMostPixels(150000)}}),
         true},
        // One column shown on every row: each row's codes are stepped over but one.
        {"20000 x 20000 in 1.6 MB over a 1 x 20000 screen",
         bombs::GifOfFrames(1, 20000, {{20000, 20000, bombs::GifLzwOfMostPixels(1600000)}}), true},
        {"65535 x 65535 in 1.6 MB", bombs::GifOfFrames(1, 1, {{65535, 65535, bombs::GifLzwOfMostPixels(1600000)}}),
         false},
    };
    struct Kind {
        const char* Name;
        std::function<std::unique_ptr<TGraphic>()> Make;
    } kinds[] = {
        {"TGDIPPicture", [] { return std::make_unique<TGDIPPicture>(); }},
        {"THTMLPicture", [] { return std::make_unique<html::THTMLPicture>(); }},
        {"TKitImage", [] { return std::make_unique<TKitImage>(); }},
    };
    for (const File& f : files)
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(f.Name) + " in " + k.Name);
            const PictureLoad r = LoadPictureInChild(k.Make, f.Bytes);
            ASSERT_TRUE(r.Reported);
            if (f.Loads) {
                EXPECT_EQ(r.Width, 1);
            }
            std::printf("[ bounds   ] %s in %s: %s in %.3g s, %lld MB\n", f.Name, k.Name,
                        r.Empty ? "refused" : "loaded", r.Seconds, (long long)(r.PeakBytes >> 20));
            if (!kOptimised) continue;
            const double seconds = std::max(2.0, 1.5 * (1.0 + 40e-9 * double(f.Bytes.size())));
            EXPECT_LT(r.Charge.Judged(r.Seconds), seconds);
            EXPECT_LT(r.PeakBytes, (int64_t(300) << 20) + 2 * int64_t(f.Bytes.size()));
        }
}

// A JPEG of 6.4 MB of empty segments took 2.95 s to give its size by its
// header: a seek a segment. Read through a buffer it costs its bytes, and
// its frame marker at the end is still found.
TEST_F(GdipPicture, AJpegHeaderOfManySegmentsIsReadThroughABuffer) {
    auto emptySegments = [](size_t Count) {
        std::string b("\xFF\xD8", 2);
        b.reserve(Count * 4 + 32);
        for (size_t i = 0; i < Count; ++i) b.append("\xFF\xFE\x00\x02", 4);
        b.append("\xFF\xC0\x00\x0B\x08\x00\x64\x00\xC8\x01\x01\x11\x00", 13);
        return b;
    };
    const std::string path = Dir / "segments.jpg";
    WriteFile(path, emptySegments(1600000));
    struct Read {
        bool Reported = false;
        int W = 0, H = 0;
        double Seconds = 0;
    };
    const Read r = test::RunInChild<Read>([&] {
        Read out;
        const double start = test::ProcessSeconds();
        TKitGDIPPicture p;
        p.LoadFromFile(path);
        out.Seconds = test::ProcessSeconds() - start;
        out.W = p.GetWidth(), out.H = p.GetHeight();
        out.Reported = true;
        return out;
    });
    ASSERT_TRUE(r.Reported);
    EXPECT_EQ(r.W, 200);
    EXPECT_EQ(r.H, 100);
    std::printf("[ bounds   ] 6.4 MB of empty JPEG segments: size read in %.3g s\n", r.Seconds);
    if (kOptimised) {
        EXPECT_LT(r.Seconds, 1.5 * (1.0 + 40e-9 * 6.4e6) / 2);
    }
}

} // namespace
} // namespace tess
