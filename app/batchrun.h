#pragma once
// Conversion runs: one file or every file of a folder, each through the TIFF and
// the DNG converter as chosen, with checksum files, an Abort that takes effect
// between steps, and the run's state (processing window, progress, cursor) as
// plain values that the windows bind to.
//
// A run never unlinks, overwrites or renames a source file of the run, under
// any name or link that reaches it, nor an output an earlier step of the run
// wrote: such a step is refused. An older output of a step waits aside until
// the new one is whole and comes back when the step fails, is stopped or dies
// with the program (TStepRecord). A converter that leaves an empty file has
// failed, and so has a step whose checksum file cannot be written: a picture
// never stands beside a checksum that does not sum it. A step that fails
// removes what it made, is listed with its cause, and the run goes on; only a
// script that cannot be written ends the run.

#include "app/commandlines.h"
#include "app/filenames.h"
#include "app/options.h"
#include "app/processrunner.h"
#include "app/steprecord.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tess {

// What a converter left of its file: nothing, an empty file, or one with something in it.
enum class TLeft { Nothing, Empty, Something };

// Moves one file to the recycle bin; false when it does not exist or stays.
using TRecycleFile = std::function<bool(const std::string& Path)>;

// The processing window: its texts, whether it shows, and the step under way.
struct TProcessingWindowState {
    static constexpr const char* kLabelText =
        "<FONT  size=\"28\"  color=\"#FF0000\"><B><P align=\"center\">PROCESSING IMAGES!!!</P></B></FONT>";
    static constexpr const char* kAbortCaption = "&Abort";
    bool Visible = false;
    std::string Step; // e.g. "Converting file a.cr2 to TIFF"
};

// A progress bar's range and position; the position stays within the range
// (at Min when the range is empty).
struct TProgressState {
    int Min = 0;
    int Max = 100;
    int Position = 0;
    void SetPosition(int P) { Position = P > Max ? Max : P < Min ? Min : P; }
};

struct TConversionPaths {
    std::string ExeDir;  // the program's folder, ending with "/"; the TIFF converter lives here
    std::string WorkDir; // the working folder that holds the script
};

// Message texts of a run.
inline constexpr const char* kNothingToProcess =
    "Nothing to process.\r\n\nPlease enable at least one processing option - TIFF or DNG.";
inline constexpr const char* kUnableToRun = "Unable to run program.";
inline constexpr const char* kAbortMessage = "After finishing the last sub-task the processing will be aborted.";
inline constexpr const char* kUnableToOpen = "Unable to open file";
// Asked when the user wants out while a converter still runs after Abort.
std::string StopConverterQuestion(const std::string& Step);
// Names the place the TIFF converter is expected at, and whether it is missing
// there or there but cannot be run.
std::string TIFFConverterProblemText(const std::string& Path);
// Names the DNG converter that is there but cannot be run.
std::string UnrunnableDNGConverterText(const std::string& Path);

class TBatchRun {
public:
    TBatchRun(TConversionOptions& Options, TConversionPaths Paths, TProcessRunner& Runner, TRecycleFile Recycle);

    // The message loop, serviced while a converter runs.
    TMessagePump Pump;
    // Message boxes titled with the application title: with the error icon, and without an icon.
    std::function<void(const std::string& Text)> OnError;
    std::function<void(const std::string& Text)> OnMessage;
    // A yes-or-no question titled with the application title; true for yes.
    std::function<bool(const std::string& Text)> OnConfirm;
    // The options' DNG check may have changed; the window shows its panel anew.
    std::function<void()> OnDNGCheckChanged;

    TProcessingWindowState ProcessingWindow;
    TProgressState BatchProgress;
    bool Hourglass = false;
    // Cleared by Abort; tested before each file and before each script; set
    // again when a run ends.
    bool RunEnabled = true;

