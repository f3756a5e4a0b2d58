#pragma once
// PNG files over libpng: reader, writer and detector.

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

// Failures (not PNG, a damaged chunk, a short file, a size beyond the pixel
// limit or beyond what the rest of the stream can inflate to) raise the aborting
// flag before anything of that size is allocated; nothing is raised. Rows that
// were never decoded are black.
void RDReadPNGStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                     bool ParamsOnly);

// Mask: an rd8g transparency of the bitmap's size, or null; a full one counts
// as none. Library errors leave as EInvalidGraphic "Error on creating PNG"; a
// short write raises the aborting flag and the file is left unfinished.
void RDWritePNGStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                      TRDBitmap* Mask);

// The PNG signature's first four bytes at the current position, which is kept.
bool RDTryPNGStream(TStream* Stream);

} // namespace tess
