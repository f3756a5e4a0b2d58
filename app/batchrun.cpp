#include "app/batchrun.h"

#include "app/batchscript.h"
#include "app/checksum.h"
#include "app/filenames.h"
#include "app/options.h"
#include "platform/shell/trash.h"

#include <exception>
#include <unistd.h>

namespace tess {

TBatchRun::TBatchRun(TConversionOptions& Options, TConversionPaths Paths, TProcessRunner& Runner,
                     TRecycleFile Recycle)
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

void TBatchRun::DNGCheckClick() {
    FOptions.DNGCheckClick(ConverterExists());
    if (OnDNGCheckChanged) OnDNGCheckChanged();
}

bool TBatchRun::StartRun() {
    if (FRunning) return false;
    FRunning = true;
    FFailures.clear();
    return true;
}

void TBatchRun::EndRun() {
    if (FileExists(ScriptPath())) FileDeleteRB(ScriptPath());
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
    ProcessingWindow.Visible = true;
    Hourglass = true;
    try {
        Steps();
    } catch (const std::exception& e) {
        Error(e.what());
    }
}

bool TBatchRun::OneBtnClick(const std::string& Folder, const std::string& SelectedItem) {
    if (!StartRun()) return false;
    if (!FOptions.TIFFCheck && !FOptions.DNGCheck) {
        Error(kNothingToProcess);
    } else if (!SelectedItem.empty() && FileExists(JoinPath(Folder, SelectedItem))) {
        std::string path = JoinPath(Folder, SelectedItem);
        Convert([&] { ProcessImg(path); });
    }
    EndRun();
    return true;
}

bool TBatchRun::ProcBtnClick(const std::string& Folder, const std::vector<std::string>& Items) {
    if (!StartRun()) return false;
    BatchProgress.SetPosition(0);
    FOptions.DNGCheck = ConverterExists();
    DNGCheckClick();
    if (!FOptions.TIFFCheck && !FOptions.DNGCheck) {
        Error(kNothingToProcess);
    } else {
        Convert([&] {
            BatchProgress.Max = static_cast<int>(Items.size()) - 1;
            for (size_t i = 0; i < Items.size(); ++i) {
                ProcessImg(JoinPath(Folder, Items[i]));
                BatchProgress.SetPosition(static_cast<int>(i));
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

void TBatchRun::ProcTIFF(const std::string& RawPath) {
    std::string file = ExtractFileName(RawPath);
    std::string name = ChecksumOutputName("TIFF", RawPath);
    std::string target = JoinPath(FOptions.TIFFDir, name);
    ProcessingWindow.Step = "Converting file " + file + " to TIFF";
    WriteScript(ScriptPath(), TIFFScript(FParameters.DcrawCommand(FPaths.ExeDir, RawPath), RawPath, target));
    if (!RunEnabled) return;
    if (FOptions.TIFFDir.empty()) {
        Fail(file + " to TIFF: no TIFF folder is set");
        return;
    }
    // An older output must not pass for this conversion's, nor keep its checksum.
    ::unlink(target.c_str());
    ::unlink((target + ".md5").c_str());
    ::unlink(IntermediateTIFFPath(RawPath).c_str());

    TProcessResult r = Proc(ScriptPath(), true, FParameters.CreationFlags);
    if (!r.Started) return;
    if (r.ExitCode != 0) {
        Fail(file + " to TIFF: the conversion ended with status " + std::to_string(r.ExitCode));
        return;
    }
    if (!FileExists(target)) {
        Fail(file + " to TIFF: no output was written");
        return;
    }
    if (FOptions.md5Check && !check_md5("TIFF", RawPath, FOptions.TIFFDir)) Error(kUnableToOpen);
}

void TBatchRun::ProcDNG(const std::string& RawPath) {
    std::string file = ExtractFileName(RawPath);
    std::string name = ChecksumOutputName("DNG", RawPath);
    ProcessingWindow.Step = "Converting file " + file + " to DNG";
    WriteScript(ScriptPath(),
                DNGScript(FParameters.DNGCommand(FOptions.DNGConverterPath, FOptions.DNGDir, RawPath), RawPath));
    if (!RunEnabled) return;
    if (FOptions.DNGDir.empty()) {
        Fail(file + " to DNG: no DNG folder is set");
        return;
    }
    // The converter names its output in any letter case; none of the old ones may stay.
    RemoveOutputs(FOptions.DNGDir, name);
    ::unlink(JoinPath(FOptions.DNGDir, name + ".md5").c_str());

    TProcessResult r = Proc(ScriptPath(), true, FParameters.CreationFlags);
    if (!r.Started) return;
    if (r.ExitCode != 0) {
        Fail(file + " to DNG: the conversion ended with status " + std::to_string(r.ExitCode));
        return;
    }
    if (FindOutput(FOptions.DNGDir, name).empty()) {
        Fail(file + " to DNG: no output was written");
        return;
    }
    if (FOptions.md5Check && !check_md5("DNG", RawPath, FOptions.DNGDir)) Error(kUnableToOpen);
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
