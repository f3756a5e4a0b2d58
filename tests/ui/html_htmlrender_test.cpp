// The caption renderer with real fonts: wrapping, tags that never split a
// word, sub- and superscript room, hidden text, anchors across lines, the
// measure-only cut-off, drawing colours, and the plain-text conversion.

#include "ui/html/htmlrender.h"

#include "platform/classlib/imglist.h"
#include "ui/html/htmlpicture.h"

#include <gtest/gtest.h>

#include <memory>

namespace tess {
namespace {

class HtmlRender : public ::testing::Test {
protected:
    void SetUp() override {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(400, 300);
        C = Bmp.GetCanvas();
        C->GetBrush()->SetColor(clWhite);
        C->FillRect(Rect(0, 0, 400, 300));
        C->GetFont()->SetName("DejaVu Sans");
        C->GetFont()->SetSize(12);
        C->GetFont()->SetColor(clBlack);
        Gh = C->TextHeight("gh");
    }
    int W(const std::string& S) { return C->TextWidth(S); }
    THTMLRenderOutput Measure(const std::string& Text, TRect Bounds, bool MeasureOnly = true) {
        THTMLRenderOptions o;
        o.MeasureOnly = MeasureOnly;
        o.HitTest = !MeasureOnly;
        THTMLRenderOutput out;
        HTMLRenderText(C, Text, Bounds, o, out);
        return out;
    }
    THTMLRenderOutput Paint(const std::string& Text, TRect Bounds, THTMLRenderOptions o = {}) {
        THTMLRenderOutput out;
        HTMLRenderText(C, Text, Bounds, o, out);
        return out;
    }
    // Pixels in the rectangle that are not white.
    int Inked(TRect R, TColor Near = clNone) {
        int n = 0;
        for (int y = R.top; y < R.bottom; ++y)
            for (int x = R.left; x < R.right; ++x) {
                uint32_t c = uint32_t(C->GetPixels(x, y));
                if (c == 0xFFFFFF) continue;
                if (Near == clNone) {
                    ++n;
                    continue;
                }
                int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
                int nr = Near & 255, ng = (Near >> 8) & 255, nb = (Near >> 16) & 255;
                if (std::abs(r - nr) < 60 && std::abs(g - ng) < 60 && std::abs(b - nb) < 60) ++n;
            }
        return n;
    }
    TBitmap Bmp;
    TCanvas* C = nullptr;
    int Gh = 0;
};

TEST_F(HtmlRender, EmptyText) {
    THTMLRenderOptions o;
    THTMLRenderOutput out;
    out.AnchorHref = "kept";
    EXPECT_FALSE(HTMLRenderText(C, "", Rect(0, 0, 100, 100), o, out));
    EXPECT_EQ(out.ExtentX, 0);
    EXPECT_EQ(out.ExtentY, Gh);
    EXPECT_EQ(out.AnchorCount, 0);
    EXPECT_EQ(out.HotIndex, -1);
    EXPECT_EQ(out.AnchorHref, "kept") << "the caller's anchor is never cleared";
}

TEST_F(HtmlRender, WrapsAtBlanksWithoutTheTrailingBlank) {
    // One word wide: the working rectangle starts one pixel in.
    TRect r = Rect(0, 0, W("aaa ") + 1, 200);
    auto out = Measure("aaa bbb", r);
    EXPECT_EQ(out.ExtentY, 2 * Gh);
    EXPECT_EQ(out.ExtentX, W("aaa") + 2);
    auto one = Measure("aaa bbb", Rect(0, 0, 300, 200));
    EXPECT_EQ(one.ExtentY, Gh);
    EXPECT_EQ(one.ExtentX, W("aaa bbb") + 2);
}

TEST_F(HtmlRender, TagsNeverSplitAWord) {
    int narrow = W("ab");
    auto out = Measure("a<B>b</B>c", Rect(0, 0, narrow, 200));
    EXPECT_EQ(out.ExtentY, Gh) << "the word stays whole on one line";
}

TEST_F(HtmlRender, SubAndSuperscriptMakeRoom) {
    struct Case {
        const char* Text;
        int Height;
    } cases[] = {
        {"x", Gh},
        {"<SUB>x</SUB>", Gh + Gh / 4},
        {"<SUP>x</SUP>", Gh + Gh / 4},
        {"a<SUB>x</SUB><SUP>y</SUP>", Gh + 2 * (Gh / 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Measure(c.Text, Rect(0, 0, 300, 200)).ExtentY, c.Height);
    }
}

TEST_F(HtmlRender, HiddenTextIsPlainButTakesNoWidth) {
    auto out = Measure("ab<Z>secret</Z>", Rect(0, 0, 300, 200));
    EXPECT_EQ(out.ExtentX, W("ab") + 2);
    EXPECT_EQ(out.PlainText, "absecret");
}

TEST_F(HtmlRender, FlagsOpenedOnALineDoNotReachBackInTheDrawingPass) {
    // "<Z>" opens and stays open: the text before it must still be drawn.
    Paint("WWWW<Z>hidden", Rect(0, 0, 300, 100));
    EXPECT_GT(Inked(Rect(0, 0, W("WWWW"), Gh)), 20);
    EXPECT_EQ(Inked(Rect(W("WWWW") + 2, 0, 300, Gh)), 0) << "hidden text is not drawn";
    // "<SH>" likewise: no grey shadow left of the tag.
    C->FillRect(Rect(0, 0, 400, 300));
    THTMLRenderOptions o;
    o.ShadowColor = clRed;
    o.ShadowOffset = 2;
    Paint("WWWW<SH>XX", Rect(0, 0, 300, 100), o);
    EXPECT_EQ(Inked(Rect(0, 0, W("WWWW") - 2, Gh + 4), clRed), 0);
    EXPECT_GT(Inked(Rect(W("WWWW"), 0, 300, Gh + 4), clRed), 5);
}

TEST_F(HtmlRender, AnchorAcrossLinesGivesItsHotRectangle) {
    std::string text = "aaa <A href=\"target\">bbb ccc</A>";
    // Room for "aaa bbb " (run widths may round a pixel above the whole), not for "ccc".
    TRect r = Rect(0, 0, W("aaa bbb ") + 4, 200);
    auto m = Measure(text, r);
    ASSERT_EQ(m.ExtentY, 2 * Gh);
    EXPECT_EQ(m.AnchorCount, 1);
    // Over "ccc" on the second line.
    THTMLRenderOptions o;
    o.HitTest = true;
    o.MouseX = 1 + W("c");
    o.MouseY = Gh + Gh / 2;
    THTMLRenderOutput out;
    EXPECT_TRUE(HTMLRenderText(C, text, r, o, out));
    EXPECT_EQ(out.AnchorHref, "target");
    EXPECT_EQ(out.HotIndex, 1);
    EXPECT_EQ(out.HotRect.left, 1) << "the part on the second line starts at the line's left";
    EXPECT_EQ(out.HotRect.top, Gh);
    EXPECT_EQ(out.HotRect.bottom, 2 * Gh);
    EXPECT_EQ(out.HotRect.right, 1 + W("ccc"));
    // Over "aaa": no anchor, although "ccc" below lies at that x.
    o.MouseX = 2;
    o.MouseY = Gh / 2;
    THTMLRenderOutput miss;
    EXPECT_FALSE(HTMLRenderText(C, text, r, o, miss));
    EXPECT_EQ(miss.AnchorHref, "");
    EXPECT_EQ(miss.HotIndex, -1);
}

TEST_F(HtmlRender, MeasureOnlyMeasuresEveryLinePaintingStopsAtTheBottom) {
    std::string text = "one<BR>two<BR>three<BR>four<BR>five";
    TRect r = Rect(0, 0, 300, 2 * Gh + 2);
    EXPECT_EQ(Measure(text, r).ExtentY, 5 * Gh);
    auto painted = Paint(text, r);
    EXPECT_LT(painted.ExtentY, 5 * Gh);
    EXPECT_GE(painted.ExtentY, 2 * Gh);
    EXPECT_EQ(Inked(Rect(0, 3 * Gh, 300, 300)), 0) << "nothing drawn below the rectangle";
}

TEST_F(HtmlRender, AlignmentAndIndent) {
    struct Case {
        const char* Text;
        int Left; // first inked column, from the left edge of the rectangle
    } cases[] = {
        {"<P align=\"right\">ab</P>", 200 - W("ab")},
        {"<P align=\"center\">ab</P>", 1 + (199 - W("ab")) / 2},
        {"<P indent=\"30\">ab</P>", 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        C->GetBrush()->SetColor(clWhite);
        C->FillRect(Rect(0, 0, 400, 300));
        Paint(c.Text, Rect(0, 0, 200, 100));
        int first = -1;
        for (int x = 0; x < 200 && first < 0; ++x)
            if (Inked(Rect(x, 0, x + 1, Gh))) first = x;
        EXPECT_NEAR(first, c.Left, 2);
    }
    // A right-aligned line wider than the rectangle keeps to the left.
    C->FillRect(Rect(0, 0, 400, 300));
    Paint("<P align=\"right\">WWWWWWWWWWWWWWWWWWWW</P>", Rect(0, 0, 40, 100));
    EXPECT_GT(Inked(Rect(0, 0, 6, Gh)), 0);
}

TEST_F(HtmlRender, ColoursOfTags) {
    C->GetFont()->SetSize(20);
    int gh = C->TextHeight("gh");
    Paint("<FONT color=\"#FF0000\">MMM</FONT> <B>MMM</B>", Rect(0, 0, 400, 100));
    EXPECT_GT(Inked(Rect(0, 0, 60, gh), clRed), 30);
    C->FillRect(Rect(0, 0, 400, 300));
    THTMLRenderOptions o;
    o.URLColor = clBlue;
    Paint("<A href=\"x\">MMM</A>", Rect(0, 0, 400, 100), o);
    EXPECT_GT(Inked(Rect(0, 0, 60, gh + 2), clBlue), 30);
    // Highlight: text on the highlight colour.
    C->FillRect(Rect(0, 0, 400, 300));
    Paint("<HI>MMM</HI>", Rect(0, 0, 400, 100));
    EXPECT_GT(Inked(Rect(0, 0, 60, gh), ColorToRGB(clHighlight)), 100);
    // The canvas comes back as it went in.
    EXPECT_EQ(C->GetFont()->GetColor(), clBlack);
    EXPECT_EQ(C->GetFont()->GetStyle(), 0u);
    EXPECT_EQ(C->GetBrush()->GetColor(), clWhite);
}

TEST_F(HtmlRender, PicturesTakeRoomOnlyWhenTheyExist) {
    TImageList images(nullptr);
    images.SetWidth(16);
    images.SetHeight(16);
    TBitmap cell;
    cell.SetPixelFormat(pf24bit);
    cell.SetSize(16 * 5, 16);
    cell.GetCanvas()->GetBrush()->SetColor(clRed);
    cell.GetCanvas()->FillRect(Rect(0, 0, 80, 16));
    images.Add(&cell, nullptr);
    ASSERT_EQ(images.GetCount(), 5);
    THTMLRenderOptions o;
    o.MeasureOnly = true;
    o.Images = &images;
    struct Case {
        const char* Text;
        int ExtentX;
    } cases[] = {
        {"<IMG src=\"IDX:7\">ab", W("ab") + 2},
        {"<IMG src=\"IDX:2\">ab", 16 + W("ab") + 2},
        {"<IMG src=\"nosuch\">ab", W("ab") + 2},
        {"<IMG src=\"http://x.invalid/a.png\">ab", W("ab") + 2},
    };
    html::THTMLPictureCache cache;
    o.PictureCache = &cache;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        THTMLRenderOutput out;
        HTMLRenderText(C, c.Text, Rect(0, 0, 300, 100), o, out);
        EXPECT_EQ(out.ExtentX, c.ExtentX);
    }
    ASSERT_EQ(cache.GetCount(), 1);
    EXPECT_TRUE(cache.PictureAt(0)->GetEmpty()) << "a web address is never fetched";
    EXPECT_EQ(cache.PictureAt(0)->GetSource(), "http://x.invalid/a.png");
    // Drawn: the image list's red cell at the pen position.
    o.MeasureOnly = false;
    THTMLRenderOutput out;
    HTMLRenderText(C, "<IMG src=\"IDX:1\">", Rect(0, 0, 300, 100), o, out);
    EXPECT_GT(Inked(Rect(1, 0, 17, 16), clRed), 200);
}

TEST_F(HtmlRender, ListsAndLineBreaksEndLines) {
    struct Case {
        const char* Text;
        int Lines;
    } cases[] = {
        {"a<BR>b", 2}, {"a<HR>b", 2},     {"<UL><LI>a<LI>b</UL>", 3},
        {"a</P>b", 2}, {"a<B>b</B>c", 1}, {"a<", 1},
        {"a<b", 1},    {"a\r\nb", 2},     {"<BOLD>x", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Measure(c.Text, Rect(0, 0, 300, 200)).ExtentY, c.Lines * Gh);
    }
}

TEST(HtmlPlainText, Conversion) {
    struct Case {
        const char* In;
        const char* Out;
    } cases[] = {
        {"Line<br>two<Z>hidden</Z><B>x</B>", "Line\r\ntwox"},
        {"a<b", "a<b"},
        {"a<z>b", "ab"}, // an unclosed hidden tag stays, then goes as a tag
        {"<hr>x<z>y</z>", "\r\nx"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.In);
        std::string plain = "old";
        HTMLToPlainText(c.In, plain);
        EXPECT_EQ(plain, c.Out);
    }
}

} // namespace
} // namespace tess
