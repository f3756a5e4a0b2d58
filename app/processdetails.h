#pragma once
// "Show Processing Details": what the converters print, shown live while a run
// goes on and kept afterwards so that an error can be read.
//
// Every step the run starts with a console (no CREATE_NO_WINDOW) writes its
// output and errors to one log in the working folder, emptied when a run
// begins. The log is shown in a terminal emulator when one is installed (one
// per run at most, left open for the user to close), else in a window of the
// program's own that follows the log and stays until it is closed. Steps
// without a console run as before, their output going nowhere.
//
// TProcessDetails owns its window (a form owned by the given owner) and the
// terminal's process handle; the terminal outlives the program when the user
// keeps it open.

#include "app/processrunner.h"
#include "platform/classlib/forms.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TMemo;
class TProcess;
class TTimer;

inline constexpr const char* kDetailsCaption = "Tessarine - Processing Details";
inline constexpr const char* kDetailsLogName = "details.log";

// The program's own details window: the log's text in a read-only memo, kept
// up to date while it shows.
class TDetailsForm : public TForm {
public:
    TDetailsForm(TComponent* AOwner, std::string LogPath);
    TMemo* Memo = nullptr;
    // Reads what the log gained since the last call into the memo.
    void Follow();
    // Starts over with an empty memo (a new run).
    void Restart();

private:
    std::string FLogPath;
    long long FRead = 0;  // bytes of the log shown
    std::string FPartial; // a line not yet ended
    TTimer* FTimer = nullptr;
};

class TProcessDetails {
public:
    TProcessDetails(TComponent* Owner, std::string LogPath);
    ~TProcessDetails();

    // The terminal emulator to show the log in: its argument vector up to the
    // command to run, or empty for the program's own window. By default the
    // first of x-terminal-emulator and xterm found on PATH.
    std::function<std::vector<std::string>()> FindTerminal;

    // A run begins: the log starts empty.
    void BeginRun();
    // A step with a console is about to start: the log is shown.
    void StepStarting();
    // New output reaches the own window (called while the run waits).
    void Follow();

    const std::string& LogPath() const { return FLogPath; }
    TDetailsForm* Window() const { return FWindow; }
    // The terminal started for the current run, if any.
    TProcess* Terminal() const { return FTerminal.get(); }

private:
    TComponent* FOwner;
    std::string FLogPath;
    TDetailsForm* FWindow = nullptr; // owned by FOwner
    std::unique_ptr<TProcess> FTerminal;
    bool FShownThisRun = false;
};

// A runner that sends the output of console steps to the details log and shows
// it; other steps go to Inner unchanged.
class TDetailsRunner final : public TProcessRunner {
public:
    TDetailsRunner(TProcessRunner& Inner, TProcessDetails& Details) : FInner(Inner), FDetails(Details) {}
    TProcessResult Run(const std::vector<std::string>& Argv, uint32_t CreationFlags, bool Wait,
                       const TMessagePump* Pump) override;

private:
    TProcessRunner& FInner;
    TProcessDetails& FDetails;
};

// The first of the terminal emulators found on PATH, with its title and
// command options; empty when none is installed.
std::vector<std::string> DefaultTerminal();

} // namespace tess
