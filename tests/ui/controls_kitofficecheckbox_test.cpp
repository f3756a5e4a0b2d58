// The office check box and radio button headless: which inputs toggle, and
// when OnClick fires (once, after the change; never for a change from code),
// anchors in the caption, radio groups by parent and GroupIndex.

#include "ui/controls/kitofficecheckbox.h"
#include "ui/controls/kitofficeradiobutton.h"

#include "platform/classlib/extctrls.h"
#include "platform/classlib/parentbackground.h"
#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/ui/fake_theme.h"
#include "ui/controls/kitofficeglyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

class KitOfficeCheckBox : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(300, 200);
        C = new TKitOfficeCheckBox(F);
        C->SetBounds(10, 10, 150, 20);
        C->SetCaption("&Use Color Matrix");
        C->SetParent(F);
        C->OnClick = [this](TObject*) { Log.push_back(C->GetChecked() ? "click on" : "click off"); };
        Application->ProcessMessages();
    }
    void Click(int Button = 0) {
        InjectClick(C->GetHandle(), 30, 8, Button);
        Application->ProcessMessages();
    }
    TForm* F = nullptr;
    TKitOfficeCheckBox* C = nullptr;
    std::vector<std::string> Log;
};

TEST_F(KitOfficeCheckBox, ClicksFollowTheChangeAndCodeDoesNotClick) {
    using Log_t = std::vector<std::string>;
    C->SetChecked(true);
    EXPECT_TRUE(C->GetChecked());
    C->SetChecked(false);
    EXPECT_EQ(Log, Log_t{}) << "a change from code fires nothing";

    Click();
    EXPECT_TRUE(C->GetChecked()) << "the first click focuses and toggles";
    EXPECT_EQ(Log, Log_t{"click on"});
    Click(1);
    EXPECT_FALSE(C->GetChecked()) << "the right button toggles a focused box too";
    Key(VK_SPACE, U' ');
    EXPECT_TRUE(C->GetChecked());
    EXPECT_EQ(Log, (Log_t{"click on", "click off", "click on"}));

    Log.clear();
    InjectKey(VK_MENU, true);
    Key('U', U'u');
    InjectKey(VK_MENU, false);
    Application->ProcessMessages();
    EXPECT_FALSE(C->GetChecked()) << "the accelerator toggles";
    EXPECT_EQ(Log, Log_t{"click off"});

    Log.clear();
    C->ReadOnly = true;
    Click();
    EXPECT_FALSE(C->GetChecked()) << "read-only keeps its state";
    EXPECT_EQ(Log, Log_t{"click off"}) << "but still clicks";
}

TEST_F(KitOfficeCheckBox, GrayedReadsUncheckedAndTogglesToChecked) {
    C->SetState(TCheckBoxState::cbGrayed);
    EXPECT_FALSE(C->GetChecked());
    C->Toggle();
    EXPECT_EQ(C->GetState(), TCheckBoxState::cbChecked);
    EXPECT_TRUE(Log.empty());
}

TEST_F(KitOfficeCheckBox, ReturnIsTabMovesTheFocus) {
    auto* next = new TKitOfficeCheckBox(F);
    next->SetBounds(10, 40, 150, 20);
    next->SetParent(F);
    C->ReturnIsTab = true;
    C->SetFocus();
    Application->ProcessMessages();
    Key(VK_RETURN, U'\r');
    EXPECT_TRUE(next->Focused());
}

TEST_F(KitOfficeCheckBox, AWebAnchorOpensAndDoesNotToggle) {
    std::vector<std::string> opened;
    C->URLOpener = [&](const std::string& A) { opened.push_back(A); };
    C->SetCaption("<A href=\"https://example.org\">site</A>");
    C->SetFocus();
    Application->ProcessMessages();
    InjectClick(C->GetHandle(), 20, 10);
    Application->ProcessMessages();
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org"});
    EXPECT_FALSE(C->GetChecked());
    EXPECT_TRUE(Log.empty());
}

