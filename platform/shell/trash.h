#pragma once
// Deleting to the recycle bin: the freedesktop.org trash, so the file manager
// and trash-cli can list and restore what was deleted.

#include <string>

namespace tess {

// Moves a file or folder to the trash of its file system: the home trash
// ($XDG_DATA_HOME/Trash) when it is on the same file system, else the file
// system's own $topdir/.Trash/$uid or $topdir/.Trash-$uid; when none of those
// can be used, it is copied into the home trash and then removed. Returns false
// (and leaves the file where it was) on failure, with the reason in Error.
bool MoveToTrash(const std::string& Path, std::string* Error = nullptr);

// Percent-encodes a path for the trash information file (RFC 2396 style: "/"
// and the unreserved characters stay as they are).
std::string TrashEncodePath(const std::string& Path);

// The mount point of the file system that holds Path (an existing path).
std::string MountPointOf(const std::string& Path);

} // namespace tess
