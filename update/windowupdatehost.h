#pragma once
// The update component's host over the window system: timers are TTimer
// components, posted work goes through the window thread's queue (so the
// message loop, ProcessMessages and modal loops all run it), questions are
// message boxes and the application's terminate request ends the program.

#include "update/updatehost.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tess {

class TTimer;

class TWindowUpdateHost : public TUpdateHost {
public:
    // Made on the window thread: posted work runs on the thread that made it.
    TWindowUpdateHost();
    ~TWindowUpdateHost() override;
    TWindowUpdateHost(const TWindowUpdateHost&) = delete;
    TWindowUpdateHost& operator=(const TWindowUpdateHost&) = delete;

    int StartTimer(unsigned IntervalMs, std::function<void()> OnTick) override;
    void StopTimer(int Id) override;
    void Post(std::function<void()> Work) override;
    bool AskYesNo(const std::string& Text, const std::string& Caption) override;
    void HandleException(const std::exception& E) override;
    void TerminateApplication() override;

private:
    uint64_t FThread;
    std::map<int, std::unique_ptr<TTimer>> FTimers;
    std::vector<std::unique_ptr<TTimer>> FStopped;
    int FNextTimer = 1;
};

// Makes the window host and sets it as the update components' default; the
// caller keeps it for as long as the components live. It stops being the
// default when freed.
std::unique_ptr<TWindowUpdateHost> InstallWindowUpdateHost();

} // namespace tess
