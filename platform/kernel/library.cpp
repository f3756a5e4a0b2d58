#include "platform/kernel/library.h"

#include <dlfcn.h>

namespace tess {
namespace {
thread_local std::string t_error;
}

HMODULE LoadLibrary(const std::string& FileName) {
    void* h = dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* e = dlerror();
        t_error = e ? e : "cannot load " + FileName;
    }
    return static_cast<HMODULE>(h);
}

void* GetProcAddress(HMODULE Module, const char* Name) {
    if (Module == nullptr || Name == nullptr) return nullptr;
    dlerror();
    void* p = dlsym(Module, Name);
    if (p == nullptr) {
        const char* e = dlerror();
        t_error = e ? e : std::string("no symbol ") + Name;
    }
    return p;
}

bool FreeLibrary(HMODULE Module) {
    if (Module == nullptr) return false;
    if (dlclose(Module) != 0) {
        const char* e = dlerror();
        t_error = e ? e : "cannot unload";
        return false;
    }
    return true;
}

std::string GetLibraryError() { return t_error; }

} // namespace tess
