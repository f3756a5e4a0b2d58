#pragma once
// The TIFF reader: one image (page, optionally sub-directory) of a TIFF
// structure into a bitmap, and what the file says about it (size and depth,
// compression, description tags, resolution, EXIF, GPS, maker note, IPTC, XMP,
// ICC profile, annotations) into the parameters. Both byte orders; BigTIFF is
// refused. Every offset is taken relative to the position of the header, so a
// TIFF structure embedded anywhere in a stream reads the same as a file.
//
// Failures raise the progress record's aborting flag with a reason and leave
// the rows decoded so far; nothing is raised by the reader itself, only by the
// stream, the metadata loaders and the deflate decoder.

#include <cstdint>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

// Largest side of an image read with SmallOnly (a thumbnail).
inline constexpr int kTIFFThumbnailMaxSide = 400;

// PageCount gets the number of directories of the main chain. Without Params
// only the directories are counted. ParamsOnly stops before any pixel is
// decoded. IgnoreAlpha drops alpha samples; otherwise they go to the bitmap's
// alpha channel. SmallOnly refuses images with a side above 400 pixels and lets
// a zero size pass the parameter phase. A page that does not exist sets the flag.
// Without CountPages the chain is walked only as far as the page (a caller that
// drops the count need not walk a long chain): PageCount is then the page's
// number plus one, 0 when the page does not exist.
void RDReadTIFFStream(TRDBitmap* Bitmap, TStream* Stream, int32_t& PageCount, TIOParamsVals* Params,
                      TRDProgressRecord& Progress, bool ParamsOnly, bool IgnoreAlpha, bool SmallOnly,
                      bool CountPages = true);

} // namespace tess
