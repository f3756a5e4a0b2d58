// The memo editor on a real X server (run under Xvfb), driven by xdotool:
// Ctrl+G typed into the editor opens the class library's colour dialog, and
// Return in the dialog gives the selection the colour chosen there.
#include "imaging/vector/textcontrol.h"
#include "platform/classlib/colordialogs.h"
#include "tests/platform/x11_fixture.h"

#include <atomic>
#include <thread>

using namespace tess;

namespace {

class X11MemoTest : public test::X11Test {
protected:
    void TearDown() override {
        SetCommonDialogHook(nullptr);
        FDone = true;
        if (FInput.joinable()) FInput.join();
        X11Test::TearDown();
    }
    std::thread FInput;
    std::atomic<bool> FDone{false};
};

TEST_F(X11MemoTest, CtrlGTypedIntoTheEditorOpensTheColourDialog) {
    TForm* f = ShownForm("Tess memo", 60, 60, 300, 200);
    auto* m = new TRDTextControl(f);
    m->SetBounds(10, 10, 200, 100);
    m->SetParent(f);
    m->TextBrush->SetColor(clWhite);
    m->Text = "ab";
    m->PrepareText();
    PumpUntil([] { return false; }, 100);
    ClickOn(m, 150, 50); // the focus; the press clears the selection
    PumpUntil([&] { return m->Focused(); });
    m->SelStart = 0;
    m->SelEnd = 2;

    TColor preset = clNone;
    SetCommonDialogHook([&](TCommonDialogView& v) {
        auto* c = dynamic_cast<TColorDialogView*>(&v);
        ASSERT_NE(c, nullptr);
        preset = c->Color();
        c->SetRGB(10, 20, 30);
        const std::string title = v.Caption();
        HWND dialog = v.Form->GetHandle();
        // Return from the keyboard, once the dialog shows; a dialog still up
        // seconds later is closed, so a fault fails rather than hangs.
        FInput = std::thread([=, this] {
            std::string cmd = "xwininfo -name " + test::ShellQuote(title) + " 2>/dev/null | grep -q 'IsViewable'";
            for (int i = 0; i < 300 && test::RunCommand(cmd).ExitCode != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            test::RunCommand("xdotool key Return");
            for (int i = 0; i < 500 && !FDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!FDone) PostMessage(dialog, WM_CLOSE);
        });
    });
    RunPumping("xdotool key ctrl+g");
    const TColor want = TColor(RGB(10, 20, 30));
    PumpUntil([&] { return m->FormatOf(1).BackColor == want; });
    FDone = true;
    EXPECT_EQ(preset, clWhite);
    EXPECT_EQ(m->FormatOf(0).BackColor, want);
    EXPECT_EQ(m->FormatOf(1).BackColor, want);
    EXPECT_EQ(m->CurrentFormat.BackColor, want);
}

} // namespace
