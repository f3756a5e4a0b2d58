// libFuzzer target over the TGA reader (footer, extension area, colour maps,
// plain and run-length rows) and its detector.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/tga.h"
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
    RDTryTGAStream(&m);
    for (bool ignoreAlpha : {false, true}) {
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        m.SetPosition(0);
        RDReadTGAStream(&m, &bitmap, params, progress, false, ignoreAlpha);
    }
    return 0;
}
