#pragma once
// Where the running program file lives.

#include <string>

namespace tess {

// Full path of the running program file (from /proc/self/exe); empty when the
// kernel does not say.
std::string GetProgramPath();
// Its folder, ending with "/" (the program's folder for plug-ins and help pages).
std::string GetProgramDir();

} // namespace tess
