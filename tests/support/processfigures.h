#pragma once
// What a measured process spent: its processor time, its resident memory and
// the peak of it, read from /proc.

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace tess::test {

inline double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A line of /proc/self/status in bytes ("VmHWM", "VmRSS").
inline int64_t StatusBytes(const char* Key) {
    std::ifstream in("/proc/self/status");
    const std::string key = std::string(Key) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size())) * 1024;
    return 0;
}

// What touching that many bytes of fresh memory costs the process now. Some
// kernels (a sandboxed one, a virtual machine's) pay microseconds a page, many
// times what the work in the page costs; that is the machine's price, not the
// measured step's.
inline double FreshPageSeconds(size_t Bytes) {
    if (Bytes == 0) return 0;
    const double start = ProcessSeconds();
    void* p = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return 0;
    std::memset(p, 1, Bytes);
    munmap(p, Bytes);
    return ProcessSeconds() - start;
}

// The peak resident memory starts again from the present (a fork inherits its parent's).
inline void ResetPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

} // namespace tess::test
