#include "imaging/core/dibbitmap.h"

#include "imaging/core/utils.h"
#include "platform/sys/stream.h"

#include <cstdlib>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace tess {


TRDWorkBitmap::TRDWorkBitmap(int AWidth, int AHeight, int ABitsPerPixel) {
    if (AWidth > 0 && AHeight > 0) Allocate(AWidth, AHeight, ABitsPerPixel);
}

TRDWorkBitmap::~TRDWorkBitmap() { FreeBits(); }

void TRDWorkBitmap::Allocate(int AWidth, int AHeight, int ABitsPerPixel) {
    if (AWidth == Width && AHeight == Height && ABitsPerPixel == BitsPerPixel) return;
    FreeBits();
    // Nothing to hold, or no memory: the buffer stays empty rather than half described.
    if (AWidth <= 0 || AHeight <= 0 || ABitsPerPixel <= 0) return;
    int64_t rowLength = ((int64_t(AWidth) * ABitsPerPixel + 31) / 32) * 4;
    if (rowLength > INT32_MAX) return;
    Bits = static_cast<uint8_t*>(RDAllocLarge(rowLength * int64_t(AHeight)));
    if (!Bits) return;
    Width = AWidth;
    Height = AHeight;
    BitsPerPixel = ABitsPerPixel;
    RowLength = static_cast<int>(rowLength);
}

void TRDWorkBitmap::FreeBits() {
    void* block = Bits;
    RDFreeLarge(block);
    Bits = nullptr;
    Width = Height = BitsPerPixel = RowLength = 0;
}

void SafeStreamWrite(TStream* Stream, bool& Aborting, const void* Buffer, int64_t Count) {
    if (Stream->Write(Buffer, Count) < Count) Aborting = true;
}

bool RDMMXSupported() {
#if defined(__i386__) || defined(__x86_64__)
    // __get_cpuid checks first that the instruction exists.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (edx & 0x800000) != 0;
#else
    return false;
#endif
}

} // namespace tess
