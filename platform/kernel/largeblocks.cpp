#include "platform/kernel/largeblocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace tess {

namespace {

struct TKept {
    void* Block = nullptr;
    size_t Length = 0;
};

std::mutex g_lock;
std::array<TKept, LargeBlockCacheCount> g_kept; // most recently freed first

size_t CacheCap() {
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return 0;
    return size_t(pages) / 8 * size_t(page);
}

// Maps Length + one alignment and trims both ends, leaving an aligned mapping.
void* MapAligned(size_t Length) {
    size_t padded = Length + LargeBlockAlignment;
    void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (start + LargeBlockAlignment - 1) & ~uintptr_t(LargeBlockAlignment - 1);
    if (aligned > start) munmap(raw, aligned - start);
    size_t tail = start + padded - (aligned + Length);
    if (tail) munmap(reinterpret_cast<void*>(aligned + Length), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Advice only: a kernel without huge pages still gives ordinary ones.
    madvise(block, Length, MADV_HUGEPAGE);
    return block;
}

void* TakeKept(size_t Length) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (TKept& k : g_kept) {
        if (k.Block && k.Length == Length) {
            void* block = k.Block;
            k = TKept{};
            return block;
        }
    }
    return nullptr;
}

} // namespace

void* AllocLargeBlock(size_t Bytes, size_t& Length) {
    Length = 0;
    if (Bytes > SIZE_MAX - 2 * LargeBlockAlignment) return nullptr;
    size_t length = LargeBlockLength(Bytes);
    if (void* kept = TakeKept(length)) {
        // The pages are already faulted in: clearing them is far cheaper than new ones.
        std::memset(kept, 0, length);
        Length = length;
        return kept;
    }
    void* block = MapAligned(length);
    if (!block) {
        ReleaseLargeBlocks();
        block = MapAligned(length);
    }
    if (block) Length = length;
    return block;
}

void FreeLargeBlock(void* Block, size_t Length) {
    if (!Block) return;
    std::array<TKept, LargeBlockCacheCount + 1> gone{};
    gone[0] = {Block, Length};
    {
        std::lock_guard<std::mutex> hold(g_lock);
        size_t cap = CacheCap();
        if (Length <= cap) {
            // The newest block goes first; the oldest falls out, and so does any
            // older block that would take the cache over its cap.
            gone[0] = g_kept.back();
            for (size_t i = g_kept.size() - 1; i > 0; --i) g_kept[i] = g_kept[i - 1];
            g_kept[0] = {Block, Length};
            size_t held = 0;
            for (size_t i = 0; i < g_kept.size(); ++i) {
                held += g_kept[i].Length;
                if (i > 0 && held > cap) {
                    gone[i] = g_kept[i];
                    g_kept[i] = TKept{};
                }
            }
        }
    }
    for (const TKept& k : gone)
        if (k.Block) munmap(k.Block, k.Length);
}

void* MapHugePageBlock(size_t Bytes) {
    if (Bytes > SIZE_MAX - 2 * LargeBlockAlignment) return nullptr;
    return MapAligned(LargeBlockLength(Bytes));
}

void UnmapHugePageBlock(void* Block, size_t Bytes) {
    if (Block) munmap(Block, LargeBlockLength(Bytes));
}

void ReleaseLargeBlocks() {
    std::array<TKept, LargeBlockCacheCount> gone;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        gone = g_kept;
        g_kept.fill(TKept{});
    }
    for (const TKept& k : gone)
        if (k.Block) munmap(k.Block, k.Length);
}

size_t CachedLargeBlockCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    size_t n = 0;
    for (const TKept& k : g_kept) n += k.Block != nullptr;
    return n;
}

} // namespace tess
