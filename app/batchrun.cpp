#include "app/batchrun.h"

#include "app/batchscript.h"
#include "app/checksum.h"
#include "app/filenames.h"
#include "app/options.h"
#include "platform/shell/trash.h"
#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tess {

namespace {

// A folder with less room than this, after a step failed, is why it failed.
constexpr uint64_t kLeastRoom = 1 << 20;

// Why Folder cannot take a new file, in the user's words; empty when it can.
std::string FolderProblem(const std::string& Folder) {
    struct statvfs fs {};
    if (::statvfs(Folder.c_str(), &fs) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "does not exist"
                                                   : std::string("cannot be reached: ") + std::strerror(errno);
    if ((fs.f_flag & ST_RDONLY) != 0) return "is read-only";
    if (::access(Folder.c_str(), W_OK | X_OK) != 0) return "is not writable";
    return {};
}

// The folder has no room left for an output of a RAW file of RawSize bytes.
bool OutOfRoom(const std::string& Folder, uint64_t RawSize) {
    struct statvfs fs {};
    if (::statvfs(Folder.c_str(), &fs) != 0) return false;
    uint64_t room = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    return room < std::max<uint64_t>(RawSize, kLeastRoom) || (fs.f_files != 0 && fs.f_favail == 0);
}

uint64_t FileSize(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// What a converter left at Path.
TLeft LeftAt(const std::string& Path) {
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0) return TLeft::Nothing;
    return S_ISREG(st.st_mode) && st.st_size == 0 ? TLeft::Empty : TLeft::Something;
}

std::string FolderOf(const std::string& Path) {
    size_t slash = Path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : Path.substr(0, slash);
}

} // namespace

TBatchRun::TBatchRun(TConversionOptions& Options, TConversionPaths Paths, TProcessRunner& Runner, TRecycleFile Recycle)
    : FOptions(Options), FPaths(std::move(Paths)), FRunner(Runner), FRecycle(std::move(Recycle)),
      FRecord(FPaths.WorkDir) {}

std::string TBatchRun::ScriptPath() const { return JoinPath(FPaths.WorkDir, kScriptName); }

void TBatchRun::Error(const std::string& Text) {
    if (OnError) OnError(Text);
}

void TBatchRun::Message(const std::string& Text) {
    if (OnMessage) OnMessage(Text);
}

void TBatchRun::Fail(const std::string& Text) { FFailures.push_back(Text); }

bool TBatchRun::ConverterExists() const { return FileExists(RunOptions().DNGConverterPath); }

std::string TBatchRun::TIFFConverterPath() const { return FPaths.ExeDir + kDcrawName; }

bool TBatchRun::TIFFConverterReady() const { return IsRunnableProgram(TIFFConverterPath()); }

std::string StopConverterQuestion(const std::string& Step) {
    return "The converter is still converting " + Step +
           ".\n\nStop it now? Nothing of this conversion is kept, an older output stays as it was, and the files "
           "after it are skipped.";
}

namespace {

// What stands at a converter's place that cannot be run; empty when nothing is there.
std::string NotRunnableWhy(const std::string& Path) {
    struct stat st {};
    if (Path.empty() || ::stat(Path.c_str(), &st) != 0) return {};
    return S_ISREG(st.st_mode) ? "is there but not executable" : "is there but is not a program file";
}

} // namespace

std::string TIFFConverterProblemText(const std::string& Path) {
    // A file that is there is not called missing: the remedy differs.
    if (std::string why = NotRunnableWhy(Path); !why.empty())
        return std::string("The TIFF converter cannot be run: the program \"") + kDcrawName + "\" at\n" + Path + "\n" +
               why + ". Make it an executable file (or turn TIFF off) and start the conversion again.";
    return std::string("The TIFF converter is missing: the program \"") + kDcrawName + "\" is expected at\n" + Path +
           "\nas an executable file. Put the converter there (or turn TIFF off) and start the conversion again.";
}

std::string UnrunnableDNGConverterText(const std::string& Path) {
    return "The DNG converter cannot be run: the program chosen in Setup,\n" + Path + "\n" + NotRunnableWhy(Path) +
           ". Make it an executable file or choose another in Setup (or turn DNG off), and start the conversion "
           "again.";
}

void TBatchRun::DNGCheckClick() {
    bool exists = ConverterExists();
    // The rule holds for the run's copy too: a converter that went is not run again.
    if (FTaken) FTaken->DNGCheckClick(exists);
    FOptions.DNGCheckClick(exists);
    if (OnDNGCheckChanged) OnDNGCheckChanged();
}

bool TBatchRun::StartRun(const std::vector<std::string>& Sources) {
    if (FRunning) return false;
    FRunning = true;
    FFailures.clear();
    FSources.Clear();
    FWritten.Clear();
    FStopRequested = false;
    FConverterFailed = false;
    for (const std::string& s : Sources) FSources.Add(AbsolutePath(s));
    return true;
}

void TBatchRun::EndRun() {
    // A step that something raised out of keeps the older output.
    StepFailed({}, {});
    if (FileExists(ScriptPath()) && !FSources.Holds(ScriptPath())) FileDeleteRB(ScriptPath());
    ProcessingWindow.Visible = false;
    ProcessingWindow.Step.clear();
    Hourglass = false;
    RunEnabled = true;
    std::string text;
    if (!FFailures.empty()) {
        text = "Conversion failed:";
        for (const std::string& f : FFailures) text += "\n" + f;
        if (FConverterFailed) {
            std::string log = JoinPath(FPaths.WorkDir, "details.log");
            text += RunOptions().detailsCheck
                        ? "\n\nThe converters' own words are in Processing Details and in " + log + "."
                        : "\n\nTo read the converters' own words, turn on \"Show Processing Details\" and convert "
                          "again: they show while it runs and stay in " +
                              log + ".";
        }
    }
    FTaken.reset();
    FRunning = false;
    if (!text.empty()) Error(text);
}

// Runs the steps with the processing window shown; whatever the steps raise
// ends the run cleanly and is reported.
void TBatchRun::Convert(const std::function<void()>& Steps) {
    FTaken = FOptions;
    std::string unsupported = UnsupportedOption(Used());
    if (!unsupported.empty()) {
        Error(unsupported);
        return;
    }
    // Said before anything runs, rather than as a shell's status per file.
    if (Used().TIFFCheck && !TIFFConverterReady()) {
        Error(TIFFConverterProblemText(TIFFConverterPath()));
        return;
    }
    // A DNG converter that has gone leaves DNG off; one that is there must run.
    const std::string& dng = Used().DNGConverterPath;
    if (Used().DNGCheck && FileExists(dng) && !IsRunnableProgram(dng)) {
        Error(UnrunnableDNGConverterText(AbsolutePath(dng)));
        return;
    }
    ProcessingWindow.Visible = true;
    Hourglass = true;
    try {
        Steps();
    } catch (const std::exception& e) {
        Error(e.what());
    }
}

bool TBatchRun::OneBtnClick(const std::string& Folder, const std::string& SelectedItem) {
    std::string path = JoinPath(Folder, SelectedItem);
    if (!StartRun(SelectedItem.empty() ? std::vector<std::string>() : std::vector<std::string>{path})) return false;
    if (!FOptions.TIFFCheck && !FOptions.DNGCheck) {
        Error(kNothingToProcess);
    } else if (!SelectedItem.empty() && FileExists(path)) {
        Convert([&] { ProcessImg(path); });
    }
    EndRun();
    return true;
}

bool TBatchRun::ProcBtnClick(const std::string& Folder, const std::vector<std::string>& Items) {
    std::vector<std::string> sources;
    for (const std::string& item : Items) sources.push_back(JoinPath(Folder, item));
    if (!StartRun(sources)) return false;
    BatchProgress.SetPosition(0);
    FOptions.DNGCheck = ConverterExists();
    DNGCheckClick();
    if (!FOptions.TIFFCheck && !FOptions.DNGCheck) {
        Error(kNothingToProcess);
    } else {
        Convert([&] {
            // The bar counts the files done, so that the first one shows.
            BatchProgress.Max = static_cast<int>(Items.size());
            for (size_t i = 0; i < Items.size(); ++i) {
                ProcessImg(JoinPath(Folder, Items[i]));
                BatchProgress.SetPosition(static_cast<int>(i) + 1);
            }
        });
    }
    EndRun();
    return true;
}

void TBatchRun::AbortBtnClick() {
    if (!RunEnabled && FStepRunning) {
        AskStopStep();
        return;
    }
    RunEnabled = false;
    Message(kAbortMessage);
    ProcessingWindow.Visible = false;
}

bool TBatchRun::AskStopStep() {
    if (!FStepRunning || FStopRequested) return FStopRequested;
    if (!OnConfirm || !OnConfirm(StopConverterQuestion(FStepName))) return false;
    FStopRequested = true;
    RunEnabled = false;
    ProcessingWindow.Visible = false;
    return true;
}

void TBatchRun::ProcessImg(const std::string& RawPath) {
    if (!RunEnabled) return;
    TConversionOptions& options = Used();
    FParameters.LoadParameters(options);
    if (options.TIFFCheck) ProcTIFF(RawPath);
    if (options.DNGCheck) {
        ProcDNG(RawPath);
        DNGCheckClick();
    }
}

// The script of a step; one whose path reaches a source is refused. A write
// error raises and ends the run.
bool TBatchRun::WriteStepScript(const std::string& Step, const std::string& Text) {
    if (FSources.Holds(ScriptPath())) {
        Fail(Step + ": refused, it would overwrite the source file " + kScriptName);
        return false;
    }
    WriteScript(ScriptPath(), Text);
    return true;
}

// Refuses a step, and touches nothing, when the file the converter writes
// itself (ConverterOwn) is already there, since the converter would write over
// it, or when an older output is a source of the run or was written by an
// earlier step of it.
bool TBatchRun::Refused(const std::string& Step, const std::string& ConverterOwn,
                        const std::vector<std::string>& Older) {
    auto refuse = [&](const std::string& What) {
        Fail(Step + ": refused, it would overwrite " + What);
        return true;
    };
    if (!ConverterOwn.empty() && PathExists(ConverterOwn))
        return refuse((FSources.Holds(ConverterOwn) ? "the source file " : "the existing file ") +
                      ExtractFileName(ConverterOwn));
    for (const std::string& p : Older) {
        if (FSources.Holds(p)) return refuse("the source file " + ExtractFileName(p));
        if (FWritten.Holds(p)) return refuse(ExtractFileName(p) + ", written for another file of this run");
    }
    return false;
}

// Said before the converter runs, rather than as its status afterwards; For
// tells why the step writes there when that is not plain.
bool TBatchRun::FolderTakesFiles(const std::string& Step, const std::string& Folder, const std::string& For) {
    std::string problem = FolderProblem(Folder);
    if (problem.empty()) return true;
    Fail(Step + ": the folder " + Folder + " " + problem + For);
    return false;
}

// Says what the step record has for the user.
void TBatchRun::TellRecord() {
    if (std::string told = FRecord.TakeNotice(); !told.empty()) Message(told);
}

bool TBatchRun::BeginStep(const std::string& Step, TStepOutputs Outputs) {
    std::string problem = FRecord.Begin(Outputs);
    TellRecord();
    if (problem.empty()) return true;
    Fail(Step + ": " + problem);
    return false;
}

// Removes what the failed step made and puts the older outputs back; Why, if
// any, is listed.
void TBatchRun::StepFailed(const std::string& Step, const std::string& Why) {
    FRecord.Undo([this](const std::string& P) { return FSources.Holds(P) || FWritten.Holds(P); });
    TellRecord();
    if (!Why.empty()) Fail(Step + ": " + Why);
}

// Why the converter's step failed, in the user's words: looked at before
// anything of the step is removed, since its partial output holds the room.
// Left is what the converter left of its file File, when that tells. Empty
// for a step the user stopped.
std::string TBatchRun::FailureCause(const TProcessResult& R, const std::vector<std::string>& Folders,
                                    const std::string& Raw, TLeft Left, const std::string& File) {
    // The user asked for it, and the question said what it costs.
    if (R.Stopped) return {};
    FConverterFailed = true;
    std::string left = Left == TLeft::Nothing ? "the converter wrote no " + File
                       : Left == TLeft::Empty ? "the converter wrote an empty " + File
                                              : std::string();
    for (const std::string& f : Folders)
        if (OutOfRoom(f, FileSize(Raw)))
            return "no space left in the folder " + f + (left.empty() ? "" : " (" + left + ")");
    std::string status = R.ExitCode > 128 ? "the converter was ended by signal " + std::to_string(R.ExitCode - 128)
                                          : "the conversion ended with status " + std::to_string(R.ExitCode);
    // Status 1 is also the copy's when there was nothing to copy.
    int quiet = Left == TLeft::Nothing ? 1 : 0;
    if (!left.empty()) return left + (R.ExitCode > quiet ? " (" + status + ")" : "");
    return status;
}

bool TBatchRun::WriteChecksum(const std::string& Step, const std::string& Kind, const std::string& RawPath,
                              const std::string& Folder) {
    if (!Used().md5Check) return true;
    std::string output = ChecksumOutputName(Kind, RawPath), why;
    try {
        // Hashed first: a checksum file exists only for an output that was read whole.
        std::string text;
        if (ChecksumText(Kind, RawPath, Folder, std::time(nullptr), text)) {
            FRecord.PlaceFile(JoinPath(Folder, output + ".md5"), text);
            return true;
        }
        Error(kUnableToOpen);
        why = "the new " + output + " cannot be read for its checksum";
    } catch (const EInOutError& e) {
        why = e.Message;
    }
    // A picture stands only beside the checksum that sums it: the older pair comes back.
    StepFailed(Step, why + "; the new " + output + " is not kept");
    return false;
}

void TBatchRun::ProcTIFF(const std::string& RawPath) {
    std::string raw = AbsolutePath(RawPath);
    std::string file = ExtractFileName(raw);
    std::string step = file + " to TIFF";
    const std::string& dir = Used().TIFFDir;
    std::string folder = dir.empty() ? std::string() : AbsolutePath(dir);
    std::string target = JoinPath(folder, ChecksumOutputName("TIFF", raw));
    std::string intermediate = IntermediateTIFFPath(raw);
    FSources.Add(raw);
    ProcessingWindow.Step = "Converting file " + file + " to TIFF";
    std::string copy = StepTempPath(target);
    // The script works in the RAW folder only while it is this one, and the step holds this one.
    const std::string folderId = FolderId(FolderOf(raw));
    const std::string script =
        TIFFScript(FParameters.DcrawCommand(FPaths.ExeDir, RawNameInItsFolder(raw)), raw, copy, folderId);
    if (!WriteStepScript(step, script)) return;
    if (!RunEnabled) return;
    if (folder.empty()) {
        Fail(step + ": no TIFF folder is set");
        return;
    }
    std::vector<std::string> folders = {FolderOf(intermediate), folder};
    if (Refused(step, intermediate, {target, target + ".md5"})) return;
    if (!FolderTakesFiles(step, folders[0],
                          ", and the TIFF converter writes its " + ExtractFileName(intermediate) + " there") ||
        !FolderTakesFiles(step, folder))
        return;
    // An older output must not pass for this conversion's, nor keep its
    // checksum; it waits aside until the new one is whole.
    if (!BeginStep(step, {raw, folder, {}, folderId})) return;

    FStepName = step;
    TProcessResult r = Proc(ScriptPath(), true, FParameters.CreationFlags);
    if (!r.Started) return StepFailed(step, {});
    // What the script refused to take tells best, looked at in the folder the step holds.
    if (!r.Stopped && r.ExitCode != 0) {
        std::string refused = FRecord.ConverterFileProblem();
        if (refused.empty() && r.ExitCode == kFolderReplacedStatus) refused = FRecord.RawFolderReplaced();
        if (!refused.empty()) return StepFailed(step, refused);
    }
    // The copy has made its file by then, so only the converter's own file
    // tells; once it is gone, its copy does. An empty picture is no output.
    TLeft left = r.ExitCode != 0 || r.Stopped ? LeftAt(intermediate) : LeftAt(copy);
    if (r.ExitCode != 0 || r.Stopped || left == TLeft::Empty)
        return StepFailed(step, FailureCause(r, folders, raw, left, ExtractFileName(intermediate)));
    // The copy is whole: it takes the output's name now.
    if (std::string why = FRecord.PlaceCopy(); !why.empty()) return StepFailed(step, why);
    if (!WriteChecksum(step, "TIFF", raw, folder)) return;
    FWritten.Add(target);
    FRecord.Commit();
    TellRecord();
}

void TBatchRun::ProcDNG(const std::string& RawPath) {
    std::string raw = AbsolutePath(RawPath);
    std::string file = ExtractFileName(raw);
    std::string step = file + " to DNG";
    std::string name = ChecksumOutputName("DNG", raw);
    const TConversionOptions& options = Used();
    std::string folder = options.DNGDir.empty() ? std::string() : AbsolutePath(options.DNGDir);
    // The converter that was found, not one of that name on the search path.
    std::string converter = options.DNGConverterPath.empty() ? std::string() : AbsolutePath(options.DNGConverterPath);
    FSources.Add(raw);
    ProcessingWindow.Step = "Converting file " + file + " to DNG";
    if (!WriteStepScript(step, DNGScript(FParameters.DNGCommand(converter, folder, raw), raw))) return;
    if (!RunEnabled) return;
    if (folder.empty()) {
        Fail(step + ": no DNG folder is set");
        return;
    }
    // The converter names its output in any letter case; none of the older ones may stay.
    std::vector<std::string> older = OutputFiles(folder, name);
    older.push_back(JoinPath(folder, name + ".md5"));
    if (Refused(step, {}, older) || !FolderTakesFiles(step, folder)) return;
    if (!BeginStep(step, {raw, {}, folder})) return;

    FStepName = step;
    TProcessResult r = Proc(ScriptPath(), true, FParameters.CreationFlags);
    if (!r.Started) return StepFailed(step, {});
    std::string output = FindOutput(folder, name);
    // An empty picture is no output.
    TLeft left = output.empty() ? TLeft::Nothing : LeftAt(output);
    if (r.ExitCode != 0 || r.Stopped || left != TLeft::Something)
        return StepFailed(step, FailureCause(r, {folder}, raw, left,
                                             (output.empty() ? name : ExtractFileName(output)) + " into " + folder));
    if (std::string why = FRecord.Adopt(output); !why.empty()) return StepFailed(step, why);
    if (!WriteChecksum(step, "DNG", raw, folder)) return;
    FWritten.Add(output);
    FRecord.Commit();
    TellRecord();
}

TProcessResult TBatchRun::Proc(const std::string& ScriptPath, bool Wait, uint32_t CreationFlags) {
    if (!RunEnabled) return {};
    TMessagePump pump = Pump;
    pump.StopRequested = [this] { return FStopRequested; };
    // The step record is refreshed about once a second while the script runs.
    pump.ProcessMessages = [this, inner = Pump.ProcessMessages] {
        if (inner) inner();
        FRecord.Refresh();
    };
    pump.TimeoutMs = [this, inner = Pump.TimeoutMs] {
        int loop = inner ? inner() : -1, refresh = FRecord.MsToRefresh();
        return loop < 0 ? refresh : refresh < 0 ? loop : std::min(loop, refresh);
    };
    FStepRunning = Wait;
    TProcessResult r = FRunner.Run({"/bin/sh", ScriptPath}, CreationFlags, Wait, &pump);
    FStepRunning = false;
    if (!r.Started) Message(kUnableToRun);
    return r;
}

bool TBatchRun::FileDeleteRB(const std::string& Path) {
    if (!FileExists(Path)) return false;
    return FRecycle ? FRecycle(Path) : MoveToTrash(Path);
}

} // namespace tess
