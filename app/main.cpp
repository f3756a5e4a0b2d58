// The program's entry: the image library's start hooks, the single-instance
// guard (a refused start ends at once, showing nothing), the five windows and
// the message loop; then everything goes in the reverse order. Whatever is
// raised out of any of it ends the program with a status that says so, after
// a box (and a line on standard error) that says why: a start that cannot
// begin is never silent.

#include "app/aboutwindow.h"
#include "app/helpmessages.h"
#include "app/instanceguard.h"
#include "app/mainwindow.h"
#include "app/previewwindow.h"
#include "app/processingwindow.h"
#include "app/settingswindow.h"
#include "imaging/library/startup.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/forms.h"
#include "platform/kernel/programpath.h"
#include "platform/kernel/sync.h"
#include "platform/sys/exception.h"
#include "platform/sys/scopeguard.h"
#include "platform/window/window.h"
#include "ui/controls/packclasses.h"
#include "update/windowupdatehost.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

using namespace tess;

namespace {

// With TESS_FIRST_PAINT_PROBE set, the program says "first paint" on its
// standard output once the image view has painted, and ends: start-up
// measurements time the process from its launch to that line.
void InstallFirstPaintProbe() {
    if (std::getenv("TESS_FIRST_PAINT_PROBE") == nullptr || Form1 == nullptr) return;
    TNotifyEvent painted = Form1->img1->OnPaint;
    Form1->img1->OnPaint = [painted](TObject* Sender) {
        if (painted) painted(Sender);
        static bool said = false;
        if (said) return;
        said = true;
        std::fputs("first paint\n", stdout);
        std::fflush(stdout);
        Application->Terminate();
    };
}

constexpr int kFailed = 1;

std::string ExceptionText(const std::exception_ptr& E) {
    try {
        std::rethrow_exception(E);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

// Says why the program ends: on standard error, and in a box where there is a
// screen to show it on (headless, nobody could close it). Never raises.
void ReportFailure(const std::string& Text) noexcept {
    std::fprintf(stderr, "tessarine: %s\n", Text.c_str());
    std::fflush(stderr);
    try {
        bool own = Application == nullptr;
        if (own) InitializeForms();
        if (!IsHeadless()) {
            std::string text = Text;
            if (!text.empty() && text.back() != '.') text += '.';
            Application->Title = "Tessarine";
            Application->MessageBox(text, "Tessarine", MB_OK | MB_ICONSTOP);
        }
        if (own) FinalizeForms();
    } catch (...) {
        // Standard error has it.
    }
}

// The last stop for an exception that nothing could catch (one raised on
// another thread, or out of a destructor): reported like any other failure.
[[noreturn]] void Terminated() {
    static bool once = false;
    std::exception_ptr e = std::current_exception();
    std::string text = e ? ExceptionText(e) : "The program ended unexpectedly";
    if (!once && GetCurrentThreadId() == GetMainThreadId()) {
        once = true;
        ReportFailure(text);
    } else {
        std::fprintf(stderr, "tessarine: %s\n", text.c_str());
    }
    std::_Exit(kFailed);
}

// Runs the windows; false when another instance took the start over.
bool RunProgram() {
    TInstanceGuard guard(GetProgramPath());
    try {
        if (guard.CheckPreviousInstance(1)) return false;
    } catch (const std::exception& e) {
        // Without the block another copy could run beside this one.
        throw EOSError(std::string("Tessarine cannot start: the check for another running copy failed.\n\n") +
                       e.what());
    }

    InitializeForms();
    // The update component's timers and posted work go through the window thread.
    std::unique_ptr<TWindowUpdateHost> host;
    // The windows (and the update component with them) go before their host,
    // also when something raised out of the run.
    TScopeGuard windows([&guard] {
        guard.OnActivateRequest = nullptr;
        FinalizeForms();
        Form1 = nullptr;
        Form2 = nullptr;
        Form3 = nullptr;
        Form4 = nullptr;
        Form5 = nullptr;
    });
    RegisterPackClasses();
    InstallHtmlProgramLookup();
    host = InstallWindowUpdateHost();
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->Title = "Tessarine";
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->CreateForm(Form3);
    Application->CreateForm(Form4);
    Application->CreateForm(Form5);
    Form2->Run = &Form1->Run();
    InstallFirstPaintProbe();
    guard.OnActivateRequest = [] {
        if (Form1 == nullptr) return;
        Application->Restore();
        Form1->Show();
        Application->BringToFront();
    };
    Application->Run();
    return true;
}

} // namespace

int main() {
    std::set_terminate(Terminated);
    int status = 0;
    bool initialized = false;
    try {
        RDInitialize();
        initialized = true;
        RunProgram();
    } catch (...) {
        ReportFailure(ExceptionText(std::current_exception()));
        status = kFailed;
    }
    try {
        if (initialized) RDFinalize();
    } catch (...) {
        ReportFailure(ExceptionText(std::current_exception()));
        status = kFailed;
    }
    return status;
}
