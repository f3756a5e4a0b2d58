// libFuzzer target over the icon and cursor readers and detectors.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/ico.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <cstddef>
#include <cstdint>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    RDSetMaxImagePixels(1 << 20);
    TRDMemStream m(Data, int64_t(Size));
    RDTryICOStream(&m);
    RDTryCURStream(&m);
    for (int index = 0; index < 2; ++index)
        for (bool cursor : {false, true}) {
            TRDBitmap bitmap;
            TIOParamsVals params(nullptr);
            params.ICO_IMAGEINDEX = params.CUR_IMAGEINDEX = index;
            bool aborting = false;
            TRDProgressRecord progress;
            progress.AbortFlag = &aborting;
            m.SetPosition(0);
            if (cursor) RDReadCURStream(&m, &bitmap, params, false, progress, index == 1);
            else RDReadICOStream(&m, &bitmap, params, false, progress, index == 1);
        }
    return 0;
}
