#pragma once
// Shared libraries opened at their first call instead of at start-up: a
// program that never draws or opens a window then maps and relocates none of
// the drawing stack. The library is one the program was built against and
// its packages depend on, so a missing library or function ends the program
// with a message, as the dynamic loader itself would have at start-up.

namespace tess {

// The opened library (never null). Ends the program when it cannot be opened.
void* OpenLazyLibrary(const char* Soname);

// The address of Name in Library (never null). Ends the program when missing.
void* LazyLibrarySymbol(void* Library, const char* Soname, const char* Name);

// Fills a table of function pointers, one member per name in the list macro.
#define TESS_LAZY_MEMBER(name) decltype(&::name) name = nullptr;
#define TESS_LAZY_BIND(name)                                                                                           \
    api.name = reinterpret_cast<decltype(&::name)>(::tess::LazyLibrarySymbol(lib, soname, #name));

// Defines Loader, which opens Soname and fills one Type table from the Calls
// list; it runs once, from the function-local static of the table's accessor.
#define TESS_LAZY_LOADER(Type, Loader, Soname, Calls)                                                                  \
    const Type& Loader() {                                                                                             \
        static Type api;                                                                                               \
        const char* soname = Soname;                                                                                   \
        void* lib = ::tess::OpenLazyLibrary(soname);                                                                   \
        Calls(TESS_LAZY_BIND) return api;                                                                              \
    }

} // namespace tess
