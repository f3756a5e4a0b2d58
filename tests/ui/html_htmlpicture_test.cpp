// The renderer's pictures: HIMETRIC sizes of decoded files, "RES://" and
// "file://" sources, web addresses never fetched, GIF frame scanning on
// whole and truncated data, the cache and the container, and shell icons
// drawn through the renderer.

#include "ui/html/htmlpicture.h"

#include "imaging/core/canvas.h"
#include "imaging/library/startup.h"
#include "platform/classlib/dataresources.h"
#include "platform/classlib/olepicture.h"
#include "platform/shell/sysicons.h"
#include "tests/support/metafilebuilder.h"
#include "tests/support/testsupport.h"
#include "ui/html/htmlrender.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using html::THTMLPicture;
using namespace tess::test;

class HtmlPicture : public ::testing::Test {
protected:
    void SetUp() override {
        RDConnectUnits();
        RDGDIPInitialize();
    }
    std::string MakePng(const std::string& Name, int W, int H) {
        std::string path = Dir / Name;
        EXPECT_EQ(
            RunCommand("convert -size " + std::to_string(W) + "x" + std::to_string(H) + " xc:red " + ShellQuote(path))
                .ExitCode,
            0);
        return path;
    }
    TempDir Dir;
};

TEST_F(HtmlPicture, DecodedFilesHaveTheirHimetricSize) {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
    std::string png = MakePng("a.png", 30, 12);
    THTMLPicture p;
    p.LoadFromFile(png);
    ASSERT_FALSE(p.GetEmpty());
    EXPECT_EQ(p.GetWidth(), 30);
    EXPECT_EQ(p.GetHeight(), 12);
    EXPECT_EQ(p.CountFrames(), -1);
    EXPECT_EQ(p.AnimationWidth(), 30) << "not a GIF: the natural size";
    TMemoryStream s;
    s.LoadFromFile(png);
    s.SetPosition(0);
    std::unique_ptr<IPicture> ole;
    ASSERT_EQ(OleLoadPicture(&s, 0, false, ole), S_OK);
    LONG w = 0;
    ole->get_Width(&w);
    EXPECT_EQ(w, PixelsToHimetric(30));
    EXPECT_EQ(w, 794);
    // A missing or bad file leaves the picture empty and raises nothing.
    THTMLPicture bad;
    bad.LoadFromFile(Dir / "missing.png");
    EXPECT_TRUE(bad.GetEmpty());
    WriteFile(Dir / "bad.png", "\x89PNG garbage");
    bad.LoadFromFile(Dir / "bad.png");
    EXPECT_TRUE(bad.GetEmpty());
    TMemoryStream junk;
    junk.Write("junk", 4);
    junk.SetPosition(0);
    EXPECT_THROW(bad.LoadFromStream(&junk), Exception);
    EXPECT_TRUE(bad.GetEmpty());
}

TEST_F(HtmlPicture, SourcesByKind) {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
    std::string png = MakePng("b.png", 8, 6);
    RegisterDataResource("PIC", [&] {
        std::string bytes = ReadFile(png);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }());
    RegisterDataResource("BROKEN", {1, 2, 3});
    struct Case {
        std::string Source;
        bool Loaded;
        bool Remembered;
    } cases[] = {
        {"RES://PIC", true, true},
        {"res://pic", true, true},
        {"RES://BROKEN", false, true},
        {"RES://NONE", false, true},
        {"file://" + png, true, true},
        {"FILE://" + png, true, true},
        {"http://x.invalid/a.png", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source);
        THTMLPicture p;
        p.Asynchronous = false;
        EXPECT_NO_THROW(p.LoadFromSource(c.Source));
        EXPECT_EQ(!p.GetEmpty(), c.Loaded);
        EXPECT_EQ(p.GetSource() == c.Source, c.Remembered);
    }
    // Asynchronous: a download would start; none does, nothing is remembered.
    THTMLPicture web;
    web.LoadFromSource("http://x.invalid/b.png");
    EXPECT_TRUE(web.GetEmpty());
    EXPECT_TRUE(web.GetDownloadBusy());
    EXPECT_EQ(web.GetSource(), "");
    // Through the renderer: the good resource takes its room, the broken one
    // none, and the paint raises nothing.
    TBitmap bmp;
    bmp.SetSize(50, 20);
    html::THTMLPictureCache cache;
    THTMLRenderOptions o;
    o.PictureCache = &cache;
    THTMLRenderOutput out;
    EXPECT_NO_THROW(HTMLRenderText(bmp.GetCanvas(), "<IMG src=\"RES://BROKEN\"><IMG src=\"RES://PIC\">",
                                   Rect(0, 0, 50, 20), o, out));
    EXPECT_EQ(out.ExtentX, 8 + 2);
    EXPECT_EQ(cache.GetCount(), 2);
    UnregisterDataResource("PIC");
    UnregisterDataResource("BROKEN");
}

