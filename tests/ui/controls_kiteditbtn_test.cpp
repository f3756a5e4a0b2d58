// The button edit and the folder and file-name edits: the embedded button, its
// enabled state, F4 (one dialog per press), the dialogs answered through the
// dialog hook, and the folder dialog's place under the edit.
#include "ui/controls/kitdirectoryedit.h"
#include "ui/controls/kitfilenameedit.h"

#include "platform/classlib/clipbrd.h"
#include "platform/classlib/folderdialog.h"
#include "platform/classlib/forms.h"
#include "platform/sys/sysutils.h"
#include "platform/window/controlmessages.h"
#include "platform/window/windowtest.h"
#include "tests/ui/fake_theme.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

using namespace tess;
using namespace tess::kitedit;

namespace {

class KitEditBtnTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        Dir = std::filesystem::temp_directory_path() / ("kiteditbtn_" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir / "a" / "b");
        std::filesystem::create_directories(Dir / "c");
        Form = new TForm(Application);
        Form->SetBounds(10, 10, 500, 300);
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        SetCommonDialogHook(nullptr);
        FinalizeForms();
        std::filesystem::remove_all(Dir);
    }
    template <class T>
    T* Place(int X, int Y, int W = 200) {
        auto* e = new T(Form);
        e->SetBounds(X, Y, W, 21);
        e->SetParent(Form);
        Application->ProcessMessages();
        e->SetFocus();
        Application->ProcessMessages();
        return e;
    }
    static void Press(int Vk, char32_t Ch = 0, int Modifier = 0) {
        if (Modifier != 0) InjectKey(Modifier, true);
        InjectKey(Vk, true, Ch);
        InjectKey(Vk, false);
        if (Modifier != 0) InjectKey(Modifier, false);
        Application->ProcessMessages();
    }
    // A point of a control in the form's window coordinates.
    POINT InForm(TWinControl* C, int X, int Y) {
        POINT p{X, Y};
        ClientToScreen(C->GetHandle(), p);
        RECT r;
        GetWindowRect(Form->GetHandle(), r);
        return {p.x - r.left, p.y - r.top};
    }
    std::string Path(const char* Sub) { return (Dir / Sub).string(); }

    std::filesystem::path Dir;
    TForm* Form = nullptr;
};

TEST_F(KitEditBtnTest, ButtonWidthMovesTheMarginAndTheButton) {
    auto* e = Place<TKitEditBtn>(20, 20);
    EXPECT_EQ(e->GetVersion(), "1.3.2.5");
    e->SetButtonWidth(24);
    TEditButton* holder = e->GetButtonHolder();
    EXPECT_EQ(holder->GetWidth(), 24);
    EXPECT_EQ(holder->GetButton()->GetWidth(), 24);
    EXPECT_EQ(holder->GetLeft(), e->GetWidth() - 24 - 4);
    RECT fmt{};
    SendMessage(e->GetHandle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fmt));
    RECT client{};
    GetClientRect(e->GetHandle(), client);
    EXPECT_EQ(client.right - fmt.right, 27);
}

