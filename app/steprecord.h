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
// The record is held under a lock on the working folder for as long as the
// step runs, so a second program sharing the folder never undoes a live step.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tess {

inline constexpr const char* kStepRecordName = "step.record";

// What one step writes and what it replaces.
struct TStepOutputs {
    std::vector<std::string> Made; // files the step creates; none is there when it begins
    // A file the step creates in this folder under this name in any letter case.
    std::string AnyCaseFolder, AnyCaseName;
    std::vector<std::string> Older; // older outputs, kept aside until the step ends well
};

class TStepRecord {
public:
    explicit TStepRecord(std::string WorkDir);
    ~TStepRecord();
    TStepRecord(const TStepRecord&) = delete;
    TStepRecord& operator=(const TStepRecord&) = delete;

    // Records the step, then moves each older output that exists aside. Empty
    // on success; otherwise why it could not, with everything put back.
    std::string Begin(TStepOutputs Outputs);
    // The new output is whole: the older outputs go.
    void Commit();
    // The step failed: removes what it made, but for the files Keep names, and
    // puts the older outputs back.
    void Undo(const std::function<bool(const std::string&)>& Keep = {});
    bool Active() const { return FActive; }
    // The older outputs and where they wait meanwhile.
    const std::vector<std::pair<std::string, std::string>>& Aside() const { return FAside; }

    // Clears what a step of a program that ended in mid-step left in WorkDir;
    // nothing when no record is there or a running program holds it.
    static void Recover(const std::string& WorkDir);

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
    TStepOutputs FOutputs;
    std::vector<std::pair<std::string, std::string>> FAside; // older output, its name meanwhile
};

} // namespace tess
