#include "app/windowpump.h"

#include "platform/classlib/forms.h"
#include "platform/classlib/timer.h"
#include "platform/window/window.h"
#include "tests/support/looptest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

using namespace tess;

namespace {

TEST(WindowPump, MessagesAndTimersRunWhileAChildProcessRuns) {
    InitializeForms();
    using Clock = std::chrono::steady_clock;
    uint64_t windowThread = GetCurrentThreadIdForWindows();
    std::atomic<bool> handled{false};
    Clock::time_point handledAt{};
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PostThreadCall(windowThread, [&] {
            handled = true;
            handledAt = Clock::now();
        });
    });
    int ticks = 0;
    TTimer timer(nullptr);
    timer.SetInterval(200);
    timer.SetOnTimer([&](TObject*) { ++ticks; });

    TMessagePump pump = WindowMessagePump();
    auto start = Clock::now();
    std::clock_t cpuStart = std::clock();
    TProcessResult r = NewPosixProcessRunner()->Run({"/bin/sleep", "1"}, 0, true, &pump);
    auto end = Clock::now();
    double cpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
    poster.join();
    timer.SetEnabled(false);

    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_GE(end - start, std::chrono::milliseconds(900));
    EXPECT_TRUE(handled);
    EXPECT_LT(handledAt - start, std::chrono::milliseconds(800)); // while the child ran
    EXPECT_GE(ticks, 2);
    EXPECT_LT(cpuMs, 300.0); // the wait sleeps in poll, it does not spin
    FinalizeForms();
}

// A quit during a conversion reaches the loop the conversion was started from:
// the conversion runs from a window procedure, as a menu command's would.
HWND GStarter = nullptr;

TEST(WindowPump, AQuitDuringAConversionEndsTheLoopItRunsIn) {
    for (bool withApplication : {false, true}) {
        SCOPED_TRACE(withApplication ? "through the application" : "before the application exists");
        if (withApplication) InitializeForms();
        TProcessResult r;
        double cpuMs = 0;
        test::TStarterWindow starter([&] {
            TMessagePump pump = WindowMessagePump();
            SetTimer(nullptr, 0, 100, [](HWND, UINT, uintptr_t Id, DWORD) {
                KillTimer(nullptr, Id);
                PostQuitMessage(3);
                // A paint pending behind the quit must not keep the wait awake.
                InvalidateRect(GStarter, nullptr, true);
            });
            std::clock_t cpuStart = std::clock();
            r = NewPosixProcessRunner()->Run({"/bin/sleep", "0.5"}, 0, true, &pump);
            cpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
        });
        GStarter = starter.Handle();
        test::TQuitRescue rescue(3000);
        starter.Start();
        MSG m;
        while (GetMessage(m, nullptr, 0, 0)) DispatchMessage(m);
        EXPECT_EQ(m.wParam, 3u);
        EXPECT_FALSE(rescue.Rescued());
        EXPECT_TRUE(r.Started) << r.Error;
        EXPECT_EQ(r.ExitCode, 0); // the conversion itself ran to its end
        EXPECT_LT(cpuMs, 200.0);
        if (withApplication) {
            EXPECT_TRUE(Application->GetTerminated());
            FinalizeForms();
        }
    }
}

} // namespace
