// The glass button headless: its press/release state machine, groups,
// keyboard clicks, the focus outline, the caption text and the glass colours.

#include "ui/controls/kitglassbutton.h"

#include "platform/gdi/gdi.h"
#include "platform/sys/stream.h"
#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace tess::kitglass {
namespace {

class KitGlassButton : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(400, 200);
        for (int i = 0; i < 3; ++i) {
            B[i] = new TKitGlassButton(F);
            B[i]->SetBounds(10 + 110 * i, 10, 100, 32);
            B[i]->SetCaption(i == 0 ? "&Close" : "Other");
            B[i]->SetParent(F);
            B[i]->OnClick = [this, i](TObject*) { ++Clicks[i]; };
        }
        Application->ProcessMessages();
    }
    // A press at a point of button I and a release at a form point.
    void PressRelease(int I, int RelX, int RelY) {
        HWND h = F->GetHandle();
        int x = B[I]->GetLeft() + 50, y = B[I]->GetTop() + 16;
        InjectMouseMove(h, x, y);
        InjectMouseButton(h, x, y, 0, true);
        Application->ProcessMessages();
        InjectMouseMove(h, RelX, RelY);
        InjectMouseButton(h, RelX, RelY, 0, false);
        Application->ProcessMessages();
    }
    void ClickIn(int I) { PressRelease(I, B[I]->GetLeft() + 50, B[I]->GetTop() + 16); }
    TForm* F = nullptr;
    TKitGlassButton* B[3] = {};
    int Clicks[3] = {};
};

TEST_F(KitGlassButton, PressAndReleaseInsideClicksOnceOutsideNot) {
    HWND h = F->GetHandle();
    InjectMouseMove(h, 60, 26);
    InjectMouseButton(h, 60, 26, 0, true);
    Application->ProcessMessages();
    EXPECT_EQ(B[0]->GetState(), TGlassState::gsPressed);
    EXPECT_TRUE(B[0]->GlowShown()) << "pressed shows the glow";
    InjectMouseButton(h, 60, 26, 0, false);
    Application->ProcessMessages();
    EXPECT_EQ(Clicks[0], 1);
    EXPECT_EQ(B[0]->GetState(), TGlassState::gsUp);
    EXPECT_FALSE(B[0]->GlowShown());

    PressRelease(0, 60, 150);
    EXPECT_EQ(Clicks[0], 1) << "a release outside gives no click";
    EXPECT_EQ(B[0]->GetState(), TGlassState::gsUp);
    EXPECT_FALSE(B[0]->GetMouseDown());
}

