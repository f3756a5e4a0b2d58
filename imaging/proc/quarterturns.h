#pragma once
// Exact quarter and half turns of any pixel format into a second bitmap.
// Pure copies: no blending, every pixel lands exactly once. Dest is
// (re)allocated in Source's format and receives Source's palette; alpha
// channels are not touched. Allocation failure throws EOutOfMemory.

namespace tess {

class TRDBitmap;

// Destination (x', y') from source (y', H - 1 - x'); Dest is H wide, W high.
void RDRotate90CWToBitmap(TRDBitmap* Source, TRDBitmap* Dest);
// Destination (x', y') from source (W - 1 - y', x'); Dest is H wide, W high.
void RDRotate90CCWToBitmap(TRDBitmap* Source, TRDBitmap* Dest);
// Destination (x', y') from source (W - 1 - x', H - 1 - y').
void RDRotate180ToBitmap(TRDBitmap* Source, TRDBitmap* Dest);

// The 24-bit and 8-bit names the shear rotation uses; any format works.
inline void RDRotate90CW24(TRDBitmap* Source, TRDBitmap* Dest) { RDRotate90CWToBitmap(Source, Dest); }
inline void RDRotate90CCW24(TRDBitmap* Source, TRDBitmap* Dest) { RDRotate90CCWToBitmap(Source, Dest); }
inline void RDRotate90CW8(TRDBitmap* Source, TRDBitmap* Dest) { RDRotate90CWToBitmap(Source, Dest); }
inline void RDRotate90CCW8(TRDBitmap* Source, TRDBitmap* Dest) { RDRotate90CCWToBitmap(Source, Dest); }

} // namespace tess
