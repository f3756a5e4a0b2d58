#include "update/windowupdatehost.h"

#include "platform/classlib/dialogs.h"
#include "platform/classlib/forms.h"
#include "platform/window/window.h"
#include "platform/window/windowtest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tess;

namespace {

class WindowUpdateHostTest : public ::testing::Test {
protected:
    void SetUp() override { InitializeForms(); }
    void TearDown() override {
        SetMessageBoxHook(nullptr);
        FinalizeForms();
    }
};

TEST_F(WindowUpdateHostTest, PostedWorkRunsOnTheWindowThreadInOrder) {
    auto host = InstallWindowUpdateHost();
    EXPECT_EQ(&DefaultUpdateHost(), host.get());
    uint64_t windowThread = GetCurrentThreadIdForWindows();
    std::vector<int> ran;
    std::atomic<uint64_t> ranOn{0};
    std::thread worker([&] {
        DefaultUpdateHost().Post([&] {
            ranOn = GetCurrentThreadIdForWindows();
            ran.push_back(1);
        });
        DefaultUpdateHost().Post([&] { ran.push_back(2); });
    });
    worker.join();
    EXPECT_TRUE(ran.empty());
    Application->ProcessMessages();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn.load(), windowThread);
    host.reset();
    EXPECT_NE(dynamic_cast<TManualUpdateHost*>(&DefaultUpdateHost()), nullptr);
}

TEST_F(WindowUpdateHostTest, TimerTicksWithTheKernelClockUntilStopped) {
    TManualClock clock;
    TWindowUpdateHost host;
    int ticks = 0;
    int id = 0;
    id = host.StartTimer(1000, [&] {
        if (++ticks == 2) host.StopTimer(id);
    });
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 0);
    clock.Advance(999);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 0);
    clock.Advance(1);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
    clock.Advance(1000);
    Application->ProcessMessages();
    clock.Advance(1000);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 2); // stopped from inside its own tick
}

TEST_F(WindowUpdateHostTest, QuestionsAreYesNoMessageBoxesAndErrorsGoToTheApplication) {
    TWindowUpdateHost host;
    std::vector<TMessageBoxInfo> seen;
    TModalResult answer = mrYes;
    SetMessageBoxHook([&](const TMessageBoxInfo& box) {
        seen.push_back(box);
        return answer;
    });
    EXPECT_TRUE(host.AskYesNo("Install now?", "Update"));
    answer = mrNo;
    EXPECT_FALSE(host.AskYesNo("Install now?", "Update"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Caption, "Update");
    EXPECT_EQ(seen[0].Text, "Install now?");
    EXPECT_EQ(seen[0].Type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(seen[0].Buttons, (std::vector<std::string>{"&Yes", "&No"}));

    std::string reported;
    Application->OnException = [&](TObject*, const std::exception& e) { reported = e.what(); };
    host.Post([] { throw Exception("Download failed"); });
    Application->ProcessMessages();
    EXPECT_EQ(reported, "Download failed");
}

TEST_F(WindowUpdateHostTest, TerminateEndsTheLoopWithoutTheMainWindowsCloseHandler) {
    TWindowUpdateHost host;
    auto* main = new TForm(Application);
    Application->SetMainForm(main);
    main->Show();
    bool closed = false;
    main->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
    main->OnCloseQuery = [&](TObject*, bool&) { closed = true; };
    host.TerminateApplication();
    Application->ProcessMessages();
    EXPECT_TRUE(Application->GetTerminated());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(main->GetVisible());
}

} // namespace
