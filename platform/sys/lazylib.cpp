#include "platform/sys/lazylib.h"

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string_view>

namespace tess {

namespace {

[[noreturn]] void Fail(const std::string& Reason) {
    std::fprintf(stderr, "%s\n", Reason.c_str());
    std::_Exit(127); // the dynamic loader's own status for a missing library
}

std::string Describe(const char* Soname, const char* What) {
    return std::string("cannot load ") + Soname + ": " + (What != nullptr ? What : "unknown error");
}

bool FileIn(std::string_view Folder, const char* Soname) {
    if (Folder.empty()) return false;
    std::string path(Folder);
    path += '/';
    path += Soname;
    return access(path.c_str(), R_OK) == 0;
}

// The folder the C library was mapped from: the system's library folder,
// where the distribution's other libraries lie beside it. Read from the
// loader's list of mapped objects: asking dlopen, even not to load, would
// search for and read the file.
std::string SystemLibraryFolder() {
    std::string folder;
    dl_iterate_phdr(
        [](dl_phdr_info* Info, size_t, void* Folder) {
            const std::string_view name = Info->dlpi_name != nullptr ? Info->dlpi_name : "";
            const size_t slash = name.rfind('/');
            if (slash == std::string_view::npos || name.substr(slash + 1) != "libc.so.6") return 0;
            *static_cast<std::string*>(Folder) = name.substr(0, slash);
            return 1;
        },
        &folder);
    return folder;
}

// The loader's cache lists every library of the configured folders by its
// name, each name a string of its own.
bool InLoaderCache(const char* Soname) {
    const int fd = open("/etc/ld.so.cache", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    void* data = fstat(fd, &st) == 0 && st.st_size > 0
                     ? mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                     : MAP_FAILED;
    close(fd);
    if (data == MAP_FAILED) return false;
    const std::string key = std::string(1, '\0') + Soname + '\0';
    const std::string_view cache(static_cast<const char*>(data), size_t(st.st_size));
    const bool found = cache.find(key) != std::string_view::npos;
    munmap(data, size_t(st.st_size));
    return found;
}

} // namespace

void* OpenLazyLibrary(const char* Soname) {
    std::string reason;
    void* lib = TryOpenLazyLibrary(Soname, reason);
    if (lib == nullptr) Fail(reason);
    return lib;
}

void* LazyLibrarySymbol(void* Library, const char* Soname, const char* Name) {
    std::string reason;
    void* f = TryLazyLibrarySymbol(Library, Soname, Name, reason);
    if (f == nullptr) Fail(reason);
    return f;
}

bool LazyLibraryPresent(const char* Soname) {
    if (const char* paths = std::getenv("LD_LIBRARY_PATH")) {
        std::string_view rest(paths);
        while (!rest.empty()) {
            const size_t end = rest.find_first_of(":;");
            if (FileIn(rest.substr(0, end), Soname)) return true;
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    return FileIn(SystemLibraryFolder(), Soname) || InLoaderCache(Soname);
}

void* TryOpenLazyLibrary(const char* Soname, std::string& Reason) {
    // A library already mapped (a dependency of another, or linked by a test)
    // is found by its name and shared, so objects pass between them freely.
    void* lib = dlopen(Soname, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) Reason = Describe(Soname, dlerror());
    return lib;
}

void* TryLazyLibrarySymbol(void* Library, const char* Soname, const char* Name, std::string& Reason) {
    void* f = dlsym(Library, Name);
    if (f == nullptr) Reason = Describe(Soname, (std::string(Name) + " missing").c_str());
    return f;
}

} // namespace tess
