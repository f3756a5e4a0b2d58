#include "app/filenames.h"

namespace tess {

std::string JoinPath(const std::string& Folder, const std::string& Name) {
    if (Folder.empty() || Folder.back() == '/') return Folder + Name;
    return Folder + "/" + Name;
}

} // namespace tess
