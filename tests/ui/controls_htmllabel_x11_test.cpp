// The HTML label on a real X server: a bold, red, anchored and listed caption
// shows its colours on screen, read back with ImageMagick's import.

#include "ui/controls/htmllabel.h"

#include "tests/platform/x11_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tess {
namespace {

struct TRgb {
    int R, G, B;
};

// A binary PPM (P6) as rows of pixels; empty on anything else.
std::vector<TRgb> ReadPpm(const std::string& Bytes, int& W, int& H) {
    int maxval = 0, used = 0;
    W = H = 0;
    if (std::sscanf(Bytes.c_str(), "P6 %d %d %d%n", &W, &H, &maxval, &used) != 3 || maxval != 255) return {};
    size_t at = size_t(used) + 1;
    if (Bytes.size() < at + size_t(W) * H * 3) return {};
    std::vector<TRgb> px(size_t(W) * H);
    for (size_t i = 0; i < px.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(&Bytes[at + 3 * i]);
        px[i] = {p[0], p[1], p[2]};
    }
    return px;
}

class HtmlLabelX11 : public test::X11Test {
protected:
    void SetUp() override {
        NeedsXdotool = false;
        X11Test::SetUp();
    }
};

TEST_F(HtmlLabelX11, CaptionColoursOnScreen) {
    if (!test::HaveProgram("import")) GTEST_SKIP() << "ImageMagick missing";
    TForm* f = ShownForm("HTML label", 60, 60, 420, 160);
    f->SetColor(clWhite);
    auto* l = new htmllabel::THTMLTextLabel(f);
    l->SetBounds(10, 10, 400, 120);
    l->GetFont()->SetName("DejaVu Sans");
    l->GetFont()->SetSize(16);
    l->GetFont()->SetColor(clBlack);
    l->SetHTMLText("<B>Bold</B> <FONT color=\"#FF0000\">Red</FONT> <A href=\"x\">Link</A><UL><LI>Item</UL>");
    l->SetParent(f);
    f->Repaint();
    PumpUntil([] { return false; }, 300);
    TPoint origin = l->ClientToScreen({0, 0});
    test::TempDir dir;
    std::string shot = dir / "shot.ppm";
    RunPumping("import -window root -crop 400x120+" + std::to_string(origin.x) + "+" + std::to_string(origin.y) +
               " -depth 8 " + test::ShellQuote("ppm:" + shot));
    int w = 0, h = 0;
    auto px = ReadPpm(test::ReadFile(shot), w, h);
    ASSERT_EQ(w, 400);
    ASSERT_EQ(h, 120);
    ASSERT_EQ(px.size(), size_t(w) * h);
    int red = 0, blue = 0, black = 0, lowerBlack = 0;
    int lineHeight = 0;
    {
        TBitmap m;
        m.SetSize(1, 1);
        m.GetCanvas()->SetFont(l->GetFont());
        lineHeight = m.GetCanvas()->TextHeight("gh");
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            TRgb c = px[size_t(y) * w + x];
            if (c.R > 180 && c.G < 80 && c.B < 80) ++red;
            if (c.B > 180 && c.R < 80 && c.G < 80) ++blue;
            if (c.R < 60 && c.G < 60 && c.B < 60) (y < lineHeight ? black : lowerBlack)++;
        }
    EXPECT_GT(red, 40) << "the red font run";
    EXPECT_GT(blue, 40) << "the anchor in its colour";
    EXPECT_GT(black, 80) << "the bold run";
    EXPECT_GT(lowerBlack, 20) << "the list item on a line of its own";
}

} // namespace
} // namespace tess
