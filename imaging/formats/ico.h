#pragma once
// Windows icon (ICO) and cursor (CUR) files: a directory of device-independent
// bitmaps (or PNG images), each with a 1-bit AND mask. The readers pick one image,
// give rd1g for two-colour images and rd24RGB otherwise, put the AND mask or the
// 32-bit alpha into the bitmap's alpha channel and paint masked pixels with the
// background colour of the parameters. A size byte of 0 means 256; image offsets
// count from the start of the icon; a palette has as many entries as its bitmap
// header says. The writer makes one image per requested size and bit count.
//
// An image index out of range reads nothing and reports nothing; an image
// without a bit count, outside the stream or beyond the pixel limit raises the
// aborting flag with a reason. Nothing is raised.

#include <cstdint>
#include <utility>
#include <vector>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

// True when the stream (more than 22 bytes) starts with an icon (cursor)
// directory whose entries all point past themselves; the position is kept.
bool RDTryICOStream(TStream* Stream);
bool RDTryCURStream(TStream* Stream);

// Image ICO_IMAGEINDEX (CUR_IMAGEINDEX); ICO_SizeList and ICO_BitCountList get
// the directory, CUR_XHOTSPOT and CUR_YHOTSPOT the cursor's hot spot. An icon
// stream that starts with "BM" is read as a BMP file.
void RDReadICOStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TRDProgressRecord& Progress, bool IgnoreAlpha);
void RDReadCURStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TRDProgressRecord& Progress, bool IgnoreAlpha);

// One image per Sizes entry (width, height up to 256), each at BitCounts[i]: 1,
// 4, 8, 24 or 32, 0 for the bit count the parameters give. Offsets in the
// directory count from where the icon starts.
void RDWriteICOStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                      const std::vector<std::pair<int, int>>& Sizes, const std::vector<int>& BitCounts);

// Registers the readers, the icon writer and the two detectors.
void RDICOIOInitialize();

} // namespace tess
