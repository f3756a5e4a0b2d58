// The option combos headless: button widths, the label that follows, the
// text-based item index, completion while typing, the drop-down search, the
// history and the items kept in an ini file (checked with crudini).

#include "ui/controls/lucombo.h"

#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/sysutils.h"
#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/testsupport.h"
#include "tests/ui/fake_theme.h"
#include "ui/controls/keychars.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

using kitcombo::TLabelPosition;
using lucombo::TLUCombo;

const std::vector<std::string> kGamma = {"1.0 (linear)", "2.2 (Adobe RGB)", "1.8 (ProPhoto)", "2.4 (sRGB)",
                                         "2.222 (BT.709)"};

std::string Shell(const std::string& Cmd) {
    std::string out;
    FILE* p = popen(Cmd.c_str(), "r");
    if (p == nullptr) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
    return out;
}

class LUCombo : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(400, 300);
        C = Make(kGamma);
    }
    TLUCombo* Make(const std::vector<std::string>& Items, TComboBoxStyle Style = csDropDown) {
        auto* c = new TLUCombo(F);
        c->SetBounds(40, 60, 160, 21);
        c->SetStyle(Style);
        c->SetParent(F);
        for (const auto& s : Items) c->GetItems()->Add(s);
        return c;
    }
    void Type(const std::string& Chars) {
        for (char ch : Chars) {
            int vk = ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch == '.' ? 0xBE : ch;
            Key(vk, char32_t(ch));
        }
    }
    std::vector<std::string> Items(TLUCombo* c) {
        std::vector<std::string> v;
        for (int i = 0; i < c->GetItems()->GetCount(); ++i) v.push_back(c->GetItems()->Get(i));
        return v;
    }
    TForm* F = nullptr;
    TLUCombo* C = nullptr;
};

TEST_F(LUCombo, ButtonWidthTakesOnly14To32) {
    struct Case {
        int Value;
        int Expected;
    } cases[] = {{13, 19}, {33, 19}, {14, 14}, {32, 32}, {0, 32}, {-20, 32}};
    C->SetButtonWidth(19);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        C->SetButtonWidth(c.Value);
        EXPECT_EQ(C->GetButtonWidth(), c.Expected);
    }
}

TEST_F(LUCombo, VersionsAreThePacksNumbers) {
    EXPECT_EQ(C->GetVersion(), "2.3.0.0");
    kitcombo::TKitComboBox plain(F);
    EXPECT_EQ(plain.GetVersion(), "1.2.5.2");
}

TEST_F(LUCombo, LabelFollowsPositionEnabledAndVisible) {
    C->SetLabelPosition(kitcombo::lpTopCenter);
    C->SetLabelCaption("Camera Raw Compatibility");
    TLabel* l = C->GetLabel();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetParent(), F);
    EXPECT_EQ(l->GetTop(), 60 - l->GetHeight() - 4);
    EXPECT_EQ(l->GetLeft(), 40 + (160 - l->GetWidth()) / 2) << "centred also when wider than the combo";
    C->SetBounds(50, 100, 160, 21);
    EXPECT_EQ(l->GetTop(), 100 - l->GetHeight() - 4);
    C->SetEnabled(false);
    EXPECT_FALSE(l->GetEnabled());
    C->SetEnabled(true);
    C->SetLabelAlwaysEnabled(true);
    C->SetEnabled(false);
    EXPECT_TRUE(l->GetEnabled());
    C->SetVisible(false);
    EXPECT_FALSE(l->GetVisible());
    EXPECT_EQ(C->GetLabelCaption(), "Camera Raw Compatibility");
}

// A flat combo draws its own plain border: the sunken 3-D look goes with it.
TEST_F(LUCombo, FlatTurnsCtl3DOffAndBack) {
    EXPECT_TRUE(C->GetCtl3D());
    C->SetFlat(true);
    EXPECT_FALSE(C->GetCtl3D());
    C->SetFlat(false);
    EXPECT_TRUE(C->GetCtl3D());
}

