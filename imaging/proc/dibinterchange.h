#pragma once
// Packed device-independent bitmaps (a BITMAPINFOHEADER, a colour table and
// the rows in one block, as on the clipboard and in video frames) to and from
// TRDBitmap, including the common YUV frame layouts by their FourCC. Within a
// load (a movie's frames) the rows count with the load's meter and the
// pictures ask it for their memory (imaging/core/loadmeter.h); its refusal is
// a failure with the meter's reason, never an exception.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class TRDBitmap;
class TRDDibbitmap;

// Blue, green, red of one YUV sample (BT.601 video range), limited to 0..255.
void RDYUVToRGB(int Y, int U, int V, uint8_t* BGR);

// The rectangle [X1, X2) x [Y1, Y2) (X2, Y2 = 0: the width, the height) as a
// packed DIB, bottom row first: 1-bit, 8-bit (palette or grey ramp) or
// 24-bit; other formats go through a 24-bit copy. Empty for an empty
// rectangle. Each step writes a line to the debug log (RDDebugLog).
std::vector<uint8_t> _CopyBitmaptoDIBEx(TRDBitmap* Bitmap, int X1, int Y1, int X2, int Y2, int DpiX, int DpiY);

// Reads the DIB in Block (Size bytes) into Bitmap (rd1g for 1-bit DIBs with
// a black-and-white table, rd24RGB otherwise). Bits, when given, holds the
// rows (BitsSize bytes) instead of the block. Top-down DIBs (negative
// height) keep their row order. Returns biBitCount, or 0 with Error set for a
// header or data that does not fit the block or a layout not decoded.
uint16_t RDCopyDIBToRDBitmap(const uint8_t* Block, size_t Size, TRDBitmap* Bitmap, const uint8_t* Bits = nullptr,
                             size_t BitsSize = 0, std::string* Error = nullptr);

// Draws the DIB in Block (Size bytes; rows from Bits when given) into Dest,
// allocated at the DIB's size: 1-bit for 1-bit DIBs, 24-bit otherwise. The
// uncompressed and bit-field layouts draw as GDI draws them; the YUV frame
// layouts are decoded as RDCopyDIBToRDBitmap decodes them. Returns
// biBitCount, or 0 with Error set for a DIB that does not fit its bytes or a
// layout not drawn (run-length DIBs); Dest is then left empty.
uint16_t RDDrawDIBToDibBitmap(const uint8_t* Block, size_t Size, TRDDibbitmap* Dest, const uint8_t* Bits = nullptr,
                              size_t BitsSize = 0, std::string* Error = nullptr);

} // namespace tess
