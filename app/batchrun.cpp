#include "app/batchrun.h"

#include "app/batchscript.h"
#include "app/checksum.h"
#include "app/filenames.h"
#include "app/options.h"
#include "platform/shell/trash.h"
#include "platform/sys/exception.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/sysutils.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace tess {

TBatchRun::TBatchRun(TConversionOptions& Options, TConversionPaths Paths, TProcessRunner& Runner, TRecycleFile Recycle)
    : FOptions(Options), FPaths(std::move(Paths)), FRunner(Runner), FRecycle(std::move(Recycle)) {}

std::string TBatchRun::ScriptPath() const { return JoinPath(FPaths.WorkDir, kScriptName); }

void TBatchRun::Error(const std::string& Text) {
    if (OnError) OnError(Text);
}

void TBatchRun::Message(const std::string& Text) {
    if (OnMessage) OnMessage(Text);
}

void TBatchRun::Fail(const std::string& Text) { FFailures.push_back(Text); }

bool TBatchRun::ConverterExists() const { return FileExists(FOptions.DNGConverterPath); }

std::string TBatchRun::TIFFConverterPath() const { return FPaths.ExeDir + kDcrawName; }

bool TBatchRun::TIFFConverterReady() const { return IsRunnableProgram(TIFFConverterPath()); }

std::string MissingTIFFConverterText(const std::string& Path) {
    return std::string("The TIFF converter is missing: the program \"") + kDcrawName + "\" is expected at\n" + Path +
           "\nas an executable file. Put the converter there (or turn TIFF off) and start the conversion again.";
}

void TBatchRun::DNGCheckClick() {
    FOptions.DNGCheckClick(ConverterExists());
    if (OnDNGCheckChanged) OnDNGCheckChanged();
}

bool TBatchRun::StartRun(const std::vector<std::string>& Sources) {
    if (FRunning) return false;
    FRunning = true;
    FFailures.clear();
    FSources.Clear();
    FWritten.Clear();
    for (const std::string& s : Sources) FSources.Add(AbsolutePath(s));
    return true;
}

void TBatchRun::EndRun() {
    if (FileExists(ScriptPath()) && !FSources.Holds(ScriptPath())) FileDeleteRB(ScriptPath());
    ProcessingWindow.Visible = false;
    ProcessingWindow.Step.clear();
    Hourglass = false;
    RunEnabled = true;
    FRunning = false;
    if (!FFailures.empty()) {
        std::string text = "Conversion failed:";
        for (const std::string& f : FFailures) text += "\n" + f;
        Error(text);
    }
}

