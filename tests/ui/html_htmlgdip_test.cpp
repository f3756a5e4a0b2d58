// The caption renderer on a GDI+ surface: the extent rule, sub- and
// superscripts that keep the text level, backgrounds that paint no area,
// pictures from the GDI+ container, sources it does not load, and anchors.

#include "ui/html/htmlgdip.h"

#include "platform/sys/stream.h"
#include "ui/controls/gdippicture.h"
#include "ui/controls/gdipwrappers.h"

#include <gtest/gtest.h>

#include <memory>

namespace tess {
namespace {

class HtmlGdip : public ::testing::Test {
protected:
    void SetUp() override {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(400, 200);
        Clear();
        G = std::make_unique<TGPGraphics>(Bmp.GetCanvas()->GetHandle());
        Font.SetName("DejaVu Sans");
        Font.SetSize(12);
        Font.SetColor(clBlack);
        Gh = G->MeasureTextHeight("gh", &Font);
    }
    void Clear() {
        Bmp.GetCanvas()->GetBrush()->SetColor(clWhite);
        Bmp.GetCanvas()->FillRect(Rect(0, 0, 400, 200));
    }
    THTMLRenderOutput Render(const std::string& Text, THTMLRenderOptions O = {}, TRect R = Rect(0, 0, 400, 200)) {
        THTMLRenderOutput out;
        HTMLRenderText(G.get(), &Font, Text, R, O, out, &Pictures);
        return out;
    }
    THTMLRenderOutput Measure(const std::string& Text, int LineSpacing = 0) {
        THTMLRenderOptions o;
        o.MeasureOnly = true;
        o.LineSpacing = LineSpacing;
        return Render(Text, o);
    }
    TColor At(int X, int Y) { return TColor(ColorToRGB(Bmp.GetCanvas()->GetPixels(X, Y))); }
    // The first and last rows holding a dark pixel between columns X0 and X1.
    std::pair<int, int> InkRows(int X0, int X1) {
        int first = -1, last = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = X0; x < X1; ++x) {
                TColor c = At(x, y);
                if ((c & 0xFF) < 128 && ((c >> 8) & 0xFF) < 128) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
            }
        return {first, last};
    }
    int Count(TRect R, TColor Want) {
        int n = 0;
        for (int y = R.top; y < R.bottom; ++y)
            for (int x = R.left; x < R.right; ++x) n += At(x, y) == Want;
        return n;
    }

