// Edits without a display: typing, selecting, undo, clipboard, notifications,
// positions and painting of the edit window class and TEdit/TMemo.
#include "platform/classlib/edits.h"
#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/menus.h"
#include "platform/gdi/gdi.h"
#include "platform/window/clipboard.h"
#include "platform/window/stdclasses/editclass.h"
#include "platform/window/windowtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tess;

namespace {

class EditTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        Form = new TForm(Application);
        Form->SetBounds(10, 10, 300, 200);
        Edit = NewEdit(10, 10);
        Edit->OnChange = [this](TObject*) { ++Changes; };
        Form->Show();
        Application->ProcessMessages();
        Edit->SetFocus();
        Application->ProcessMessages();
    }
    void TearDown() override { FinalizeForms(); }

    TEdit* NewEdit(int X, int Y) {
        auto* e = new TEdit(Form);
        e->SetBounds(X, Y, 150, 21);
        e->SetParent(Form);
        return e;
    }

    // Presses a key with the modifiers held; Ch is what the key types.
    static void Press(int Vk, char32_t Ch = 0, bool Shift = false, bool Ctrl = false) {
        if (Shift) InjectKey(VK_LSHIFT, true);
        if (Ctrl) InjectKey(VK_LCONTROL, true);
        InjectKey(Vk, true, Ch);
        InjectKey(Vk, false);
        if (Ctrl) InjectKey(VK_LCONTROL, false);
        if (Shift) InjectKey(VK_LSHIFT, false);
        Application->ProcessMessages();
    }
    static void Type(const std::string& S) {
        for (char c : S) Press(std::toupper(static_cast<unsigned char>(c)), char32_t(static_cast<unsigned char>(c)));
    }
    void Select(int Start, int End) { SendMessage(Edit->GetHandle(), EM_SETSEL, WPARAM(Start), LPARAM(End)); }
    std::pair<int, int> Sel() {
        DWORD a = 0, b = 0;
        SendMessage(Edit->GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {int(a), int(b)};
    }
    // A point of the edit's client area in its top-level window's coordinates.
    POINT InTop(int X, int Y) {
        POINT p{X, Y};
        ClientToScreen(Edit->GetHandle(), p);
        RECT r;
        GetWindowRect(Form->GetHandle(), r);
        return {p.x - r.left, p.y - r.top};
    }
    POINT PosOf(int Index) {
        LRESULT r = SendMessage(Edit->GetHandle(), EM_POSFROMCHAR, WPARAM(Index), 0);
        return {GET_X_LPARAM(r), GET_Y_LPARAM(r)};
    }

    TForm* Form = nullptr;
    TEdit* Edit = nullptr;
    int Changes = 0;
};

// One key of an editing step.
struct TKeyStep {
    int Vk;
    char32_t Ch;
    bool Shift, Ctrl;
};

struct TEditCase {
    const char* Name;
    const char* Text;
    int SelStart, SelEnd;
    std::vector<TKeyStep> Keys;
    const char* Expected;
    int ExpStart, ExpEnd;
    int ExpChanges;
};

