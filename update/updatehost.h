#pragma once
// What the update component needs of the window system: a repeating timer,
// running work on the window thread, asking and telling the user, and closing
// the program. The application supplies the real one; TManualUpdateHost is
// driven by hand (tests, and programs without a window loop).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tess {

class TUpdateHost {
public:
    virtual ~TUpdateHost() = default;

    // A repeating timer whose ticks run OnTick on the window thread; returns
    // its id for StopTimer.
    virtual int StartTimer(unsigned IntervalMs, std::function<void()> OnTick) = 0;
    virtual void StopTimer(int Id) = 0;
    // Runs Work on the window thread later, in posting order. Any thread may
    // call it; Work may run after whoever posted it is gone.
    virtual void Post(std::function<void()> Work) = 0;
    // A system-modal question with Yes and No buttons and the question icon;
    // true for Yes.
    virtual bool AskYesNo(const std::string& Text, const std::string& Caption) = 0;
    // The application's standard error report.
    virtual void HandleException(const std::exception& E) = 0;
    // Ends the program as a terminate request does: the message loop stops and
    // the main window's close handler does not run (the settings are not saved).
    virtual void TerminateApplication() = 0;
    // Opens a web page (with the program for HTML files when asked).
    virtual void OpenURL(const std::string& Address, bool UseHtmlProgram);
};

// The host components use when none is given: the one set here, or a shared
// TManualUpdateHost that nobody drives. The host must outlive its components.
void SetDefaultUpdateHost(TUpdateHost* Host);
TUpdateHost& DefaultUpdateHost();

class TManualUpdateHost : public TUpdateHost {
public:
    int StartTimer(unsigned IntervalMs, std::function<void()> OnTick) override;
    void StopTimer(int Id) override;
    void Post(std::function<void()> Work) override;
    bool AskYesNo(const std::string& Text, const std::string& Caption) override;
    void HandleException(const std::exception& E) override;
    void TerminateApplication() override;
    void OpenURL(const std::string& Address, bool UseHtmlProgram) override;

    // Timers: how many run, the interval of one, and one tick of each.
    size_t RunningTimers() const { return FTimers.size(); }
    unsigned TimerInterval(int Id) const;
    void FireTimers();

    // Runs the posted work that is waiting; returns how much ran.
    size_t ProcessPending();
    // Runs posted work as it arrives until Done() holds; false on time-out.
    bool PumpUntil(const std::function<bool()>& Done,
                   std::chrono::milliseconds Timeout = std::chrono::milliseconds(10000));

    // Scripted answers, taken in order (No when none is left), and what was asked.
    std::deque<bool> Answers;
    std::vector<std::pair<std::string, std::string>> Questions; // text, caption
    std::vector<std::string> Errors;
    std::vector<std::pair<std::string, bool>> OpenedUrls;
    int TerminateRequests = 0;

private:
    struct TTimerEntry {
        unsigned Interval;
        std::function<void()> OnTick;
    };
    std::map<int, TTimerEntry> FTimers;
    int FNextTimer = 1;
    std::mutex FMutex;
    std::condition_variable FPosted;
    std::deque<std::function<void()>> FQueue;
};

} // namespace tess