TEST_F(LUCombo, FramesOfTheFlatFocusedAndDisabledLooks) {
    auto pixel = [&](int X, int Y) {
        C->Repaint();
        Application->ProcessMessages();
        return GetWindowPixel(C->GetHandle(), X, Y);
    };
    const int bottom = C->GetHeight() - 1;
    C->SetFlatLineColor(clRed);
    EXPECT_NE(pixel(5, bottom), 0x0000FF) << "not flat: the class library's look";
    C->SetFlat(true);
    EXPECT_EQ(pixel(5, bottom), 0x0000FF) << "the flat underline";
    EXPECT_NE(pixel(C->GetWidth() - 5, bottom), 0x0000FF) << "the underline stops short of the button";
    C->SetFlat(false);
    C->SetFocusBorderColor(clBlue);
    EXPECT_NE(pixel(0, 5), 0xFF0000) << "the focus frame waits for the focus";
    C->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(pixel(0, 5), 0xFF0000);
    C->SetFocusBorderColor(clNone);
    C->SetDisabledBorder(false);
    C->SetEnabled(false);
    EXPECT_EQ(pixel(0, 5), 0xB99D7F) << "the disabled frame";
}

TEST_F(LUCombo, FlatBodyPaintsItsOwnDropButtonOfButtonWidth) {
    auto pixel = [&](int X, int Y) {
        C->Repaint();
        Application->ProcessMessages();
        return GetWindowPixel(C->GetHandle(), X, Y);
    };
    // The main window's option combos are drop-down lists: no edit covers the field.
    C = Make(kGamma, csDropDownList);
    C->SetFlatParentColor(false);
    C->SetColor(clWhite);
    C->SetButtonWidth(32);
    const int cw = C->GetClientWidth(), mid = C->GetClientHeight() / 2;
    const int64_t face = int64_t(ColorToRGB(clBtnFace));
    EXPECT_NE(pixel(cw - 28, mid), face) << "not flat: the class's own button";
    C->SetFlat(true);
    EXPECT_EQ(pixel(cw - 28, mid), face) << "the flat body's button is ButtonWidth wide";
    EXPECT_EQ(pixel(cw - 40, mid), 0xFFFFFF) << "the field keeps the control's colour";
    int arrow = 0;
    for (int x = cw - 31; x < cw - 1; ++x) arrow += pixel(x, mid) == int64_t(ColorToRGB(clBtnText));
    EXPECT_GT(arrow, 0) << "the arrow is drawn in the button";
}

// With common controls 6 and an active style a combo that paints itself draws
// the style's drop button (part 1 of "combobox") in the state of the moment,
// and its flat frame leaves that button's edge alone; an inactive style, or
// one without the class, leaves the classic button.
TEST_F(LUCombo, ActiveStyleDrawsTheThemedDropButton) {
    C = Make(kGamma, csDropDownList);
    C->SetFlat(true);
    const int cw = C->GetClientWidth(), ch = C->GetClientHeight(), bw = C->GetButtonWidth();
    auto repaint = [&] {
        C->Repaint();
        Application->ProcessMessages();
    };
    // Inside the themed button, on the classic button's face beside the arrow.
    auto edge = [&] { return GetWindowPixel(C->GetHandle(), cw - bw + 2, ch / 2); };
    const int64_t face = int64_t(ColorToRGB(clBtnFace));
    for (bool active : {false, true}) {
        SCOPED_TRACE(active ? "no combobox class" : "inactive");
        test::TFakeTheme classic(active, {L"button"});
        repaint();
        EXPECT_TRUE(classic.Draws.empty());
        EXPECT_EQ(edge(), face);
    }
    test::TFakeTheme theme;
    auto last = [&] { return theme.Draws.empty() ? test::TThemeDraw{} : theme.Draws.back(); };
    repaint();
    ASSERT_EQ(theme.Draws.size(), 1u);
    const test::TThemeDraw d = last();
    EXPECT_EQ(d.Class, L"combobox");
    EXPECT_EQ(d.Part, 1);
    EXPECT_EQ(d.State, 1) << "normal";
    EXPECT_EQ(d.Rect.left, cw - bw + 1);
    EXPECT_EQ(d.Rect.top, 1);
    EXPECT_EQ(d.Rect.right, C->GetWidth() - 1);
    EXPECT_EQ(d.Rect.bottom, C->GetHeight() - 1);
    EXPECT_EQ(edge(), int64_t(test::TFakeTheme::PartColour)) << "no classic edge over the themed button";
    EXPECT_EQ(theme.Closed, 1);

    // The pointer over the button, then away: entry and exit paint again.
    auto at = [&](int X, int Y) {
        POINT p{X, Y};
        ClientToScreen(C->GetHandle(), p);
        RECT r;
        GetWindowRect(F->GetHandle(), r);
        return POINT{p.x - r.left, p.y - r.top};
    };
    const POINT button = at(cw - bw / 2, ch / 2), away = at(-20, ch / 2);
    theme.Draws.clear();
    InjectMouseMove(F->GetHandle(), button.x, button.y);
    Application->ProcessMessages();
    EXPECT_EQ(last().State, 2) << "hot";
    theme.Draws.clear();
    InjectMouseMove(F->GetHandle(), away.x, away.y);
    Application->ProcessMessages();
    ASSERT_FALSE(theme.Draws.empty()) << "the exit paints again";
    EXPECT_EQ(last().State, 1);
    // A press drops the list: pressed while the button is held.
    InjectMouseMove(F->GetHandle(), button.x, button.y);
    InjectMouseButton(F->GetHandle(), button.x, button.y, 0, true);
    Application->ProcessMessages();
    ASSERT_TRUE(C->GetDroppedDown());
    repaint();
    EXPECT_EQ(last().State, 3) << "pressed";
    InjectMouseButton(F->GetHandle(), button.x, button.y, 0, false);
    Application->ProcessMessages();
    repaint();
    EXPECT_EQ(last().State, 1) << "dropped without a button down";
    C->SetDroppedDown(false);
    C->SetEnabled(false);
    repaint();
    EXPECT_EQ(last().State, 4) << "disabled";

    // Not flat: a disabled combo paints itself only when themed and without DisabledBorder.
    C->SetFlat(false);
    theme.Draws.clear();
    repaint();
    EXPECT_TRUE(theme.Draws.empty()) << "DisabledBorder on: the class paints";
    C->SetDisabledBorder(false);
    repaint();
    EXPECT_EQ(last().State, 4);
}

