#include "imaging/iocomponent/acquisition.h"

#include "imaging/iocomponent/iostartup.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tess {
namespace {

class Acquisition : public ::testing::Test {
protected:
    void SetUp() override {
        RDInitialize();
        RDTWainLogFileName = dir / "twain.log";
    }
    void TearDown() override {
        RDTWainLogFileName.clear();
        RDFinalize();
    }
    test::TempDir dir;
};

TEST_F(Acquisition, AComponentThatNeverAcquiredLeavesNoTrace) {
    const int ole = RDOleInitCount();
    {
        TRododUzIO io(nullptr);
        ASSERT_NE(io.TwainParams, nullptr);
        EXPECT_DOUBLE_EQ(io.TwainParams->Gamma, 2.2);
        EXPECT_DOUBLE_EQ(io.TwainParams->Brightness, -1.0);
        TRDDirectShow* show = io.GetDShowParams();
        EXPECT_EQ(show, io.GetDShowParams()); // made once
        EXPECT_FALSE(io.GetWIAParams()->HasDeviceManager());
        EXPECT_EQ(RDOleInitCount(), ole + 2);
    }
    EXPECT_EQ(RDOleInitCount(), ole);
    EXPECT_FALSE(std::filesystem::exists(dir / "twain.log"));
}

TEST_F(Acquisition, DirectShowAnswersIdle) {
    TRDDirectShow show;
    EXPECT_EQ(show.GetState(), 0);
    EXPECT_FALSE(show.GetConnected());
    int w = 7, h = 9;
    show.GetVideoSize(w, h);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 9);
    EXPECT_TRUE(show.AcceptNextFrame);
    EXPECT_FALSE(show.RenderVideo);
    auto window = reinterpret_cast<HWND>(uintptr_t(0x1234));
    show.SetNotifyWindow(window, 8025, 8026);
    EXPECT_EQ(show.NotifyWindow, window);
    EXPECT_EQ(show.NewFrameMessage, 8025u);
    EXPECT_EQ(show.EventMessage, 8026u);
}

TEST_F(Acquisition, WiaSinkKeepsTheRegisteredEventsOnly) {
    TRDWia wia(nullptr);
    int fired = 0;
    wia.OnEvent = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &wia);
        ++fired;
    };
    TWiaEventCallBack sink(&wia);
    struct Case {
        TRDWiaEventId Id;
        TRDWiaEventKind Kind;
    };
    const Case cases[] = {{WIA_EVENT_TREE_UPDATED, rdwiaTreeUpdated},
                          {WIA_EVENT_ITEM_CREATED, rdwiaItemCreated},
                          {WIA_EVENT_ITEM_DELETED, rdwiaItemDeleted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        EXPECT_EQ(sink.ImageEventCallback(c.Id), 0);
        EXPECT_EQ(wia.EventKind, c.Kind);
    }
    EXPECT_EQ(fired, 3);
    const TRDWiaEventId other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(sink.ImageEventCallback(other), 0);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(wia.EventKind, rdwiaItemDeleted);
    TWiaEventCallBack orphan(nullptr);
    EXPECT_EQ(orphan.ImageEventCallback(WIA_EVENT_ITEM_CREATED), 0);
}

TEST_F(Acquisition, ShutdownOfANamedConnectionLogsItsSteps) {
    TRDTWainConnection c;
    RDTWShutdown(c, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "twain.log"));
    int fake = 0;
    c.SourceManagerEntry = &fake;
    RDTWShutdown(c, nullptr);
    EXPECT_EQ(c.SourceManagerEntry, nullptr);
    const std::string log = test::ReadFile(dir / "twain.log");
    EXPECT_NE(log.find(" : RDTW_UnloadSourceManager\n"), std::string::npos);
    EXPECT_NE(log.find(" :   RDTW_UnloadSourceManager : Unload OK\n"), std::string::npos);
    RDTWainLogFileName.clear();
    RDTWLog("nowhere");
    EXPECT_EQ(test::ReadFile(dir / "twain.log"), log);
}

} // namespace
} // namespace tess
