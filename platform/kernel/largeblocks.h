#pragma once
// Memory for whole images. A block of LargeBlockMapThreshold bytes or more is
// its own mapping, 2 MiB-aligned with transparent huge pages asked for, so a
// new image takes one fault per 2 MiB instead of one per 4 KiB page. A freed
// block is kept for the next request of the same mapped length (a batch loads
// many images of one size): at most LargeBlockCacheCount blocks, and never more
// than an eighth of physical memory. Every block comes zero-filled, new or
// reused. nullptr, never an exception, when no memory can be had. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tess {

constexpr size_t LargeBlockAlignment = size_t{2} << 20;
constexpr size_t LargeBlockMapThreshold = size_t{4} << 20;
constexpr size_t LargeBlockCacheCount = 2;

// The mapped length a request of Bytes gets.
constexpr size_t LargeBlockLength(size_t Bytes) {
    return (Bytes + LargeBlockAlignment - 1) & ~(LargeBlockAlignment - 1);
}
// A zero-filled mapping of at least Bytes (the threshold or more; whole images
// from one huge page up);
// Length receives the mapped length that FreeLargeBlock needs back.
void* AllocLargeBlock(size_t Bytes, size_t& Length);
// Keeps the block for reuse, or unmaps it when the cache is full.
void FreeLargeBlock(void* Block, size_t Length);
// Unmaps every kept block (library shut-down, or before giving up on memory).
void ReleaseLargeBlocks();
// How many freed blocks are kept now.
size_t CachedLargeBlockCount();

// A mapping of its own, 2 MiB-aligned with huge pages asked for, outside the
// cache above (for buffers that live long, such as a window's pixels).
void* MapHugePageBlock(size_t Bytes);
void UnmapHugePageBlock(void* Block, size_t Bytes);

// For containers of a few megabytes that are filled at once: from
// HugePageAllocatorThreshold bytes on, one fault per 2 MiB instead of one per
// 4 KiB page (which costs far more than the pixels on a virtual machine).
constexpr size_t HugePageAllocatorThreshold = size_t{1} << 20;
template <typename T>
struct THugePageAllocator {
    using value_type = T;
    THugePageAllocator() = default;
    template <typename U>
    THugePageAllocator(const THugePageAllocator<U>&) noexcept {}
    T* allocate(size_t N) {
        if (N > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        if (N * sizeof(T) < HugePageAllocatorThreshold) return std::allocator<T>().allocate(N);
        if (void* p = MapHugePageBlock(N * sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* P, size_t N) noexcept {
        if (N * sizeof(T) < HugePageAllocatorThreshold) std::allocator<T>().deallocate(P, N);
        else UnmapHugePageBlock(P, N * sizeof(T));
    }
    // Growing leaves the new elements unset: such a container writes every
    // element it adds itself, and a second pass over megabytes is not free.
    template <typename U>
    void construct(U* P) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(P)) U;
    }
    template <typename U, typename... A>
    void construct(U* P, A&&... Args) {
        ::new (static_cast<void*>(P)) U(std::forward<A>(Args)...);
    }
    template <typename U>
    bool operator==(const THugePageAllocator<U>&) const noexcept {
        return true;
    }
};

} // namespace tess
