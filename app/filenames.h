#pragma once
// File names of the conversion ("/" separates folders), and sets of files known
// by their identity, so that a run can tell whether a path reaches a file it
// must not replace whatever name, link or letter case leads there.

#include "platform/sys/sysutils.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace tess {

// Folder + "/" + Name, without doubling a "/" the folder already ends with; an
// empty folder gives Name itself.
std::string JoinPath(const std::string& Folder, const std::string& Name);

// Path against the current folder. Links and ".." are left to the system, which
// resolves them the same way when the path is used; an empty path is the
// current folder itself.
std::string AbsolutePath(const std::string& Path);

// True when something, a dangling link too, has that name.
bool PathExists(const std::string& Path);

// Files by device and inode; a link adds itself and the file it leads to, and
// paths that name nothing add nothing.
class TFileIdentities {
public:
    void Add(const std::string& Path);
    // Path is one of the files, or a link to one.
    bool Holds(const std::string& Path) const;
    void Clear() { FIds.clear(); }

private:
    std::set<std::pair<uint64_t, uint64_t>> FIds;
};

} // namespace tess