TEST_F(EditTest, EditingTable) {
    const TEditCase cases[] = {
        {"insert at the caret", "abc", 1, 1, {{'X', 'x', false, false}}, "axbc", 2, 2, 1},
        {"typing replaces the selection", "abcdef", 1, 4, {{'Z', 'z', false, false}}, "azef", 2, 2, 1},
        {"backspace at the start", "abc", 0, 0, {{VK_BACK, 8, false, false}}, "abc", 0, 0, 0},
        {"backspace", "abc", 2, 2, {{VK_BACK, 8, false, false}}, "ac", 1, 1, 1},
        {"backspace over a selection", "abcd", 1, 3, {{VK_BACK, 8, false, false}}, "ad", 1, 1, 1},
        {"delete at the end", "abc", 3, 3, {{VK_DELETE, 0, false, false}}, "abc", 3, 3, 0},
        {"delete", "abc", 1, 1, {{VK_DELETE, 0, false, false}}, "ac", 1, 1, 1},
        {"backspace takes a whole character",
         "a\xC3\xA9"
         "b",
         3,
         3,
         {{VK_BACK, 8, false, false}},
         "ab",
         1,
         1,
         1},
        {"left steps over a whole character",
         "a\xC3\xA9"
         "b",
         3,
         3,
         {{VK_LEFT, 0, false, false}},
         "a\xC3\xA9"
         "b",
         1,
         1,
         0},
        {"a typed non-ASCII character",
         "ab",
         1,
         1,
         {{0, U'\u00E9', false, false}},
         "a\xC3\xA9"
         "b",
         3,
         3,
         1},
        {"shift+home selects to the start", "abc", 2, 2, {{VK_HOME, 0, true, false}}, "abc", 0, 2, 0},
        {"shift+end selects to the end", "abc", 1, 1, {{VK_END, 0, true, false}}, "abc", 1, 3, 0},
        {"shift+left shrinks from the caret end", "abcd", 0, 3, {{VK_LEFT, 0, true, false}}, "abcd", 0, 2, 0},
        {"left collapses a selection to its start", "abcd", 1, 3, {{VK_LEFT, 0, false, false}}, "abcd", 1, 1, 0},
        {"ctrl+right goes to the next word", "one two", 0, 0, {{VK_RIGHT, 0, false, true}}, "one two", 4, 4, 0},
        {"ctrl+shift+left selects a word back", "one two", 7, 7, {{VK_LEFT, 0, true, true}}, "one two", 4, 7, 0},
        {"ctrl+a selects all", "abc", 1, 1, {{'A', 'a', false, true}}, "abc", 0, 3, 0},
        {"a shortcut letter is no text", "abc", 3, 3, {{'Q', 'q', false, true}}, "abc", 3, 3, 0},
        {"return and tab type nothing in one line", "ab", 2, 2, {{VK_RETURN, 13, false, false}}, "ab", 2, 2, 0},
        {"ctrl+z undoes a run of typing at once",
         "x",
         1,
         1,
         {{'A', 'a', false, false}, {'B', 'b', false, false}, {'Z', 'z', false, true}},
         "x",
         1,
         1,
         3},
        {"a second undo redoes",
         "x",
         1,
         1,
         {{'A', 'a', false, false}, {'Z', 'z', false, true}, {'Z', 'z', false, true}},
         "xa",
         2,
         2,
         3},
        {"undo brings the deleted selection back",
         "abcd",
         1,
         3,
         {{VK_DELETE, 0, false, false}, {'Z', 'z', false, true}},
         "abcd",
         1,
         3,
         2},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Edit->SetText(c.Text);
        Select(c.SelStart, c.SelEnd);
        Changes = 0;
        for (const TKeyStep& k : c.Keys) {
            if (k.Vk == 0) {
                InjectKey(VK_SPACE, true, k.Ch);
                InjectKey(VK_SPACE, false);
                Application->ProcessMessages();
            } else {
                Press(k.Vk, k.Ch, k.Shift, k.Ctrl);
            }
        }
        EXPECT_EQ(Edit->GetText(), c.Expected);
        auto [a, b] = Sel();
        EXPECT_EQ(a, std::min(c.ExpStart, c.ExpEnd));
        EXPECT_EQ(b, std::max(c.ExpStart, c.ExpEnd));
        EXPECT_EQ(Changes, c.ExpChanges);
    }
}

