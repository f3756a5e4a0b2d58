#include "imaging/formats/rawpixels.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/readahead.h"
#include "imaging/core/startcode.h"
#include "imaging/core/utils.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tess {

namespace {

constexpr int32_t kRawBitmap = 21;

void Report(TRDProgressRecord& Progress, int Percent) {
    if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, Percent);
}

// False when the stream ran out.
bool ReadRow(TStream* Stream, uint8_t* Dest, int64_t Count) { return Stream->Read(Dest, Count) == Count; }

void ReadInterleaved(TStream* Stream, TRDBitmap* B, int32_t Align, TRDProgressRecord& Progress) {
    const int h = B->GetHeight();
    const int64_t stored = RDBitmapRowLen(B->GetWidth(), B->GetBitCount(), Align);
    const int64_t rowLen = B->GetRowLen();
    const int64_t take = std::min(stored, rowLen);
    const double step = 100.0 / h;
    for (int r = 0; r < h; ++r) {
        if (!ReadRow(Stream, B->GetScanline(r), take)) return;
        if (stored > rowLen) Stream->Seek(stored - rowLen, TSeekOrigin::soCurrent);
        RDLoadWork(TRDLoadWork::CopyPixel, B->GetWidth());
        Report(Progress, int(r * step));
    }
}

// Planes of SampleBytes (1 or 2) per sample, Planes samples to a pixel.
void ReadPlanes(TStream* Stream, TRDBitmap* B, int Planes, int SampleBytes, int32_t Align,
                TRDProgressRecord& Progress) {
    const int w = B->GetWidth(), h = B->GetHeight();
    const int64_t planeRow = RDBitmapRowLen(w, 8 * SampleBytes, Align);
    // An alignment that is no multiple of 8 can make the stored row shorter
    // than its samples: the rest of the buffer stays 0.
    const int64_t bufBytes = std::max<int64_t>(planeRow, int64_t(w) * SampleBytes);
    if (!RDLoadMemoryAllowed(bufBytes)) return;
    std::vector<uint8_t> buf(static_cast<size_t>(bufBytes));
    const size_t pixel = size_t(Planes) * size_t(SampleBytes);
    for (int p = 0; p < Planes; ++p) {
        Report(Progress, p * 100 / Planes);
        for (int r = 0; r < h; ++r) {
            if (!ReadRow(Stream, buf.data(), planeRow)) return;
            uint8_t* row = B->GetScanline(r);
            for (int k = 0; k < w; ++k)
                std::memcpy(row + size_t(k) * pixel + size_t(p) * size_t(SampleBytes),
                            &buf[size_t(k) * size_t(SampleBytes)], size_t(SampleBytes));
            RDLoadWork(TRDLoadWork::CopyPixel, w);
        }
    }
    Report(Progress, 100);
}

} // namespace

void RDReadRawBitmapStream(TStream* Source, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    const int h = Bitmap->GetHeight();
    if (h <= 0 || Bitmap->GetWidth() <= 0) return;
    TRDReadAhead ahead(Source);
    TStream* Stream = ahead.Stream();
    Stream->Seek(std::max<int64_t>(0, Params.BMPRAW_HEADERSIZE), TSeekOrigin::soCurrent);
    const int32_t align = Params.BMPRAW_ROWALIGN;
    const int planes = Params.BMPRAW_PLANES;
    const bool redFirst = Params.BMPRAW_CHANNELORDER == 0;
    switch (Bitmap->GetPixelFormat()) {
    case rd1g:
    case rd8p:
    case rd8g:
    case rd16g:
    case rd32f: ReadInterleaved(Stream, Bitmap, align, Progress); break;
    case rd24RGB:
    case rdRGB48: {
        const bool wide = Bitmap->GetPixelFormat() == rdRGB48;
        if (planes == 0) ReadInterleaved(Stream, Bitmap, align, Progress);
        else if (planes == 1) ReadPlanes(Stream, Bitmap, 3, wide ? 2 : 1, align, Progress);
        else return;
        // rd24RGB holds blue first, rdRGB48 red first: swap where the data differ.
        if (redFirst != wide)
            for (int r = 0; r < h; ++r) {
                if (wide) RDSwapRB48Row(Bitmap->GetScanline(r), Bitmap->GetWidth());
                else RDSwapRBRow(Bitmap->GetScanline(r), Bitmap->GetWidth());
            }
        break;
    }
    case rdCMYK:
        if (planes == 0) ReadInterleaved(Stream, Bitmap, align, Progress);
        else if (planes == 1) ReadPlanes(Stream, Bitmap, 4, 1, align, Progress);
        break;
    default: break; // no raw layout
    }
}

namespace {

void ReadRaw(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    if (!ParamsOnly) RDReadRawBitmapStream(Stream, Bitmap, Params, Progress);
}

} // namespace

RD_START_CODE void RDRawBitmapIOInitialize() {
    TRDIOEntry raw;
    raw.Read = ReadRaw;
    raw.FillDPI = false;
    raw.ViewDPI = false;
    RDIORegisterEntry(kRawBitmap, raw);
}

} // namespace tess
