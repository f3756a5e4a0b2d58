// libFuzzer target over the BMP reader: palette and colour images, alpha kept
// or dropped, with and without the file header.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/bmp.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <cstddef>
#include <cstdint>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    RDSetMaxImagePixels(1 << 20);
    TRDMemStream m(Data, int64_t(Size));
    for (int variant = 0; variant < 3; ++variant) {
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        params.ISNATIVEPIXELFORMAT = variant == 1;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        m.SetPosition(0);
        RDReadBMPStream(&m, &bitmap, variant == 2 ? int64_t(Size) : 0, params, progress, false, variant == 2,
                        variant == 1);
    }
    return 0;
}
