#pragma once
// PCX images and DCX containers of PCX pages. The PCX reader takes 1, 2, 4 and 8
// bits per pixel in one plane, 24-bit images in three planes and 16-colour
// images in four 1-bit planes, plain or run-length encoded; the writer makes
// 1-bit, 16-colour, 256-colour or 24-bit files. A DCX file is a table of at most
// 1024 page offsets followed by the pages; the DCX writer inserts the bitmap as a
// new page and rewrites the whole container.
//
// Failures (a bad header, data or a palette the stated size cannot hold, a
// stream that is not a DCX, a full DCX, a short write) raise the aborting flag
// with a reason; a DCX is replaced only when its new page was written whole.
// Nothing is raised.

#include <cstdint>
#include <vector>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

// The PCX image at the stream's position, DataSize bytes long.
void RDReadPCXStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, int64_t DataSize,
                     TRDProgressRecord& Progress, bool ParamsOnly);
// Bits from BITSPERSAMPLE x SAMPLESPERPIXEL; run length unless PCX_COMPRESSION is 0.
void RDWritePCXStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);

// Count bytes Source[Offset + i x Stride] run-length coded into Output (room for
// 2 x Count + 1 bytes), with a 0 pad byte when Count is odd. Bytes written.
int RDPCXEncodeLine(uint8_t* Output, const uint8_t* Source, int Count, int Stride, int Offset);

// The magic number and a table whose offsets lie inside the stream; position kept.
bool RDTryDCXStream(TStream* Stream);
// The page offsets (at most 1024, up to the first 0) from the stream's start.
std::vector<uint32_t> RDDCXReadTable(TStream* Stream);
// Each page's size: up to the next page's offset or the stream's end.
std::vector<int64_t> RDDCXPageSizes(TStream* Stream, const std::vector<uint32_t>& Offsets);
// Page DCX_IMAGEINDEX (clamped to the pages there are); IMAGECOUNT the page count.
void RDReadDCXStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                     bool ParamsOnly);
// Inserts the bitmap as page DCX_IMAGEINDEX (at the end when the index is past it)
// into the DCX the stream holds (or a new one when it is empty).
void RDWriteDCXStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);

// Registers the PCX and DCX readers and writers and the DCX detector.
void RDPCXIOInitialize();

} // namespace tess