TEST_F(EditTest, OneChangePerRealChangeAndNoneForAnEqualText) {
    Edit->SetText("abc");
    EXPECT_EQ(Changes, 1);
    Edit->SetText("abc");
    EXPECT_EQ(Changes, 1);
    Press(VK_END);
    Type("de");
    EXPECT_EQ(Changes, 3);
    Edit->SetSelStart(0);
    Edit->SetSelLength(2);
    Edit->SetSelText("X");
    EXPECT_EQ(Edit->GetText(), "Xcde");
    EXPECT_EQ(Changes, 4);
    SetClipboardText("12");
    Edit->PasteFromClipboard();
    EXPECT_EQ(Changes, 5);
    Edit->Undo();
    EXPECT_EQ(Edit->GetText(), "Xcde");
    EXPECT_EQ(Changes, 6);
    // Moving the caret and copying change nothing.
    Press(VK_HOME);
    Edit->CopyToClipboard();
    EXPECT_EQ(Changes, 6);
    // Without a window a new text still tells once.
    TEdit loose(nullptr);
    int n = 0;
    loose.OnChange = [&](TObject*) { ++n; };
    loose.SetText("a");
    loose.SetText("a");
    EXPECT_EQ(n, 1);
}

TEST_F(EditTest, ModifiedFlagAndUndoRules) {
    Edit->SetText("abc");
    EXPECT_FALSE(Edit->GetModified());
    EXPECT_FALSE(Edit->CanUndo());
    Press(VK_END);
    Type("d");
    EXPECT_TRUE(Edit->GetModified());
    EXPECT_TRUE(Edit->CanUndo());
    Edit->SetModified(false);
    EXPECT_FALSE(Edit->GetModified());
    // A new text clears both.
    Type("e");
    Edit->SetText("xyz");
    EXPECT_FALSE(Edit->GetModified());
    EXPECT_FALSE(Edit->CanUndo());
    // WM_UNDO as the vector editor sends it on Escape.
    Press(VK_END);
    Type("1");
    SendMessage(Edit->GetHandle(), WM_UNDO);
    EXPECT_EQ(Edit->GetText(), "xyz");
    Edit->ClearUndo();
    EXPECT_FALSE(Edit->CanUndo());
    // The flag and the selection survive a new window.
    Edit->SetModified(true);
    Edit->SetSelStart(1);
    Edit->SetSelLength(1);
    Edit->SetAlignment(TAlignment::taRightJustify);
    EXPECT_TRUE(Edit->GetModified());
    EXPECT_EQ(Edit->GetText(), "xyz");
    EXPECT_EQ(Edit->GetSelText(), "y");
}

TEST_F(EditTest, MaxLengthLimitsTypingAndPaste) {
    Edit->SetMaxLength(8);
    Edit->SetText("abc");
    Press(VK_END);
    SetClipboardText("hello world");
    Press(VK_INSERT, 0, true); // Shift+Ins
    EXPECT_EQ(Edit->GetText(), "abchello");
    Type("x");
    EXPECT_EQ(Edit->GetText(), "abchello");
    // Replacing a selection frees its room.
    Select(0, 3);
    Press('V', 'v', false, true);
    EXPECT_EQ(Edit->GetText(), "helhello");
}

TEST_F(EditTest, PasteIntoOneLineStopsAtTheLineBreak) {
    Edit->SetText("");
    SetClipboardText("one\r\ntwo");
    Press('V', 'v', false, true);
    EXPECT_EQ(Edit->GetText(), "one");
    // A character cut by the limit is left out whole.
    Edit->SetText("");
    Edit->SetMaxLength(2);
    SetClipboardText("a\xC3\xA9");
    Edit->PasteFromClipboard();
    EXPECT_EQ(Edit->GetText(), "a");
}

TEST_F(EditTest, ReadOnlyRefusesEditsButCopies) {
    Edit->SetText("secret text");
    Edit->SetReadOnly(true);
    Select(0, 6);
    Changes = 0;
    Type("x");
    Press(VK_BACK, 8);
    Press(VK_DELETE);
    SetClipboardText("zzz");
    Press('V', 'v', false, true);
    Press('X', 'x', false, true); // cut refused, nothing copied
    std::string clip;
    ASSERT_TRUE(GetClipboardText(clip));
    EXPECT_EQ(clip, "zzz");
    EXPECT_EQ(Edit->GetText(), "secret text");
    EXPECT_EQ(Changes, 0);
    Press('C', 'c', false, true);
    ASSERT_TRUE(GetClipboardText(clip));
    EXPECT_EQ(clip, "secret");
    Press(VK_INSERT, 0, false, true); // Ctrl+Ins copies as well
    ASSERT_TRUE(GetClipboardText(clip));
    EXPECT_EQ(clip, "secret");
}

