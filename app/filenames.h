#pragma once
// File-name routines of the conversion ("/" separates folders).

#include "platform/sys/sysutils.h"

#include <string>

namespace tess {

// Folder + "/" + Name, without doubling a "/" the folder already ends with; an
// empty folder gives Name itself.
std::string JoinPath(const std::string& Folder, const std::string& Name);

} // namespace tess
