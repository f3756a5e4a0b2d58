// libFuzzer target over the PCX reader and the DCX reader and detector.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/pcx.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <cstddef>
#include <cstdint>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    RDSetMaxImagePixels(1 << 20);
    TRDMemStream m(Data, int64_t(Size));
    for (bool dcx : {false, true}) {
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        params.DCX_IMAGEINDEX = 1;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        m.SetPosition(0);
        if (dcx) RDReadDCXStream(&m, &bitmap, params, progress, false);
        else RDReadPCXStream(&m, &bitmap, params, int64_t(Size), progress, false);
    }
    return 0;
}
