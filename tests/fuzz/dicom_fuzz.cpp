// libFuzzer target over the DICOM reader (elements, encapsulated frames, RLE,
// lossless JPEG) and its detector, and the lossless JPEG decoder on its own.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/dicom.h"
#include "imaging/formats/losslessjpeg.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    RDSetMaxImagePixels(1 << 20);
    TRDMemStream m(Data, int64_t(Size));
    RDTryDICOMStream(&m);
    for (int index : {0, 3}) {
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        params.IMAGEINDEX = index;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        m.SetPosition(0);
        RDReadDICOMStream(&m, params, &bitmap, progress, false);
    }
    constexpr int64_t kCapacity = 1 << 16;
    std::vector<uint16_t> out16(kCapacity);
    std::vector<uint8_t> out8(kCapacity);
    m.SetPosition(0);
    RDDecodeLosslessJPEG(&m, out16.data(), out8.data(), int32_t(Size), kCapacity);
    return 0;
}
