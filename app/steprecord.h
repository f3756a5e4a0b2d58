#pragma once
// A conversion step that can fail, be stopped or die with the program without
// losing the last good output.
//
// While a step runs, the older outputs it replaces wait under a name of their
// own in their folder, and a small record in the working folder lists them and
// the files the step makes. A step that ends well drops the older outputs; one
// that fails removes what it made and puts them back. A program killed in mid-
// step leaves the record behind, and the next run or start does the same from
// it. Only files made after the step began are removed, so a file of the
// user's that was there before is never touched.
//
// A record read back is untrusted: it may be damaged, planted, or an honest
// one brought back by a restore. It is acted on only when every name in it is
// one the step itself writes, all named after its RAW file in the step's own
// folders (never the RAW file itself), and an older output's name meanwhile is
// the one this unit gives it. When the step began is told by the file system
// (the record file's change time), never by the record's text, so a record
// newer than a file cannot claim it. Any other record touches nothing: it is
// kept beside as step.record.rejected-<time> for the user to look at, and the
// caller is told so.
//
// The record is held under a lock on the working folder for as long as the
// step runs, so a second program sharing the folder never undoes a live step.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tess {

inline constexpr const char* kStepRecordName = "step.record";

// One step: the RAW file and the folder of the output it converts to. The
// TIFF step writes <stem>.tiff beside the RAW file and <stem>.TIF and its
// checksum into TIFFFolder; the DNG step writes <stem>.DNG, in any letter
// case, and its checksum into DNGFolder. Those are all the files a step makes
// or replaces.
struct TStepOutputs {
    std::string Raw;
    std::string TIFFFolder; // set for the TIFF step
    std::string DNGFolder;  // set for the DNG step
};

class TStepRecord {
public:
    explicit TStepRecord(std::string WorkDir);
    ~TStepRecord();
    TStepRecord(const TStepRecord&) = delete;
    TStepRecord& operator=(const TStepRecord&) = delete;

    // Records the step, then moves each older output that exists aside. Empty
    // on success; otherwise why it could not, with everything put back.
    std::string Begin(const TStepOutputs& Outputs);
    // The new output is whole: the older outputs go.
    void Commit();
    // The step failed: removes what it made, but for the files Keep names, and
    // puts the older outputs back.
    void Undo(const std::function<bool(const std::string&)>& Keep = {});
    bool Active() const { return FActive; }
    // The older outputs and where they wait meanwhile.
    const std::vector<std::pair<std::string, std::string>>& Aside() const { return FAside; }
    // What the last Begin found of an untrusted record left behind, for the
    // user; empty when there was none. Cleared by the call.
    std::string TakeNotice();

    // Clears what a step of a program that ended in mid-step left in WorkDir;
    // nothing when no record is there or a running program holds it. Returns
    // what the user is to be told: a record set aside untouched, and where it
    // is kept; empty otherwise.
    static std::string Recover(const std::string& WorkDir);

    // The files a step makes and replaces.
    struct TPlan {
        std::vector<std::string> Made; // files the step creates; none is there when it begins
        // A file the step creates in this folder under this name in any letter case.
        std::string AnyCaseFolder, AnyCaseName;
        std::vector<std::string> Older; // older outputs, kept aside until the step ends well
    };

private:
    std::string RecordPath() const;
    bool Lock();
    void Unlock();
    bool Write(const char* State);
    void Finish();

    std::string FWorkDir;
    int FLock = -1; // the working folder, locked while a step runs
    bool FActive = false;
    long long FStartedNs = 0;
    TStepOutputs FStep; // its folders made whole, without links
    TPlan FPlan;
    std::vector<std::pair<std::string, std::string>> FAside; // older output, its name meanwhile
    std::string FNotice;
};

} // namespace tess
