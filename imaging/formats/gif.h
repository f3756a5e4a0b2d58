#pragma once
// GIF files (GIF87a and GIF89a): one frame read into a bitmap, with the frame
// count of the file; animations composed frame over frame into one picture; a
// bitmap written as a one-frame file. The LZW coding goes through the
// parameters' GIF codec hooks, else the library-wide ones.
//
// Failures (no "GIF" signature, a header that ends the stream, a frame the
// codec refuses or that cannot be allocated, no codec, a frame larger than the
// rest of the stream can code, a short write, a refusal of the load's meter)
// raise the caller's aborting flag and record a reason; nothing is raised.
// Indexes beyond the colour map read as black, pixels the data never reach as
// index 0.
//
// The readers read through the buffered read stream, a file as memory, and
// leave the stream where their reading ended. Within a load each block of the
// file (a frame, an extension) and each sub-block of a comment counts as a
// record, each LZW code as a pixel decoded, each frame read for a composition
// as its rectangle of composed pixels (with a part of one for each pixel
// disposed of, and two more for each pixel of a transparent frame mixed with
// what is under it), and each frame read alone as its pixels copied.

#include "imaging/core/defs.h"

#include <cstdint>
#include <memory>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

// Reads frame GIF_IMAGEINDEX (from 0, in file order); FrameCount ends as the
// number of frames, also in IMAGECOUNT. An index past the last frame reads no
// pixels. A transparent colour becomes the bitmap's alpha channel (0 where the
// transparent index is) unless IgnoreTransparency; a full channel is dropped.
// FramesCover, when given, ends as the pixels the frames read over cover, each
// frame counted at most at what its data can code.
// Resume, when given, takes the place where the blocks of the frame after the
// one read begin; a Resume of a frame past the first starts the walk there
// and ends it with the frame read, leaving the count, the comments and
// IMAGECOUNT as the first walk found them (FrameCount then ends past the
// frame read). Reading frames in order so costs one walk over the file. The
// frames read with one Resume must be paid for by their data together.
// The first walk also sums up frames 0 .. Until, read or passed, for a
// composition that stops there, and keeps the file's global colour map: a
// later walk reads no header.
// The frame read leaves its indexes, colour map and transparent index here,
// in a buffer kept from frame to frame; with IndexesOnly the bitmap is not
// filled (a composition draws the indexes), and Format says what it would be.
struct TRDGIFResume {
    int64_t Position = 0; // in the stream
    int32_t Frame = 0;    // the frame whose blocks begin there
    int64_t Pixels = 0;   // of the frames read so far
    int64_t Data = 0;     // the bytes of their data blocks
    int32_t Until = -1;
    int64_t UntilPixels = 0;       // their rectangles
    int64_t UntilData = 0;         // the bytes of their data blocks
    int32_t Right = 0, Bottom = 0; // the farthest their rectangles reach
    TRGB Global[256] = {};
    int GlobalBits = 1;
    bool IndexesOnly = false;
    std::unique_ptr<uint8_t[]> Indexes; // row by row, the frame's width apart
    int64_t IndexRoom = 0;
    int32_t Width = 0, Height = 0; // of the frame read
    TRGB Map[256] = {};
    int Transparent = -1; // none
    TRDPixelFormat Format = rd24RGB;
};
void RDReadGIFStream(TStream* Stream, TRDBitmap* Bitmap, int32_t& FrameCount, TIOParamsVals& Params,
                     TRDProgressRecord& Progress, bool ParamsOnly, bool IgnoreTransparency,
                     int64_t* FramesCover = nullptr, TRDGIFResume* Resume = nullptr);

// Frames 0 .. GIF_IMAGEINDEX composed on the logical screen by their disposal
// (none, to background, to the pixels before the frame) and transparency (all
// frames when the index is past the last). A single-frame file gives the frame
// as it is; an animation gives a picture with an alpha channel, in the last
// frame's format where that loses no colour (black and white at 1 bit, or with
// a native format at 8 bits when all its colours are in the frame's map), else
// rd24RGB. A
// screen larger than the file's frames can fill, and frames whose rectangles
// are more than their data codes together, are refused before the screen is
// allocated; the screen and the pixels kept for a disposal count in the load.
// Returns the frame count.
int32_t RDReadGIFFrames(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);

// A one-frame GIF89a file: palette of 2^BITSPERSAMPLE colours (an alpha channel
// reserves the last index for pixels that are not opaque, except at 1 bit), a
// logical screen that holds the frame at its position, and the comment lines.
void RDWriteGIFStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);

// Registers the reader, the writer and the codec hooks.
void RDGIFIOInitialize();

} // namespace tess
