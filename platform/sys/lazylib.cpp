#include "platform/sys/lazylib.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace tess {

namespace {

[[noreturn]] void Fail(const char* Soname, const char* What) {
    std::fprintf(stderr, "cannot load %s: %s\n", Soname, What != nullptr ? What : "unknown error");
    std::_Exit(127); // the dynamic loader's own status for a missing library
}

} // namespace

void* OpenLazyLibrary(const char* Soname) {
    // A library already mapped (a dependency of another, or linked by a test)
    // is found by its name and shared, so objects pass between them freely.
    void* lib = dlopen(Soname, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) Fail(Soname, dlerror());
    return lib;
}

void* LazyLibrarySymbol(void* Library, const char* Soname, const char* Name) {
    void* f = dlsym(Library, Name);
    if (f == nullptr) Fail(Soname, Name);
    return f;
}

} // namespace tess
