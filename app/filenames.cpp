#include "app/filenames.h"

#include <sys/stat.h>

namespace tess {

std::string JoinPath(const std::string& Folder, const std::string& Name) {
    if (Folder.empty() || Folder.back() == '/') return Folder + Name;
    return Folder + "/" + Name;
}

std::string AbsolutePath(const std::string& Path) {
    if (!Path.empty() && Path.front() == '/') return Path;
    std::string here = GetCurrentDir();
    return Path.empty() ? here : JoinPath(here, Path);
}

bool PathExists(const std::string& Path) {
    struct stat st;
    return ::lstat(Path.c_str(), &st) == 0;
}

void TFileIdentities::Add(const std::string& Path) {
    struct stat st;
    if (::lstat(Path.c_str(), &st) == 0) FIds.emplace(st.st_dev, st.st_ino);
    if (::stat(Path.c_str(), &st) == 0) FIds.emplace(st.st_dev, st.st_ino);
}

bool TFileIdentities::Holds(const std::string& Path) const {
    struct stat st;
    // The name itself (a hard link) and what a link there leads to.
    if (::lstat(Path.c_str(), &st) == 0 && FIds.count({st.st_dev, st.st_ino})) return true;
    return ::stat(Path.c_str(), &st) == 0 && FIds.count({st.st_dev, st.st_ino});
}

} // namespace tess
