#pragma once
// Exact quarter and half turns, and the two diagonal mirrors, of any pixel
// format into a second bitmap (Dest may be Source itself). Pure copies: no
// blending, every pixel lands exactly once. Dest is (re)allocated in Source's
// format and receives Source's palette; alpha channels are not touched.
// Allocation failure throws EOutOfMemory.

#include <cstdint>

namespace tess {

class TRDBitmap;

// Destination (x', y') from source (y', H - 1 - x'); Dest is H wide, W high.
void RDRotate90CWToBitmap(TRDBitmap* Source, TRDBitmap* Dest);
// Destination (x', y') from source (W - 1 - y', x'); Dest is H wide, W high.
void RDRotate90CCWToBitmap(TRDBitmap* Source, TRDBitmap* Dest);
// Destination (x', y') from source (W - 1 - x', H - 1 - y').
void RDRotate180ToBitmap(TRDBitmap* Source, TRDBitmap* Dest);
// Destination (x', y') from source (y', x'); Dest is H wide, W high.
void RDTransposeToBitmap(TRDBitmap* Source, TRDBitmap* Dest);
// Destination (x', y') from source (W - 1 - y', H - 1 - x'); Dest is H wide, W high.
void RDTransverseToBitmap(TRDBitmap* Source, TRDBitmap* Dest);

// Dst[x] = Src[Width - 1 - x] for Width pixels of BitCount bits (1, 8, 16,
// 24, 32 or 48); a 1-bit row's padding bits come out clear.
void RDMirrorRow(const uint8_t* Src, uint8_t* Dst, int Width, int BitCount);

// The 24-bit and 8-bit names the shear rotation uses; any format works.
inline void RDRotate90CW24(TRDBitmap* Source, TRDBitmap* Dest) { RDRotate90CWToBitmap(Source, Dest); }
inline void RDRotate90CCW24(TRDBitmap* Source, TRDBitmap* Dest) { RDRotate90CCWToBitmap(Source, Dest); }
inline void RDRotate90CW8(TRDBitmap* Source, TRDBitmap* Dest) { RDRotate90CWToBitmap(Source, Dest); }
inline void RDRotate90CCW8(TRDBitmap* Source, TRDBitmap* Dest) { RDRotate90CCWToBitmap(Source, Dest); }

} // namespace tess
