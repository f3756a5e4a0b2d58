#include "platform/classlib/stdctrls.h"

#include "platform/classlib/edits.h"
#include "platform/classlib/graphics.h"
#include "tests/platform/classlib_fixture.h"

#include <string>
#include <vector>

using namespace tess;

namespace {

class StdCtrlsTest : public test::ControlsTest {};

TEST_F(StdCtrlsTest, CheckBoxStateAndOnClickRules) {
    TForm* f = ShownForm();
    auto* cb = new TCheckBox(f);
    cb->SetCaption("&Verbose");
    cb->SetBounds(10, 10, 120, 17);
    cb->SetParent(f);
    int clicks = 0;
    cb->OnClick = [&](TObject*) { ++clicks; };
    struct Step {
        const char* what;
        std::function<void()> act;
        TCheckBoxState state;
        int clicks;
    };
    HWND h = cb->GetHandle();
    auto click = [&] {
        InjectClick(h, 5, 8);
        Application->ProcessMessages();
    };
    std::vector<Step> steps = {
        {"user click checks", click, TCheckBoxState::cbChecked, 1},
        {"user click unchecks", click, TCheckBoxState::cbUnchecked, 2},
        {"program sets Checked and clicks", [&] { cb->SetChecked(true); }, TCheckBoxState::cbChecked, 3},
        {"same value again: nothing", [&] { cb->SetChecked(true); }, TCheckBoxState::cbChecked, 3},
        {"program clears", [&] { cb->SetState(TCheckBoxState::cbUnchecked); }, TCheckBoxState::cbUnchecked, 4},
        {"grayed only when allowed",
         [&] {
             cb->SetAllowGrayed(true);
             click();
         },
         TCheckBoxState::cbGrayed, 5},
        {"grayed then checked", click, TCheckBoxState::cbChecked, 6},
        {"checked then unchecked", click, TCheckBoxState::cbUnchecked, 7},
        {"space toggles",
         [&] {
             cb->SetFocus();
             Key(VK_SPACE, U' ');
         },
         TCheckBoxState::cbGrayed, 8},
        {"accelerator toggles", [&] { f->Perform(CM_DIALOGCHAR, 'v'); }, TCheckBoxState::cbChecked, 9},
        {"other letter: nothing", [&] { f->Perform(CM_DIALOGCHAR, 'x'); }, TCheckBoxState::cbChecked, 9},
        {"disabled: click ignored",
         [&] {
             cb->SetEnabled(false);
             click();
         },
         TCheckBoxState::cbChecked, 9},
    };
    for (auto& s : steps) {
        s.act();
        EXPECT_EQ(cb->GetState(), s.state) << s.what;
        EXPECT_EQ(clicks, s.clicks) << s.what;
    }
}

TEST_F(StdCtrlsTest, PressReleasedOutsideTheCheckBoxChangesNothing) {
    TForm* f = ShownForm();
    auto* cb = new TCheckBox(f);
    cb->SetBounds(10, 10, 100, 17);
    cb->SetParent(f);
    int clicks = 0;
    cb->OnClick = [&](TObject*) { ++clicks; };
    Drag(f, {15, 15}, {200, 150});
    EXPECT_FALSE(cb->GetChecked());
    EXPECT_EQ(clicks, 0);
}

TEST_F(StdCtrlsTest, RadioButtonsUncheckTheirSiblingsOnly) {
    TForm* f = ShownForm();
    auto* box = new TGroupBox(f);
    box->SetBounds(150, 10, 150, 120);
    box->SetParent(f);
    std::vector<TRadioButton*> rb;
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        auto* r = new TRadioButton(f);
        r->SetCaption("Choice " + std::to_string(i));
        r->SetBounds(10, 10 + 20 * i, 100, 17);
        r->SetParent(f);
        r->OnClick = [&seen, i](TObject*) { seen.push_back("click " + std::to_string(i)); };
        rb.push_back(r);
    }
    auto* other = new TRadioButton(f);
    other->SetBounds(5, 30, 100, 17);
    other->SetParent(box);
    other->SetChecked(true);
    seen.clear();

