// The panel's behaviour headless: collapse and expand (with and without the
// animation, events, hidden children), the caption buttons and the release of
// a panel that frees itself on close, anchors (clicks, hover, hints), caption
// button hover colours, the size loop with fixed sides, and the stored place
// in an ini file.

#include "ui/controls/kitpanel.h"

#include "platform/classlib/forms.h"
#include "platform/sys/exception.h"
#include "platform/sys/inifiles.h"
#include "platform/window/controlmessages.h"
#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/testsupport.h"
#include "tests/ui/fake_theme.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

using kitpanel::TCaptionPosition;

// Learns when a component is freed.
class TFreeWatch : public TComponent {
public:
    explicit TFreeWatch(TComponent* Watched) : TComponent(nullptr) { Watched->FreeNotification(this); }
    bool Freed = false;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == TOperation::opRemove) Freed = true;
    }
};

class KitPanelBehaviour : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(400, 300);
        P = new TKitPanel(F);
        P->SetBounds(10, 10, 200, 200);
        P->SetParent(F);
        P->GetCaptionBar()->SetVisible(true);
        P->GetCaptionBar()->SetHeight(20);
        Application->ProcessMessages();
    }
    TForm* F = nullptr;
    TKitPanel* P = nullptr;
};

TEST_F(KitPanelBehaviour, CollapsesToTheCaptionAndBack) {
    struct Case {
        const char* What;
        int Steps;
        TColor WhileCollapsed;
    } cases[] = {
        {"at once: the body keeps its colour", 0, 0xFFE4CA},
        {"animated: the collapse colour while collapsed", 4, clYellow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        P->SetColor(0xFFE4CA);
        P->CollapsColor = clYellow;
        P->CollapsSteps = c.Steps;
        int minimized = 0, maximized = 0, ended = 0;
        P->OnMinimize = [&](TObject*) { ++minimized; };
        P->OnMaximize = [&](TObject*) { ++maximized; };
        P->OnEndCollapsExpand = [&](TObject*) { ++ended; };
        P->SetCollaps(true);
        EXPECT_EQ(P->GetHeight(), 18);
        EXPECT_EQ(P->FullHeight, 200);
        EXPECT_EQ(P->GetColor(), c.WhileCollapsed);
        P->SetCollaps(true);
        EXPECT_EQ(ended, 2) << "an unchanged value still ends";
        EXPECT_EQ(minimized, 1);
        P->SetCollaps(false);
        EXPECT_EQ(P->GetHeight(), 200);
        EXPECT_EQ(P->GetColor(), 0xFFE4CA);
        EXPECT_EQ(maximized, 1);
        EXPECT_EQ(ended, 3);
    }
}

TEST_F(KitPanelBehaviour, CollapseAtTheLeftWorksOnTheWidth) {
    P->GetCaptionBar()->SetPosition(TCaptionPosition::cpLeft);
    P->SetWidth(150);
    P->SetCollaps(true);
    EXPECT_EQ(P->GetWidth(), 20);
    EXPECT_EQ(P->GetHeight(), 200);
    P->SetCollaps(false);
    EXPECT_EQ(P->GetWidth(), 150);
}

TEST_F(KitPanelBehaviour, AChildHiddenBeforeACollapseStaysHidden) {
    auto* shown = new TKitPanel(F);
    auto* hidden = new TKitPanel(F);
    for (TKitPanel* c : {shown, hidden}) {
        c->SetBounds(10, 40, 50, 50);
        c->SetParent(P);
    }
    hidden->SetVisible(false);
    P->SetCollaps(true);
    EXPECT_FALSE(shown->GetVisible());
    P->SetCollaps(false);
    EXPECT_TRUE(shown->GetVisible());
    EXPECT_FALSE(hidden->GetVisible());
}

TEST_F(KitPanelBehaviour, CaptionButtonsAndCaptionClicks) {
    TPanelCaption* cap = P->GetCaptionBar();
    cap->SetCloseButton(true);
    cap->SetMinMaxButton(true);
    int closed = 0, captionClicks = 0;
    P->OnClose = [&](TObject*) { ++closed; };
    P->OnCaptionClick = [&](TObject*) { ++captionClicks; };
    // The min/max button sits left of the close button: 12 pixels further in.
    InjectClick(P->GetHandle(), 200 - 12 - 8, 8);
    Application->ProcessMessages();
    EXPECT_TRUE(P->GetCollaps());
    EXPECT_EQ(captionClicks, 1) << "the button lies on the caption, which reports the click too";
    InjectClick(P->GetHandle(), 60, 8);
    Application->ProcessMessages();
    EXPECT_TRUE(P->GetCollaps()) << "without MinMaxCaption the caption only reports the click";
    EXPECT_EQ(captionClicks, 2);
    cap->MinMaxCaption = true;
    InjectClick(P->GetHandle(), 60, 8);
    Application->ProcessMessages();
    EXPECT_FALSE(P->GetCollaps());
    InjectClick(P->GetHandle(), 200 - 8, 8);
    Application->ProcessMessages();
    EXPECT_FALSE(P->GetVisible());
    EXPECT_EQ(closed, 1);
}

// The visual style's caption buttons are 16 pixels square to the click: a
// point beside the drawn 12-pixel button still closes a themed stXPCaption.
TEST_F(KitPanelBehaviour, ThemedCaptionButtonsAreSixteenPixels) {
    using kitpanel::TShadeType;
    struct Case {
        const char* What;
        bool Theme;
        TShadeType Shade;
        bool Closes;
    } cases[] = {
        {"themed stXPCaption", true, TShadeType::stXPCaption, true},
        {"stXPCaption without a style", false, TShadeType::stXPCaption, false},
        {"themed stNormal", true, TShadeType::stNormal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::unique_ptr<test::TFakeTheme> theme;
        if (c.Theme) theme = std::make_unique<test::TFakeTheme>(true, std::vector<std::wstring>{L"window"});
        P->SetVisible(true);
        TPanelCaption* cap = P->GetCaptionBar();
        cap->SetShadeType(c.Shade);
        cap->SetCloseButton(true);
        int closed = 0, captionClicks = 0;
        P->OnClose = [&](TObject*) { ++closed; };
        P->OnCaptionClick = [&](TObject*) { ++captionClicks; };
        // (184, 16) lies in (182, 2, 198, 18) but not in (186, 2, 198, 14).
        InjectClick(P->GetHandle(), 184, 16);
        Application->ProcessMessages();
        EXPECT_EQ(closed, c.Closes ? 1 : 0);
        EXPECT_EQ(P->GetVisible(), !c.Closes);
        EXPECT_EQ(captionClicks, c.Closes ? 0 : 1) << "otherwise the click is the caption's";
    }
}

TEST_F(KitPanelBehaviour, FreeOnCloseReleasesAfterTheClick) {
    P->GetCaptionBar()->SetCloseButton(true);
    P->FreeOnClose = true;
    TFreeWatch watch(P);
    int closed = 0;
    P->OnClose = [&](TObject*) { ++closed; };
    HWND h = P->GetHandle();
    InjectMouseButton(F->GetHandle(), 10 + 200 - 8, 10 + 8, 0, true);
    InjectMouseButton(F->GetHandle(), 10 + 200 - 8, 10 + 8, 0, false);
    Application->ProcessMessages();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(watch.Freed);
    EXPECT_FALSE(IsWindow(h));
    P = nullptr;
}

TEST_F(KitPanelBehaviour, AnAnimationEndsQuietlyWhenItsPanelIsFreed) {
    P->CollapsSteps = 5;
    TFreeWatch watch(P);
    int ended = 0;
    P->OnEndCollapsExpand = [&](TObject*) { ++ended; };
    P->Release(); // runs inside the animation's first message pass
    P->SetCollaps(true);
    EXPECT_TRUE(watch.Freed);
    EXPECT_EQ(ended, 0);
    P = nullptr;
}

TEST_F(KitPanelBehaviour, AnchorsOpenAddressesAndReportTheRest) {
    std::vector<std::string> opened, clicked;
    P->OpenAnchor = [&](const std::string& Url) { opened.push_back(Url); };
    P->OnAnchorClick = [&](TObject*, const std::string& A) { clicked.push_back(A); };
    struct Case {
        const char* Href;
        bool Opens;
    } cases[] = {{"mailto:someone@example.org", true}, {"https://example.org", true}, {"chapter-2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Href);
        opened.clear(), clicked.clear();
        P->SetText(std::string("<A href=\"") + c.Href + "\">linklinklink</A>");
        TRect hot{};
        ASSERT_EQ(P->GetAnchorAt(20, 30, hot), c.Href);
        InjectClick(P->GetHandle(), 20, 30);
        Application->ProcessMessages();
        EXPECT_EQ(opened.size(), c.Opens ? 1u : 0u);
        EXPECT_EQ(clicked.size(), c.Opens ? 0u : 1u);
    }
    TRect hot{};
    EXPECT_EQ(P->GetAnchorAt(150, 150, hot), "");
}

// Pixels of a colour inside a rectangle of a window's client area.
int CountColour(HWND H, const TRect& R, TColor C) {
    int n = 0;
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x) n += GetWindowPixel(H, x, y) == int64_t(ColorToRGB(C));
    return n;
}

TEST_F(KitPanelBehaviour, AnchorHoverShowsAHandFiresEventsAndHighlights) {
    P->SetText("<A href=\"one\">linklinklink</A>");
    P->GetCaptionBar()->SetText("<A href=\"cap\">Caption</A>");
    P->SetCursor(crCross);
    P->Hover = true;
    P->HoverColor = clYellow;
    std::string log;
    P->OnAnchorEnter = [&](TObject*, const std::string& A) { log += "enter " + A + ";"; };
    P->OnAnchorExit = [&](TObject*, const std::string& A) { log += "exit" + A + ";"; };
    TRect bodyHot{}, captionHot{};
    ASSERT_EQ(P->GetAnchorAt(20, 30, bodyHot), "one");
    ASSERT_EQ(P->GetAnchorAt(20, 8, captionHot), "cap");
    ASSERT_EQ(P->GetAnchorAt(20, 120, bodyHot), "");
    struct Step {
        const char* What;
        int X, Y;
        TCursor Cursor;
        const char* Log;
        bool BodyLit;
    } steps[] = {
        {"onto the body anchor", 20, 30, crHandPoint, "enter one;", true},
        {"along it: nothing new", 24, 30, crHandPoint, "enter one;", true},
        {"off it: the panel's own cursor returns", 20, 120, crCross, "enter one;exit;", false},
        {"onto the caption anchor", 20, 8, crHandPoint, "enter one;exit;enter cap;", false},
        {"straight back to the body anchor", 20, 30, crHandPoint, "enter one;exit;enter cap;enter one;", true},
        {"off again", 150, 150, crCross, "enter one;exit;enter cap;enter one;exit;", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        InjectMouseMove(F->GetHandle(), 10 + s.X, 10 + s.Y);
        Application->ProcessMessages();
        EXPECT_EQ(P->GetCursor(), s.Cursor);
        EXPECT_EQ(log, s.Log);
        P->GetAnchorAt(20, 30, bodyHot);
        EXPECT_EQ(CountColour(P->GetHandle(), bodyHot, clYellow) > 0, s.BodyLit);
    }
}

TEST_F(KitPanelBehaviour, TheAnchorIsTheHint) {
    P->SetText("<A href=\"one\">linklinklink</A>");
    P->OnAnchorHint = [](TObject*, std::string& A) { A = "see " + A; };
    struct Case {
        const char* What;
        bool AnchorHint;
        TPoint At;
        const char* Want;
    } cases[] = {
        {"on the anchor", true, {20, 30}, "see one"},
        {"off it", true, {20, 120}, "plain"},
        {"without AnchorHint", false, {20, 30}, "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        P->AnchorHint = c.AnchorHint;
        THintInfo info;
        info.CursorPos = c.At;
        info.HintStr = "plain";
        EXPECT_EQ(SendMessage(P->GetHandle(), CM_HINTSHOW, 0, LPARAM(&info)), 0);
        EXPECT_EQ(info.HintStr, c.Want);
        if (std::string(c.Want) != "plain") {
            TPoint screen = P->ClientToScreen(c.At);
            EXPECT_EQ(info.HintPos.x, screen.x + 10);
            EXPECT_EQ(info.HintPos.y, screen.y - 10);
        }
    }
}

TEST_F(KitPanelBehaviour, CaptionButtonsTakeTheirHoverColours) {
    TPanelCaption* cap = P->GetCaptionBar();
    cap->SetCloseButton(true);
    cap->SetMinMaxButton(true);
    cap->CloseButtonHoverColor = clRed;
    cap->MinMaxButtonHoverColor = clLime;
    const TRect closeButton{186, 2, 198, 14}, minMaxButton{174, 2, 186, 14};
    struct Step {
        const char* What;
        int X, Y; // -1: the pointer leaves the window
        bool CloseLit, MinMaxLit;
    } steps[] = {
        {"away from both", 100, 100, false, false},
        {"on the close button", 192, 8, true, false},
        {"on the min/max button", 180, 8, false, true},
        {"out of the window", -1, -1, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        if (s.X < 0) InjectMouseLeave(F->GetHandle());
        else InjectMouseMove(F->GetHandle(), 10 + s.X, 10 + s.Y);
        Application->ProcessMessages();
        EXPECT_EQ(CountColour(P->GetHandle(), closeButton, clRed) > 0, s.CloseLit);
        EXPECT_EQ(CountColour(P->GetHandle(), minMaxButton, clLime) > 0, s.MinMaxLit);
    }
}

TEST_F(KitPanelBehaviour, FixedSidesHoldDuringTheSizeLoop) {
    struct Case {
        const char* What;
        bool FixedWidth, FixedHeight;
        TPoint From;
        int WantW, WantH;
    } cases[] = {
        {"free corner", false, false, {209, 209}, 230, 220},
        {"fixed width: the corner sizes the height only", true, false, {209, 209}, 200, 220},
        {"fixed height: the corner sizes the width only", false, true, {209, 209}, 230, 200},
        {"fixed width: the right edge does nothing", true, false, {209, 100}, 200, 200},
    };
    P->SetCanSize(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        P->SetBounds(10, 10, 200, 200);
        P->FixedWidth = c.FixedWidth;
        P->FixedHeight = c.FixedHeight;
        Drag(F, c.From, {c.From.x + 30, c.From.y + 20});
        EXPECT_EQ(P->GetWidth(), c.WantW);
        EXPECT_EQ(P->GetHeight(), c.WantH);
    }
}

TEST_F(KitPanelBehaviour, MovedByTheCaptionUnlessFixed) {
    P->CanMove = true;
    int ended = 0;
    P->OnEndMoveSize = [&](TObject*) { ++ended; };
    Drag(F, {60, 18}, {90, 38});
    EXPECT_EQ(P->GetLeft(), 40);
    EXPECT_EQ(P->GetTop(), 30);
    EXPECT_EQ(ended, 1);
    P->FixedLeft = true;
    Drag(F, {90, 38}, {120, 48});
    EXPECT_EQ(P->GetLeft(), 40);
    EXPECT_EQ(P->GetTop(), 40);
}

TEST_F(KitPanelBehaviour, StoresItsPlaceInAnIniFile) {
    test::TempDir dir;
    std::string file = dir / "panels.ini";
    TPanelPosition* pos = P->GetPosition();
    pos->Location = TPanelPositionLocation::clInifile;
    pos->Key = file;
    pos->Section = "Tools";
    P->SetBounds(12, 34, 150, 160);
    P->SetCollaps(true);
    P->SavePosition();
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("Tools", "Top", -1), 34);
    EXPECT_EQ(ini.ReadInteger("Tools", "Height", -1), 18);
    EXPECT_EQ(ini.ReadInteger("Tools", "FullHeight", -1), 160);
    EXPECT_EQ(ini.ReadInteger("Tools", "Collaps", -1), 1);

    auto* q = new TKitPanel(F);
    q->SetParent(F);
    q->GetCaptionBar()->SetVisible(true);
    q->GetPosition()->Assign(pos);
    q->LoadPosition();
    EXPECT_EQ(q->GetLeft(), 12);
    EXPECT_EQ(q->GetTop(), 34);
    EXPECT_TRUE(q->GetCollaps());
    EXPECT_EQ(q->GetHeight(), 18);
    q->SetCollaps(false);
    EXPECT_EQ(q->GetHeight(), 160);

    // An empty section neither reads nor writes.
    std::string before = test::ReadFile(file);
    q->GetPosition()->Section = "";
    q->SetBounds(1, 2, 3, 4);
    q->SavePosition();
    q->LoadPosition();
    EXPECT_EQ(test::ReadFile(file), before);
    EXPECT_EQ(q->GetLeft(), 1);
}

TEST_F(KitPanelBehaviour, AFailedSaveDoesNotRaiseOutOfTheDestruction) {
    test::TempDir dir;
    // A folder that is a file: no one can write below it, root included.
    std::string locked = dir / "locked";
    test::WriteFile(locked, "not a folder");
    TPanelPosition* pos = P->GetPosition();
    pos->Save = true;
    pos->Location = TPanelPositionLocation::clInifile;
    pos->Key = locked + "/panels.ini";
    pos->Section = "Tools";
    EXPECT_ANY_THROW(P->SavePosition()) << "a direct call reports the failure";
    // Freed with its window, and with its window destroyed first (the form goes).
    auto* q = new TKitPanel(F);
    q->SetParent(F);
    q->GetPosition()->Assign(pos);
    q->HandleNeeded();
    EXPECT_NO_THROW(q->RecreateWnd());
    EXPECT_NE(q->LastPositionError, "") << "the reason is kept";
    EXPECT_NO_THROW(TComponent::Free(q));
    EXPECT_NO_THROW(TComponent::Free(F));
    P = nullptr;
    F = nullptr;
}

TEST_F(KitPanelBehaviour, AssignCopiesAnotherPanel) {
    auto* source = new TKitPanel(F);
    source->SetColor(clYellow);
    source->SetColorTo(clRed);
    source->SetBorderColor(clBlue);
    source->SetBevelOuter(TPanelBevel::bvLowered);
    source->SetHeight(77);
    source->SetText("<b>copied</b>");
    source->SetCanSize(true);
    source->CanMove = true;
    source->CollapsSteps = 3;
    source->Hint = "tip";
    P->SetShowHint(true); // the source follows its parent; so does the copy
    source->Tag = 42;
    source->GetCaptionBar()->SetColor(clNavy);
    source->GetCaptionBar()->SetText("not copied");
    source->GetStatusBar()->SetColor(clLime);
    source->GetPosition()->Section = "Tools";
    P->Assign(source);
    EXPECT_EQ(P->GetColor(), clYellow);
    EXPECT_EQ(P->GetColorTo(), clRed);
    EXPECT_EQ(P->GetBorderColor(), clBlue);
    EXPECT_EQ(P->GetBevelOuter(), TPanelBevel::bvLowered);
    EXPECT_EQ(P->GetHeight(), 77);
    EXPECT_EQ(P->GetText(), "<b>copied</b>");
    EXPECT_TRUE(P->GetCanSize());
    EXPECT_TRUE(P->CanMove);
    EXPECT_EQ(P->CollapsSteps, 3);
    EXPECT_EQ(P->Hint, "tip");
    EXPECT_TRUE(P->GetParentShowHint());
    EXPECT_EQ(P->Tag, 42);
    EXPECT_EQ(P->GetCaptionBar()->GetColor(), clNavy);
    EXPECT_EQ(P->GetCaptionBar()->GetText(), "") << "the caption's own text stays";
    EXPECT_TRUE(P->GetCaptionBar()->GetVisible()) << "and so does its visibility";
    EXPECT_EQ(P->GetStatusBar()->GetColor(), clLime);
    EXPECT_EQ(P->GetPosition()->Section, "Tools");
    TFont font;
    EXPECT_THROW(P->Assign(&font), EInvalidCast);
}

// In the drag zone the panel sees the pointer as a move before the hit test
// hands the drag to the system.
TEST_F(KitPanelBehaviour, TheDragZoneReportsTheMoveFirst) {
    P->CanMove = true;
    std::vector<TPoint> moves;
    P->OnMouseMove = [&](TObject*, TShiftState, int X, int Y) { moves.push_back({X, Y}); };
    TPoint at = P->ClientToScreen(TPoint{60, 8});
    LRESULT hit = SendMessage(P->GetHandle(), WM_NCHITTEST, 0, PackPoint(at.x, at.y));
    EXPECT_EQ(hit, HTCAPTION);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], (TPoint{60, 8}));
    at = P->ClientToScreen(TPoint{60, 100});
    EXPECT_EQ(SendMessage(P->GetHandle(), WM_NCHITTEST, 0, PackPoint(at.x, at.y)), HTCLIENT);
    EXPECT_EQ(moves.size(), 1u) << "the body is no drag zone";
}

// With a fixed height the width still comes from every line, also those
// below the panel's bottom.
TEST_F(KitPanelBehaviour, AutoSizeMeasuresTheWholeText) {
    P->GetCaptionBar()->SetVisible(false);
    P->SetBounds(10, 10, 50, 40);
    const std::string longLine = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    P->SetText("a<br>a<br>a<br>a<br>a<br>a<br>" + longLine);
    TAutoSize* size = P->GetAutoSize();
    size->Height = false;
    size->SetEnabled(true);
    TBitmap scratch;
    scratch.SetSize(1, 1);
    scratch.GetCanvas()->SetFont(P->GetFont());
    EXPECT_GE(P->GetWidth(), scratch.GetCanvas()->TextWidth(longLine));
    EXPECT_EQ(P->GetHeight(), 40);
}

} // namespace
} // namespace tess