TEST_F(EditTest, CutCopyAndPasteKeys) {
    Edit->SetText("hello world");
    Select(0, 5);
    Press(VK_DELETE, 0, true); // Shift+Del cuts
    EXPECT_EQ(Edit->GetText(), " world");
    Press(VK_END);
    Press('V', 'v', false, true);
    EXPECT_EQ(Edit->GetText(), " worldhello");
    // A password never leaves the edit.
    Edit->SetPasswordChar('*');
    SetClipboardText("kept");
    Edit->SelectAll();
    Edit->CopyToClipboard();
    std::string clip;
    ASSERT_TRUE(GetClipboardText(clip));
    EXPECT_EQ(clip, "kept");
    EXPECT_EQ(Edit->GetText(), " worldhello");
}

TEST_F(EditTest, PositionsAndCharactersRoundTrip) {
    Edit->SetText("Wide i\xC3\xA9 mm");
    const int len = int(Edit->GetText().size());
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        int lastX = -1;
        for (int i = 0; i <= len; ++i) {
            if (i > 0 && i < len && (static_cast<unsigned char>(Edit->GetText()[size_t(i)]) & 0xC0) == 0x80) continue;
            POINT p = PosOf(i);
            EXPECT_GT(p.x, lastX) << "index " << i;
            lastX = p.x;
            LRESULT r = SendMessage(Edit->GetHandle(), EM_CHARFROMPOS, 0, PackPoint(p.x, p.y + 2));
            EXPECT_EQ(LOWORD(uintptr_t(r)), i);
        }
        EXPECT_EQ(SendMessage(Edit->GetHandle(), EM_POSFROMCHAR, WPARAM(len + 1), 0), -1);
        // Beyond either end the nearest end is found.
        EXPECT_EQ(LOWORD(uintptr_t(SendMessage(Edit->GetHandle(), EM_CHARFROMPOS, 0, PackPoint(-20, 3)))), 0);
        EXPECT_EQ(LOWORD(uintptr_t(SendMessage(Edit->GetHandle(), EM_CHARFROMPOS, 0, PackPoint(5000, 3)))), len);
    };
    check("plain");
    Edit->SetPasswordChar('*');
    check("password");
    Edit->SetPasswordChar(0);
    Edit->SetAlignment(TAlignment::taRightJustify);
    check("right aligned");
    EXPECT_GT(PosOf(0).x, 20);
}