    rb[0]->SetChecked(true);
    InjectClick(rb[2]->GetHandle(), 5, 8);
    Application->ProcessMessages();
    InjectClick(rb[2]->GetHandle(), 5, 8); // already checked: no click
    Application->ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"click 0", "click 2"}));
    EXPECT_FALSE(rb[0]->GetChecked());
    EXPECT_FALSE(rb[1]->GetChecked());
    EXPECT_TRUE(rb[2]->GetChecked());
    EXPECT_TRUE(other->GetChecked()) << "a button in another parent is not a sibling";
    // Only the checked one is a tab stop.
    EXPECT_TRUE(rb[2]->GetTabStop());
    EXPECT_FALSE(rb[0]->GetTabStop());

    // Unchecking runs no click.
    rb[2]->SetChecked(false);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(StdCtrlsTest, ArrowKeysMoveTheRadioChoiceWithinTheSet) {
    TForm* f = ShownForm();
    std::vector<TRadioButton*> rb;
    for (int i = 0; i < 3; ++i) {
        auto* r = new TRadioButton(f);
        r->SetBounds(10, 10 + 20 * i, 100, 17);
        r->SetParent(f);
        rb.push_back(r);
    }
    rb[1]->SetEnabled(false);
    rb[0]->SetChecked(true);
    rb[0]->SetFocus();
    Key(VK_DOWN);
    EXPECT_TRUE(rb[2]->GetChecked()) << "the disabled one is skipped";
    EXPECT_TRUE(rb[2]->Focused());
    Key(VK_DOWN);
    EXPECT_TRUE(rb[0]->GetChecked()) << "wraps round";
    Key(VK_UP);
    EXPECT_TRUE(rb[2]->GetChecked());
    EXPECT_FALSE(rb[0]->GetChecked());

    // The set is one Tab stop, entered at its choice; Tab checks nothing.
    auto* after = new TButton(f);
    after->SetBounds(150, 10, 80, 24);
    after->SetParent(f);
    after->SetFocus();
    Key(VK_TAB, U'\t');
    EXPECT_TRUE(rb[2]->Focused());
    Key(VK_TAB, U'\t');
    EXPECT_TRUE(after->Focused());
    EXPECT_TRUE(rb[2]->GetChecked());
    EXPECT_FALSE(rb[0]->GetChecked());
}

TEST_F(StdCtrlsTest, LabelAcceleratorFocusesItsControlAndForgetsAFreedOne) {
    TForm* f = ShownForm();
    auto* cb = new TCheckBox(f);
    cb->SetBounds(10, 40, 100, 17);
    cb->SetParent(f);
    auto* other = new TCheckBox(f);
    other->SetBounds(10, 70, 100, 17);
    other->SetParent(f);
    auto* l = new TLabel(f);
    l->SetCaption("&Name");
    l->SetParent(f);
    l->SetFocusControl(cb);
    other->SetFocus();
    EXPECT_EQ(f->Perform(CM_DIALOGCHAR, 'N'), 1);
    EXPECT_TRUE(cb->Focused());
    EXPECT_FALSE(cb->GetChecked()) << "the label's accelerator only focuses";
    other->SetFocus();
    TComponent::Free(cb);
    EXPECT_EQ(l->GetFocusControl(), nullptr);
    EXPECT_EQ(f->Perform(CM_DIALOGCHAR, 'N'), 0);
}

TEST_F(StdCtrlsTest, IsAccelFindsTheMarkedLetterOnly) {
    EXPECT_TRUE(IsAccel('S', "&Save"));
    EXPECT_TRUE(IsAccel('s', "&Save"));
    EXPECT_FALSE(IsAccel('A', "&Save"));
    EXPECT_FALSE(IsAccel('S', "Fish && &Chips"));
    EXPECT_TRUE(IsAccel('C', "Fish && &Chips"));
    EXPECT_FALSE(IsAccel('S', "Save&"));
}

