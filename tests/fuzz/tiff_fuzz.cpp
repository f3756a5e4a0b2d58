// libFuzzer target over the TIFF reader (parameters, pixels, a chosen page and
// sub-directory, a chosen tile) and the three TIFF-family detectors.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/tiffdetect.h"
#include "imaging/formats/tifflzw.h"
#include "imaging/formats/tiffreader.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <cstddef>
#include <cstdint>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // Small images only: the fuzzer looks for faults, not for big allocations.
    RDSetMaxImagePixels(1 << 20);
    TRDMemStream m(Data, int64_t(Size));
    RDTryTIFFStream(&m);
    RDTryCameraRAWTIFFStream(&m);
    RDTryHDPStream(&m);
    for (int variant = 0; variant < 3; ++variant) {
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        params.TIFF_LZWDecoder = TIFFLZWDecompress;
        params.ISNATIVEPIXELFORMAT = variant == 1;
        if (variant == 2) params.TIFF_SUBINDEX = 0, params.TIFF_GETTILE = 1;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        int32_t pages = 0;
        m.SetPosition(0);
        RDReadTIFFStream(&bitmap, &m, pages, &params, progress, false, variant == 2, false);
    }
    return 0;
}
