// libFuzzer target over the PNM reader (ASCII and binary rasters, comments,
// 16-bit samples) and its detector.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/pnm.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <cstddef>
#include <cstdint>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // Pictures declared larger than their data load when cheap: cheaper here too, for speed.
    RDSetMaxImagePixels(1 << 20);
    RDSetDataFloorBytes(1 << 20);
    TRDMemStream m(Data, int64_t(Size));
    RDTryPXMStream(&m);
    for (bool native : {false, true}) {
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        params.ISNATIVEPIXELFORMAT = native;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        m.SetPosition(0);
        RDReadPXMStream(&m, &bitmap, params, progress, false);
    }
    return 0;
}
