#include "app/filenames.h"

#include <sys/stat.h>

namespace tess {

std::string ExtractFileName(const std::string& Path) {
    size_t slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

std::string ChangeFileExt(const std::string& Path, const std::string& Ext) {
    size_t slash = Path.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = Path.rfind('.');
    if (dot == std::string::npos || dot < start) return Path + Ext;
    return Path.substr(0, dot) + Ext;
}

std::string JoinPath(const std::string& Folder, const std::string& Name) {
    if (Folder.empty() || Folder.back() == '/') return Folder + Name;
    return Folder + "/" + Name;
}

bool FileExists(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace tess
