// libFuzzer target over the WBMP reader.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/wbmp.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <cstddef>
#include <cstdint>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    RDSetMaxImagePixels(1 << 20);
    TRDMemStream m(Data, int64_t(Size));
    TRDBitmap bitmap;
    TIOParamsVals params(nullptr);
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDReadWBMPStream(&m, &bitmap, params, progress, false);
    return 0;
}
