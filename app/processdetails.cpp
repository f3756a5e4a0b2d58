#include "app/processdetails.h"

#include "platform/classlib/edits.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/timer.h"
#include "platform/kernel/process.h"
#include "platform/sys/lists.h"
#include "platform/sys/sysutils.h"
#include "platform/window/controlmessages.h"
#include "platform/window/messages.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tess {

namespace {

// New output shows within this time while the window is up.
constexpr unsigned kFollowMs = 200;

// Creates or empties the log; a log that cannot be made leaves the steps'
// output to the shell's error (the step then fails and is reported).
void EmptyLog(const std::string& Path) {
    int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
}

} // namespace

std::vector<std::string> DefaultTerminal() {
    // Both take -T for the title and -e for the command with its arguments.
    for (const char* name : {"x-terminal-emulator", "xterm"}) {
        std::string program = FindProgramOnPath(name);
        if (!program.empty()) return {program, "-T", kDetailsCaption, "-e"};
    }
    return {};
}

// ---- the program's own window

TDetailsForm::TDetailsForm(TComponent* AOwner, std::string LogPath) : TForm(AOwner), FLogPath(std::move(LogPath)) {
    BeginLoading();
    SetName("DetailsForm");
    SetCaption(kDetailsCaption);
    SetBounds(40, 40, 640, 360);
    Memo = new TMemo(this);
    Memo->SetName("Memo");
    Memo->SetParent(this);
    Memo->SetAlign(TAlign::alClient);
    Memo->SetReadOnly(true);
    Memo->SetScrollBars(TScrollStyle::ssBoth);
    Memo->GetFont()->SetName("DejaVu Sans Mono");
    FTimer = new TTimer(this);
    FTimer->SetInterval(kFollowMs);
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer([this](TObject*) { Follow(); });
    OnShow = [this](TObject*) { FTimer->SetEnabled(true); };
    OnHide = [this](TObject*) { FTimer->SetEnabled(false); };
    EndLoading();
}

void TDetailsForm::Restart() {
    FRead = 0;
    FPartial.clear();
    Memo->GetLines()->Clear();
}

void TDetailsForm::Follow() {
    int fd = ::open(FLogPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size < FRead) Restart(); // emptied by a new run
    std::string text;
    char buffer[16384];
    if (::lseek(fd, FRead, SEEK_SET) == FRead) {
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, size_t(n));
        }
    }
    ::close(fd);
    if (text.empty()) return;
    FRead += static_cast<long long>(text.size());
    TStrings* lines = Memo->GetLines();
    lines->BeginUpdate();
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') lines->Add(std::exchange(FPartial, {}));
        else FPartial += c;
    }
    lines->EndUpdate();
    // The newest output in sight.
    Memo->SetSelStart(static_cast<int>(Memo->GetText().size()));
    if (Memo->HandleAllocated()) SendMessage(Memo->GetHandle(), EM_SCROLLCARET, 0, 0);
}

// ---- the details of a run

TProcessDetails::TProcessDetails(TComponent* Owner, std::string LogPath)
    : FindTerminal(DefaultTerminal), FOwner(Owner), FLogPath(std::move(LogPath)) {}

TProcessDetails::~TProcessDetails() = default;

void TProcessDetails::BeginRun() {
    FShownThisRun = false;
    EmptyLog(FLogPath);
    if (FWindow != nullptr) FWindow->Restart();
}

void TProcessDetails::StepStarting() {
    if (FShownThisRun) {
        Follow();
        return;
    }
    FShownThisRun = true;
    std::vector<std::string> terminal = FindTerminal ? FindTerminal() : std::vector<std::string>();
    // A terminal still open from an earlier run follows the emptied log.
    if (FTerminal && !FTerminal->HasEnded()) return;
    if (!terminal.empty()) {
        for (const char* a : {"tail", "-n", "+1", "-f", "--"}) terminal.push_back(a);
        terminal.push_back(FLogPath);
        // Its own session: it stays when the program ends.
        FTerminal = TProcess::Start(TProcessStartInfo(terminal, CREATE_NEW_PROCESS_GROUP));
        if (FTerminal) return;
    }
    if (FWindow == nullptr) FWindow = new TDetailsForm(FOwner, FLogPath);
    FWindow->Show();
    FWindow->Follow();
}

void TProcessDetails::Follow() {
    if (FWindow != nullptr && FWindow->GetVisible()) FWindow->Follow();
}

// ---- the runner

TProcessResult TDetailsRunner::Run(const std::vector<std::string>& Argv, uint32_t CreationFlags, bool Wait,
                                   const TMessagePump* Pump) {
    if ((CreationFlags & CREATE_NO_WINDOW) != 0 || Argv.empty()) return FInner.Run(Argv, CreationFlags, Wait, Pump);
    FDetails.StepStarting();
    // The shell appends the step's output and errors to the log; the names stay
    // arguments, never text for the shell to read.
    std::vector<std::string> argv = {"/bin/sh", "-c", "log=$1; shift; exec \"$@\" >>\"$log\" 2>&1", "sh",
                                     FDetails.LogPath()};
    argv.insert(argv.end(), Argv.begin(), Argv.end());
    TProcessResult r = FInner.Run(argv, CreationFlags | CREATE_NO_WINDOW, Wait, Pump);
    FDetails.Follow();
    return r;
}

} // namespace tess
