// The program's entry: the image library's start hooks, the single-instance
// guard (a refused start ends at once, showing nothing), the five windows and
// the message loop; then everything goes in the reverse order.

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
#include "ui/controls/packclasses.h"
#include "update/windowupdatehost.h"

#include <cstdio>
#include <cstdlib>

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

// Runs the windows; false when another instance took the start over.
bool RunProgram() {
    TInstanceGuard guard(GetProgramPath());
    if (guard.CheckPreviousInstance(1)) return false;

    InitializeForms();
    RegisterPackClasses();
    InstallHtmlProgramLookup();
    {
        // The update component's timers and posted work go through the window thread.
        std::unique_ptr<TWindowUpdateHost> host = InstallWindowUpdateHost();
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
        guard.OnActivateRequest = nullptr;
        // The windows (and the update component with them) go before their host.
        FinalizeForms();
        Form1 = nullptr;
        Form2 = nullptr;
        Form3 = nullptr;
        Form4 = nullptr;
        Form5 = nullptr;
    }
    return true;
}

} // namespace

int main() {
    RDInitialize();
    RunProgram();
    RDFinalize();
    return 0;
}