TEST_F(KitGlassButton, DownFollowsGroupsAllowAllUpAndCheckStyle) {
    struct Case {
        const char* Name;
        int Group;
        bool AllowAllUp;
        TKitToolButtonStyle Style;
        int ClicksOnFirst;
        bool FirstDown;
    };
    const Case cases[] = {
        {"plain button never stays down", 0, false, TKitToolButtonStyle::tasButton, 1, false},
        {"group button latches", 1, false, TKitToolButtonStyle::tasButton, 1, true},
        {"latched without AllowAllUp stays down", 1, false, TKitToolButtonStyle::tasButton, 2, true},
        {"AllowAllUp raises on a second click", 1, true, TKitToolButtonStyle::tasButton, 2, false},
        {"check style toggles", 0, false, TKitToolButtonStyle::tasCheck, 1, true},
        {"check style toggles back", 0, false, TKitToolButtonStyle::tasCheck, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (auto* b : B) {
            b->Style = TKitToolButtonStyle::tasButton;
            b->AllowAllUp = true;
            b->SetDown(false);
            b->SetGroupIndex(c.Group);
            b->AllowAllUp = c.AllowAllUp;
            b->Style = c.Style;
        }
        for (int k = 0; k < c.ClicksOnFirst; ++k) ClickIn(0);
        EXPECT_EQ(B[0]->GetDown(), c.FirstDown);
    }

    for (auto* b : B) {
        b->Style = TKitToolButtonStyle::tasButton;
        b->AllowAllUp = false;
        b->SetGroupIndex(1);
    }
    B[0]->SetDown(true);
    EXPECT_TRUE(B[0]->GetDown());
    ClickIn(1);
    EXPECT_TRUE(B[1]->GetDown());
    EXPECT_FALSE(B[0]->GetDown()) << "pressing the second releases the first";
    EXPECT_EQ(B[0]->GetState(), TGlassState::gsUp);
    EXPECT_EQ(B[1]->GetState(), TGlassState::gsDown);
    B[1]->SetDown(false);
    EXPECT_TRUE(B[1]->GetDown()) << "a latched group button cannot be raised directly";
}

TEST_F(KitGlassButton, SetDownOnAPlainButtonLeavesItUp) {
    B[0]->SetDown(true);
    EXPECT_FALSE(B[0]->GetDown());
    EXPECT_EQ(B[0]->GetState(), TGlassState::gsUp);
    EXPECT_EQ(B[0]->GetVersion(), "1.2.3.0");
}

TEST_F(KitGlassButton, KeyboardClicksAndTheFocusOutline) {
    B[0]->ShowFocusRect = true;
    ClickIn(0);
    EXPECT_FALSE(B[0]->Focused()) << "TabStop false: a press takes no focus";
    EXPECT_FALSE(B[0]->FocusOutlineShown());
    Clicks[0] = 0;

    B[0]->SetTabStop(true);
    B[0]->SetFocus();
    Application->ProcessMessages();
    EXPECT_TRUE(B[0]->FocusOutlineShown());
    Key(VK_SPACE, U' ');
    EXPECT_EQ(Clicks[0], 1) << "space clicks";
    Key(VK_RETURN, U'\r');
    EXPECT_EQ(Clicks[0], 2) << "Enter clicks";
    InjectKey(VK_SHIFT, true);
    Key(VK_RETURN, U'\r');
    InjectKey(VK_SHIFT, false);
    Application->ProcessMessages();
    EXPECT_EQ(Clicks[0], 2) << "Shift+Enter does not click";

    B[1]->SetTabStop(true);
    B[1]->SetFocus();
    Application->ProcessMessages();
    EXPECT_FALSE(B[0]->FocusOutlineShown()) << "the outline leaves with the focus";
    InjectKey(VK_MENU, true);
    Key('C', U'c');
    InjectKey(VK_MENU, false);
    Application->ProcessMessages();
    EXPECT_EQ(Clicks[0], 3) << "the accelerator clicks";
    EXPECT_EQ(Clicks[1], 0);
}

TEST_F(KitGlassButton, AClickWithoutOnClickRunsTheLinkedAction) {
    int runs = 0;
    {
        TCustomAction action(nullptr);
        action.SetCaption("&Run");
        action.OnExecute = [&](TObject*) { ++runs; };
        B[2]->OnClick = nullptr;
        B[2]->SetAction(&action);
        EXPECT_EQ(B[2]->GetCaption(), "&Run") << "the caption comes from the action";
        ClickIn(2);
        EXPECT_EQ(runs, 1);

        B[0]->SetAction(&action);
        ClickIn(0);
        EXPECT_EQ(Clicks[0], 1) << "OnClick wins over the action";
        EXPECT_EQ(runs, 1);

        action.SetEnabled(false);
        EXPECT_FALSE(B[2]->GetEnabled()) << "enabled follows the action";
        ClickIn(2);
        EXPECT_EQ(runs, 1);
        action.SetEnabled(true);
    }
    EXPECT_EQ(B[2]->GetAction(), nullptr) << "a freed action is forgotten";
    ClickIn(2);
    EXPECT_EQ(runs, 1);
    B[2]->SetAction(nullptr);
}

TEST_F(KitGlassButton, DownAndGroupIndexStayInStepWithTheActionBothWays) {
    struct Case {
        const char* Name;
        std::function<void(TCustomAction&, TCustomAction&)> Steps;
        bool Down0, Down1, Checked0, Checked1;
    };
    const Case cases[] = {
        {"checking an action latches its button", [](TCustomAction& A0, TCustomAction&) { A0.SetChecked(true); }, true,
         false, true, false},
        {"checking the other raises the first and unchecks its action",
         [](TCustomAction& A0, TCustomAction& A1) {
             A0.SetChecked(true);
             A1.SetChecked(true);
         },
         false, true, false, true},
        {"a click checks the action", [this](TCustomAction&, TCustomAction&) { ClickIn(0); }, true, false, true, false},
        {"a click in the group moves the check",
         [this](TCustomAction&, TCustomAction&) {
             ClickIn(0);
             ClickIn(1);
         },
         false, true, false, true},
        {"a button raised with AllowAllUp unchecks its action",
         [this](TCustomAction&, TCustomAction&) {
             B[0]->AllowAllUp = true;
             ClickIn(0);
             ClickIn(0);
         },
         false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomAction a0(nullptr), a1(nullptr);
        TCustomAction* actions[2] = {&a0, &a1};
        for (int i = 0; i < 2; ++i) {
            B[i]->OnClick = nullptr;
            B[i]->AllowAllUp = false;
            B[i]->SetGroupIndex(0);
            actions[i]->SetGroupIndex(1);
            B[i]->SetAction(actions[i]);
            ASSERT_EQ(B[i]->GetGroupIndex(), 1) << "a button without a group takes the action's";
        }
        c.Steps(a0, a1);
        EXPECT_EQ(B[0]->GetDown(), c.Down0);
        EXPECT_EQ(B[1]->GetDown(), c.Down1);
        EXPECT_EQ(a0.GetChecked(), c.Checked0);
        EXPECT_EQ(a1.GetChecked(), c.Checked1);
        for (int i = 0; i < 2; ++i) {
            B[i]->SetAction(nullptr);
            B[i]->AllowAllUp = true;
            B[i]->SetDown(false);
        }
    }
}

TEST_F(KitGlassButton, GroupIndexFollowsTheActionOnlyWhileInStep) {
    TCustomAction action(nullptr);
    action.SetGroupIndex(2);
    B[0]->SetAction(&action);
    EXPECT_EQ(B[0]->GetGroupIndex(), 2);
    action.SetGroupIndex(3);
    EXPECT_EQ(B[0]->GetGroupIndex(), 3) << "in step: follows";
    B[0]->SetGroupIndex(5);
    action.SetGroupIndex(4);
    EXPECT_EQ(B[0]->GetGroupIndex(), 5) << "a group of its own stays";
    B[0]->SetAction(nullptr);
}

TEST(KitGlassCaption, BackslashNBreaksTheLineInEitherCase) {
    EXPECT_EQ(GlassCaptionText("Check\\nNow"), "Check\nNow");
    EXPECT_EQ(GlassCaptionText("A\\NB"), "A\nB");
    EXPECT_EQ(GlassCaptionText("trail\\"), "trail\\");
    EXPECT_EQ(GlassCaptionText("&OK"), "&OK");
}

TEST(KitGlassGeometry, GlowEllipseCentreLiesOnTheBottomMiddle) {
    TGPRectF r = GlowEllipseRect(TRect{1, 1, 97, 29});
    EXPECT_NEAR(r.X + r.Width / 2, 49.0, 1e-3);
    EXPECT_NEAR(r.Y + r.Height / 2, 29.0, 1e-3);
}

} // namespace
} // namespace tess::kitglass

