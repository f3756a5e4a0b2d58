#include "update/windowupdatehost.h"

#include "platform/classlib/dialogs.h"
#include "platform/classlib/forms.h"
#include "platform/classlib/timer.h"
#include "platform/window/window.h"

namespace tess {

namespace {
// Posted work may outlive the host, so errors are reported without it.
void ReportException(const std::exception& E) {
    if (Application == nullptr) return;
    if (Application->OnException) Application->OnException(Application, E);
    else Application->ShowException(E);
}
} // namespace

TWindowUpdateHost::TWindowUpdateHost() : FThread(GetCurrentThreadIdForWindows()) {}

TWindowUpdateHost::~TWindowUpdateHost() {
    if (&DefaultUpdateHost() == this) SetDefaultUpdateHost(nullptr);
}

int TWindowUpdateHost::StartTimer(unsigned IntervalMs, std::function<void()> OnTick) {
    FStopped.clear();
    int id = FNextTimer++;
    auto timer = std::make_unique<TTimer>(nullptr);
    timer->SetEnabled(false);
    timer->SetInterval(IntervalMs);
    timer->SetOnTimer([OnTick = std::move(OnTick)](TObject*) {
        try {
            OnTick();
        } catch (const std::exception& e) {
            ReportException(e);
        }
    });
    timer->SetEnabled(true);
    FTimers[id] = std::move(timer);
    return id;
}

void TWindowUpdateHost::StopTimer(int Id) {
    auto it = FTimers.find(Id);
    if (it == FTimers.end()) return;
    // A tick may stop its own timer: the handler running now is freed later.
    it->second->SetEnabled(false);
    FStopped.push_back(std::move(it->second));
    FTimers.erase(it);
}

void TWindowUpdateHost::Post(std::function<void()> Work) {
    PostThreadCall(FThread, [Work = std::move(Work)] {
        try {
            Work();
        } catch (const std::exception& e) {
            ReportException(e);
        }
    });
}

bool TWindowUpdateHost::AskYesNo(const std::string& Text, const std::string& Caption) {
    if (Application == nullptr) return false;
    return Application->MessageBox(Text, Caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TWindowUpdateHost::HandleException(const std::exception& E) { ReportException(E); }

void TWindowUpdateHost::TerminateApplication() {
    if (Application != nullptr) Application->Terminate();
}

std::unique_ptr<TWindowUpdateHost> InstallWindowUpdateHost() {
    auto host = std::make_unique<TWindowUpdateHost>();
    SetDefaultUpdateHost(host.get());
    return host;
}

} // namespace tess
