#pragma once
// What a measured process spent: its processor time, its resident memory and
// the peak of it, read from /proc; and what the machine charges now for fresh
// pages and for a reference kind of work, against which a time is judged.

#include "platform/sys/loadmeter.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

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

// Rows of a photograph's likeness deflated (smooth light with a little grain,
// neither runs nor noise), made once in the test's process.
inline const std::vector<uint8_t>& ReferenceDeflated(size_t& Inflated) {
    static size_t bytes = 0;
    static const std::vector<uint8_t> packed = [] {
        constexpr int kWidth = 3 * 1024, kHeight = 1024;
        std::vector<uint8_t> raw(size_t(kWidth) * kHeight);
        uint32_t seed = 12345;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const double u = double(x) / kWidth, v = double(y) / kHeight;
                raw[size_t(y) * kWidth + size_t(x)] =
                    uint8_t(std::clamp(int(128 + 100 * std::sin(6 * u + 2 * v + x % 3)) + int(seed >> 29) - 4, 0, 255));
            }
        bytes = raw.size();
        uLongf size = compressBound(uLong(raw.size()));
        std::vector<uint8_t> out(size);
        compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6);
        out.resize(size);
        return out;
    }();
    Inflated = bytes;
    return packed;
}

// The machine's pace now: the reference inflated, best of a few, its
// processor time over what the meter prices it at.
inline double Pace() {
    size_t bytes = 0;
    const std::vector<uint8_t>& packed = ReferenceDeflated(bytes);
    std::vector<uint8_t> out(bytes);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        uLongf size = uLongf(out.size());
        const double start = ProcessSeconds();
        uncompress(out.data(), &size, packed.data(), uLong(packed.size()));
        best = std::min(best, ProcessSeconds() - start);
    }
    return best / (double(bytes) * double(RDLoadPrice(TRDLoadWork::InflateByte)) * 1e-9);
}

// What the machine charges now beside a measured step: the step's peak of
// fresh pages, and its pace.
struct MachineCharge {
    double FreshSeconds = 0, Pace = 0;
    // A step's time as the bounds judge it: without the machine's price for
    // fresh pages, and at the pace the prices were measured at where the
    // machine is slower.
    double Judged(double Seconds) const { return (Seconds - FreshSeconds) / std::max(1.0, Pace); }
};
inline MachineCharge MeasureMachineCharge(int64_t PeakBytes) {
    return {FreshPageSeconds(size_t(std::clamp<int64_t>(PeakBytes, 0, int64_t(512) << 20))), Pace()};
}

// Step run in a forked child, and the record it returns read back; a record
// of zeros (not Reported) when the child could not start or died first.
template <class TRecord, class F>
TRecord RunInChild(F&& Step) {
    static_assert(std::is_trivially_copyable_v<TRecord>);
    TRecord r{};
    int fds[2];
    if (pipe(fds) != 0) return r;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const TRecord got = Step();
        _exit(write(fds[1], &got, sizeof got) == ssize_t(sizeof got) ? 0 : 3);
    }
    close(fds[1]);
    if (pid > 0) {
        if (read(fds[0], &r, sizeof r) != ssize_t(sizeof r)) r = TRecord{};
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    return r;
}

} // namespace tess::test