TEST(DropButton, ThemedStates) {
    struct Case {
        bool Enabled, MouseDown, Dropped, Hot;
        int State;
    };
    constexpr Case kCases[] = {
        {false, false, false, true, 4}, {true, true, true, false, 3}, {true, false, false, true, 2},
        {true, false, true, true, 1},   {true, true, false, true, 1}, {true, false, false, false, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.Enabled << c.MouseDown << c.Dropped << c.Hot);
        EXPECT_EQ(kitcombo::DropButtonState(c.Enabled, c.MouseDown, c.Dropped, c.Hot), c.State);
    }
}

TEST_F(LUCombo, LabelOriginTable) {
    TRect combo{100, 50, 260, 71};
    struct Case {
        TLabelPosition Pos;
        TPoint Expected;
    } cases[] = {
        {kitcombo::lpLeftTop, {100 - 30 - 4, 50}},
        {kitcombo::lpLeftCenter, {66, 50 + (21 - 13) / 2}},
        {kitcombo::lpLeftBottom, {66, 50 + 21 - 13}},
        {kitcombo::lpTopLeft, {100, 50 - 13 - 4}},
        {kitcombo::lpBottomLeft, {100, 71 + 4}},
        {kitcombo::lpLeftTopLeft, {96, 50}},
        {kitcombo::lpLeftCenterLeft, {96, 54}},
        {kitcombo::lpLeftBottomLeft, {96, 58}},
        {kitcombo::lpTopCenter, {100 + (160 - 200) / 2, 33}},
        {kitcombo::lpBottomCenter, {80, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Pos));
        TPoint p = kitcombo::LabelOrigin(c.Pos, combo, 200, 13, 30, 4);
        EXPECT_EQ(p.x, c.Expected.x);
        EXPECT_EQ(p.y, c.Expected.y);
    }
}

TEST_F(LUCombo, ItemIndexIsTextBased) {
    C->SetItemIndex(1);
    EXPECT_EQ(C->GetText(), "2.2 (Adobe RGB)");
    EXPECT_EQ(C->GetItemIndex(), 1);
    C->SetItemIndex(-1);
    EXPECT_EQ(C->GetItemIndex(), -1);
    EXPECT_EQ(C->GetText(), "");
    C->SetItemIndex(5);
    EXPECT_EQ(C->GetItemIndex(), -1) << "beyond the last item clears";
    C->GetItems()->Add("2.2 (ADOBE RGB)");
    C->SetItemIndex(5);
    EXPECT_EQ(C->GetItemIndex(), 1) << "the first equal item, regardless of case";
    int changes = 0;
    C->OnChange = [&](TObject*) { ++changes; };
    C->SetItemIndex(2);
    EXPECT_EQ(changes, 0) << "setting in code sends no change";
}