TEST_F(EditTest, FormattingRectangleAndMargins) {
    HWND h = Edit->GetHandle();
    Edit->SetText("abc");
    RECT r{7, 2, 100, 15};
    SendMessage(h, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    RECT got;
    SendMessage(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got, r);
    EXPECT_EQ(PosOf(0).x, 7);
    EXPECT_EQ(PosOf(0).y, 2);
    SendMessage(h, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(5, 9));
    EXPECT_EQ(SendMessage(h, EM_GETMARGINS), LRESULT(MAKELONG(5, 9)));
    EXPECT_EQ(PosOf(0).x, 5);
}

TEST_F(EditTest, LongTextScrollsToKeepTheCaretInView) {
    std::string longText(200, 'm');
    Edit->SetText(longText);
    Press(VK_END);
    RECT client;
    GetClientRect(Edit->GetHandle(), client);
    POINT end = PosOf(200);
    EXPECT_GE(end.x, 0);
    EXPECT_LT(end.x, client.right);
    EXPECT_LT(PosOf(0).x, 0);
    Press(VK_HOME);
    EXPECT_EQ(PosOf(0).x, 1);
}

TEST_F(EditTest, MouseClickDragAndDoubleClick) {
    Edit->SetText("alpha beta gamma");
    HWND h = Edit->GetHandle();
    // A click between two characters puts the caret at the nearer boundary.
    POINT p2 = PosOf(2), p3 = PosOf(3);
    InjectClick(h, p2.x + (p3.x - p2.x) / 2 - 1, 5);
    Application->ProcessMessages();
    EXPECT_EQ(Sel(), std::make_pair(2, 2));
    // Dragging selects, with the mouse captured.
    POINT a = InTop(PosOf(6).x, 5), b = InTop(PosOf(10).x, 5);
    HWND top = Form->GetHandle();
    InjectMouseMove(top, a.x, a.y);
    InjectMouseButton(top, a.x, a.y, 0, true);
    Application->ProcessMessages();
    EXPECT_EQ(GetCapture(), h);
    InjectMouseMove(top, b.x, b.y);
    InjectMouseButton(top, b.x, b.y, 0, false);
    Application->ProcessMessages();
    EXPECT_EQ(Edit->GetSelText(), "beta");
    EXPECT_EQ(GetCapture(), nullptr);
    // A double click selects the word under the mouse.
    TManualClock clock;
    int x = PosOf(13).x;
    InjectClick(h, x, 5);
    clock.Advance(100);
    InjectClick(h, x, 5);
    Application->ProcessMessages();
    EXPECT_EQ(Edit->GetSelText(), "gamma");
}

TEST_F(EditTest, TabEntrySelectsAllAndDialogCodes) {
    TEdit* second = NewEdit(10, 50);
    second->SetText("second");
    Application->ProcessMessages();
    EXPECT_EQ(SendMessage(Edit->GetHandle(), WM_GETDLGCODE),
              LRESULT(DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL));
    Press(VK_TAB, '\t');
    EXPECT_TRUE(second->Focused());
    EXPECT_EQ(second->GetSelText(), "second");
    second->AutoSelect = false;
    second->SetSelStart(0);
    Press(VK_TAB, '\t', true);
    EXPECT_TRUE(Edit->Focused());
    Press(VK_TAB, '\t');
    EXPECT_EQ(second->GetSelLength(), 0);
}

TEST_F(EditTest, PaintsColoursSelectionAndGreyWhenDisabled) {
    Edit->SetColor(clYellow);
    Edit->SetText("WWWW");
    Application->ProcessMessages();
    HWND h = Edit->GetHandle();
    RECT client;
    GetClientRect(h, client);
    EXPECT_EQ(GetWindowPixel(h, client.right - 3, client.bottom - 2), int64_t(0x00FFFF));
    // The selection shows in the highlight colours while focused.
    Select(0, 4);
    Application->ProcessMessages();
    int mid = (PosOf(0).x + PosOf(4).x) / 2;
    bool highlight = false;
    for (int y = 0; y < client.bottom; ++y)
        highlight |= GetWindowPixel(h, mid, y) == int64_t(GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_TRUE(highlight);
    // Disabled text is grey: no pixel as dark as the window text.
    Edit->SetEnabled(false);
    Application->ProcessMessages();
    int dark = 0;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < PosOf(4).x; ++x)
            if ((GetWindowPixel(h, x, y) & 0xFFFFFF) == 0) ++dark;
    EXPECT_EQ(dark, 0);
    // Painting into a given context draws the same text.
    Edit->SetEnabled(true);
    Select(0, 0);
    Application->ProcessMessages();
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(GetDC(h), client.right, client.bottom);
    HGDIOBJ old = SelectObject(mem, bmp);
    SendMessage(h, WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
    int same = 0, total = 0;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x, ++total)
            if ((GetPixel(mem, x, y) & 0xFFFFFF) == COLORREF(GetWindowPixel(h, x, y) & 0xFFFFFF)) ++same;
    EXPECT_GT(same, total * 95 / 100);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    // Without the focus the selection shows only when HideSelection is off.
    auto highlighted = [&] {
        Application->ProcessMessages();
        int n = 0;
        for (int y = 0; y < client.bottom; ++y)
            n += GetWindowPixel(Edit->GetHandle(), mid, y) == int64_t(GetSysColor(COLOR_HIGHLIGHT));
        return n > 0;
    };
    TEdit* other = NewEdit(10, 100);
    other->SetFocus();
    Select(0, 4);
    EXPECT_FALSE(highlighted());
    Edit->SetHideSelection(false);
    Select(0, 4);
    EXPECT_TRUE(highlighted());
}

TEST_F(EditTest, AutoSizeFollowsTheFont) {
    int small = Edit->GetHeight();
    Edit->GetFont()->SetSize(20);
    EXPECT_GT(Edit->GetHeight(), small + 8);
    Edit->SetAutoSize(false);
    Edit->SetHeight(40);
    Edit->GetFont()->SetSize(8);
    EXPECT_EQ(Edit->GetHeight(), 40);
}

TEST_F(EditTest, CharCaseAndNumbers) {
    Edit->SetCharCase(TEditCharCase::ecUpperCase);
    Edit->SetText("abc");
    EXPECT_EQ(Edit->GetText(), "ABC");
    Press(VK_END);
    Type("d");
    EXPECT_EQ(Edit->GetText(), "ABCD");
    HWND h = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_NUMBER, 0, 0, 50, 20, Form->GetHandle());
    ASSERT_NE(h, nullptr);
    SetFocus(h);
    Type("1a2");
    EXPECT_EQ(GetWindowText(h), "12");
    DestroyWindow(h);
}

