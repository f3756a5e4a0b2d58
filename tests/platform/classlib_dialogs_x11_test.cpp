// The common dialogs and message boxes on a real X server (run under Xvfb),
// driven by xdotool.
#include "platform/classlib/dialogs.h"
#include "platform/classlib/edits.h"
#include "platform/classlib/filedialogs.h"
#include "platform/classlib/folderdialog.h"
#include "platform/shell/browsefolder.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowmanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tess;

namespace {

class X11DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        if (IsHeadless()) GTEST_SKIP() << "no X display";
        if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "xdotool missing";
    }
    void TearDown() override {
        SetCommonDialogHook(nullptr);
        SetMessageBoxHook(nullptr);
        FDone = true;
        if (FInput.joinable()) FInput.join();
        FinalizeForms();
    }
    // Once the dialog titled Title is on the screen, clicks at the screen point
    // and runs the xdotool arguments, from a thread so the loop keeps serving.
    // A dialog still up seconds later is closed, so a fault fails, not hangs.
    void DriveWhenShown(TForm* Dialog, TPoint ClickAt, const std::string& Args) {
        std::string Title = Dialog->GetCaption();
        HWND handle = Dialog->GetHandle();
        FInput = std::thread([=, this] {
            std::string cmd = "xwininfo -name " + test::ShellQuote(Title) + " 2>/dev/null | grep -q 'IsViewable'";
            for (int i = 0; i < 300 && test::RunCommand(cmd).ExitCode != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            test::RunCommand("xdotool mousemove --sync " + std::to_string(ClickAt.x) + " " + std::to_string(ClickAt.y) +
                             " click 1");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            test::RunCommand("xdotool " + Args);
            for (int i = 0; i < 500 && !FDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!FDone) PostMessage(handle, WM_CLOSE);
        });
    }
    std::thread FInput;
    std::atomic<bool> FDone{false};
};

TEST_F(X11DialogsTest, NameTypedIntoTheOpenDialogAndReturnAcceptIt) {
    test::TempDir dir;
    test::WriteFile(dir / "pick.txt", "x");
    TOpenDialog dlg(nullptr);
    dlg.Title = "Tess open dialog";
    dlg.InitialDir = dir.Path();
    dlg.Options |= ofFileMustExist;
    SetCommonDialogHook([&](TCommonDialogView& v) {
        // The name field: the edit of the form.
        for (int i = 0; i < v.Form->GetComponentCount(); ++i)
            if (auto* e = dynamic_cast<TEdit*>(v.Form->GetComponent(i)))
                DriveWhenShown(v.Form, e->ClientToScreen({10, 8}), "type --delay 20 pick.txt; xdotool key Return");
    });
    bool ok = dlg.Execute();
    FDone = true;
    ASSERT_TRUE(ok);
    EXPECT_EQ(dlg.FileName, dir.Path() + "/pick.txt");
}

TEST_F(X11DialogsTest, EscapeCancelsTheFolderBrowser) {
    BROWSEINFO bi;
    bi.lpszTitle = "Select Directory";
    SetCommonDialogHook([&](TCommonDialogView& v) {
        DriveWhenShown(v.Form, v.Form->ClientToScreen({20, 20}), "key Escape");
    });
    LPITEMIDLIST pidl = SHBrowseForFolder(&bi);
    FDone = true;
    EXPECT_EQ(pidl, nullptr);
    ILFree(pidl);
}

// Under a window manager a box is mapped by the manager some time after the
// program asks, so the focus asked for at that moment finds no window to take
// it; and a manager need not focus new windows itself (this one is told not
// to). The box must still get the keys.
TEST_F(X11DialogsTest, AMessageBoxTakesTheKeyboardFocusSoReturnAnswersIt) {
    if (!test::HaveProgram("openbox")) GTEST_SKIP() << "openbox missing";
    test::TWindowManager wm("<focus><focusNew>no</focusNew></focus>");
    ASSERT_TRUE(wm.Managing());
    auto focusedName = [] { return test::RunCommand("xdotool getwindowfocus getwindowname").Output; };
    auto* owner = new TForm(Application);
    owner->SetCaption("Tess box owner");
    owner->SetBounds(40, 40, 400, 300);
    owner->Show();
    // The user brings the owner to the front.
    std::string id;
    for (int i = 0; i < 300 && id.empty(); ++i) {
        Application->ProcessMessages();
        id = test::RunCommand("xdotool search --onlyvisible --name '^Tess box owner$' | head -n 1").Output;
    }
    ASSERT_FALSE(id.empty());
    test::RunCommand("xdotool windowfocus --sync " + id);
    for (int i = 0; i < 100 && GetActiveWindow() != owner->GetHandle(); ++i) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(focusedName(), "Tess box owner\n");

    // The hook only learns the box's handle; the box stays up for the keys.
    std::atomic<HWND> box{nullptr};
    SetMessageBoxHook([&](const TMessageBoxInfo& Info) {
        box = Info.Form->GetHandle();
        return mrNone;
    });
    std::atomic<bool> focused{false};
    FInput = std::thread([&] {
        for (int i = 0; i < 300 && !focused; ++i) {
            focused = focusedName() == "Tess question\n";
            if (!focused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        test::RunCommand("xdotool key Return");
        for (int i = 0; i < 300 && !FDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Return went elsewhere: close the box so that the test fails, not hangs.
        if (!FDone) PostMessage(box, WM_CLOSE);
    });
    int answer = ShowMessageBox("Convert CRW_0001.crw?", "Tess question", MB_YESNO | MB_ICONQUESTION);
    FDone = true;
    EXPECT_TRUE(focused) << "the keyboard focus stayed in " << focusedName();
    EXPECT_EQ(answer, IDYES);
}

} // namespace
