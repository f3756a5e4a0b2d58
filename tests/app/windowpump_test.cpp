#include "app/windowpump.h"

#include "platform/classlib/forms.h"
#include "platform/classlib/timer.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <ctime>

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

} // namespace