namespace tess::kitglass {
namespace {

// Paints B onto a white bitmap of its size and reads one pixel.
class KitGlassDrawing : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(300, 100);
        B = new TKitGlassButton(F);
        B->SetParent(F);
        B->SetBounds(0, 0, 100, 32);
        B->BackColor = clRed;
        B->ShowCaption = false;
        Bmp.SetSize(100, 32);
        Application->ProcessMessages();
    }
    void Draw() {
        Bmp.GetCanvas()->GetBrush()->SetStyle(bsSolid); // a paint leaves the brush clear
        Bmp.GetCanvas()->GetBrush()->SetColor(clWhite);
        Bmp.GetCanvas()->FillRect(TRect{0, 0, Bmp.GetWidth(), Bmp.GetHeight()});
        B->DrawButton(Bmp.GetCanvas());
    }
    TColor At(int X, int Y) { return ColorToRGB(Bmp.GetCanvas()->GetPixels(X, Y)); }
    TForm* F = nullptr;
    TKitGlassButton* B = nullptr;
    TBitmap Bmp;
};

TEST_F(KitGlassDrawing, BodyIsHalfTransparentAndTheGlowShowsOnlyWhileDown) {
    Draw();
    TColor body = At(50, 26); // below the shine
    EXPECT_NEAR(int(body & 0xFF), 255, 2) << "red stays";
    EXPECT_NEAR(int((body >> 8) & 0xFF), 128, 4) << "white shows half through";
    TColor bottomMiddle = body;

    B->GlowColor = TColor(0x00FF00); // green glow
    B->SetGroupIndex(1);
    B->SetDown(true);
    Draw();
    TColor glowing = At(50, 26);
    EXPECT_GT(int((glowing >> 8) & 0xFF), int((bottomMiddle >> 8) & 0xFF) + 20) << "the glow adds green";
}

