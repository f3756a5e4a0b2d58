#pragma once
// Small pixel containers beside TRDBitmap, and the write primitive of the
// format writers. The GDI-drawable container joins this unit with the memory
// device contexts of the graphics layer.

#include <cstdint>

#include "platform/sys/object.h"

namespace tess {

class TStream;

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