// A GIF shell: header, logical screen 100 x 50, then frames of a graphic
// control extension and an image descriptor at (Left, Top) with a stub body.
std::string Gif(int Frames) {
    std::string g = "GIF89a";
    g += std::string("\x64\x00\x32\x00\x00\x00\x00", 7);
    for (int i = 0; i < Frames; ++i) {
        g += std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
        char d[10] = {0x2C, char(10 * (i + 1)), 0, char(5 * (i + 1)), 0, 20, 0, 10, 0, 0};
        g += std::string(d, 10);
        g += std::string("\x02\x02\x44\x01\x00", 5);
    }
    return g + ";";
}

TEST_F(HtmlPicture, GifFramesAreCountedAndClampedOnAnyData) {
    THTMLPicture p;
    TMemoryStream s;
    std::string g = Gif(2);
    s.Write(g.data(), int64_t(g.size()));
    s.SetPosition(0);
    p.ReadData(&s);
    EXPECT_TRUE(p.HasGIFSignature());
    EXPECT_EQ(p.CountFrames(), 2);
    p.SetFrame(9);
    EXPECT_EQ(p.GetFrame(), 2) << "a frame past the last is clamped";
    EXPECT_FALSE(p.GetEmpty());
    EXPECT_EQ(p.FrameLeft(), 20);
    EXPECT_EQ(p.FrameTop(), 10);
    EXPECT_EQ(p.FrameWidth(), 20);
    EXPECT_EQ(p.FrameHeight(), 10);
    EXPECT_EQ(p.AnimationWidth(), 100) << "the logical screen";
    EXPECT_EQ(p.AnimationHeight(), 50);
    p.SetFrame(0);
    EXPECT_EQ(p.GetFrame(), 1);
    // Every truncation: the scan never reads past the data, and nothing raises from a frame change.
    for (size_t n = 0; n <= g.size(); ++n) {
        SCOPED_TRACE(n);
        THTMLPicture t;
        TMemoryStream cut;
        if (n) cut.Write(g.data(), int64_t(n));
        cut.SetPosition(0);
        try {
            t.ReadData(&cut);
        } catch (const Exception&) {
            EXPECT_TRUE(t.GetEmpty());
        }
        EXPECT_LE(t.CountFrames(), 2);
        EXPECT_NO_THROW(t.SetFrame(2));
        EXPECT_LE(t.GetFrame(), 2);
    }
}

TEST_F(HtmlPicture, ChosenGifFrameIsDrawn) {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
    std::string gif = Dir / "anim.gif";
    // With "-loop 1" each frame's control extension sits right before its image.
    ASSERT_EQ(
        RunCommand("convert -size 20x10 xc:red xc:blue -dispose none -delay 5 -loop 1 " + ShellQuote(gif)).ExitCode, 0);
    THTMLPicture p;
    p.LoadFromFile(gif);
    ASSERT_FALSE(p.GetEmpty());
    ASSERT_EQ(p.CountFrames(), 2);
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(40, 20);
    for (int frame : {1, 2}) {
        SCOPED_TRACE(frame);
        p.SetFrame(frame);
        bmp.GetCanvas()->Draw(0, 0, &p);
        EXPECT_EQ(uint32_t(bmp.GetCanvas()->GetPixels(5, 5)), uint32_t(frame == 1 ? clRed : clBlue));
    }
}