TEST_F(KitGlassDrawing, ASystemColourTintsWithItsOwnColourNotItsIndex) {
    B->BackColor = clBtnFace;
    Draw();
    TColor body = At(50, 26), face = ColorToRGB(clBtnFace);
    for (int shift : {0, 8, 16}) {
        SCOPED_TRACE(shift);
        int want = (255 + int((face >> shift) & 0xFF)) / 2;
        EXPECT_NEAR(int((body >> shift) & 0xFF), want, 4);
    }
}

TEST_F(KitGlassDrawing, ShineBrightensTheUpperHalfAndVanishesOnLowButtons) {
    Draw();
    TColor top = At(50, 3), bottom = At(50, 26);
    EXPECT_GT(int((top >> 8) & 0xFF), int((bottom >> 8) & 0xFF)) << "shine over the upper half";
    B->SetBounds(0, 0, 100, 4);
    Bmp.SetSize(100, 4);
    Draw(); // a 4-pixel button draws body and borders, no shine; must not fail
    SUCCEED();
}

// A picture of W x H in Color, as encoded bytes. Bitmaps are drawn keyed by
// their bottom-left pixel, so that one is black.
void SolidPicture(TGDIPPicture* P, int W, int H, TColor Color) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(W, H);
    b.GetCanvas()->GetBrush()->SetColor(Color);
    b.GetCanvas()->FillRect(TRect{0, 0, W, H});
    b.GetCanvas()->SetPixels(0, H - 1, clBlack);
    TMemoryStream bytes;
    b.SaveToStream(&bytes);
    bytes.SetPosition(0);
    P->LoadFromStream(&bytes);
}

TEST_F(KitGlassDrawing, ThePictureFollowsTheStateAndIsCentredWithoutCaption) {
    SolidPicture(B->GetPicture(), 10, 8, clLime);
    SolidPicture(B->GetPictureDown(), 10, 8, clBlue);
    Draw();
    EXPECT_EQ(B->CurrentPicture(), B->GetPicture());
    EXPECT_EQ(B->GetContentLayout().Picture.x, 45) << "no caption: centred";
    EXPECT_EQ(B->GetContentLayout().Picture.y, 12);
    EXPECT_EQ(At(50, 16), clLime);
    B->SetGroupIndex(1);
    B->SetDown(true);
    Draw();
    EXPECT_EQ(B->CurrentPicture(), B->GetPictureDown());
    EXPECT_EQ(At(50, 16), clBlue);
    B->SetEnabled(false);
    EXPECT_EQ(B->CurrentPicture(), B->GetPictureDown()) << "no disabled picture: the state's own";
    SolidPicture(B->GetPictureDisabled(), 10, 8, clGray);
    EXPECT_EQ(B->CurrentPicture(), B->GetPictureDisabled());
}

TEST_F(KitGlassDrawing, LayoutsPlaceThePictureBesideTheCaption) {
    SolidPicture(B->GetPicture(), 10, 8, clLime);
    B->ShowCaption = true;
    B->SetCaption("Go");
    struct Case {
        TButtonLayout Layout;
        bool PictureLeftOfText, PictureAboveText;
    };
    const Case cases[] = {
        {TButtonLayout::blGlyphLeft, true, false},
        {TButtonLayout::blGlyphLeftAdjusted, true, false},
        {TButtonLayout::blGlyphRightAdjusted, false, false},
        {TButtonLayout::blGlyphTopAdjusted, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Layout));
        B->Layout = c.Layout;
        Draw();
        const TGlassContentLayout& l = B->GetContentLayout();
        EXPECT_EQ(l.PictureSize.cx, 12) << "the spacing to the caption counts";
        EXPECT_GE(l.Picture.x, 0);
        EXPECT_LE(l.Picture.x + 10, 100);
        if (c.PictureLeftOfText) {
            EXPECT_LE(l.Picture.x + 10, int(l.Text.X) + 2);
        }
        if (c.Layout == TButtonLayout::blGlyphRightAdjusted) {
            EXPECT_EQ(l.Picture.x, 100 - 12 - 2);
        }
        if (c.PictureAboveText) {
            EXPECT_EQ(l.Picture.y, 2);
        }
        EXPECT_EQ(At(l.Picture.x + 5, l.Picture.y + 4), clLime);
    }
}

