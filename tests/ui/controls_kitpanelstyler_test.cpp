// The panel styler: the preset table as the panels receive it, presets that
// accumulate, panels of other stylers left alone, the style numbers, and
// settings that copy rather than keep what they are given.

#include "ui/controls/kitpanelstyler.h"

#include "tests/platform/classlib_fixture.h"
#include "ui/controls/kitpanel.h"

#include <gtest/gtest.h>

#include <memory>

namespace tess {
namespace {

using kitpanel::TShadeType;

class KitPanelStylerTest : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(300, 200);
        S = new TKitPanelStyler(F);
        P = new TKitPanel(F);
        P->SetParent(F);
        P->SetStyler(S);
    }
    TForm* F = nullptr;
    TKitPanelStyler* S = nullptr;
    TKitPanel* P = nullptr;
};

TEST_F(KitPanelStylerTest, PresetsReachThePanels) {
    const TKitPanelSettingsValues& v = S->GetSettings()->Values();
    EXPECT_EQ(S->GetStyle(), TKitPanelStyle::psXP);
    EXPECT_EQ(v.Color, 0xFFFFFF) << "a styler made in code starts with the psXP values";
    EXPECT_EQ(v.ColorTo, 0xE3F0F2);
    struct Case {
        TKitPanelStyle Style;
        TColor Color, ColorTo, ColorMirror, BorderColor;
        bool BorderShadow;
        TColor CollapsColor, CaptionColor, StatusColor;
        TShadeType Shade;
        int ShadeLight;
    } cases[] = {
        {TKitPanelStyle::psFlat, clBtnFace, clNone, clNone, clGray, false, clBtnFace, clHighlight, clBtnFace,
         TShadeType::stNormal, 200},
        {TKitPanelStyle::psKit, 0xFFFFFF, 0xE4E4E4, clNone, clGray, true, clBtnFace, clWhite, 0xDEDEDE,
         TShadeType::stRMetal, 255},
        {TKitPanelStyle::psOffice2003Blue, 0xFDEADA, 0xE4AE88, clNone, clGray, false, clHighlight, 0xD68759, 0xE08F65,
         TShadeType::stNormal, 255},
        {TKitPanelStyle::psOffice2007Luna, 0xFAF1E9, 0xEDD8C7, 0xEDD8C7, 0xFFD2AF, false, clHighlight, 0xFFEFE3,
         0xF7E3D3, TShadeType::stNormal, 255},
        {TKitPanelStyle::psOffice2007Obsidian, 0xCFC6C1, 0xC5BBB4, 0xC5BBB4, 0xFFD2AF, false, clHighlight, 0xB8B8B6,
         0xA19F9E, TShadeType::stNormal, 255},
        {TKitPanelStyle::psOffice2007Silver, 0xF9F5F3, 0xE7DCD5, 0xE7DCD5, 0xFFD2AF, false, clHighlight, 0xF8F7F6,
         0xFAEEEB, TShadeType::stNormal, 255},
        {TKitPanelStyle::psWhidbey, 0xFFFFFF, 0xE3F0F2, clNone, clGray, true, clBtnFace, 0xF3F7F8, 0xE3F0F2,
         TShadeType::stNormal, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Style));
        S->SetStyle(c.Style);
        EXPECT_EQ(P->GetColor(), c.Color);
        EXPECT_EQ(P->GetColorTo(), c.ColorTo);
        EXPECT_EQ(P->GetColorMirror(), c.ColorMirror);
        EXPECT_EQ(P->GetBorderColor(), c.BorderColor);
        EXPECT_EQ(P->GetBorderShadow(), c.BorderShadow);
        EXPECT_EQ(P->CollapsColor, c.CollapsColor);
        EXPECT_EQ(P->GetCaptionBar()->GetColor(), c.CaptionColor);
        EXPECT_EQ(P->GetStatusBar()->GetColor(), c.StatusColor);
        EXPECT_EQ(P->GetCaptionBar()->GetShadeType(), c.Shade);
        // psFlat comes first and leaves the light as the caption had it.
        EXPECT_EQ(P->GetCaptionBar()->GetShadeLight(), c.ShadeLight);
    }
}

