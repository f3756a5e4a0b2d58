#pragma once
// Small pixel containers beside TRDBitmap, and the write primitive of the
// format writers.

#include <cstdint>

#include "imaging/core/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/object.h"

namespace tess {

class TStream;

// A 1- or 24-bit bottom-up container whose rows live in a DIB section selected
// into its own memory device context, so GDI can draw straight into them.
class TRDDibbitmap : public TRDBaseBitmap {
public:
    TRDDibbitmap();
    ~TRDDibbitmap() override;

    uint8_t* GetScanline(int Row) override;
    int GetBitCount() override { return BitCount; }
    int GetHeight() override { return int(Height); }
    int GetWidth() override { return int(Width); }
    TRDPixelFormat GetPixelFormat() override;
    int GetRowLen() override { return RowLength; }
    // No palette: always black, and storing does nothing.
    void GetPaletteColor(int Index, TRGB& Color) override;
    void SetPaletteColor(int, TRGB) override {}
    int GetPaletteLen() override { return 0; }
    // rd1g and rd24RGB only; any other format is refused and nothing changes.
    bool Allocate(int AWidth, int AHeight, TRDPixelFormat APixelFormat) override;
    // Copies another TRDDibbitmap; any other source is ignored.
    void Assign(TObject* Source) override;
    void CopyPaletteTo(TRDBaseBitmap*) override {}

    // False, with nothing changed, when a size is 0; false when the context or
    // the section cannot be made (then the sizes already hold the new values).
    // Over, when given, is the memory the section uses instead of its own: the
    // caller's, laid out as the section's would be and outliving it.
    bool AllocateBits(int AWidth, int AHeight, int ABitCount, uint8_t* Over = nullptr);
    void FreeBits();

    uint32_t Width = 0;
    uint32_t Height = 0;
    int BitCount = 0;
    int RowLength = 0;
    HDC DC = nullptr;
    HBITMAP DIBSection = nullptr;
    // The 40-byte header and its two colours, black and white.
    struct {
        BITMAPINFOHEADER bmiHeader;
        RGBQUAD bmiColors[2];
    } BitmapInfo;
    uint8_t* Bits = nullptr;
};

// A bare bottom-up scratch buffer, rows padded to 32 bits, contents not initialised.
class TRDWorkBitmap : public TObject {
public:
    // Allocates only when both sizes are positive.
    TRDWorkBitmap(int Width, int Height, int BitsPerPixel);
    ~TRDWorkBitmap() override;

    // Keeps the buffer when all three values are unchanged.
    void Allocate(int Width, int Height, int BitsPerPixel);
    void FreeBits();
    uint8_t* GetScanline(int Y) const { return Bits + size_t(RowLength) * size_t(Height - Y - 1); }

    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    int RowLength = 0;
    uint8_t* Bits = nullptr;
};

// Writes Count bytes; a short write sets Aborting (never clears it).
void SafeStreamWrite(TStream* Stream, bool& Aborting, const void* Buffer, int64_t Count);

// True when the processor has the MMX instruction set.
bool RDMMXSupported();

} // namespace tess
