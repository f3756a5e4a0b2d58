#pragma once
// The page data the PostScript and PDF writers share: bilevel rows packed one
// after the other, CCITT fax coding of them, colour rows in red-green-blue
// order, TIFF LZW coding through a hook, and a JPEG of the bitmap in memory
// with the colour layout it really holds. Nothing here writes a document; a
// short write inside an encoder raises the progress record's aborting flag.

#include "imaging/io/ioparams.h"

#include <cstdint>
#include <vector>

namespace tess {

class TRDBitmap;
struct TRDProgressRecord;

// The rows of an rd1g bitmap, (width + 7) div 8 bytes each, 1 = white.
std::vector<uint8_t> RDPackBilevelRows(TRDBitmap* Bitmap);

// Group 4 (T.6) or Group 3 two-dimensional (T.4) codes of packed rows.
std::vector<uint8_t> RDFaxEncodePage(const std::vector<uint8_t>& Rows, int Width, int Height, bool Group4);

// Every row of an rd24RGB bitmap in red, green, blue order, one after another.
std::vector<uint8_t> RDPackRGBRows(TRDBitmap* Bitmap);

// Rows of RowBytes each through an LZW encoder hook (TRDTIFFLZWEncoder); false
// when Encoder is null. Aborting is the caller's flag.
bool RDLZWEncodeRows(TRDTIFFLZWEncoder Encoder, const std::vector<uint8_t>& Rows, int64_t RowBytes, bool& Aborting,
                     std::vector<uint8_t>& Out);

// A JPEG of the bitmap through the JPEG writer, with the number of colour
// components its frame header declares (1, 3 or 4) and whether an Adobe marker
// says CMYK samples are stored inverted. Empty when the writer failed.
struct TRDPageJPEG {
    std::vector<uint8_t> Data;
    int Components = 3;
    bool InvertedCMYK = false;
};
TRDPageJPEG RDEncodePageJPEG(TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);

} // namespace tess
