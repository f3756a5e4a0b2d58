#include "imaging/formats/docpages.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/formats/faxcodec.h"
#include "imaging/formats/jpeg.h"
#include "imaging/io/formatregistry.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"

#include <cstring>

namespace tess {

namespace {

std::vector<uint8_t> Bytes(TMemoryStream& M) {
    const auto* p = static_cast<const uint8_t*>(M.GetMemory());
    return std::vector<uint8_t>(p, p + M.GetSize());
}

// Frame components and the Adobe transform marker of a JPEG in memory.
void ReadJPEGLayout(TRDPageJPEG& J) {
    const std::vector<uint8_t>& d = J.Data;
    size_t at = 2;
    while (at + 4 <= d.size() && d[at] == 0xFF) {
        const uint8_t marker = d[at + 1];
        const size_t length = LoadBE16(&d[at + 2]);
        if (marker == 0xEE && at + 4 + 5 <= d.size() && std::memcmp(&d[at + 4], "Adobe", 5) == 0) J.InvertedCMYK = true;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && at + 10 <= d.size()) {
            J.Components = d[at + 9];
            return;
        }
        at += 2 + length;
    }
}

} // namespace

std::vector<uint8_t> RDPackBilevelRows(TRDBitmap* Bitmap) {
    const int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    const size_t rowBytes = (size_t(w) + 7) / 8;
    std::vector<uint8_t> rows(rowBytes * size_t(h));
    for (int y = 0; y < h; ++y) std::memcpy(&rows[rowBytes * size_t(y)], Bitmap->GetScanline(y), rowBytes);
    return rows;
}

std::vector<uint8_t> RDFaxEncodePage(const std::vector<uint8_t>& Rows, int Width, int Height, bool Group4) {
    TFaxFormat format;
    format.Compression = Group4 ? 4 : 3;
    format.T4Options = Group4 ? 0 : 1;
    std::vector<uint8_t> out;
    RDCCITTEncodeRows(Rows.data(), (int64_t(Width) + 7) / 8, Width, Height, format, out);
    return out;
}

std::vector<uint8_t> RDPackRGBRows(TRDBitmap* Bitmap) {
    const int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    const size_t rowBytes = size_t(w) * 3;
    std::vector<uint8_t> rows(rowBytes * size_t(h));
    for (int y = 0; y < h; ++y) RDCopySwapRB(&rows[rowBytes * size_t(y)], Bitmap->GetScanline(y), w);
    return rows;
}

bool RDLZWEncodeRows(TRDTIFFLZWEncoder Encoder, const std::vector<uint8_t>& Rows, int64_t RowBytes, bool& Aborting,
                     std::vector<uint8_t>& Out) {
    if (!Encoder) return false;
    TMemoryStream m;
    std::unique_ptr<TRDLZWState> state;
    for (size_t at = 0; at < Rows.size() && !Aborting; at += size_t(RowBytes))
        Encoder(&Rows[at], int32_t(RowBytes), &m, state, Aborting);
    Encoder(nullptr, 0, &m, state, Aborting);
    Out = Bytes(m);
    return true;
}

TRDPageJPEG RDEncodePageJPEG(TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    TRDPageJPEG j;
    TMemoryStream m;
    try {
        RDWriteJPEGStream(&m, Bitmap, Params, Progress);
    } catch (const Exception&) {
        RDReaderFail(Progress, "JPEG page not encoded");
        return j;
    }
    j.Data = Bytes(m);
    ReadJPEGLayout(j);
    return j;
}

} // namespace tess
