// libFuzzer target over the GIF reader (a chosen frame, its parameters, the
// composed animation) and the LZW decoder it drives.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/gif.h"
#include "imaging/formats/giflzw.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <cstddef>
#include <cstdint>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // Small images only: the fuzzer looks for faults, not for big allocations.
    RDSetMaxImagePixels(1 << 20);
    TRDMemStream m(Data, int64_t(Size));
    for (int variant = 0; variant < 3; ++variant) {
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        params.GIF_LZWDecoder = GIFLZWDecompress;
        params.GIF_IMAGEINDEX = variant;
        params.ISNATIVEPIXELFORMAT = variant == 1;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        m.SetPosition(0);
        if (variant == 2) {
            RDReadGIFFrames(&m, &bitmap, params, progress);
        } else {
            int32_t frames = 0;
            RDReadGIFStream(&m, &bitmap, frames, params, progress, variant == 1, false);
        }
    }
    return 0;
}