// The label's text lands where Layout and Alignment put it: the first dark
// row and column of the painted label.
TEST_F(StdCtrlsTest, LabelLayoutPlacesTheText) {
    TForm* f = ShownForm();
    f->SetColor(clWhite);
    auto* l = new TLabel(f);
    l->SetAutoSize(false);
    l->SetBounds(10, 10, 200, 60);
    l->SetCaption("Layout");
    l->GetFont()->SetColor(clBlack);
    l->SetParent(f);
    auto firstInkRow = [&] {
        f->Repaint();
        HDC dc = GetDC(f->GetHandle());
        int row = -1;
        for (int y = 10; y < 70 && row < 0; ++y)
            for (int x = 10; x < 210; ++x)
                if (GetRValue(GetPixel(dc, x, y)) < 128) {
                    row = y - 10;
                    break;
                }
        ReleaseDC(f->GetHandle(), dc);
        return row;
    };
    int top = firstInkRow();
    l->SetLayout(TTextLayout::tlCenter);
    int centre = firstInkRow();
    l->SetLayout(TTextLayout::tlBottom);
    int bottom = firstInkRow();
    ASSERT_GE(top, 0);
    EXPECT_LT(top, 6);
    EXPECT_GT(centre, top + 10);
    EXPECT_GT(bottom, centre + 10);
}

TEST_F(StdCtrlsTest, GroupBoxAlignsChildrenBelowItsCaption) {
    TForm* f = ShownForm();
    auto* box = new TGroupBox(f);
    box->SetCaption("Options");
    box->SetBounds(10, 10, 200, 120);
    box->SetParent(f);
    auto* inner = new TCheckBox(f);
    inner->SetParent(box);
    inner->SetAlign(TAlign::alClient);
    TRect r = inner->GetBoundsRect();
    EXPECT_EQ(r.left, 2);
    EXPECT_GT(r.top, 8);
    EXPECT_EQ(r.right, 198);
    EXPECT_EQ(r.bottom, 118);
    box->SetCtl3D(false);
    EXPECT_EQ(inner->GetBoundsRect().left, 1);
}

class ScrollBarTest : public test::ControlsTest {
protected:
    TScrollBar* NewBar(TForm* F) {
        auto* sb = new TScrollBar(F);
        sb->SetBounds(10, 10, 200, 17);
        sb->SetParent(F);
        sb->SetParams(0, 0, 100);
        sb->LargeChange = 10;
        sb->OnChange = [this](TObject*) { ++changes; };
        sb->OnScroll = [this](TObject*, TScrollCode c, int& p) { codes.push_back({c, p}); };
        return sb;
    }
    int changes = 0;
    std::vector<std::pair<TScrollCode, int>> codes;
};

TEST_F(ScrollBarTest, PositionIsClampedAndOnChangeCountsRealChanges) {
    TForm* f = ShownForm();
    TScrollBar* sb = NewBar(f);
    struct Case {
        int set, expect, changes;
    } cases[] = {{50, 50, 1}, {50, 50, 1}, {500, 100, 2}, {-4, 0, 3}, {0, 0, 3}};
    for (auto c : cases) {
        sb->SetPosition(c.set);
        EXPECT_EQ(sb->GetPosition(), c.expect) << c.set;
        EXPECT_EQ(changes, c.changes) << c.set;
    }
    // A page keeps the last page whole: Max - PageSize + 1 is the end.
    sb->SetPageSize(20);
    sb->SetPosition(100);
    EXPECT_EQ(sb->GetPosition(), 81);
    // The range narrowing pulls the position in.
    sb->SetPageSize(0);
    sb->SetPosition(90);
    sb->SetMax(40);
    EXPECT_EQ(sb->GetPosition(), 40);
    EXPECT_THROW(sb->SetParams(0, 10, 5), EInvalidOperation);
    // A page larger than the range set before the range grows: kept, and the
    // positions follow once the range is there.
    sb->SetParams(0, 0, 100);
    sb->SetPageSize(300);
    EXPECT_EQ(sb->GetPageSize(), 300);
    EXPECT_EQ(sb->GetPosition(), 0);
    sb->SetMax(1000);
    sb->SetPosition(900);
    EXPECT_EQ(sb->GetPosition(), 701);
}

