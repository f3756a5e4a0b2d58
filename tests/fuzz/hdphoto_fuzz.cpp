// libFuzzer target over the HD Photo reader (the container through jxrlib,
// the pixels in the codec's child process) and its detector.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/hdphoto.h"
#include "imaging/formats/tiffdetect.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <cstddef>
#include <cstdint>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    RDSetMaxImagePixels(1 << 20);
    RDWICInitialize();
    TRDMemStream m(Data, int64_t(Size));
    RDTryHDPStream(&m);
    for (bool native : {false, true}) {
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        params.ISNATIVEPIXELFORMAT = native;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        m.SetPosition(0);
        RDReadHDPStream(&m, &bitmap, params, progress, false);
    }
    return 0;
}