TEST_F(HtmlPicture, CacheAndContainerLookups) {
    html::THTMLPictureCache cache;
    THTMLPicture* a = cache.CreatePicture();
    a->Asynchronous = false;
    a->LoadFromSource("file://a.gif");
    EXPECT_EQ(cache.PictureBySource("file://a.gif"), a);
    EXPECT_EQ(cache.PictureBySource("FILE://a.gif"), nullptr) << "the cache matches case";
    // The first picture of a source is found, as its pictures' sources change.
    auto source = [&](THTMLPicture* P, const std::string& S) {
        P->Asynchronous = false;
        P->LoadFromSource(S);
    };
    THTMLPicture* b = cache.CreatePicture();
    THTMLPicture* c = cache.CreatePicture();
    source(b, "x://1");
    source(c, "file://a.gif");
    EXPECT_EQ(cache.PictureBySource("file://a.gif"), a);
    EXPECT_EQ(cache.PictureBySource("x://1"), b);
    source(a, "x://2");
    EXPECT_EQ(cache.PictureBySource("file://a.gif"), c) << "the next picture of the source";
    EXPECT_EQ(cache.PictureBySource("x://2"), a);
    c->Assign(a);
    source(a, "x://3");
    EXPECT_EQ(cache.PictureBySource("x://2"), c) << "a source taken by assignment";
    THTMLPicture* d = cache.CreatePicture();
    EXPECT_EQ(cache.PictureBySource(""), d) << "a picture not yet given a source";
    source(b, "x://3");
    EXPECT_EQ(cache.PictureBySource("x://3"), a);
    EXPECT_EQ(cache.PictureBySource("x://1"), nullptr);
    cache.FreeAllPictures();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(cache.PictureBySource("x://3"), nullptr);
    html::TPictureContainer box(nullptr);
    auto* item = box.GetItems()->Add();
    item->Name = "LOGO";
    EXPECT_EQ(box.PictureByName("Logo"), item->GetPicture());
    EXPECT_EQ(box.PictureByName("other"), nullptr);
    EXPECT_EQ(box.GetVersion(), "1.0.0.0");
}

TEST_F(HtmlPicture, ShellIconsThroughTheRenderer) {
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(100, 60);
    TCanvas* c = bmp.GetCanvas();
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 100, 60));
    c->GetFont()->SetName("DejaVu Sans");
    THTMLRenderOptions o;
    THTMLRenderOutput out;
    HTMLRenderText(c, "<IMG src=\"SSYS:a.txt\">x", Rect(0, 0, 100, 60), o, out);
    EXPECT_EQ(out.ExtentX, 16 + c->TextWidth("x") + 2);
    int inked = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 1; x < 17; ++x) inked += c->GetPixels(x, y) != clWhite;
    EXPECT_GT(inked, 20);
    HTMLRenderText(c, "<IMG src=\"LSYS:a.txt\">", Rect(0, 0, 100, 60), o, out);
    EXPECT_EQ(out.ExtentX, 32 + 2);
    // With the decoder installed the theme's own PNG is used.
    SHFILEINFO info;
    auto list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfo("a.txt", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
    std::string file = SysIconFile(list, info.iIcon);
    if (!file.empty()) {
        EXPECT_NE(file.find("text-"), std::string::npos) << file;
    }
}

// The system picture loader reads metafiles as it reads bitmaps: both forms
// gave 0 x 0 and drew nothing.
TEST_F(HtmlPicture, MetafilesHaveTheirSizeAndDraw) {
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } files[] = {{"EMF", SampleEmf()}, {"WMF", SampleWmf()}};
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(220, 120);
    TCanvas* c = target.GetCanvas();
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        TMemoryStream in;
        in.Write(f.Bytes.data(), int64_t(f.Bytes.size()));
        in.SetPosition(0);
        THTMLPicture p;
        p.LoadFromStream(&in);
        ASSERT_FALSE(p.GetEmpty());
        EXPECT_EQ(p.GetWidth(), 200);
        EXPECT_EQ(p.GetHeight(), 100);
        EXPECT_EQ(p.AnimationWidth(), 200);
        c->GetBrush()->SetColor(clGray);
        c->FillRect(Rect(0, 0, 220, 120));
        p.Draw(c, Rect(10, 10, 210, 110)); // natural size at the top-left
        EXPECT_EQ(ColorToRGB(c->GetPixels(60, 60)), clYellow) << "the box";
        EXPECT_EQ(ColorToRGB(c->GetPixels(130, 40)), clRed) << "the ellipse";
        EXPECT_EQ(ColorToRGB(c->GetPixels(15, 105)), clWhite) << "the ground";
        EXPECT_EQ(ColorToRGB(c->GetPixels(215, 115)), clGray) << "outside";
    }
}

} // namespace
} // namespace tess
