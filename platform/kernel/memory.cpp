#include "platform/kernel/memory.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/sysinfo.h>

namespace tess {
namespace {

std::atomic<TAllocFailure> g_failure{nullptr};

// Value of a "Name:   1234 kB" line of /proc/meminfo in bytes.
bool ReadMeminfo(uint64_t& Total, uint64_t& Available, uint64_t& SwapTotal, uint64_t& SwapFree) {
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (f == nullptr) return false;
    char line[256];
    int found = 0;
    while (std::fgets(line, sizeof line, f)) {
        char name[64];
        unsigned long long kb = 0;
        if (std::sscanf(line, "%63[^:]: %llu", name, &kb) != 2) continue;
        uint64_t bytes = uint64_t(kb) * 1024u;
        if (std::strcmp(name, "MemTotal") == 0) Total = bytes, found |= 1;
        else if (std::strcmp(name, "MemAvailable") == 0) Available = bytes, found |= 2;
        else if (std::strcmp(name, "SwapTotal") == 0) SwapTotal = bytes;
        else if (std::strcmp(name, "SwapFree") == 0) SwapFree = bytes;
    }
    std::fclose(f);
    return found == 3;
}

// Blocks carry their size in a header so GlobalSize can answer.
struct alignas(std::max_align_t) BlockHeader {
    size_t Size;
};

BlockHeader* HeaderOf(HGLOBAL Block) { return static_cast<BlockHeader*>(Block) - 1; }

} // namespace

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* Status) {
    if (Status == nullptr) return 0;
    uint64_t total = 0, avail = 0, swapTotal = 0, swapFree = 0;
    if (!ReadMeminfo(total, avail, swapTotal, swapFree)) {
        struct sysinfo si {};
        if (sysinfo(&si) != 0) return 0;
        total = uint64_t(si.totalram) * si.mem_unit;
        avail = uint64_t(si.freeram + si.bufferram) * si.mem_unit;
        swapTotal = uint64_t(si.totalswap) * si.mem_unit;
        swapFree = uint64_t(si.freeswap) * si.mem_unit;
    }
    Status->ullTotalPhys = total;
    Status->ullAvailPhys = avail;
    Status->dwMemoryLoad = total ? DWORD((total - std::min(avail, total)) * 100 / total) : 0;
    Status->ullTotalPageFile = total + swapTotal;
    Status->ullAvailPageFile = avail + swapFree;
    rlimit as{};
    uint64_t virt = (sizeof(void*) == 8) ? (uint64_t(1) << 47) : (uint64_t(1) << 32);
    if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) virt = std::min<uint64_t>(virt, as.rlim_cur);
    Status->ullTotalVirtual = virt;
    Status->ullAvailVirtual = virt;
    return 1;
}

HGLOBAL GlobalAlloc(UINT Flags, size_t Bytes) {
    TAllocFailure fail = g_failure.load(std::memory_order_acquire);
    if (fail && fail(Bytes)) return nullptr;
    if (Bytes > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    void* raw = (Flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockHeader) + Bytes)
                                        : std::malloc(sizeof(BlockHeader) + Bytes);
    if (raw == nullptr) return nullptr;
    auto* h = static_cast<BlockHeader*>(raw);
    h->Size = Bytes;
    return h + 1;
}

HGLOBAL GlobalFree(HGLOBAL Block) {
    if (Block != nullptr) std::free(HeaderOf(Block));
    return nullptr;
}

size_t GlobalSize(HGLOBAL Block) { return Block ? HeaderOf(Block)->Size : 0; }

void* GlobalLock(HGLOBAL Block) { return Block; }

// Fixed blocks keep no lock count: every unlock leaves the block unlocked.
BOOL GlobalUnlock(HGLOBAL) { return 0; }

TAllocFailure SetGlobalAllocFailure(TAllocFailure Hook) { return g_failure.exchange(Hook, std::memory_order_acq_rel); }

} // namespace tess
