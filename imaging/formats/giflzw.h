#pragma once
// The LZW codec of GIF image data: codes packed least significant bit first,
// growing from the minimum code size plus one up to 12 bits at each power of two
// (no early change), sub-blocks of at most 255 bytes, rows optionally in the
// interlaced order (0, 8, 16 ..., 4, 12 ..., 2, 6 ..., 1, 3 ...).
//
// The decoder reads one image's code-size byte, its sub-blocks and their zero
// terminator. It fails (the stream goes back where it stood, nothing else is
// reported) for a code size outside 2..9, a code beyond the next free code, an
// End code right after a Clear while data remain, or data or a row-order copy
// the load's meter does not allow room for. Within a load each code counts as
// a pixel decoded, once the codes are read. A full table without a Clear
// keeps decoding with the table as it is. Data that end before the image is
// complete are a success: the rest of Pixels stays as it was, so callers zero it.
// Excess data are dropped.
//
// The encoder writes the code-size byte (at least 2), sub-blocks of 254 bytes and
// the terminator; pixel values beyond the code size are masked. It answers false
// when a write fell short.

#include <cstdint>

namespace tess {

class TStream;

// The most pixels one byte of LZW data codes: a code of w bits stands for at
// most 2^w pixels (the table holds no string longer than its size), and 2^w / w
// is largest at the widest codes: 4096 pixels for 12 bits.
inline constexpr int64_t kGIFLZWMostPixelsPerByte = 4096 * 8 / 12;

void GIFLZWDecompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Pixels);

bool GIFLZWCompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, const uint8_t* Pixels,
                    int32_t BitsPerPixel);

} // namespace tess
