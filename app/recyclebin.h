#pragma once
// Moving a file to the user's recycle bin, the freedesktop trash. The platform
// layer's shell services will stand behind this seam; until then a private
// minimal trash does.

#include <functional>
#include <string>

namespace tess {

// Moves one file to the recycle bin; false when it does not exist or stays.
using TRecycleFile = std::function<bool(const std::string& Path)>;

// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
std::string DefaultTrashDir();

// Moves Path into TrashDir's "files" folder with its "info" record. A file on
// another file system than the trash is removed instead.
bool MoveToTrash(const std::string& Path, const std::string& TrashDir);

} // namespace tess
