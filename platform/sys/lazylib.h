#pragma once
// Shared libraries opened at their first call instead of at start-up: a
// program that never draws or opens a window then maps and relocates none of
// the drawing stack. The library is one the program was built against and
// its packages depend on, so a missing library or function ends the program
// with a message, as the dynamic loader itself would have at start-up. An
// optional library (one whose absence a start-up probe reports) fails its
// loader instead, with the reason.

#include <string>

namespace tess {

// The opened library (never null). Ends the program when it cannot be opened.
void* OpenLazyLibrary(const char* Soname);

// The address of Name in Library (never null). Ends the program when missing.
void* LazyLibrarySymbol(void* Library, const char* Soname, const char* Name);

// Whether the dynamic loader would find Soname, told without opening it (a
// start-up probe must not pay for mapping what may never be used): a file of
// that name in a folder the loader searches (LD_LIBRARY_PATH, the system's
// library folder, the loader's cache).
bool LazyLibraryPresent(const char* Soname);

// The opened library, or null with the loader's reason in Reason.
void* TryOpenLazyLibrary(const char* Soname, std::string& Reason);

// The address of Name in Library, or null with the reason in Reason.
void* TryLazyLibrarySymbol(void* Library, const char* Soname, const char* Name, std::string& Reason);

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

#define TESS_LAZY_TRY_BIND(name)                                                                                       \
    if (lib != nullptr && (api.name = reinterpret_cast<decltype(&::name)>(                                             \
                               ::tess::TryLazyLibrarySymbol(lib, soname, #name, reason))) == nullptr)                  \
        lib = nullptr;

// Defines Loader for an optional library: the filled table, or null with the
// reason in *Reason (kept for the life of the process) when the library or one
// of its names is missing. It tries once, whatever the outcome.
#define TESS_OPTIONAL_LAZY_LOADER(Type, Loader, Soname, Calls)                                                         \
    const Type* Loader(const char** Reason) {                                                                          \
        static std::string reason;                                                                                     \
        static const Type* const loaded = []() -> const Type* {                                                        \
            static Type api;                                                                                           \
            const char* soname = Soname;                                                                               \
            void* lib = ::tess::TryOpenLazyLibrary(soname, reason);                                                    \
            Calls(TESS_LAZY_TRY_BIND) return lib != nullptr ? &api : nullptr;                                          \
        }();                                                                                                           \
        if (loaded == nullptr && Reason != nullptr) *Reason = reason.c_str();                                          \
        return loaded;                                                                                                 \
    }

} // namespace tess
