#pragma once
// System error texts for the kernel layer's exceptions.

#include <string>

namespace tess {

// The C library's text for an errno value.
std::string SysErrorText(int Code);
// Raises EOSError with "What: reason".
[[noreturn]] void ThrowOSError(const std::string& What, int Code);

} // namespace tess