TEST_F(EditTest, MultiLineOnlyWithAutoVScroll) {
    // ES_MULTILINE alone stays on one line: Return is no text, paste stops at the break.
    HWND one = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 80, 20, Form->GetHandle());
    SetFocus(one);
    Type("a");
    Press(VK_RETURN, 13);
    Type("b");
    EXPECT_EQ(GetWindowText(one), "ab");
    EXPECT_EQ(SendMessage(one, WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0);
    DestroyWindow(one);
}

TEST_F(EditTest, RightClickOffersTheStandardMenu) {
    Edit->SetText("cut me");
    Select(0, 4);
    SetClipboardText("x");
    InjectClick(Edit->GetHandle(), 5, 5, 1);
    Application->ProcessMessages();
    TPopupMenu* menu = Edit->GetStandardMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->IsOpen());
    TMenuItem* items = menu->GetItems();
    auto enabled = [&](const char* caption) {
        TMenuItem* i = items->Find(caption);
        return i != nullptr && i->Enabled;
    };
    EXPECT_FALSE(enabled("Undo"));
    EXPECT_TRUE(enabled("Cut"));
    EXPECT_TRUE(enabled("Copy"));
    EXPECT_TRUE(enabled("Paste"));
    EXPECT_TRUE(enabled("Delete"));
    EXPECT_TRUE(enabled("Select All"));
    Press('T', 't'); // Cu&t
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(Edit->GetText(), "me");
    std::string clip;
    ASSERT_TRUE(GetClipboardText(clip));
    EXPECT_EQ(clip, "cut ");
    // Read-only: only copying and selecting are offered.
    Edit->SetReadOnly(true);
    Select(0, 1);
    InjectClick(Edit->GetHandle(), 5, 5, 1);
    Application->ProcessMessages();
    ASSERT_TRUE(menu->IsOpen());
    EXPECT_FALSE(enabled("Undo"));
    EXPECT_FALSE(enabled("Cut"));
    EXPECT_TRUE(enabled("Copy"));
    EXPECT_FALSE(enabled("Paste"));
    EXPECT_FALSE(enabled("Delete"));
    menu->CloseMenu();
    Application->ProcessMessages(); // the loop frees the menu's window
    // A menu of the program's own takes the place of the standard one.
    auto* own = new TPopupMenu(Form);
    own->GetItems()->Add(NewItem(own, "&Mine", scNone, nullptr));
    Edit->SetPopupMenu(own);
    InjectClick(Edit->GetHandle(), 5, 5, 1);
    Application->ProcessMessages();
    EXPECT_TRUE(own->IsOpen());
    own->CloseMenu();
    Application->ProcessMessages();
    delete own;
    EXPECT_EQ(Edit->GetPopupMenu(), nullptr);
}

