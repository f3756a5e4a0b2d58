// The reflection label: the per-row opacity, the mirror, when a reflection
// is built (and when nothing is), and the writers' range rules.

#include "ui/controls/kitreflectionlabel.h"

#include "platform/classlib/imglist.h"
#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tess::kitreflection {
namespace {

TEST(KitReflection, RowOpacityFadesLinearlyAndStopsAtTheSize) {
    struct Case {
        int Y, Size, Start, End, Want;
    };
    const Case cases[] = {
        {0, 20, 128, 0, 128}, {10, 20, 128, 0, 64}, {20, 20, 128, 0, 0},
        {39, 20, 128, 0, 0},  {1, 20, 128, 0, 122}, // 121.6
        {0, 0, 128, 0, 0},    {5, 10, 0, 255, 128}, // 127.5 rounds to even
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.Y << " size " << c.Size);
        EXPECT_EQ(ReflectionRowOpacity(c.Y, c.Size, c.Start, c.End), c.Want);
    }
}

TEST(KitReflection, TheMirrorIsFlippedWithEachRowsAlpha) {
    // Three rows: red, green, blue (top first).
    std::vector<TColor> px = {clRed, clRed, clLime, clLime, clBlue, clBlue};
    std::vector<ARGB> m = BuildReflection(px, 2, 3, 20, 128, 0);
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[0], MakeColor(128, 0, 0, 255)) << "the bottom row comes first, at the start opacity";
    EXPECT_EQ(GetGreen(m[2]), 255);
    EXPECT_EQ(GetRed(m[4]), 255);
    EXPECT_LT(GetAlpha(m[4]), GetAlpha(m[2]));
    EXPECT_TRUE(BuildReflection(px, 2, 3, 0, 128, 0) == std::vector<ARGB>(6, 0)) << "size 0: all transparent";
    EXPECT_TRUE(BuildReflection({}, 0, 40, 20, 128, 0).empty()) << "zero width builds nothing";
    EXPECT_TRUE(BuildReflection(px, 2, 4, 20, 128, 0).empty()) << "too few pixels builds nothing";
}

class KitReflectionLabel : public test::ControlsTest {};

TEST_F(KitReflectionLabel, ProcessingLabelBuildsACentredReflectionAndIgnoresBadOpacities) {
    TForm* f = ShownForm(640, 120);
    auto* l = new TKitReflectionLabel(f);
    l->SetBounds(48, 8, 545, 40);
    l->GetFont()->SetName("Tahoma");
    l->GetFont()->SetHeight(-16);
    l->SetHTMLText(R"(<FONT  size="28"  color="#FF0000"><B><P align="center">PROCESSING IMAGES!!!</P></B></FONT>)");
    l->SetParent(f);
    f->Repaint();
    Application->ProcessMessages();
    ASSERT_GT(l->GetTextWidth(), 0);
    ASSERT_GT(l->GetTextHeight(), 0);
    EXPECT_FALSE(l->RebuildPending());
    EXPECT_EQ(l->GetReflectionX(), (545 - l->GetTextWidth()) / 2);
    EXPECT_EQ(l->GetReflectionPixels().size(), size_t(l->GetTextWidth()) * size_t(l->GetTextHeight()));

    l->SetReflectionOpacityStart(256);
    l->SetReflectionOpacityStart(-1);
    EXPECT_EQ(l->GetReflectionOpacityStart(), 128);
    l->SetReflectionOpacityStart(128);
    EXPECT_FALSE(l->RebuildPending()) << "the same value does not rebuild";
    l->SetReflectionAxis(-3);
    EXPECT_FALSE(l->RebuildPending()) << "the axis moves the reflection without rebuilding";
    l->SetReflectionSize(10);
    EXPECT_TRUE(l->RebuildPending());
}

TEST_F(KitReflectionLabel, AnEmptyLabelOfZeroWidthBuildsNothing) {
    TForm* f = ShownForm(200, 100);
    auto* l = new TKitReflectionLabel(f);
    l->SetBounds(0, 0, 0, 40);
    l->SetParent(f);
    f->Repaint();
    Application->ProcessMessages();
    EXPECT_TRUE(l->GetReflectionPixels().empty());
}

// An opaque label fills its colour before the mirror, which then shows.
TEST_F(KitReflectionLabel, AnOpaqueLabelShowsItsReflectionOverItsColour) {
    TForm* f = ShownForm(300, 150);
    auto* l = new TKitReflectionLabel(f);
    l->SetBounds(10, 10, 200, 80);
    l->SetTransparent(false);
    l->SetColor(clWhite);
    l->SetReflectionSize(100);
    l->SetReflectionOpacityStart(255);
    l->SetReflectionOpacityEnd(255);
    l->SetHTMLText(R"(<FONT color="#FF0000">MMMM</FONT>)");
    l->SetParent(f);
    f->Repaint();
    Application->ProcessMessages();
    const int h = l->GetTextHeight();
    ASSERT_GT(h, 10);
    ASSERT_FALSE(l->GetReflectionPixels().empty());
    auto at = [&](int X, int Y) { return GetWindowPixel(f->GetHandle(), 10 + X, 10 + Y); };
    int red = 0;
    for (int y = h + 1; y < std::min(80, 2 * h + l->GetReflectionAxis()); ++y)
        for (int x = 0; x < l->GetTextWidth(); ++x) {
            int64_t c = at(x, y);
            red += (c & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) < 0x80;
        }
    EXPECT_GT(red, 10) << "mirrored red letters below the text";
    EXPECT_EQ(at(l->GetTextWidth() + 20, 5), 0xFFFFFF) << "the label's colour around them";
}

TEST_F(KitReflectionLabel, ANewlyNamedLabelShowsItsName) {
    TForm* f = ShownForm(200, 100);
    auto* l = new TKitReflectionLabel(f);
    l->SetName("Label7");
    EXPECT_EQ(l->JoinedHTMLText(), "Label7");
    l->SetName("Label8");
    EXPECT_EQ(l->JoinedHTMLText(), "Label7") << "a text of its own is kept";
    auto* loaded = new TKitReflectionLabel(f);
    f->BeginLoading();
    loaded->SetName("Label9");
    f->EndLoading();
    EXPECT_EQ(loaded->JoinedHTMLText(), "") << "names read with a window definition are not shown";
}

TEST_F(KitReflectionLabel, AChangeOfTheImageListRebuilds) {
    TForm* f = ShownForm(200, 100);
    auto* l = new TKitReflectionLabel(f);
    l->SetBounds(0, 0, 180, 40);
    l->SetHTMLText("text");
    l->SetParent(f);
    auto* images = new TImageList(f);
    images->SetWidth(8);
    images->SetHeight(8);
    l->SetImages(images);
    f->Repaint();
    Application->ProcessMessages();
    ASSERT_FALSE(l->RebuildPending());
    TBitmap cell;
    cell.SetSize(8, 8);
    images->Add(&cell, nullptr);
    EXPECT_TRUE(l->RebuildPending());
    Application->ProcessMessages();
    EXPECT_FALSE(l->RebuildPending());
    delete images;
    EXPECT_EQ(l->GetImages(), nullptr);
}

} // namespace
} // namespace tess::kitreflection