    TBitmap Bmp;
    std::unique_ptr<TGPGraphics> G;
    TFont Font;
    TGDIPPictureContainer Pictures{nullptr};
    int Gh = 0;
};

TEST_F(HtmlGdip, SpacingGoesBetweenLinesAndTheExtentGainsTwo) {
    struct Case {
        const char* Text;
        int Spacing, Want;
    };
    const Case cases[] = {
        {"one line", 2, Gh + 2},
        {"one<BR>two", 2, 2 * Gh + 2 + 2},
        {"one<BR>two", 0, 2 * Gh + 2},
        {"", 2, Gh + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Measure(c.Text, c.Spacing).ExtentY, c.Want);
    }
}

TEST_F(HtmlGdip, SubscriptMakesTheLineTallerButKeepsTheTextLevel) {
    EXPECT_EQ(Measure("H<SUB>2</SUB>O").ExtentY, Gh + Gh / 2 + 2) << "half the height, not a quarter";
    EXPECT_EQ(Measure("x<SUP>2</SUP>").ExtentY, Gh + Gh / 2 + 2);
    Render("HH<SUB>H</SUB>");
    // Both parts drawn from the same top: "H" and its subscript "H" cover the same rows.
    int w = Measure("HH").ExtentX;
    auto plain = InkRows(0, w / 2);
    auto sub = InkRows(w, w + w / 2);
    ASSERT_GE(plain.first, 0);
    ASSERT_GE(sub.first, 0);
    EXPECT_EQ(sub.first, plain.first);
    EXPECT_EQ(sub.second, plain.second);
}

TEST_F(HtmlGdip, ParagraphColoursPaintNothingAndFontColoursFillBehindRuns) {
    Render("<P BGCOLOR=\"#FF0000\">text</P>");
    EXPECT_EQ(Count(Rect(0, 0, 400, 40), clRed), 0);
    EXPECT_EQ(At(300, Gh / 2), clWhite) << "no band across the line";
    Clear();
    Render("<BODY BGCOLOR=\"#FF0000\">text");
    EXPECT_EQ(At(300, Gh / 2), clWhite) << "the body colour fills no area";
    EXPECT_GT(Count(Rect(0, 0, 100, Gh + 2), clRed), 20) << "but it is the background of the text";
    Clear();
    Render("<FONT BGCOLOR=\"#0000FF\">text</FONT>");
    EXPECT_GT(Count(Rect(0, 0, 100, Gh + 2), clBlue), 20);
    EXPECT_EQ(At(300, Gh / 2), clWhite);
}

TEST_F(HtmlGdip, PicturesComeFromTheContainerUnscaledAndRemoteSourcesShowNothing) {
    TBitmap src;
    src.SetPixelFormat(pf24bit);
    src.SetSize(20, 10);
    src.GetCanvas()->GetBrush()->SetColor(clRed);
    src.GetCanvas()->FillRect(Rect(0, 0, 20, 10));
    TMemoryStream bytes;
    src.SaveToStream(&bytes);
    bytes.SetPosition(0);
    TPictureItem* item = Pictures.GetItems()->Add();
    item->Name = "dot";
    item->GetPicture()->LoadFromStream(&bytes);

    auto plain = Measure("<IMG SRC=\"dot\">");
    EXPECT_EQ(plain.ExtentX, 20 + 2);
    auto sized = Measure("<IMG SRC=\"dot\" WIDTH=\"30\" HEIGHT=\"40\">");
    EXPECT_EQ(sized.ExtentX, 30 + 2);
    EXPECT_EQ(sized.ExtentY, 40 + 2);
    Render("<IMG SRC=\"dot\">");
    EXPECT_EQ(At(10, 5), clRed);
    for (const char* source : {"RES://dot", "http://host/dot.png", "missing"}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(Measure(std::string("a<IMG SRC=\"") + source + "\">b").ExtentX, Measure("ab").ExtentX);
    }
}

TEST_F(HtmlGdip, AnchorsAreHitAndTheCallersFontIsKept) {
    std::string text = "go <A HREF=\"there\">here</A>";
    THTMLRenderOptions o;
    o.HitTest = true;
    o.MouseX = Measure("go here").ExtentX - 6;
    o.MouseY = Gh / 2;
    auto hit = Render(text, o);
    EXPECT_EQ(hit.AnchorHref, "there");
    EXPECT_EQ(hit.AnchorCount, 1);
    o.MouseX = 3;
    EXPECT_EQ(Render(text, o).AnchorHref, "");
    Render("<B><FONT FACE=\"Serif\" COLOR=\"#FF0000\" SIZE=\"20\">x");
    EXPECT_EQ(Font.GetName(), "DejaVu Sans");
    EXPECT_EQ(Font.GetSize(), 12);
    EXPECT_EQ(Font.GetColor(), clBlack);
    EXPECT_EQ(Font.GetStyle(), TFontStyles{});
}

TEST_F(HtmlGdip, TheErrorMarkIsRedUnderTheRun) {
    Render("<E>wrong</E>");
    int w = Measure("wrong").ExtentX;
    EXPECT_GT(Count(Rect(0, Gh - 5, w, Gh + 1), clRed), 4);
}

TEST(HtmlGdipNoSurface, NothingWithoutGraphicsOrFont) {
    THTMLRenderOutput out;
    TFont f;
    EXPECT_FALSE(HTMLRenderText(nullptr, &f, "<A HREF=\"x\">a</A>", Rect(0, 0, 10, 10), {}, out));
    EXPECT_EQ(out.AnchorCount, 0);
}

} // namespace
} // namespace tess