    // A run is under way; the run buttons do nothing meanwhile.
    bool IsRunning() const { return FRunning; }
    // The options a run converts with: a copy taken as its conversion starts,
    // so that no change made meanwhile (a click, a program's write) reaches its
    // later files; the window's options outside a run.
    const TConversionOptions& RunOptions() const { return FTaken ? *FTaken : FOptions; }

    // Converts Folder/SelectedItem; nothing runs when no item is selected or the
    // file is missing. False when a run was already going.
    bool OneBtnClick(const std::string& Folder, const std::string& SelectedItem);
    // Converts every item of the folder's list, as listed when the run starts.
    bool ProcBtnClick(const std::string& Folder, const std::vector<std::string>& Items);
    // Stops the run after the step under way. Once aborted, with a converter
    // still running, asks whether to stop that converter now.
    void AbortBtnClick();
    // A converter runs now.
    bool StepRunning() const { return FStepRunning; }
    // Asks whether to stop the running converter now; on yes ends it (nothing
    // of its step stays) and skips the rest of the run. True when stopped.
    bool AskStopStep();
    void AbortBtnMouseEnter() { Hourglass = false; }
    void AbortBtnMouseLeave() { Hourglass = true; }

    // The steps of a run. A relative RAW path counts from the current folder.
    void ProcessImg(const std::string& RawPath);
    void ProcTIFF(const std::string& RawPath);
    void ProcDNG(const std::string& RawPath);
    // Runs the script ScriptPath with /bin/sh unless the run was aborted.
    TProcessResult Proc(const std::string& ScriptPath, bool Wait, uint32_t CreationFlags);
    // Moves a file to the recycle bin; false when it does not exist.
    bool FileDeleteRB(const std::string& Path);

    std::string ScriptPath() const;
    // The TIFF converter beside the program, and whether it is a program that
    // can be run; a run with TIFF on refuses to start without it.
    std::string TIFFConverterPath() const;
    bool TIFFConverterReady() const;
    const TConverterParameters& Parameters() const { return FParameters; }
    // Steps of the last run that failed or were refused, one line each.
    const std::vector<std::string>& Failures() const { return FFailures; }

private:
    void Error(const std::string& Text);
    void Message(const std::string& Text);
    void Fail(const std::string& Text);
    bool StartRun(const std::vector<std::string>& Sources);
    void EndRun();
    bool WriteStepScript(const std::string& Step, const std::string& Text);
    bool Refused(const std::string& Step, const std::string& ConverterOwn, const std::vector<std::string>& Older);
    bool FolderTakesFiles(const std::string& Step, const std::string& Folder, const std::string& For = {});
    bool BeginStep(const std::string& Step, TStepOutputs Outputs);
    void TellRecord();
    void StepFailed(const std::string& Step, const std::string& Why);
    std::string FailureCause(const TProcessResult& R, const std::vector<std::string>& Folders, const std::string& Raw,
                             TLeft Left, const std::string& File);
    bool WriteChecksum(const std::string& Step, const std::string& Kind, const std::string& RawPath,
                       const std::string& Folder);
    void Convert(const std::function<void()>& Steps);
    void DNGCheckClick();
    bool ConverterExists() const;

    TConversionOptions& Used() { return FTaken ? *FTaken : FOptions; }

    TConversionOptions& FOptions;
    std::optional<TConversionOptions> FTaken; // the run's own copy, while it runs
    TConversionPaths FPaths;
    TProcessRunner& FRunner;
    TRecycleFile FRecycle;
    TConverterParameters FParameters;
    std::vector<std::string> FFailures;
    TFileIdentities FSources; // the run's source files
    TFileIdentities FWritten; // outputs the run's steps wrote
    TStepRecord FRecord;
    bool FRunning = false;
    bool FStepRunning = false;
    std::string FStepName; // the step whose converter runs, e.g. "a.cr2 to TIFF"
    bool FStopRequested = false;
    bool FConverterFailed = false; // a failure the converter's own words explain
};

} // namespace tess