TEST_F(KitGlassDrawing, SymbolsDrawInTheirColourUnlessTurnedOff) {
    B->BackColor = clBlack;
    B->BackGroundSymbolColor = clLime;
    // Pixels where the symbol's green stands out of the grey glass.
    auto green = [&] {
        Draw();
        int n = 0;
        for (int y = 4; y < 28; ++y)
            for (int x = 20; x < 80; ++x) {
                TColor c = At(x, y);
                n += int((c >> 8) & 0xFF) > int(c & 0xFF) + 40;
            }
        return n;
    };
    EXPECT_EQ(green(), 0);
    using enum TBackGroundSymbol;
    for (TBackGroundSymbol sym : {bsArrowRight, bsArrowUp, bsPlay, bsStop, bsPause, bsRecord, bsForward, bsFastBackward,
                                  bsSpeaker, bsNoSpeaker}) {
        SCOPED_TRACE(int(sym));
        B->BackGroundSymbol = sym;
        EXPECT_GT(green(), 10);
    }
    B->BackGroundSymbolColor = TColor(0x1FFFFFFF);
    B->BackGroundSymbol = bsStop;
    EXPECT_EQ(green(), 0) << "the colour that turns symbols off";
}

TEST_F(KitGlassDrawing, AForcedTransparentButtonShowsTheButtonItOverlaps) {
    auto* other = new TKitGlassButton(F);
    other->SetParent(F);
    other->SetBounds(50, 0, 100, 32);
    other->BackColor = clBlue;
    other->ShowCaption = false;
    B->BringToFront();
    Application->ProcessMessages();
    auto overlapPixel = [&] {
        B->Repaint();
        Application->ProcessMessages();
        return TColor(GetWindowPixel(B->GetHandle(), 75, 26));
    };
    TColor alone = overlapPixel();
    B->ForceTransparent = true;
    TColor through = overlapPixel();
    EXPECT_NE(through, alone);
    EXPECT_GT(int((through >> 16) & 0xFF), int((alone >> 16) & 0xFF)) << "the blue body under it shows";
}

TEST_F(KitGlassDrawing, TheCaptionGoesThroughGDIPlusOnlyInAListedScalableFont) {
    B->ShowCaption = true;
    B->SetCaption("&Close");
    struct Case {
        const char* Font;
        TAntiAlias AA;
        bool Want;
    };
    const Case cases[] = {
        {"DejaVu Sans", TAntiAlias::aaClearType, true},
        {"DejaVu Sans", TAntiAlias::aaNone, false},
        {"Tahoma", TAntiAlias::aaAntiAlias, false}, // not installed: no metric twin
        {"No Such Face", TAntiAlias::aaClearType, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Font);
        B->GetFont()->SetName(c.Font);
        B->AntiAlias = c.AA;
        Draw();
        bool tahoma = std::string(c.Font) == "Tahoma" && ResolveFontFamily("Tahoma") == "Tahoma";
        EXPECT_EQ(B->GetContentLayout().ThroughGDIP, c.Want || tahoma);
        EXPECT_GT(B->GetContentLayout().Measured.Width, 10.f);
    }
    B->GetFont()->SetName("DejaVu Sans");
    B->AntiAlias = TAntiAlias::aaAntiAlias;
    B->SetEnabled(false);
    Draw();
    int grey = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 100; ++x) {
            TColor c = At(x, y);
            int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            grey += r < 200 && std::abs(r - g) < 40 && std::abs(g - b) < 40 && b < 200;
        }
    EXPECT_GT(grey, 5) << "a disabled caption is grey";
}

} // namespace
} // namespace tess::kitglass