// Runs the steps with the processing window shown; whatever the steps raise
// ends the run cleanly and is reported.
void TBatchRun::Convert(const std::function<void()>& Steps) {
    std::string unsupported = UnsupportedOption(FOptions);
    if (!unsupported.empty()) {
        Error(unsupported);
        return;
    }
    // Said before anything runs, rather than as a shell's status per file.
    if (FOptions.TIFFCheck && !TIFFConverterReady()) {
        Error(MissingTIFFConverterText(TIFFConverterPath()));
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
    RunEnabled = false;
    Message(kAbortMessage);
    ProcessingWindow.Visible = false;
}

void TBatchRun::ProcessImg(const std::string& RawPath) {
    if (!RunEnabled) return;
    FParameters.LoadParameters(FOptions);
    if (FOptions.TIFFCheck) ProcTIFF(RawPath);
    if (FOptions.DNGCheck) {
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

// Makes way for a step, or refuses it and touches nothing: when the file the
// converter writes itself (ConverterOwn) is already there, since the converter
// would write over it, or when an older output is a source of the run or was
// written by an earlier step of it. Otherwise removes the older outputs.
bool TBatchRun::ClearOutputs(const std::string& Step, const std::string& ConverterOwn,
                             const std::vector<std::string>& Older) {
    auto refuse = [&](const std::string& What) {
        Fail(Step + ": refused, it would overwrite " + What);
        return false;
    };
    if (!ConverterOwn.empty() && PathExists(ConverterOwn))
        return refuse((FSources.Holds(ConverterOwn) ? "the source file " : "the existing file ") +
                      ExtractFileName(ConverterOwn));
    for (const std::string& p : Older) {
        if (FSources.Holds(p)) return refuse("the source file " + ExtractFileName(p));
        if (FWritten.Holds(p)) return refuse(ExtractFileName(p) + ", written for another file of this run");
    }
    for (const std::string& p : Older) {
        // Nothing can be there under a name too long for the folder.
        if (::unlink(p.c_str()) != 0 && errno != ENOENT && errno != ENAMETOOLONG) {
            Fail(Step + ": the older " + ExtractFileName(p) + " cannot be removed: " + std::strerror(errno));
            return false;
        }
    }
    return true;
}

// Removes what a failed step made: ClearOutputs left nothing at these paths.
void TBatchRun::RemoveLeftovers(const std::vector<std::string>& Paths) {
    for (const std::string& p : Paths)
        if (!FSources.Holds(p) && !FWritten.Holds(p)) ::unlink(p.c_str());
}

void TBatchRun::WriteChecksum(const std::string& Step, const std::string& Kind, const std::string& RawPath,
                              const std::string& Folder) {
    if (!FOptions.md5Check) return;
    try {
        if (!check_md5(Kind, RawPath, Folder)) Error(kUnableToOpen);
    } catch (const EInOutError& e) {
        // The output is whole and stays; the other steps and files go on.
        Fail(Step + ": " + e.Message);
    }
}

void TBatchRun::ProcTIFF(const std::string& RawPath) {
    std::string raw = AbsolutePath(RawPath);
    std::string file = ExtractFileName(raw);
    std::string step = file + " to TIFF";
    std::string folder = FOptions.TIFFDir.empty() ? std::string() : AbsolutePath(FOptions.TIFFDir);
    std::string target = JoinPath(folder, ChecksumOutputName("TIFF", raw));
    std::string intermediate = IntermediateTIFFPath(raw);
    FSources.Add(raw);
    ProcessingWindow.Step = "Converting file " + file + " to TIFF";
    if (!WriteStepScript(step, TIFFScript(FParameters.DcrawCommand(FPaths.ExeDir, raw), raw, target))) return;
    if (!RunEnabled) return;
    if (folder.empty()) {
        Fail(step + ": no TIFF folder is set");
        return;
    }
    // An older output must not pass for this conversion's, nor keep its checksum.
    if (!ClearOutputs(step, intermediate, {target, target + ".md5"})) return;

    TScopeGuard leftovers([&] { RemoveLeftovers({intermediate, target}); });
    TProcessResult r = Proc(ScriptPath(), true, FParameters.CreationFlags);
    if (!r.Started) return;
    if (r.ExitCode != 0) {
        Fail(step + ": the conversion ended with status " + std::to_string(r.ExitCode));
        return;
    }
    if (!FileExists(target)) {
        Fail(step + ": no output was written");
        return;
    }
    leftovers.Dismiss();
    FWritten.Add(target);
    WriteChecksum(step, "TIFF", raw, folder);
}

void TBatchRun::ProcDNG(const std::string& RawPath) {
    std::string raw = AbsolutePath(RawPath);
    std::string file = ExtractFileName(raw);
    std::string step = file + " to DNG";
    std::string name = ChecksumOutputName("DNG", raw);
    std::string folder = FOptions.DNGDir.empty() ? std::string() : AbsolutePath(FOptions.DNGDir);
    // The converter that was found, not one of that name on the search path.
    std::string converter = FOptions.DNGConverterPath.empty() ? std::string() : AbsolutePath(FOptions.DNGConverterPath);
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
    if (!ClearOutputs(step, {}, older)) return;

    TScopeGuard leftovers([&] { RemoveLeftovers(OutputFiles(folder, name)); });
    TProcessResult r = Proc(ScriptPath(), true, FParameters.CreationFlags);
    if (!r.Started) return;
    if (r.ExitCode != 0) {
        Fail(step + ": the conversion ended with status " + std::to_string(r.ExitCode));
        return;
    }
    std::string output = FindOutput(folder, name);
    if (output.empty()) {
        Fail(step + ": no output was written");
        return;
    }
    leftovers.Dismiss();
    FWritten.Add(output);
    WriteChecksum(step, "DNG", raw, folder);
}

TProcessResult TBatchRun::Proc(const std::string& ScriptPath, bool Wait, uint32_t CreationFlags) {
    if (!RunEnabled) return {};
    TProcessResult r = FRunner.Run({"/bin/sh", ScriptPath}, CreationFlags, Wait, &Pump);
    if (!r.Started) Message(kUnableToRun);
    return r;
}

bool TBatchRun::FileDeleteRB(const std::string& Path) {
    if (!FileExists(Path)) return false;
    return FRecycle ? FRecycle(Path) : MoveToTrash(Path);
}

} // namespace tess