// Records the notifications and colour questions its window sends to the parent.
class TRecordingEdit : public TEdit {
public:
    using TEdit::TEdit;
    std::vector<WORD> Codes;
    std::vector<UINT> ColourAsks;
    void WndProc(TMessage& M) override {
        if (M.Msg == CN_COMMAND) Codes.push_back(HIWORD(M.WParam));
        if (M.Msg == CN_CTLCOLOREDIT || M.Msg == CN_CTLCOLORSTATIC) ColourAsks.push_back(M.Msg);
        TEdit::WndProc(M);
    }
};

TEST_F(EditTest, NotificationsColourQuestionsAndFrames) {
    auto* r = new TRecordingEdit(Form);
    r->SetBounds(10, 60, 150, 21);
    r->SetParent(Form);
    r->SetMaxLength(2);
    Application->ProcessMessages();
    r->SetFocus();
    Type("abc");
    Edit->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(r->Codes,
              (std::vector<WORD>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT, EN_KILLFOCUS}));
    ASSERT_FALSE(r->ColourAsks.empty());
    EXPECT_EQ(r->ColourAsks.back(), UINT(CN_CTLCOLOREDIT));
    r->SetReadOnly(true);
    Application->ProcessMessages();
    EXPECT_EQ(r->ColourAsks.back(), UINT(CN_CTLCOLORSTATIC));
    r->SetReadOnly(false);
    r->SetEnabled(false);
    Application->ProcessMessages();
    EXPECT_EQ(r->ColourAsks.back(), UINT(CN_CTLCOLORSTATIC));
    // Frames: the sunken 2-pixel edge, a line, or nothing.
    RECT c;
    GetClientRect(r->GetHandle(), c);
    EXPECT_EQ(c.right, 146);
    r->SetCtl3D(false);
    GetClientRect(r->GetHandle(), c);
    EXPECT_EQ(c.right, 148);
    r->SetBorderStyle(TBorderStyle::bsNone);
    GetClientRect(r->GetHandle(), c);
    EXPECT_EQ(c.right, 150);
    EXPECT_EQ(r->GetText(), "ab");
}

