#pragma once
// Physical memory figures and zero-filled fixed blocks with an injectable
// failure, so the callers' fallbacks (heap, temporary file) can be exercised.

#include <cstddef>
#include <cstdint>

#include "platform/sys/wintypes.h"

namespace tess {

struct MEMORYSTATUSEX {
    DWORD dwLength = sizeof(MEMORYSTATUSEX);
    DWORD dwMemoryLoad = 0; // percent of physical memory in use
    uint64_t ullTotalPhys = 0;
    uint64_t ullAvailPhys = 0;
    uint64_t ullTotalPageFile = 0; // physical plus swap
    uint64_t ullAvailPageFile = 0;
    uint64_t ullTotalVirtual = 0; // address space limit of this process
    uint64_t ullAvailVirtual = 0;
};

// Fills the figures from the kernel; false (figures left zero) when it cannot.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* Status);

using HGLOBAL = void*;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A block that never moves; the handle is also its address. nullptr on failure
// (never an exception). Zero-filled when GMEM_ZEROINIT is given.
HGLOBAL GlobalAlloc(UINT Flags, size_t Bytes);
// Frees a block; returns nullptr on success, like the system call.
HGLOBAL GlobalFree(HGLOBAL Block);
size_t GlobalSize(HGLOBAL Block);
void* GlobalLock(HGLOBAL Block);
BOOL GlobalUnlock(HGLOBAL Block);

// Test seam: a function deciding that an allocation of that size fails.
using TAllocFailure = bool (*)(size_t Bytes);
// Returns the previous hook; nullptr removes it.
TAllocFailure SetGlobalAllocFailure(TAllocFailure Hook);

} // namespace tess