TEST_F(LUCombo, CompletionSelectsTheTailAndBackspaceDoesNotCompleteAgain) {
    C->SetFocus();
    Application->ProcessMessages();
    Type("2.");
    EXPECT_EQ(C->GetText(), "2.2 (Adobe RGB)");
    EXPECT_EQ(C->GetSelStart(), 2);
    EXPECT_EQ(C->GetSelLength(), int(std::string("2.2 (Adobe RGB)").size()) - 2);
    Key(VK_BACK, 8);
    EXPECT_EQ(C->GetText(), "2.");
    Type("4");
    EXPECT_EQ(C->GetText(), "2.4 (sRGB)") << "typing again completes again";
}

TEST_F(LUCombo, CompletionEventSeesTheUserPartAndTheItem) {
    std::vector<std::string> calls;
    C->AutoComplete = [&](TObject*, const std::string& User, std::string& Add, int Idx) {
        calls.push_back(User + "|" + Add + "|" + std::to_string(Idx));
    };
    C->SetFocus();
    Type("1.8");
    EXPECT_EQ(calls, (std::vector<std::string>{"1|.0 (linear)|0", "1.|0 (linear)|0", "1.8| (ProPhoto)|2"}));
}

TEST_F(LUCombo, DropDownListSearchesTheTypedCharacters) {
    auto* c = Make({"Clip All", "Leave Unclipped", "Blend", "Rebuild 1", "Rebuild 2"}, csDropDownList);
    c->SetFocus();
    Application->ProcessMessages();
    Type("re");
    EXPECT_EQ(c->GetSearchBuffer(), "re");
    EXPECT_EQ(c->GetItemIndex(), 3) << "MatchStart: the first item starting with it";
    Key(VK_UP);
    EXPECT_EQ(c->GetSearchBuffer(), "") << "a navigation key starts a new search";
    c->MatchStart = false;
    Type("lip");
    EXPECT_EQ(c->GetItemIndex(), 0) << "anywhere: the first item containing it";
    Key(VK_DOWN);
    Type("pped");
    EXPECT_EQ(c->GetItemIndex(), 1);
}

TEST_F(LUCombo, HistoryKeepsItsLimitAndDirection) {
    struct Case {
        lucombo::TAutoHistoryDirection Dir;
        std::vector<std::string> Expected;
    } cases[] = {{lucombo::ahdFirst, {"d", "a", "b"}}, {lucombo::ahdLast, {"b", "c", "d"}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.Dir));
        auto* c = Make({"a", "b", "c"});
        auto* other = Make({});
        c->AutoHistory = true;
        c->AutoHistoryLimit = 3;
        c->AutoHistoryDirection = k.Dir;
        std::vector<std::string> added;
        c->OnAddToHistory = [&](TObject*, const std::string& S) { added.push_back(S); };
        c->SetFocus();
        Application->ProcessMessages();
        c->SetText("d");
        other->SetFocus();
        Application->ProcessMessages();
        EXPECT_EQ(Items(c), k.Expected);
        c->SetFocus();
        Application->ProcessMessages();
        c->SetText("B");
        other->SetFocus();
        Application->ProcessMessages();
        EXPECT_EQ(Items(c), k.Expected) << "a text that is an item is not added again";
        EXPECT_EQ(added, std::vector<std::string>{"d"});
    }
}

TEST_F(LUCombo, RefusedTextKeepsTheFocus) {
    auto* other = Make({});
    C->AutoHistory = true;
    C->Accept = [](TObject*, const std::string& S, int, bool& ok) { ok = S != "bad"; };
    C->SetFocus();
    Application->ProcessMessages();
    C->SetText("bad");
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_TRUE(C->Focused());
    EXPECT_EQ(C->GetItems()->GetCount(), 5);
}

TEST_F(LUCombo, SynchronizedHistoriesShareItems) {
    auto* a = Make({});
    auto* b = Make({"old"});
    auto* foreign = Make({"x"});
    for (auto* c : {a, b, foreign}) {
        c->AutoHistory = true;
        c->AutoSynchronize = true;
        c->GetPersist()->Section = "s";
    }
    foreign->GetPersist()->Section = "S";
    a->SetFocus();
    Application->ProcessMessages();
    a->SetText("new");
    C->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(Items(b), std::vector<std::string>{"new"});
    EXPECT_EQ(Items(foreign), std::vector<std::string>{"x"}) << "sections compare case-sensitively";
}

