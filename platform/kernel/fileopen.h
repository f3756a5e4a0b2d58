#pragma once
// Opening a file with a share mode: besides its own access, an open says what
// other opens of the same file may do while it lasts, and an open that the
// file's current holders do not allow fails at once (EBUSY), never waits.
//
// The rule holds among the opens made here, in this process and in others,
// through an advisory whole-file lock on the open file description: an open
// that shares nothing holds it exclusively, every other open holds it shared.
// So "no sharing" keeps every other open out, and is kept out by any; opens
// that share something do not keep out one another. Programs that do not lock
// are not held off.

#include <string>

namespace tess {

enum TFileAccess : unsigned { faRead = 1, faWrite = 2, faReadWrite = faRead | faWrite };

// What other opens of the file may do meanwhile.
enum class TFileShare { None, Read, Write, ReadWrite };

enum class TFileCreation {
    CreateAlways, // create, or empty an existing file (only once it is held)
    CreateNew,    // create; an existing name (or a link at it) fails with EEXIST
    OpenExisting, // a missing file fails with ENOENT
};

struct TFileOpenResult {
    int Handle = -1; // close-on-exec; -1 on failure
    int Error = 0;   // errno of the failure
};

TFileOpenResult OpenSharedFile(const std::string& Path, unsigned Access, TFileShare Share, TFileCreation Creation,
                               unsigned Mode = 0666);

// Removes Path when it still names the file open on Handle, so a file someone
// else has put there since is left alone. True when it was removed.
bool DeleteOpenFile(int Handle, const std::string& Path);

} // namespace tess
