#pragma once
// Temporary files and private temporary folders. Everything is created
// exclusively and readable by the user only: a name in a shared /tmp must never
// be taken over by someone who created it first.

#include <string>

namespace tess {

// $TMPDIR when set to an absolute path, else "/tmp"; always ending with "/".
std::string GetTempPath();

// Creates a new folder named Prefix + six random characters inside Parent
// (GetTempPath() when empty), mode 0700. Returns its path without a trailing
// "/"; raises EOSError with the system's reason on failure.
std::string CreatePrivateTempDir(const std::string& Prefix, const std::string& Parent = {});

// A file created exclusively (O_EXCL) with a fresh name.
struct TTempFile {
    int Handle = -1;  // open for reading and writing
    std::string Path; // empty for an unnamed file
};

// Creates Dir/Prefix + random + Suffix, mode Mode (0600 unless an executable
// needs 0700). Dir empty means GetTempPath(). Raises EOSError on failure.
TTempFile CreateTempFile(const std::string& Dir, const std::string& Prefix, const std::string& Suffix = {},
                         unsigned Mode = 0600);

// A file with no name at all, gone when its handle closes (backing store for
// very large images). Raises EOSError on failure.
int CreateUnnamedTempFile(const std::string& Dir = {});

// Removes a folder and everything below it; symbolic links are removed, never
// followed. Returns false when something stayed.
bool RemoveTempDir(const std::string& Path);

} // namespace tess