TEST_F(LUCombo, ItemsSavedWithMaxCountAndLoadedBack) {
    test::TempDir dir;
    std::string ini = dir.Path() + "/luc.ini";
    struct Case {
        int Count;
        std::vector<std::string> Items;
        std::vector<std::string> Saved; // Item1, Item2, ... as crudini reads them
        std::vector<std::string> Loaded;
    } cases[] = {
        {5, {"A", "B", "C"}, {"A", "B", "C", "", ""}, {"A", "B", "C"}},
        {2, {"A", "B", "C"}, {"B", "C"}, {"B", "C"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Count);
        auto* c = Make(k.Items);
        c->GetPersist()->Enable = true;
        c->GetPersist()->Key = ini;
        c->GetPersist()->Section = "Gamma";
        c->GetPersist()->MaxCount = true;
        c->GetPersist()->Count = k.Count;
        delete c; // the items are saved when the window goes
        EXPECT_EQ(Shell("crudini --get '" + ini + "' Gamma | wc -l"), std::to_string(k.Saved.size()) + "\n")
            << "the section is erased first";
        for (size_t i = 0; i < k.Saved.size(); ++i)
            EXPECT_EQ(Shell("crudini --get '" + ini + "' Gamma Item" + std::to_string(i + 1)), k.Saved[i] + "\n");
        auto* back = Make({"stale"});
        back->GetPersist()->Enable = true;
        back->GetPersist()->Key = ini;
        back->GetPersist()->Section = "Gamma";
        back->LoadItems();
        EXPECT_EQ(Items(back), k.Loaded) << "loading stops at the first empty value";
    }
}

TEST_F(LUCombo, UnwritableStoreDoesNotThrowOutOfTheWindowsEnd) {
    auto* c = Make({"A"});
    c->GetPersist()->Enable = true;
    c->GetPersist()->Key = "/proc/no-such-dir/luc.ini";
    c->GetPersist()->Section = "s";
    EXPECT_THROW(c->SaveItems(), EIniFileException);
    EXPECT_NO_THROW(delete c);
}

TEST_F(LUCombo, FileLookupCompletesNamesButNotDotEntries) {
    test::TempDir dir;
    ::mkdir((dir / "photos").c_str(), 0755);
    ::mkdir((dir / ".private").c_str(), 0755);
    auto* c = Make({});
    c->FileLookup = true;
    c->SetFocus();
    Application->ProcessMessages();
    struct Case {
        std::string Start, Typed, Expected;
    } cases[] = {{dir / "p", "h", dir / "photos"}, {dir / ".p", "r", dir / ".pr"}, {dir / "x", "y", dir / "xy"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Expected);
        c->SetText(k.Start);
        c->SetSelStart(int(k.Start.size()));
        Type(k.Typed);
        EXPECT_EQ(c->GetText(), k.Expected);
    }
    c->SetText(dir / "p");
    c->SetSelStart(int(dir.Path().size()) + 2);
    Type("h");
    EXPECT_EQ(c->GetSelStart(), int(dir.Path().size()) + 3) << "the completed part is selected";
}

TEST_F(LUCombo, ModifiedTextShowsItsColour) {
    auto* plain = Make({"a"});
    C->ShowModified = true;
    C->SetModifiedColor(clRed);
    TColor normal = plain->GetFont()->GetColor();
    for (TLUCombo* c : {C, plain}) {
        c->SetFocus();
        Application->ProcessMessages();
        Type("9");
        EXPECT_TRUE(c->GetModified());
    }
    EXPECT_EQ(C->GetFont()->GetColor(), clRed);
    EXPECT_EQ(plain->GetFont()->GetColor(), normal) << "without ShowModified the colour stays";
}

TEST(KeyChars, KeysGiveTheirCharacters) {
    struct Case {
        int Vk;
        bool Shift, Caps;
        std::string Expected;
    } cases[] = {{'A', false, false, "a"},  {'A', true, false, "A"},
                 {'A', true, true, "a"},    {'2', false, false, "2"},
                 {'2', true, false, "@"},   {0xBE, false, false, "."},
                 {0xBE, true, false, ">"},  {VK_NUMPAD0 + 7, false, false, "7"},
                 {VK_UP, false, false, ""}, {VK_SHIFT, true, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Vk);
        EXPECT_EQ(KeyToChars(c.Vk, c.Shift, c.Caps), c.Expected);
    }
}

} // namespace
} // namespace tess
