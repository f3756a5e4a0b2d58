#pragma once
// The embedded JPEG preview and the metadata of CIFF camera files.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;

// Decoding a JPEG into a bitmap belongs to the JPEG codec; the component installs
// it at start-up. Without a decoder the preview's bytes are still extracted (see
// RDReadRAWEmbeddedJpeg's Jpeg) but the thumbnail bitmap stays empty.
using TRawJpegDecoder = bool (*)(const uint8_t* Data, size_t Size, TRDBitmap& Bitmap);
void RDSetRawJpegDecoder(TRawJpegDecoder Decoder);
TRawJpegDecoder RDGetRawJpegDecoder();

// Width and height from the frame header of a JPEG image held in Data; false when
// the bytes are not a JPEG image or end before its frame header.
bool RDRawJpegSize(const uint8_t* Data, size_t Size, int& Width, int& Height);

// Walks a CIFF file from the stream's position 0: fills the EXIF text and size
// fields, the maker-note directory (shot information and camera settings), and
// takes the smallest embedded JPEG preview, byte for byte, into Jpeg. False, with
// nothing changed, when the stream is not a CIFF file. Reads through a
// read-ahead view of the stream; a preview named by many records is measured
// once, and the values the maker note keeps stay within the file's size.
// Within a load its records are the load's work.
bool RDExtractRAWEmbeddedJpeg(TStream* Stream, TIOParamsVals& Params, std::vector<uint8_t>& Jpeg);

// The same, then the preview goes through the JPEG decoder into the EXIF thumbnail
// bitmap (created when missing, emptied first), and its bytes to Jpeg when given.
bool RDReadRAWEmbeddedJpeg(TStream* Stream, TIOParamsVals& Params, std::vector<uint8_t>* Jpeg = nullptr);

// Records and sub-heaps a preview walk takes at most.
inline constexpr int RawPreviewMaxRecords = 256;

} // namespace tess
