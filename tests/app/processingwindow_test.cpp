#include "app/processingwindow.h"

#include "app/batchrun.h"
#include "app/options.h"
#include "platform/window/window.h"
#include "platform/window/windowtest.h"
#include "tests/app/standins.h"
#include "tests/support/testsupport.h"
#include "ui/controls/kitglassbutton.h"
#include "ui/controls/kitreflectionlabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace tess {
namespace {

// Stands in for the converters: each start runs the test's hook, then "ends".
class THookRunner : public TProcessRunner {
public:
    std::function<void(const TMessagePump*)> OnRun;
    int Runs = 0;
    TProcessResult Run(const std::vector<std::string>&, uint32_t, bool, const TMessagePump* Pump) override {
        ++Runs;
        if (OnRun) OnRun(Pump);
        TProcessResult r;
        r.Started = true;
        r.ExitCode = 0;
        return r;
    }
};

class ProcessingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        Form = new TForm2(Application);
    }
    void TearDown() override { FinalizeForms(); }

    void ShowAndPaint() {
        Form->Show();
        while (PumpPendingMessages() > 0) {
        }
    }
    // A client point as the top-level window counts it.
    bool Shown(int X, int Y) {
        TPoint p = Form->ClientToScreen({X, Y});
        RECT w;
        GetWindowRect(Form->GetHandle(), w);
        return IsWindowPixelShown(Form->GetHandle(), p.x - w.left, p.y - w.top);
    }

    TForm2* Form = nullptr;
};

TEST_F(ProcessingWindowTest, IsABorderedBoxOnTopWithItsBackgroundKeyedOut) {
    ShowAndPaint();
    HWND h = Form->GetHandle();
    LONG_PTR style = GetWindowLongPtr(h, GWL_STYLE), ex = GetWindowLongPtr(h, GWL_EXSTYLE);
    EXPECT_NE(style & WS_BORDER, 0);
    EXPECT_NE(style & WS_CAPTION, WS_CAPTION) << "no caption bar";
    EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_NE(ex & WS_EX_TOPMOST, 0);
    EXPECT_NE(ex & WS_EX_LAYERED, 0);
    EXPECT_EQ(Form->GetAlphaBlendValue(), 220);
    EXPECT_EQ(Form->GetTransparentColorValue(), clBtnFace);
    EXPECT_EQ(Form->Position, TPosition::poMainFormCenter);
    EXPECT_EQ(Form->Label1->JoinedHTMLText(), TProcessingWindowState::kLabelText);
    EXPECT_EQ(Form->AbortBtn->GetCaption(), "&Abort");
    EXPECT_EQ(Form->AbortBtn->BackColor, clRed);

    // The background between the controls is cut away; the button and some
    // of the text show.
    TRect b = Form->AbortBtn->GetBoundsRect();
    EXPECT_FALSE(Shown(2, b.top - 2));
    EXPECT_FALSE(Shown(b.left - 2, (b.top + b.bottom) / 2));
    EXPECT_TRUE(Shown((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    TRect l = Form->Label1->GetBoundsRect();
    int text = 0;
    for (int y = l.top; y < l.bottom; ++y)
        for (int x = l.left; x < l.right; ++x) text += Shown(x, y);
    EXPECT_GT(text, 100);
}

TEST_F(ProcessingWindowTest, SizeComesFromTheTextOnOneLine) {
    ShowAndPaint();
    auto* label = Form->Label1;
    auto* button = Form->AbortBtn;
    // The text fits its label on one line: its ink spans most of the label.
    EXPECT_LE(label->GetTextWidth(), label->GetWidth());
    int left = label->GetWidth(), right = -1, top = label->GetHeight(), bottom = -1;
    for (int y = 0; y < label->GetHeight(); ++y)
        for (int x = 0; x < label->GetWidth(); ++x)
            if (Shown(label->GetLeft() + x, label->GetTop() + y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_GT(right - left, label->GetWidth() * 8 / 10);
    EXPECT_LT((bottom - top) * 5, right - left) << "one line";
    // The reflection fits under the text.
    EXPECT_LE(label->GetTextHeight() + label->GetReflectionSize(), label->GetHeight());
    // The button sits below the label, both inside the client area and centred.
    TRect client = Form->GetClientRect();
    EXPECT_GE(button->GetTop(), label->GetTop() + label->GetHeight());
    EXPECT_LE(button->GetTop() + button->GetHeight(), client.bottom);
    EXPECT_LE(label->GetLeft() + label->GetWidth(), client.right);
    EXPECT_NEAR(button->GetLeft() * 2 + button->GetWidth(), client.right, 1);
    EXPECT_NEAR(label->GetLeft() * 2 + label->GetWidth(), client.right, 1);
}

TEST_F(ProcessingWindowTest, CursorIsTheDefaultOverAbortOnly) {
    ShowAndPaint();
    Screen->SetCursor(crHourGlass);
    HWND h = Form->GetHandle();
    TRect b = Form->AbortBtn->GetBoundsRect();
    InjectMouseMove(h, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    PumpPendingMessages();
    EXPECT_EQ(Screen->GetCursor(), crDefault);
    InjectMouseMove(h, 2, 2);
    PumpPendingMessages();
    EXPECT_EQ(Screen->GetCursor(), crHourGlass);

    // A leave that arrives once the window has closed leaves the cursor alone.
    InjectMouseMove(h, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    PumpPendingMessages();
    Form->Close();
    Screen->SetCursor(crDefault);
    Form->AbortBtnMouseLeave(Form->AbortBtn);
    EXPECT_EQ(Screen->GetCursor(), crDefault);
}

TEST_F(ProcessingWindowTest, AbortDuringARunStopsItAfterTheStepAndCloses) {
    test::TempDir root;
    for (const char* d : {"raw", "work", "tiff"}) ASSERT_EQ(mkdir((root / d).c_str(), 0700), 0);
    for (const char* f : {"a.cr2", "b.cr2", "c.cr2"}) test::WriteFile(root / ("raw/" + std::string(f)), "raw");
    TConversionOptions options;
    options.Reset(true);
    options.TIFFCheck = true;
    options.DNGCheck = false;
    options.md5Check = false;
    options.TIFFDir = root / "tiff";
    THookRunner runner;
    test::WriteDcrawStandIn(root / "dcraw"); // the run looks for it before it starts
    TBatchRun run(options, TConversionPaths{root.Path() + "/", root / "work"}, runner,
                  [](const std::string&) { return true; });
    run.Pump.ProcessMessages = [] { PumpPendingMessages(); };
    std::vector<std::string> messages;
    run.OnMessage = [&](const std::string& T) { messages.push_back(T); };
    run.OnError = [](const std::string&) {};
    Form->Run = &run;
    ShowAndPaint();

    // While the first converter runs, the user clicks Abort.
    bool enabledAfterClick = true;
    runner.OnRun = [&](const TMessagePump* Pump) {
        if (runner.Runs != 1) return;
        TRect b = Form->AbortBtn->GetClientRect();
        InjectClick(Form->AbortBtn->GetHandle(), b.right / 2, b.bottom / 2);
        Pump->ProcessMessages();
        enabledAfterClick = run.RunEnabled;
    };
    run.ProcBtnClick(root / "raw", {"a.cr2", "b.cr2", "c.cr2"});
    EXPECT_FALSE(enabledAfterClick);
    EXPECT_EQ(runner.Runs, 1) << "no file after the aborted step";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kAbortMessage);
    EXPECT_FALSE(Form->GetVisible());
    EXPECT_TRUE(run.RunEnabled) << "the next run works normally";
}

} // namespace
} // namespace tess
