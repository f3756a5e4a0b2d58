// libFuzzer target over the JPEG 2000 reader (both forms, through OpenJPEG)
// and its detectors.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/jpeg2000.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <cstddef>
#include <cstdint>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    RDSetMaxImagePixels(1 << 20);
    RDJ2000BuildYCbCrTables();
    TRDMemStream m(Data, int64_t(Size));
    RDTryJP2Stream(&m);
    RDTryJ2KStream(&m);
    for (bool paramsOnly : {true, false}) {
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        m.SetPosition(0);
        RDReadJ2000Stream(&m, &bitmap, params, progress, paramsOnly);
    }
    return 0;
}
