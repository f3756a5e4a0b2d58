#include "update/updatehost.h"

#include "update/updateinfo.h"

namespace tess {

void TUpdateHost::OpenURL(const std::string& Address, bool UseHtmlProgram) { tess::OpenURL(Address, UseHtmlProgram); }

namespace {
TUpdateHost* GDefaultHost = nullptr;
}

void SetDefaultUpdateHost(TUpdateHost* Host) { GDefaultHost = Host; }

TUpdateHost& DefaultUpdateHost() {
    if (GDefaultHost) return *GDefaultHost;
    static TManualUpdateHost idle;
    return idle;
}

int TManualUpdateHost::StartTimer(unsigned IntervalMs, std::function<void()> OnTick) {
    int id = FNextTimer++;
    FTimers[id] = {IntervalMs, std::move(OnTick)};
    return id;
}

void TManualUpdateHost::StopTimer(int Id) { FTimers.erase(Id); }

unsigned TManualUpdateHost::TimerInterval(int Id) const {
    auto it = FTimers.find(Id);
    return it == FTimers.end() ? 0 : it->second.Interval;
}

void TManualUpdateHost::FireTimers() {
    std::vector<int> ids;
    for (const auto& [id, entry] : FTimers) ids.push_back(id);
    for (int id : ids) {
        // A tick may stop this timer or others.
        auto it = FTimers.find(id);
        if (it == FTimers.end()) continue;
        auto tick = it->second.OnTick;
        tick();
    }
}

void TManualUpdateHost::Post(std::function<void()> Work) {
    {
        std::lock_guard lock(FMutex);
        FQueue.push_back(std::move(Work));
    }
    FPosted.notify_all();
}

size_t TManualUpdateHost::ProcessPending() {
    size_t ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(FMutex);
            if (FQueue.empty()) return ran;
            work = std::move(FQueue.front());
            FQueue.pop_front();
        }
        work();
        ++ran;
    }
}

bool TManualUpdateHost::PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
    auto deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
        ProcessPending();
        if (Done()) return true;
        std::unique_lock lock(FMutex);
        if (FQueue.empty() && FPosted.wait_until(lock, deadline) == std::cv_status::timeout && FQueue.empty())
            return Done();
    }
}

bool TManualUpdateHost::AskYesNo(const std::string& Text, const std::string& Caption) {
    Questions.emplace_back(Text, Caption);
    if (Answers.empty()) return false;
    bool answer = Answers.front();
    Answers.pop_front();
    return answer;
}

void TManualUpdateHost::HandleException(const std::exception& E) { Errors.emplace_back(E.what()); }

void TManualUpdateHost::TerminateApplication() { ++TerminateRequests; }

void TManualUpdateHost::OpenURL(const std::string& Address, bool UseHtmlProgram) {
    OpenedUrls.emplace_back(Address, UseHtmlProgram);
}

} // namespace tess
