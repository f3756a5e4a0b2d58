#pragma once
// PDF 1.4 documents of images, one image per page, scaled to fit the paper and
// hung from its top-left corner. A document is an object tree in memory: opened,
// given pages, then written whole at close. Bilevel pages are uncompressed,
// RunLength, CCITT Group 4 or Group 3 or LZW coded; colour pages uncompressed,
// LZW or DCT (JPEG). The colour space declared is the one the data hold (grey,
// RGB or CMYK JPEG included); without an LZW encoder the page falls back to
// RunLength.
//
// Failures: a short write raises the aborting flag; an empty bitmap adds no
// page and raises the flag. Nothing is raised.

#include <memory>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;
struct TRDPDFDocument;

// Owns the document's objects; freed by RDClosePDFStream (or when dropped).
struct TRDPDFDocumentFree {
    void operator()(TRDPDFDocument* Document) const;
};
using TRDPDFHandle = std::unique_ptr<TRDPDFDocument, TRDPDFDocumentFree>;

TRDPDFHandle RDOpenPDFStream();
// Only rd1g and rd24RGB bitmaps make pages.
void RDAddPageToPDFStream(TRDPDFDocument* Handle, TRDBitmap* Bitmap, TIOParamsVals& Params,
                          TRDProgressRecord& Progress);
// Writes the document at the stream's position and frees it; a null handle does
// nothing. Progress, when given, receives a short write.
void RDClosePDFStream(TRDPDFHandle& Handle, TStream* Stream, TIOParamsVals& Params,
                      TRDProgressRecord* Progress = nullptr);
void RDWritePDFStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);

// Registers the writer.
void RDPDFIOInitialize();

} // namespace tess