// However the holder is resized, it keeps the button width and its speed
// button covers it whole.
TEST_F(KitEditBtnTest, TheSpeedButtonCoversItsHolder) {
    auto* e = Place<TKitEditBtn>(20, 20);
    TEditButton* holder = e->GetButtonHolder();
    struct Case {
        const char* Name;
        std::function<void()> Resize;
    } cases[] = {
        {"bounds", [&] { holder->SetBounds(3, 1, 40, 12); }},
        {"width", [&] { holder->SetWidth(33); }},
        {"window moved", [&] { MoveWindow(holder->GetHandle(), 2, 2, 45, 14); }},
        {"window sized", [&] { SetWindowPos(holder->GetHandle(), nullptr, 0, 0, 30, 10, SWP_NOMOVE | SWP_NOZORDER); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Resize();
        Application->ProcessMessages();
        EXPECT_EQ(holder->GetWidth(), holder->GetButtonWidth());
        RECT w{};
        GetWindowRect(holder->GetHandle(), w);
        EXPECT_EQ(w.right - w.left, holder->GetButtonWidth());
        EXPECT_EQ(holder->GetButton()->GetBoundsRect(), (TRect{0, 0, holder->GetButtonWidth(), holder->GetHeight()}));
    }
}

// The button's place inside the edit by border, flatness and Ctl3D.
TEST_F(KitEditBtnTest, TheButtonIsPlacedByBorderFlatAndCtl3D) {
    auto* e = Place<TKitEditBtn>(20, 20, 200);
    e->SetAutoSize(false);
    e->SetHeight(24);
    struct Case {
        bool Flat, Ctl3D;
        TBorderStyle Border;
        int Left, Top, HeightLess;
    } cases[] = {
        {false, true, TBorderStyle::bsSingle, 200 - 16 - 4, 0, 4},
        {true, true, TBorderStyle::bsSingle, 200 - 16 - 3, 2, 3},
        {false, true, TBorderStyle::bsNone, 200 - 16 - 2, 0, 2},
        {false, false, TBorderStyle::bsSingle, 200 - 16 - 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Flat << c.Ctl3D << int(c.Border));
        e->SetFlat(c.Flat);
        e->SetBorderStyle(c.Border);
        e->SetCtl3D(c.Ctl3D);
        e->SetHeight(24);
        e->LayoutButton();
        Application->ProcessMessages();
        TEditButton* h = e->GetButtonHolder();
        EXPECT_EQ(h->GetLeft(), c.Left);
        EXPECT_EQ(h->GetTop(), c.Top);
        EXPECT_EQ(h->GetHeight(), e->GetHeight() - c.HeightLess);
        EXPECT_EQ(h->GetButton()->GetBoundsRect(), (TRect{0, 0, 16, h->GetHeight()}));
    }
}

// A flat button edit takes the edit's flat look too, and its holder hands
// glyph, caption and glyph count to the speed button.
TEST_F(KitEditBtnTest, FlatAppliesTheEditsFlatLook) {
    auto* e = Place<TKitEditBtn>(20, 20, 200);
    EXPECT_EQ(e->GetBorderStyle(), TBorderStyle::bsSingle);
    e->SetFlat(true);
    EXPECT_EQ(e->GetBorderStyle(), TBorderStyle::bsNone);
    EXPECT_TRUE(e->GetButtonHolder()->GetButton()->GetFlat());
    EXPECT_EQ(e->GetButtonHolder()->GetLeft(), 200 - 16 - 3);
    EXPECT_EQ(e->GetButtonHolder()->GetTop(), 2);
    EXPECT_EQ(e->GetWidth(), 200);
    e->SetFlat(false);
    EXPECT_EQ(e->GetBorderStyle(), TBorderStyle::bsSingle);
    EXPECT_EQ(e->GetButtonHolder()->GetLeft(), 200 - 16 - 4);

    // A flat edit's button is marked focused while the mouse is inside or the edit active.
    e->SetFlat(true);
    TKitSpeedButton* b = e->GetButtonHolder()->GetButton();
    e->Perform(CM_MOUSEENTER);
    EXPECT_TRUE(b->GetFocused());
    e->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(b->GetFocused(), Screen->GetActiveControl() == e);
    auto* other = Place<TKitEdit>(20, 60);
    EXPECT_FALSE(b->GetFocused()) << "the focus left the edit";
    e->SetFocus();
    Application->ProcessMessages();
    EXPECT_TRUE(b->GetFocused());
    (void)other;
    e->SetFlat(false);

    TEditButton* h = e->GetButtonHolder();
    h->SetNumGlyphs(2);
    h->SetButtonCaption("...");
    std::unique_ptr<TBitmap> glyph = NewFolderGlyph();
    h->SetGlyph(glyph.get());
    EXPECT_EQ(h->GetButton()->GetNumGlyphs(), 2);
    EXPECT_EQ(h->GetButton()->GetCaption(), "...");
    EXPECT_EQ(h->GetGlyph()->GetWidth(), 12);
    EXPECT_EQ(e->GetButtonCaption(), "...");
}

TEST_F(KitEditBtnTest, ALowEditGrowsToItsFont) {
    auto* e = Place<TKitEditBtn>(20, 20);
    e->SetAutoSize(false);
    e->SetHeight(5);
    e->LayoutButton();
    EXPECT_GT(e->GetHeight(), 5);
}

TEST_F(KitEditBtnTest, AnActiveStyleDrawsThePushAndDropDownParts) {
    auto* e = Place<TKitEditBtn>(20, 20);
    TKitSpeedButton* b = e->GetButtonHolder()->GetButton();
    EXPECT_FALSE(b->IsThemed()) << "no visual style here";
    test::TFakeTheme theme;
    EXPECT_TRUE(b->IsThemed()) << "common controls 6 with an active style";
    auto paint = [&] {
        theme.Draws.clear();
        e->GetButtonHolder()->Repaint();
        EXPECT_EQ(theme.Draws.size(), 1u);
        return theme.Draws.empty() ? test::TThemeDraw{} : theme.Draws.back();
    };
    const int w = b->GetWidth(), h = b->GetHeight();
    test::TThemeDraw push = paint();
    EXPECT_EQ(push.Class, L"button");
    EXPECT_EQ(push.Part, 1) << "BP_PUSHBUTTON";
    EXPECT_EQ(push.State, 1) << "normal";
    EXPECT_EQ(push.Rect.right, w + 1);
    EXPECT_EQ(push.Rect.bottom, h + 1);
    e->SetButtonStyle(bsDropDown);
    test::TThemeDraw drop = paint();
    EXPECT_EQ(drop.Class, L"combobox");
    EXPECT_EQ(drop.Part, 1) << "CP_DROPDOWNBUTTON";
    EXPECT_EQ(drop.Rect.left, 1) << "one pixel out, then two in";
    EXPECT_EQ(drop.Rect.top, -1);
    EXPECT_EQ(drop.Rect.right, w + 1);
    e->SetReadOnly(true);
    EXPECT_EQ(paint().State, 4) << "disabled";
    e->SetReadOnly(false);
    POINT p = InForm(e->GetButtonHolder(), 5, 5);
    InjectMouseMove(Form->GetHandle(), p.x, p.y);
    Application->ProcessMessages();
    EXPECT_EQ(paint().State, 2) << "hot";
    InjectMouseButton(Form->GetHandle(), p.x, p.y, 0, true);
    Application->ProcessMessages();
    EXPECT_EQ(paint().State, 3) << "pressed";
    InjectMouseButton(Form->GetHandle(), p.x, p.y, 0, false);
    Application->ProcessMessages();
    EXPECT_EQ(theme.Closed > 0, true);
}

TEST_F(KitEditBtnTest, ReadOnlyDisablesTheButton) {
    auto* e = Place<TKitEditBtn>(20, 20);
    int clicks = 0;
    e->OnClickBtn = [&](TObject*) { ++clicks; };
    e->SetReadOnly(true);
    EXPECT_FALSE(e->GetButtonHolder()->GetButton()->GetEnabled());
    POINT p = InForm(e->GetButtonHolder(), 5, 5);
    InjectClick(Form->GetHandle(), p.x, p.y);
    Application->ProcessMessages();
    EXPECT_EQ(clicks, 0);
    e->SetReadOnly(false);
    EXPECT_TRUE(e->GetButtonHolder()->GetButton()->GetEnabled());
}

TEST_F(KitEditBtnTest, ReleaseOutsideTheButtonStillClicks) {
    auto* e = Place<TKitEditBtn>(20, 20);
    int clicks = 0;
    e->OnClickBtn = [&](TObject*) { ++clicks; };
    POINT in = InForm(e->GetButtonHolder(), 5, 5);
    HWND h = Form->GetHandle();
    InjectMouseMove(h, in.x, in.y);
    InjectMouseButton(h, in.x, in.y, 0, true);
    InjectMouseMove(h, in.x + 100, in.y + 80);
    InjectMouseButton(h, in.x + 100, in.y + 80, 0, false);
    Application->ProcessMessages();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(e->Focused());
}

TEST_F(KitEditBtnTest, F4WithoutCtrlOrAltClicksOncePerPress) {
    auto* e = Place<TKitEditBtn>(20, 20);
    int clicks = 0;
    e->OnClickBtn = [&](TObject*) { ++clicks; };
    Press(VK_F4);
    EXPECT_EQ(clicks, 1);
    Press(VK_F4, 0, VK_LCONTROL);
    Press(VK_F4, 0, VK_LMENU);
    Press(VK_F4, 0, VK_RMENU);
    EXPECT_EQ(clicks, 1);
}

TEST_F(KitEditBtnTest, DisplayOnlyEditTakesNoTypingOrPaste) {
    auto* e = Place<TKitEditBtn>(20, 20);
    e->EditorEnabled = false;
    e->SetText("keep");
    Press('A', 'a');
    Clipboard()->SetAsText("pasted");
    Press('V', 'v', VK_LCONTROL);
    EXPECT_EQ(e->GetText(), "keep");
    e->OnClickBtn = [e](TObject*) { e->SetText("from button"); };
    e->ClickButton();
    EXPECT_EQ(e->GetText(), "from button");
    e->SelectAll();
    Press('C', 'c', VK_LCONTROL);
    EXPECT_EQ(Clipboard()->GetAsText(), "from button");
}

// Answers each folder dialog through the hook.
struct TFolderAnswer {
    int Dialogs = 0;
    std::string StartSelected;
    TRect Bounds{};
    bool NewFolderButton = false;
    std::string Choose; // "" cancels
    void Install() {
        SetCommonDialogHook([this](TCommonDialogView& V) {
            auto& view = dynamic_cast<TFolderDialogView&>(V);
            ++Dialogs;
            StartSelected = view.SelectedPath();
            Bounds = view.Form->GetBoundsRect();
            NewFolderButton = view.HasNewFolderButton();
            if (Choose.empty()) return view.Cancel();
            view.Select(Choose);
            view.Accept();
        });
    }
};

TEST_F(KitEditBtnTest, FolderF4OpensOneDialogUnderTheEdit) {
    auto* e = Place<TKitDirectoryEdit>(20, 20);
    e->SetText(Path("a"));
    TFolderAnswer answer;
    answer.Choose = Path("c");
    answer.Install();
    bool closed = false;
    e->OnDialogClose = [&](TObject*, const std::string& P, bool Ok) { closed = Ok && P == Path("c"); };
    Press(VK_F4);
    EXPECT_EQ(answer.Dialogs, 1);
    EXPECT_EQ(answer.StartSelected, Path("a"));
    EXPECT_EQ(e->GetText(), Path("c"));
    EXPECT_TRUE(e->GetModifiedState());
    EXPECT_TRUE(closed);
    RECT er{};
    GetWindowRect(e->GetHandle(), er);
    EXPECT_EQ(answer.Bounds.left, er.left);
    EXPECT_EQ(answer.Bounds.top, er.bottom);
    // Ctrl and Alt do not stop it, and still one dialog a press.
    Press(VK_F4, 0, VK_LCONTROL);
    EXPECT_EQ(answer.Dialogs, 2);
}

TEST_F(KitEditBtnTest, FolderDialogStaysInsideTheWorkArea) {
    TRect work = Screen->GetWorkAreaRect();
    Form->SetBounds(work.right - 260, work.bottom - 80, 250, 70);
    Application->ProcessMessages();
    auto* e = Place<TKitDirectoryEdit>(20, 10);
    e->SetText(Path("a"));
    TFolderAnswer answer;
    answer.Install();
    e->ClickButton();
    ASSERT_EQ(answer.Dialogs, 1);
    EXPECT_LE(answer.Bounds.right, work.right);
    EXPECT_LE(answer.Bounds.bottom, work.bottom);
    EXPECT_GE(answer.Bounds.left, work.left);
    EXPECT_GE(answer.Bounds.top, work.top);
}

TEST_F(KitEditBtnTest, FolderCancelOrSameFolderChangesNothing) {
    auto* e = Place<TKitDirectoryEdit>(20, 20);
    e->SetText(Path("a"));
    TFolderAnswer answer;
    answer.Install();
    int closes = 0;
    e->OnDialogClose = [&](TObject*, const std::string&, bool) { ++closes; };
    e->ClickButton();
    EXPECT_EQ(e->GetText(), Path("a"));
    EXPECT_FALSE(e->GetModifiedState());
    EXPECT_EQ(closes, 0);
    answer.Choose = Path("a");
    e->ClickButton();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(e->GetModifiedState());
}

TEST_F(KitEditBtnTest, FolderStartHookAndNoNewFolderButton) {
    auto* e = Place<TKitDirectoryEdit>(20, 20);
    e->SetText(Path("a"));
    e->AllowNewFolder = false;
    e->OnShowDirectoryDialog = [&](TObject*, std::string& Start) { Start = Path("a/b"); };
    TFolderAnswer answer;
    answer.Install();
    e->ClickButton();
    EXPECT_EQ(answer.StartSelected, Path("a/b"));
    EXPECT_FALSE(answer.NewFolderButton);
    EXPECT_EQ(e->GetEditType(), etString);
    EXPECT_EQ(e->BrowseDialogText, "Select Directory");
}

TEST_F(KitEditBtnTest, APictureDialogTakesTheEditsFilterEvenAnEmptyOne) {
    auto* e = Place<TKitFileNameEdit>(20, 20);
    e->DialogKind = fdOpenPicture;
    std::vector<std::string> seen;
    SetCommonDialogHook([&](TCommonDialogView& V) {
        if (auto* f = dynamic_cast<TFileDialogView*>(&V)) seen = f->FilterDescriptions();
        V.Cancel();
    });
    e->ClickButton();
    EXPECT_TRUE(seen.empty()) << "the edit's empty filter, not the graphic formats";
    e->Filter = "Pictures|*.png";
    e->ClickButton();
    EXPECT_EQ(seen, std::vector<std::string>{"Pictures"});
}

TEST_F(KitEditBtnTest, FolderValidationAsksTheFileSystem) {
    auto* e = Place<TKitDirectoryEdit>(20, 20);
    EXPECT_TRUE(e->ValidateValue(Path("a")));
    EXPECT_FALSE(e->ValidateValue(Path("missing")));
}

TEST_F(KitEditBtnTest, FileEditOpensOneDialogPerF4AndCancelKeepsTheText) {
    auto* e = Place<TKitFileNameEdit>(20, 20);
    std::string file = Path("c/x.exe");
    std::ofstream(file) << "x";
    e->Filter = "Programs (*.exe)|*.exe|All Files (*.*)|*.*";
    e->InitialDir = Path("c");
    e->DialogOptions = ofFileMustExist;
    int dialogs = 0;
    bool accept = true;
    TCommonDialogKind kind{};
    SetCommonDialogHook([&](TCommonDialogView& V) {
        ++dialogs;
        kind = V.Kind();
        auto& view = dynamic_cast<TFileDialogView&>(V);
        if (!accept) return V.Cancel();
        view.SetFileNameText("x.exe");
        V.Accept();
    });
    std::vector<bool> exits;
    e->OnDialogExit = [&](TObject*, bool Ok) { exits.push_back(Ok); };
    Press(VK_F4);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(kind, TCommonDialogKind::cdOpen);
    EXPECT_EQ(e->GetFileName(), file);
    EXPECT_TRUE(e->GetModifiedState());
    EXPECT_TRUE(e->ValidateValue(e->GetText()));

    accept = false;
    e->SetText(file);
    e->ClickButton();
    EXPECT_EQ(e->GetText(), file);
    EXPECT_FALSE(e->GetModifiedState());
    EXPECT_EQ(exits, (std::vector<bool>{true, false}));

    e->DialogKind = fdSave;
    e->ClickButton();
    EXPECT_EQ(kind, TCommonDialogKind::cdSave);
    Press(VK_F4, 0, VK_LMENU);
    EXPECT_EQ(dialogs, 3);
}

} // namespace