TEST_F(ScrollBarTest, ArrowsRepeatWhileHeldAndPageClicksStopAtTheThumb) {
    TManualClock clock;
    TForm* f = ShownForm();
    TScrollBar* sb = NewBar(f);
    HWND top = f->GetHandle();
    // Hold the right arrow: one step, then after the delay a step per interval.
    InjectMouseButton(top, 10 + 195, 18, 0, true);
    Application->ProcessMessages();
    EXPECT_EQ(sb->GetPosition(), 1);
    clock.Advance(400);
    Application->ProcessMessages();
    EXPECT_EQ(sb->GetPosition(), 2);
    for (int i = 0; i < 3; ++i) {
        clock.Advance(50);
        Application->ProcessMessages();
    }
    EXPECT_EQ(sb->GetPosition(), 5);
    InjectMouseButton(top, 10 + 195, 18, 0, false);
    Application->ProcessMessages();
    clock.Advance(1000);
    Application->ProcessMessages();
    EXPECT_EQ(sb->GetPosition(), 5);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back().first, TScrollCode::scEndScroll);

    // Hold in the track right of the thumb near the left: pages until the thumb arrives.
    codes.clear();
    InjectMouseButton(top, 10 + 60, 18, 0, true);
    Application->ProcessMessages();
    for (int i = 0; i < 30; ++i) {
        clock.Advance(100);
        Application->ProcessMessages();
    }
    InjectMouseButton(top, 10 + 60, 18, 0, false);
    Application->ProcessMessages();
    TRect t = sb->GetThumbRect();
    EXPECT_LE(t.left, 60 + 1);
    EXPECT_GT(sb->GetPosition(), 5);
    EXPECT_LT(sb->GetPosition(), 50);
    for (size_t i = 0; i + 1 < codes.size(); ++i) EXPECT_EQ(codes[i].first, TScrollCode::scPageDown);
}

TEST_F(ScrollBarTest, ThumbDragTracksAndEndsWithPosition) {
    TForm* f = ShownForm();
    TScrollBar* sb = NewBar(f);
    TRect t = sb->GetThumbRect();
    int y = 18;
    Drag(f, {10 + t.left + 2, y}, {10 + 100, y});
    // The thumb follows the pointer: its left edge is where the pointer went less the grip.
    EXPECT_NEAR(sb->GetThumbRect().left, 98, 1);
    EXPECT_NEAR(sb->GetPosition(), (98 - 17) * 100 / 149, 1);
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0].first, TScrollCode::scTrack);
    EXPECT_EQ(codes[codes.size() - 2].first, TScrollCode::scPosition);
    EXPECT_EQ(codes.back().first, TScrollCode::scEndScroll);
    // Dragged far past the end: the last position.
    t = sb->GetThumbRect();
    Drag(f, {10 + t.left + 2, y}, {400, y});
    EXPECT_EQ(sb->GetPosition(), 100);
}

TEST_F(ScrollBarTest, KeysAndOnScrollOverride) {
    TForm* f = ShownForm();
    TScrollBar* sb = NewBar(f);
    sb->SetFocus();
    struct Case {
        int vk, expect;
    } cases[] = {{VK_RIGHT, 1}, {VK_NEXT, 11}, {VK_END, 100}, {VK_LEFT, 99}, {VK_PRIOR, 89}, {VK_HOME, 0}};
    for (auto c : cases) {
        Key(c.vk);
        EXPECT_EQ(sb->GetPosition(), c.expect) << c.vk;
    }
    // A handler may hold the bar back.
    sb->OnScroll = [](TObject*, TScrollCode, int& p) { p = std::min(p, 30); };
    Key(VK_END);
    EXPECT_EQ(sb->GetPosition(), 30);
}

TEST_F(ScrollBarTest, KindTurnsTheBarOnItsSide) {
    TForm* f = ShownForm();
    TScrollBar* sb = NewBar(f);
    sb->SetKind(TScrollBarKind::sbVertical);
    EXPECT_EQ(sb->GetWidth(), 17);
    EXPECT_EQ(sb->GetHeight(), 200);
    TRect a = sb->GetArrowRect(true);
    EXPECT_EQ(a.top, 200 - 17);
    EXPECT_EQ(a.bottom, 200);
}

} // namespace

