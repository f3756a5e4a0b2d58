#pragma once
// Libraries loaded at run time (plug-ins and optional services).

#include <string>

#include "platform/sys/wintypes.h"

namespace tess {

// Loads a shared object with every symbol bound now and kept local to it.
// Loading the same file again counts up; each load needs one FreeLibrary.
// Returns nullptr on failure (GetLibraryError tells why).
HMODULE LoadLibrary(const std::string& FileName);
// The address of an exported name, nullptr when absent.
void* GetProcAddress(HMODULE Module, const char* Name);
bool FreeLibrary(HMODULE Module);
// The loader's text for the last failure on this thread.
std::string GetLibraryError();

// Typed look-up: GetProcAddressAs<int (*)(int)>(m, "RDX_Initialize").
template <typename Fn>
Fn GetProcAddressAs(HMODULE Module, const char* Name) {
    return reinterpret_cast<Fn>(GetProcAddress(Module, Name));
}

} // namespace tess
