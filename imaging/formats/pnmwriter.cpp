// The PNM writer: a one-piece header with the comment lines after the magic,
// then the rows as P4, P5 or P6.

#include "imaging/core/bitmap.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/formats/pnm.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/pixelrowconvert.h"
#include "platform/sys/stream.h"

#include <memory>
#include <string>
#include <vector>

namespace tess {

namespace {

enum class TPNMKind { None, P4, P5, P6From24To16, P6From48, P6 };

TPNMKind KindOf(TRDPixelFormat Format, const TIOParamsVals& Params) {
    const int bits = Params.BITSPERSAMPLE, samples = Params.SAMPLESPERPIXEL;
    if ((bits == 1 && samples == 1) || Format == rd1g) return TPNMKind::P4;
    if (bits == 8 && samples == 1) return TPNMKind::P5;
    if (bits == 16 && samples == 3 && Format == rd24RGB) return TPNMKind::P6From24To16;
    if (Format == rdRGB48) return TPNMKind::P6From48;
    if ((bits == 8 && samples == 3) || Format == rd24RGB) return TPNMKind::P6;
    return TPNMKind::None;
}

// The rows the kind reads, in the format it reads them: a copy when the
// bitmap's own format is another.
TRDBitmap* RowsFor(TPNMKind Kind, TRDBitmap* Bitmap, std::unique_ptr<TRDBitmap>& Copy) {
    const TRDPixelFormat f = Bitmap->GetPixelFormat();
    const TRDPixelFormat want = Kind == TPNMKind::P4 ? rd1g : Kind == TPNMKind::P6From48 ? rdRGB48 : rd24RGB;
    if (f == want) return Bitmap;
    Copy = std::make_unique<TRDBitmap>();
    Copy->Assign(Bitmap);
    Copy->SetPixelFormat(want);
    return Copy->GetPixelFormat() == want ? Copy.get() : nullptr;
}

void Store16BE(uint8_t* P, uint16_t V) {
    P[0] = uint8_t(V >> 8);
    P[1] = uint8_t(V);
}

} // namespace

void RDWritePXMStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    bool localAbort = false;
    bool& aborting = Progress.AbortFlag ? *Progress.AbortFlag : localAbort;
    TRDPixelFormat f = Bitmap->GetPixelFormat();
    // Formats no case names are written from their rd24RGB form.
    if (f != rd1g && f != rd24RGB && f != rdRGB48) f = rd24RGB;
    const TPNMKind kind = KindOf(f, Params);
    if (kind == TPNMKind::None) return;
    const int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0) return RDReaderFail(Progress, "empty image");
    std::unique_ptr<TRDBitmap> copy;
    TRDBitmap* image = RowsFor(kind, Bitmap, copy);
    if (!image) return RDReaderFail(Progress, "PNM rows not converted");

    std::string comments;
    for (const std::string& line : Params.PNM_CommentList) comments += "\n# " + line + "\n";
    const char* magic = kind == TPNMKind::P4 ? "P4 " : kind == TPNMKind::P5 ? "P5 " : "P6 ";
    const char* maxValue = kind == TPNMKind::P4                                           ? ""
                           : kind == TPNMKind::P6From24To16 || kind == TPNMKind::P6From48 ? " 65535"
                                                                                          : " 255";
    const std::string header = magic + comments + std::to_string(w) + " " + std::to_string(h) + maxValue + "\n";
    SafeStreamWrite(Stream, aborting, header.data(), int64_t(header.size()));

    const int64_t rowBytes = kind == TPNMKind::P4   ? (int64_t(w) + 7) / 8
                             : kind == TPNMKind::P5 ? w
                             : kind == TPNMKind::P6 ? int64_t(w) * 3
                                                    : int64_t(w) * 6;
    std::vector<uint8_t> out(static_cast<size_t>(rowBytes));
    // Padding bits past the last pixel are written 0.
    const uint8_t padMask = uint8_t(0xFF00 >> ((w - 1) % 8 + 1));
    const double step = 100.0 / h;
    for (int y = 0; y < h && !aborting; ++y) {
        const uint8_t* row = image->GetScanline(y);
        switch (kind) {
        case TPNMKind::P4:
            for (int64_t i = 0; i < rowBytes; ++i) out[size_t(i)] = uint8_t(~row[i]);
            out[size_t(rowBytes - 1)] &= padMask;
            break;
        case TPNMKind::P5: RDConvertPixelRow(row, rdrowBGR, out.data(), rdrowGray, w, &Params); break;
        case TPNMKind::P6From24To16:
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row + 3 * size_t(x);
                for (int k = 0; k < 3; ++k) Store16BE(&out[6 * size_t(x) + 2 * size_t(k)], uint16_t(p[2 - k] * 257));
            }
            break;
        case TPNMKind::P6From48: {
            const auto* p = reinterpret_cast<const uint16_t*>(row);
            for (int64_t i = 0; i < int64_t(w) * 3; ++i) Store16BE(&out[2 * size_t(i)], p[i]);
            break;
        }
        default: RDCopySwapRB(out.data(), row, w); break;
        }
        SafeStreamWrite(Stream, aborting, out.data(), rowBytes);
        if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int((y + 1) * step));
    }
}

} // namespace tess