namespace {

// Dark pixels in the check box's 13-pixel mark, on a shown form.
int DarkPixelsInMark(TForm* F, TControl* C) {
    F->Repaint();
    HDC dc = GetDC(F->GetHandle());
    int n = 0;
    int top = C->GetTop() + (C->GetHeight() - 13) / 2;
    for (int y = top + 2; y < top + 11; ++y)
        for (int x = C->GetLeft() + 2; x < C->GetLeft() + 11; ++x) {
            COLORREF p = GetPixel(dc, x, y);
            if (GetRValue(p) < 64 && GetGValue(p) < 64 && GetBValue(p) < 64) ++n;
        }
    ReleaseDC(F->GetHandle(), dc);
    return n;
}

TEST_F(StdCtrlsTest, CheckMarkIsPaintedForCheckedOnly) {
    TForm* f = ShownForm();
    auto* cb = new TCheckBox(f);
    cb->SetBounds(10, 10, 100, 17);
    cb->SetParent(f);
    EXPECT_EQ(DarkPixelsInMark(f, cb), 0);
    cb->SetChecked(true);
    EXPECT_GT(DarkPixelsInMark(f, cb), 5);
    cb->SetState(TCheckBoxState::cbGrayed);
    EXPECT_EQ(DarkPixelsInMark(f, cb), 0) << "a grayed tick is grey, not black";
    auto* rb = new TRadioButton(f);
    rb->SetBounds(10, 40, 100, 17);
    rb->SetParent(f);
    EXPECT_EQ(DarkPixelsInMark(f, rb), 0);
    rb->SetChecked(true);
    EXPECT_GT(DarkPixelsInMark(f, rb), 3);
}

// A focused push button shows the dotted mark inside its bevel; the default one
// without the focus only its heavier frame.
TEST_F(StdCtrlsTest, PushButtonShowsItsFocusMarkOnlyWhileFocused) {
    TForm* f = ShownForm();
    auto* ok = new TButton(f);
    ok->SetBounds(10, 10, 75, 25);
    ok->SetDefault(true);
    ok->SetParent(f);
    auto* cancel = new TButton(f);
    cancel->SetBounds(100, 10, 75, 25);
    cancel->SetParent(f);
    auto darkOnMarkLine = [&](TButton* b) {
        f->Repaint();
        HDC dc = GetDC(f->GetHandle());
        int n = 0;
        int y = b->GetTop() + 4; // the mark's top edge, four pixels in
        for (int x = b->GetLeft() + 6; x < b->GetLeft() + b->GetWidth() - 6; ++x) {
            COLORREF p = GetPixel(dc, x, y);
            if (GetRValue(p) < 64 && GetGValue(p) < 64 && GetBValue(p) < 64) ++n;
        }
        ReleaseDC(f->GetHandle(), dc);
        return n;
    };
    EXPECT_EQ(darkOnMarkLine(ok), 0) << "default but not focused";
    EXPECT_EQ(darkOnMarkLine(cancel), 0);
    cancel->SetFocus();
    Application->ProcessMessages();
    EXPECT_GT(darkOnMarkLine(cancel), 10) << "a dotted line of alternate pixels";
    EXPECT_EQ(darkOnMarkLine(ok), 0);
}

// Accelerators reach the controls from the keyboard: Alt with the letter
// anywhere, the plain letter only where the focused control takes no characters.
TEST_F(StdCtrlsTest, AcceleratorsFromTheKeyboard) {
    TForm* f = ShownForm();
    auto* edit = new TEdit(f);
    edit->SetBounds(10, 10, 100, 21);
    edit->SetParent(f);
    auto* button = new TButton(f);
    button->SetBounds(10, 40, 75, 25);
    button->SetCaption("&Go");
    button->SetParent(f);
    auto* check = new TCheckBox(f);
    check->SetBounds(10, 80, 100, 17);
    check->SetCaption("&Check");
    check->SetParent(f);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    edit->SetFocus();
    Application->ProcessMessages();

    Key('G', U'g');
    EXPECT_EQ(edit->GetText(), "g") << "an edit keeps its letters";
    EXPECT_EQ(clicks, 0);
    InjectKey(VK_MENU, true);
    Key('G', U'g');
    InjectKey(VK_MENU, false);
    Application->ProcessMessages();
    EXPECT_EQ(clicks, 1) << "Alt+G presses the button";
    EXPECT_EQ(edit->GetText(), "g");

    check->SetFocus();
    Application->ProcessMessages();
    Key('G', U'g');
    EXPECT_EQ(clicks, 2) << "a check box takes no letters, so G is the button's";
    Key('C', U'c');
    EXPECT_TRUE(check->GetChecked());
    Key('X', U'x');
    EXPECT_EQ(clicks, 2);
}

} // namespace
