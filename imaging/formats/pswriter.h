#pragma once
// PostScript Level 2 documents of images with the document structuring
// comments, one image per page, scaled to fit the paper and hung from its
// top-left corner. Pixel data are ASCII85 over RunLength, CCITT fax (bilevel) or
// DCT (colour); a bilevel page asked for DCT is RunLength coded. Each page's
// sample line and colour space are the ones its data hold, and the data's byte
// count is the count of what is written. A document is opened, given pages at
// the handle's page position, and closed; the stream must stay seekable while
// pages are added, for the page count in the header is rewritten in place.
//
// Failures: a short write raises the aborting flag; an empty bitmap or one that
// is neither rd1g nor rd24RGB adds no page and raises the flag. Nothing is raised.

#include <cstdint>
#include <memory>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

struct TRDPSDocument {
    int64_t PagesPosition = 0; // where the "%%Pages: " line begins
    int64_t PagePosition = 0;  // where the next page goes
    int32_t PageCount = 0;
    bool Aborting = false; // a header or trailer write fell short
};
using TRDPSHandle = std::unique_ptr<TRDPSDocument>;

// Writes the document header at the stream's position.
TRDPSHandle RDOpenPSStream(TStream* Stream, TIOParamsVals& Params);
void RDAddPageToPSStream(TRDPSDocument* Handle, TStream* Stream, TRDBitmap* Bitmap, TRDProgressRecord& Progress,
                         TIOParamsVals& Params);
// Writes the trailer after the last page and frees the handle; a null handle
// does nothing. False when a write of the header or the trailer fell short.
bool RDClosePSStream(TRDPSHandle& Handle, TStream* Stream);
void RDWritePSStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);

// Registers the writer.
void RDPSIOInitialize();

} // namespace tess
