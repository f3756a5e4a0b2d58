#include "imaging/core/dibbitmap.h"

#include "imaging/core/utils.h"
#include "platform/sys/stream.h"

#include <cstdlib>
#include <cstring>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace tess {

// ---- TRDDibbitmap

TRDDibbitmap::TRDDibbitmap() {
    BitmapInfo.bmiHeader = BITMAPINFOHEADER{};
    BitmapInfo.bmiHeader.biCompression = BI_RGB;
    BitmapInfo.bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    BitmapInfo.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
}

TRDDibbitmap::~TRDDibbitmap() { FreeBits(); }

uint8_t* TRDDibbitmap::GetScanline(int Row) {
    if (!Bits) return nullptr;
    return Bits + size_t(RowLength) * size_t(int(Height) - Row - 1);
}

TRDPixelFormat TRDDibbitmap::GetPixelFormat() {
    if (BitCount == 1) return rd1g;
    if (BitCount == 24) return rd24RGB;
    return rdNull;
}

void TRDDibbitmap::GetPaletteColor(int, TRGB& Color) { Color = TRGB{0, 0, 0}; }

bool TRDDibbitmap::Allocate(int AWidth, int AHeight, TRDPixelFormat APixelFormat) {
    if (APixelFormat == rd1g) return AllocateBits(AWidth, AHeight, 1);
    if (APixelFormat == rd24RGB) return AllocateBits(AWidth, AHeight, 24);
    return false;
}

void TRDDibbitmap::Assign(TObject* Source) {
    auto* src = dynamic_cast<TRDDibbitmap*>(Source);
    if (!src || src == this) return;
    if (!AllocateBits(int(src->Width), int(src->Height), src->BitCount)) return;
    if (Bits && src->Bits) std::memcpy(Bits, src->Bits, size_t(RowLength) * Height);
}

bool TRDDibbitmap::AllocateBits(int AWidth, int AHeight, int ABitCount, uint8_t* Over) {
    if (AWidth <= 0 || AHeight <= 0) return false;
    FreeBits();
    Width = uint32_t(AWidth);
    Height = uint32_t(AHeight);
    BitCount = ABitCount;
    int64_t rowLength = RDBitmapRowLen(AWidth, ABitCount, 32);
    if (rowLength > INT32_MAX) return false;
    RowLength = int(rowLength);
    DC = CreateCompatibleDC(nullptr);
    if (!DC) return false;
    BitmapInfo.bmiHeader.biBitCount = WORD(ABitCount);
    BitmapInfo.bmiHeader.biWidth = AWidth;
    BitmapInfo.bmiHeader.biHeight = AHeight;
    BitmapInfo.bmiHeader.biSizeImage = DWORD(int64_t(RowLength) * AHeight);
    void* bits = nullptr;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(&BitmapInfo);
    if (Over) {
        DIBSection = CreateDIBSectionOver(DC, info, DIB_RGB_COLORS, Over);
        bits = Over;
    } else {
        DIBSection = CreateDIBSection(DC, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    }
    if (!DIBSection) return false;
    Bits = static_cast<uint8_t*>(bits);
    SelectObject(DC, DIBSection);
    return true;
}

void TRDDibbitmap::FreeBits() {
    // The context goes first, so the section is no longer selected when it is deleted.
    if (DC) DeleteDC(DC);
    if (DIBSection) DeleteObject(DIBSection);
    DC = nullptr;
    DIBSection = nullptr;
    Bits = nullptr;
    Width = Height = 0;
    BitCount = 0;
}

// ---- TRDWorkBitmap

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
