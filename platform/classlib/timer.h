#pragma once
// A timer component: OnTimer runs on the window thread every Interval ms while
// Enabled. Changing Interval restarts the period; freeing the timer inside its
// own OnTimer is safe.

#include "platform/classlib/component.h"

namespace tess {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    unsigned GetInterval() const { return FInterval; }
    void SetInterval(unsigned Value);
    TNotifyEvent GetOnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    static void Tick(struct HWND__*, uint32_t, uintptr_t Id, uint32_t);
    bool FEnabled = true;
    unsigned FInterval = 1000;
    TNotifyEvent FOnTimer;
    uintptr_t FId = 0;
};

} // namespace tess
