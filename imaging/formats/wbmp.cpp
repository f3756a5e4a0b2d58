// The WBMP reader and writer, and the WBMP row of the input/output component.

#include "imaging/formats/wbmp.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/readahead.h"
#include "imaging/core/startcode.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace tess {

namespace {

constexpr int32_t kWBMP = 16;
constexpr int kMaxIntegerBytes = 4;
constexpr int kMaxSide = 255;

// False when the stream ends inside the integer.
bool ReadInteger(TStream* Stream, uint32_t& Value) {
    Value = 0;
    for (int i = 0; i < kMaxIntegerBytes; ++i) {
        uint8_t b = 0;
        if (Stream->Read(&b, 1) != 1) return false;
        Value = Value << 7 | (b & 127);
        if ((b & 128) == 0) break;
    }
    return true;
}

void PutInteger(std::vector<uint8_t>& Out, int Value) {
    if (Value > 127) Out.push_back(uint8_t(128 | (Value >> 7)));
    Out.push_back(uint8_t(Value & 127));
}

void Report(TRDProgressRecord& Progress, int Row, double Step) {
    if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int(Row * Step));
}

} // namespace

void RDReadWBMPStream(TStream* Source, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                      bool ParamsOnly) {
    TRDReadAhead ahead(Source);
    TStream* Stream = ahead.Stream();
    uint32_t type = 0, fixed = 0, w = 0, h = 0;
    if (!ReadInteger(Stream, type) || !ReadInteger(Stream, fixed) || !ReadInteger(Stream, w) || !ReadInteger(Stream, h))
        return RDReaderFail(Progress, "WBMP header cut short");
    if ((type & 0xFF) != 0 || (fixed & 0xFF) != 0) return RDReaderFail(Progress, "not a WBMP of type 0");
    if (w == 0 || h == 0) return RDReaderFail(Progress, "WBMP side of 0");
    // Rows are stored bytes: a file cut short loads as far as it goes, but a
    // header claiming far more than the file holds is refused before anything
    // is allocated.
    const int64_t rowBytes = (int64_t(w) + 7) / 8;
    const int64_t rest = std::max<int64_t>(0, Stream->GetSize() - Stream->GetPosition());
    if (!RDImageSizeAllowed(w, h) || !RDImageDataAllowed(rowBytes * h, rest, RDExpansionStored, RDImageCost(w, h, 1)))
        return RDReaderFail(Progress, "WBMP image larger than its data");

    Params.BITSPERSAMPLE = 1;
    Params.SAMPLESPERPIXEL = 1;
    Params.WIDTH = Params.ORIGINALWIDTH = int32_t(w);
    Params.HEIGHT = Params.ORIGINALHEIGHT = int32_t(h);
    Params.DPIX = RDDefaultDPIX;
    Params.DPIY = RDDefaultDPIY;
    Params.ColorMap.clear();
    Params.COLORMAPCOUNT = 0;
    if (ParamsOnly) return;

    if (!Bitmap->Allocate(int(w), int(h), rd1g)) return RDReaderFail(Progress, "WBMP bitmap not allocated");
    const double step = 100.0 / h;
    for (int r = 0; r < int(h); ++r) {
        // A file that ends inside the rows leaves the rest as allocated.
        if (Stream->Read(Bitmap->GetScanline(r), rowBytes) < rowBytes) break;
        RDLoadWork(TRDLoadWork::CopyPixel, w);
        Report(Progress, r, step);
        if (Progress.AbortFlag && *Progress.AbortFlag) break;
    }
}

void RDWriteWBMPStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals&, TRDProgressRecord& Progress) {
    bool localAbort = false;
    bool& aborting = Progress.AbortFlag ? *Progress.AbortFlag : localAbort;
    int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0) return RDReaderFail(Progress, "empty image");

    // The caller's bitmap keeps its format and size.
    std::unique_ptr<TRDBitmap> copy;
    TRDBitmap* image = Bitmap;
    if (Bitmap->GetPixelFormat() != rd1g || w > kMaxSide || h > kMaxSide) {
        copy = std::make_unique<TRDBitmap>();
        copy->Assign(Bitmap);
        copy->SetPixelFormat(rd1g);
        if (copy->GetPixelFormat() != rd1g) return RDReaderFail(Progress, "WBMP copy not converted");
        image = copy.get();
    }
    if (w > kMaxSide || h > kMaxSide) {
        // The top-left part is kept, not scaled; a thin image keeps one pixel.
        const int nw = w > h ? kMaxSide : std::max(1, int(int64_t(w) * kMaxSide / h));
        const int nh = w > h ? std::max(1, int(int64_t(h) * kMaxSide / w)) : kMaxSide;
        image->Resize(nw, nh, 0, 255, 0, 0);
        w = image->GetWidth();
        h = image->GetHeight();
        if (w != nw || h != nh) return RDReaderFail(Progress, "WBMP copy not cut");
    }

    std::vector<uint8_t> header = {0, 0};
    PutInteger(header, w);
    PutInteger(header, h);
    SafeStreamWrite(Stream, aborting, header.data(), int64_t(header.size()));
    const int64_t rowBytes = (int64_t(w) + 7) / 8;
    const double step = 100.0 / h;
    // The bits past the last pixel of a row are written as zeros: the
    // picture's memory there holds whatever it held before.
    const uint8_t lastMask = uint8_t(0xFF00 >> (w % 8 ? w % 8 : 8));
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (int r = 0; r < h && !aborting; ++r) {
        std::memcpy(row.data(), image->GetScanline(r), size_t(rowBytes));
        row.back() &= lastMask;
        SafeStreamWrite(Stream, aborting, row.data(), rowBytes);
        Report(Progress, r, step);
    }
}

RD_START_CODE void RDWBMPIOInitialize() {
    TRDIOEntry wbmp;
    wbmp.Read = RDReadWBMPStream;
    wbmp.Write = RDWriteWBMPStream;
    wbmp.ViewDPI = false;
    RDIORegisterEntry(kWBMP, wbmp);
}

} // namespace tess