TEST_F(EditTest, SelTextBufNeverSplitsACharacter) {
    Edit->SetText("a\xC3\xA9z");
    Edit->SelectAll();
    char buf[3];
    EXPECT_EQ(Edit->GetSelTextBuf(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "a");
    char big[16];
    EXPECT_EQ(Edit->GetSelTextBuf(big, sizeof big), 4);
    EXPECT_STREQ(big, "a\xC3\xA9z");
}

class MemoTest : public EditTest {};

TEST_F(MemoTest, LinesReturnsAndArrows) {
    auto* m = new TMemo(Form);
    m->SetBounds(10, 40, 200, 100);
    m->SetParent(Form);
    m->GetLines()->Add("first");
    m->GetLines()->Add("second");
    EXPECT_EQ(m->GetText(), "first\r\nsecond\r\n");
    EXPECT_EQ(m->GetLines()->GetCount(), 2);
    EXPECT_EQ(m->GetLines()->Get(1), "second");
    m->GetLines()->Insert(1, "middle");
    m->GetLines()->Delete(0);
    EXPECT_EQ(m->GetText(), "middle\r\nsecond\r\n");
    m->GetLines()->SetText("a\nb");
    EXPECT_EQ(m->GetText(), "a\r\nb");
    m->SetFocus();
    Application->ProcessMessages();
    SendMessage(m->GetHandle(), EM_SETSEL, 0, 0);
    Press(VK_DOWN);
    Press(VK_END);
    Press(VK_RETURN, 13);
    Type("c");
    EXPECT_EQ(m->GetText(), "a\r\nb\r\nc");
    EXPECT_EQ(m->GetCaretPos(), (TPoint{1, 2}));
    Press(VK_UP);
    Press(VK_BACK, 8);
    EXPECT_EQ(m->GetText(), "a\r\n\r\nc");
    Press(VK_BACK, 8); // joins the lines: CR LF goes as one
    EXPECT_EQ(m->GetText(), "a\r\nc");
    EXPECT_EQ(SendMessage(m->GetHandle(), EM_GETLINECOUNT), 2);
    // Without WantReturns, Return is left to the form.
    m->WantReturns = false;
    Press(VK_RETURN, 13);
    EXPECT_EQ(m->GetText(), "a\r\nc");
    EXPECT_EQ(SendMessage(m->GetHandle(), WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0);
    // Tab moves on unless the memo wants it.
    Press(VK_TAB, '\t');
    EXPECT_FALSE(m->Focused());
    EXPECT_EQ(m->GetText(), "a\r\nc");
    m->WantTabs = true;
    m->SetFocus();
    Application->ProcessMessages();
    Press(VK_TAB, '\t');
    EXPECT_TRUE(m->Focused());
    EXPECT_EQ(m->GetText(), "a\t\r\nc");
}

TEST_F(MemoTest, ScrollsToTheCaretLineAndFollowsItsScrollBar) {
    auto* m = new TMemo(Form);
    m->SetBounds(10, 40, 200, 100);
    m->SetScrollBars(TScrollStyle::ssVertical);
    m->SetParent(Form);
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    m->SetText(text);
    m->SetFocus();
    Application->ProcessMessages();
    HWND h = m->GetHandle();
    Press(VK_END, 0, false, true); // Ctrl+End
    int first = int(SendMessage(h, EM_GETFIRSTVISIBLELINE));
    EXPECT_GT(first, 20);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), first);
    RECT c;
    GetClientRect(h, c);
    LRESULT end = SendMessage(h, EM_POSFROMCHAR, WPARAM(text.size()), 0);
    EXPECT_LT(GET_Y_LPARAM(end), c.bottom);
    SendMessage(h, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessage(h, EM_GETFIRSTVISIBLELINE), 0);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
    SendMessage(h, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessage(h, EM_GETFIRSTVISIBLELINE), 1);
}

TEST_F(MemoTest, PastedLineBreaksBecomeCrLf) {
    auto* m = new TMemo(Form);
    m->SetParent(Form);
    m->SetFocus();
    Application->ProcessMessages();
    SetClipboardText("x\ny");
    m->PasteFromClipboard();
    EXPECT_EQ(m->GetText(), "x\r\ny");
    EXPECT_EQ(m->GetLines()->GetCount(), 2);
}

// The standard classes can be made by name, in any case, before any control
// has registered them.
TEST(StandardClasses, ExistWithoutRegistration) {
    InitializeForms();
    auto* form = new TForm(Application);
    HWND parent = form->GetHandle();
    for (const char* name : {"Edit", "LISTBOX", "combobox"}) {
        HWND h = CreateWindowEx(0, name, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 60, parent);
        ASSERT_NE(h, nullptr) << name;
        DestroyWindow(h);
    }
    HWND edit = CreateWindowEx(0, WC_EDIT, "abc", WS_CHILD, 0, 0, 100, 20, parent);
    SendMessage(edit, EM_SETSEL, 1, 2);
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("XY"));
    EXPECT_EQ(GetWindowText(edit), "aXYc");
    WNDCLASS c;
    EXPECT_FALSE(GetClassInfo("NoSuchClass", c));
    for (const char* name : {"edit", "ListBox", "COMBOBOX", "combolbox"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(GetClassInfo(name, c));
        EXPECT_NE(c.lpfnWndProc, nullptr);
    }
    FinalizeForms();
}

} // namespace
