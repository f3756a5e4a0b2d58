// libFuzzer target over the raw pixel reader, its parameters and bitmap taken
// from the first bytes, and the metafile detectors.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/metafile.h"
#include "imaging/formats/rawpixels.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <cstddef>
#include <cstdint>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TRDMemStream all(Data, int64_t(Size));
    RDTryEMFStream(&all);
    RDTryWMFStream(&all);
    if (Size < 8) return 0;
    TIOParamsVals params(nullptr);
    params.BMPRAW_ROWALIGN = int8_t(Data[0]);
    params.BMPRAW_PLANES = Data[1] & 3;
    params.BMPRAW_CHANNELORDER = Data[2] & 1;
    params.BMPRAW_HEADERSIZE = Data[3];
    TRDBitmap bitmap(1 + Data[4] % 64, 1 + Data[5] % 64, TRDPixelFormat(Data[6] % 11));
    TRDMemStream m(Data + 8, int64_t(Size - 8));
    TRDProgressRecord progress;
    RDReadRawBitmapStream(&m, &bitmap, params, progress);
    return 0;
}
