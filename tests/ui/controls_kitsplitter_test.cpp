// The splitter headless: a double click snapping the neighbour to DefaultSize
// (keeping a bottom neighbour's bottom edge), the gradient and hot colours,
// and the style presets.

#include "ui/controls/kitsplitter.h"

#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

class KitSplitter : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(300, 300);
        Bottom = new TPanel(F);
        Bottom->SetHeight(80);
        Bottom->SetAlign(TAlign::alBottom);
        Bottom->SetParent(F);
        S = new TKitSplitter(F);
        S->SetHeight(2);
        S->SetAlign(TAlign::alBottom);
        S->SetParent(F);
        Top = new TPanel(F);
        Top->SetAlign(TAlign::alClient);
        Top->SetParent(F);
        Application->ProcessMessages();
    }
    TForm* F = nullptr;
    TPanel *Top = nullptr, *Bottom = nullptr;
    TKitSplitter* S = nullptr;
};

TEST_F(KitSplitter, DoubleClickSnapsTheNeighbourKeepingItsBottom) {
    ASSERT_EQ(S->FindSizedControl(), Bottom);
    int bottomEdge = Bottom->GetTop() + Bottom->GetHeight();
    S->DblClick();
    EXPECT_EQ(Bottom->GetHeight(), 80) << "DefaultSize 0 changes nothing";
    S->DefaultSize = 120;
    S->DblClick();
    EXPECT_EQ(Bottom->GetHeight(), 120);
    EXPECT_EQ(Bottom->GetTop() + Bottom->GetHeight(), bottomEdge);
    S->OnCanResize = [](TObject*, int&, bool& Accept) { Accept = false; };
    S->DefaultSize = 50;
    S->DblClick();
    EXPECT_EQ(Bottom->GetHeight(), 120) << "a refused size changes nothing";
}

TEST_F(KitSplitter, GradientAcrossTheBarAndHotColours) {
    S->SetHeight(10);
    Application->ProcessMessages();
    auto probe = [&](int Y) {
        F->Repaint();
        HDC dc = GetDC(F->GetHandle());
        TColor c = GetPixel(dc, 5, S->GetTop() + Y);
        ReleaseDC(F->GetHandle(), dc);
        return c;
    };
    // Overlapping 1-pixel bands: the top row shows the last band starting there.
    EXPECT_GE(probe(0) & 0xFF, 0xF8u) << "white at the top";
    TColor low = probe(8);
    EXPECT_LT(low & 0xFF, 0xFFu);
    EXPECT_GE(low & 0xFF, 0xC0u) << "toward silver";
    S->Perform(CM_MOUSEENTER);
    EXPECT_TRUE(S->GetHot());
    EXPECT_LT(probe(8) & 0xFF, low & 0xFF) << "toward gray while hot";
    S->Perform(CM_MOUSELEAVE);
    EXPECT_FALSE(S->GetHot());
}

TEST_F(KitSplitter, StylePresets) {
    S->ApplyStyle(1);
    EXPECT_EQ(S->GetAppearance()->GetColor(), TColor(0xECE2E1));
    EXPECT_EQ(S->GetAppearance()->GetColorHotTo(), TColor(0x76C1FF));
    S->ApplyStyle(8);
    EXPECT_EQ(S->GetAppearance()->GetColor(), TColor(0xECE2E1)) << "8 changes nothing";
    EXPECT_EQ(S->GetVersion(), "1.1.2.1");
}

} // namespace
} // namespace tess
