// The common dialogs on a real X server (run under Xvfb), driven by xdotool.
#include "platform/classlib/edits.h"
#include "platform/classlib/filedialogs.h"
#include "platform/classlib/folderdialog.h"
#include "platform/shell/browsefolder.h"
#include "tests/support/testsupport.h"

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

} // namespace
