#pragma once
// Decoders for the compressed pixel data of DICOM files: lossless JPEG (the
// Huffman-coded lossless process of ITU-T T.81, SOF3) and PackBits (the
// segments of DICOM RLE data).
//
// The lossless decoder writes the samples of one frame, top row first, the
// components of a pixel side by side: 8-bit frames into Out8, deeper ones into
// Out16. Capacity is the number of samples the buffer given holds; a frame
// that needs more, or a buffer the precision needs but the caller did not give,
// is refused before anything is written. It raises nothing: a false result
// says the data could not be decoded.

#include <cstdint>

namespace tess {

class TStream;

// Reads at most Size bytes from the stream's position. True without writing
// anything when the data hold no lossless frame (a baseline one, say).
bool RDDecodeLosslessJPEG(TStream* Stream, uint16_t* Out16, uint8_t* Out8, int32_t Size, int64_t Capacity);

// The frame header of the data at the stream's position (which is kept):
// precision, width, height and component count, or false when no frame header
// comes before the scan.
struct TRDLosslessFrame {
    int Precision = 0, Width = 0, Height = 0, Components = 0;
    bool Lossless = false;
};
bool RDLosslessJPEGFrame(TStream* Stream, int32_t Size, TRDLosslessFrame& Frame);

// Unpacks PackBits data from the stream's position into Dest until Count bytes
// are made or the stream ends; what is not made keeps its value.
void RDUnpackBits(TStream* Stream, uint8_t* Dest, int32_t Count);

} // namespace tess
