#pragma once
// A conversion step that can fail, be stopped or die with the program without
// losing the last good output.
//
// The step keeps a journal in the working folder, as a database keeps its
// rollback journal: before it makes, moves or renames a file it records that
// file's identity (device, inode, size, modification time), and it acts on a
// file only while the identity still matches. The older outputs it replaces
// wait under a name of their own in their folder. A step that ends well drops
// them; one that fails removes what it made and puts them back. A program
// killed in mid-step leaves the record behind, and the next run or start does
// the same from it, and tells the user that the file was not converted.
//
// An older picture and its checksum go together: aside, back, or left aside,
// so that a checksum never stands beside a file it does not sum. They come
// back only while each is still the file set aside and no other file stands
// at either name; else both wait aside and the user is told.
//
// The one file whose identity cannot be known in advance is what the step's
// programs write (the converter's output, the script's copy): the record says
// its name was free when the step began and is refreshed about once a second
// while they run. Such a file is the step's only when it changed (by its change
// time, which no tool sets back) between the step's start and the last
// refresh, give or take the moment its programs need to end, and is the one
// seen there then; a file changed later is the user's and stays, whatever
// modification time it shows, and so does the older output, aside.
//
// A record read back is untrusted: it may be damaged, planted, or an honest
// one brought back by a restore. It is acted on only when every name in it is
// one the step itself writes, all named after its RAW file in the step's own
// folders (never the RAW file itself), and its folders are whole paths
// without a link on the way. Any other record touches nothing: it is kept
// beside as step.record.rejected-<time> for the user to look at, and the
// caller is told so. Everything is done through folder handles opened without
// following links, so nothing put in the way meanwhile redirects it.
//
// The record is held under a lock on the working folder for as long as the
// step runs, so a second program sharing the folder never undoes a live step;
// it is replaced and removed only as the file this step wrote. Each record is
// written whole beside it first: the first without a name, each later one
// under the name the record in place gave it, and each names the record it
// replaces, so that what a program killed while writing one leaves is known
// and goes with the record.

#include <functional>
#include <memory>
#include <string>

namespace tess {

inline constexpr const char* kStepRecordName = "step.record";

// The name a step writes a file under until it is whole: beside Path, named
// after it, and a short name of its own when that would be too long.
std::string StepTempPath(const std::string& Path);

// One step: the RAW file and the folder of the output it converts to. The
// TIFF step writes <stem>.tiff beside the RAW file, and <stem>.TIF and its
// checksum (each first under its StepTempPath) into TIFFFolder; the DNG step
// writes <stem>.DNG, in any letter case, and its checksum into DNGFolder.
// Those are all the files a step makes or replaces.
struct TStepOutputs {
    std::string Raw;
    std::string TIFFFolder; // set for the TIFF step
    std::string DNGFolder;  // set for the DNG step
    // When set, the folder the RAW file's folder must still be as the step
    // begins ("device:inode", see FolderId): the one its script works in.
    std::string RawFolderId;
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
    // While the step's programs run: writes the record anew, with the time and
    // the files at their names, once a refresh is due.
    void Refresh();
    // Milliseconds until the next refresh is due; -1 without a step.
    int MsToRefresh() const;
    // The TIFF step's script ended well: its copy, flushed and recorded, takes
    // the name <stem>.TIF. Empty, or why not: an empty copy is no output, and
    // a folder moved or replaced meanwhile is named.
    std::string PlaceCopy();
    // The DNG converter ended well: its output (Path) is recorded as the
    // step's. Empty, or why not, as for PlaceCopy.
    std::string Adopt(const std::string& Path);
    // Why the file the TIFF converter wrote beside the RAW file is not the
    // step's to take: a link (to the RAW file, or any other), or no plain
    // file of its own. Empty when it is one, or nothing is there.
    std::string ConverterFileProblem() const;
    // Why the step's script could not work in the RAW file's folder: its
    // path leads to another folder now. Empty when it still leads to the one held.
    std::string RawFolderReplaced() const;
    // Writes a file of the step (a checksum) at Path in its output folder,
    // first under its temporary name, never over a file that is there. Raises
    // EInOutError.
    void PlaceFile(const std::string& Path, const std::string& Text);
    // The new output is whole: the older outputs go.
    void Commit();
    // The step failed: removes what it made, but for the files Keep names, and
    // puts the older outputs back. What its programs wrote by path into a
    // folder put in place of one of its own goes by the same rules.
    void Undo(const std::function<bool(const std::string&)>& Keep = {});
    bool Active() const { return FActive; }
    // What the user is to be told of the last Begin, Undo or Commit: a record
    // left behind and set aside or dropped, files at the step's names it did
    // not make, a record replaced by another file. Cleared by the call.
    std::string TakeNotice();

    // Clears what a step of a program that ended in mid-step left in WorkDir;
    // nothing when no record is there or a running program holds it. Returns
    // what the user is to be told (the file the step did not convert and what
    // was put back, a record set aside or dropped, files left); empty
    // otherwise.
    static std::string Recover(const std::string& WorkDir);

    // Nanoseconds since the epoch; tests move it.
    std::function<long long()> Clock;

private:
    struct TStep;
    bool Lock();
    void Unlock();
    bool Write();
    void RemoveRecord();
    void Finish();

    std::string FWorkDir;
    int FLock = -1; // the working folder, locked while a step runs
    bool FActive = false;
    std::unique_ptr<TStep> FStep;
    std::string FNotice;
};

} // namespace tess