TEST_F(KitPanelStylerTest, TheBorderStyleReachesThePanels) {
    S->GetSettings()->Set(&TKitPanelSettingsValues::BorderStyle, TBorderStyle::bsSingle);
    P->ApplySettings(S->GetSettings());
    EXPECT_EQ(P->GetBorderStyle(), TBorderStyle::bsSingle);
    EXPECT_LT(P->GetClientWidth(), P->GetWidth()) << "the border takes its share of the panel";
    S->SetStyle(TKitPanelStyle::psOffice2003Blue);
    EXPECT_EQ(P->GetBorderStyle(), TBorderStyle::bsNone) << "every preset sets none";
    EXPECT_EQ(P->GetClientWidth(), P->GetWidth());
}

TEST_F(KitPanelStylerTest, CustomKeepsAndReapplies) {
    S->SetStyle(TKitPanelStyle::psOffice2007Luna);
    P->SetColor(clRed);
    S->SetStyle(TKitPanelStyle::psCustom);
    EXPECT_EQ(P->GetColor(), 0xFAF1E9) << "the Luna values applied again";
    EXPECT_EQ(S->GetSettings()->GetStatusBar()->GetGradientDirection(), kitpanel::gdVertical);
    S->SetStyle(TKitPanelStyle::psOffice2003Blue);
    EXPECT_EQ(S->GetSettings()->GetStatusBar()->GetGradientDirection(), kitpanel::gdVertical)
        << "a preset that names no direction leaves the last one";

    TKitPanelStyle before = S->GetStyle();
    P->SetColor(clRed);
    S->ApplyStyle(8);
    EXPECT_EQ(S->GetStyle(), before);
    EXPECT_EQ(P->GetColor(), clRed) << "style number 8 does nothing";
    S->ApplyStyle(4);
    EXPECT_EQ(S->GetStyle(), TKitPanelStyle::psOffice2007Luna);
}

TEST_F(KitPanelStylerTest, OnlyItsOwnPanelsAndNotTheCaptionsVisibility) {
    auto* other = new TKitPanelStyler(F);
    auto* theirs = new TKitPanel(F);
    auto* none = new TKitPanel(F);
    theirs->SetStyler(other);
    theirs->SetColor(clLime);
    none->SetColor(clLime);
    S->SetStyle(TKitPanelStyle::psKit);
    EXPECT_EQ(theirs->GetColor(), clLime);
    EXPECT_EQ(none->GetColor(), clLime);
    EXPECT_EQ(P->GetColor(), 0xFFFFFF);
    EXPECT_TRUE(S->GetSettings()->GetCaption()->GetVisible());
    EXPECT_FALSE(P->GetCaptionBar()->GetVisible()) << "the caption copy skips Visible";

    TComponent::Free(other);
    EXPECT_EQ(theirs->GetStyler(), nullptr);
}

TEST_F(KitPanelStylerTest, SettingsAreCopiedWhole) {
    auto given = std::make_unique<TKitPanelSettings>();
    given->Set(&TKitPanelSettingsValues::Height, 77);
    given->Set(&TKitPanelSettingsValues::Text, std::string("body"));
    given->Set(&TKitPanelSettingsValues::CollapsSteps, 3);
    given->GetCaption()->SetVisible(true);
    given->GetCaption()->SetText("title");
    given->GetStatusBar()->SetHeight(25);
    given->GetFont()->SetColor(clMaroon);
    int changes = 0;
    S->GetSettings()->OnChange = [&](TObject*) { ++changes; };
    S->SetSettings(given.get());
    EXPECT_EQ(changes, 1) << "one change for the whole copy";
    given.reset(); // the styler kept nothing of it
    const TKitPanelSettings* s = S->GetSettings();
    EXPECT_EQ(s->Values().Height, 77);
    EXPECT_EQ(s->Values().Text, "body");
    EXPECT_EQ(s->Values().CollapsSteps, 3);
    EXPECT_TRUE(s->GetCaption()->GetVisible());
    EXPECT_EQ(s->GetCaption()->GetText(), "title");
    EXPECT_EQ(s->GetStatusBar()->GetHeight(), 25);
    EXPECT_EQ(s->GetFont()->GetColor(), clMaroon);

    auto* copy = new TKitPanelStyler(F);
    S->Comments = "house style";
    S->SetStyle(TKitPanelStyle::psOffice2003Olive);
    copy->Assign(S);
    EXPECT_EQ(copy->GetStyle(), TKitPanelStyle::psOffice2003Olive);
    EXPECT_EQ(copy->Comments, "house style");
    EXPECT_EQ(copy->GetSettings()->Values().Height, 77);
}

} // namespace
} // namespace tess