TEST_F(KitOfficeCheckBox, RadioButtonsExcludeWithinParentAndGroup) {
    auto* panel = new TPanel(F);
    panel->SetBounds(0, 100, 300, 100);
    panel->SetParent(F);
    std::vector<TKitOfficeRadioButton*> r;
    for (int i = 0; i < 4; ++i) {
        auto* b = new TKitOfficeRadioButton(F);
        b->SetBounds(170, 10 + 22 * i, 120, 20);
        b->SetParent(i < 3 ? static_cast<TWinControl*>(F) : panel);
        r.push_back(b);
    }
    r[3]->SetChecked(true);
    int clicks = 0;
    r[1]->OnClick = [&](TObject*) { ++clicks; };
    r[0]->SetChecked(true);
    r[1]->SetChecked(true);
    EXPECT_FALSE(r[0]->GetChecked());
    EXPECT_TRUE(r[1]->GetChecked());
    EXPECT_FALSE(r[2]->GetChecked());
    EXPECT_TRUE(r[3]->GetChecked()) << "another parent is another group";
    EXPECT_EQ(clicks, 1) << "checking from code clicks";
    r[2]->SetGroupIndex(1);
    r[2]->SetChecked(true);
    EXPECT_TRUE(r[1]->GetChecked()) << "another GroupIndex is another group";
    // A click on an unfocused, unchecked button checks it on the press (no
    // click) and clicks once on the release.
    clicks = 0;
    r[1]->SetChecked(false);
    InjectClick(r[1]->GetHandle(), 30, 8);
    Application->ProcessMessages();
    EXPECT_TRUE(r[1]->GetChecked());
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST_F(KitOfficeCheckBox, PaintsOverTheParentsBackground) {
    F->SetColor(clYellow);
    C->SetChecked(true);
    F->Repaint();
    C->Repaint();
    HDC dc = GetDC(C->GetHandle());
    EXPECT_EQ(GetPixel(dc, 145, 17), 0x00FFFFu) << "the parent's colour shows through";
    EXPECT_EQ(GetPixel(dc, 0, 4), 0x7F7F7Fu) << "the glyph's frame";
    EXPECT_EQ(GetPixel(dc, 6, 11), 0x202020u) << "the tick";
    C->SetChecked(false);
    C->Repaint();
    EXPECT_EQ(GetPixel(dc, 6, 11), 0xFFFFFFu) << "no tick";
    ReleaseDC(C->GetHandle(), dc);
    // The parent's drawing lands in any DC with the control's origin.
    TBitmap under;
    under.SetSize(150, 20);
    under.GetCanvas()->GetBrush()->SetColor(clBlack);
    under.GetCanvas()->FillRect({0, 0, 150, 20});
    PaintParentBackground(C, under.GetCanvas()->GetHandle());
    EXPECT_EQ(under.GetCanvas()->GetPixels(145, 17), clYellow);
}

TEST(KitOfficeVersions, TheCommonControlsCarryAVersionAndOtherFilesNone) {
    EXPECT_EQ(kitoffice::GetFileVersion("COMCTL32.DLL") >> 16, 6);
    EXPECT_EQ(kitoffice::GetFileVersion("comctl32.dll") >> 16, 6) << "any case";
    EXPECT_EQ(kitoffice::GetFileVersion("/usr/lib/libc.so.6"), -1);
}

TEST_F(KitOfficeCheckBox, TheVersionProbeAndAnActiveStyleDecideTheThemedGlyph) {
    EXPECT_FALSE(C->IsThemedLook()) << "Themed is off";
    C->SetThemed(true);
    EXPECT_FALSE(C->IsThemedLook()) << "no visual style here";
    {
        test::TFakeTheme inactive(false);
        EXPECT_FALSE(C->IsThemedLook());
    }
    test::TFakeTheme theme;
    EXPECT_TRUE(C->IsThemedLook());
    C->SetChecked(true);
    C->Repaint();
    ASSERT_FALSE(theme.Draws.empty());
    const test::TThemeDraw& d = theme.Draws.back();
    EXPECT_EQ(d.Class, L"button");
    EXPECT_EQ(d.Part, 3) << "the check box part";
    EXPECT_EQ(d.State, 5) << "checked, normal";
    EXPECT_EQ(d.Rect.left, 0);
    EXPECT_EQ(d.Rect.top, 4);
    EXPECT_EQ(d.Rect.right - d.Rect.left, 16);
    EXPECT_EQ(theme.Closed, int(theme.Draws.size())) << "each opening is closed";
    HDC dc = GetDC(C->GetHandle());
    EXPECT_EQ(GetPixel(dc, 8, 12), test::TFakeTheme::PartColour) << "the themed glyph, not the drawn one";
    ReleaseDC(C->GetHandle(), dc);
    C->SetEnabled(false);
    C->Repaint();
    EXPECT_EQ(theme.Draws.back().State, 8) << "checked, disabled";
    C->SetChecked(false);
    C->Repaint();
    EXPECT_EQ(theme.Draws.back().State, 4) << "unchecked, disabled";
}

// The pointer over the box turns its glyph hot and back; the box has a
// window of its own, so this is the window layer's enter and leave.
TEST_F(KitOfficeCheckBox, PointerOverTheBoxShowsTheHotGlyph) {
    HWND top = F->GetHandle();
    auto frame = [this] {
        C->Repaint();
        HDC dc = GetDC(C->GetHandle());
        COLORREF c = GetPixel(dc, 0, 4);
        ReleaseDC(C->GetHandle(), dc);
        return c;
    };
    EXPECT_EQ(frame(), 0x7F7F7Fu);
    InjectMouseMove(top, 40, 18);
    Application->ProcessMessages();
    EXPECT_TRUE(C->GetHot());
    EXPECT_EQ(frame(), 0xC08040u) << "the hot frame";
    InjectMouseMove(top, 250, 150);
    Application->ProcessMessages();
    EXPECT_FALSE(C->GetHot());
    EXPECT_EQ(frame(), 0x7F7F7Fu);
    InjectMouseMove(top, 40, 18);
    InjectMouseLeave(top);
    Application->ProcessMessages();
    EXPECT_FALSE(C->GetHot()) << "leaving the form leaves the box";
}

} // namespace
} // namespace tess
