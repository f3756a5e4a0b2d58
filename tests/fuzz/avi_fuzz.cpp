// libFuzzer target over the AVI file reader: the RIFF lists and the first
// frames through their codecs.

#include "imaging/core/bitmap.h"
#include "imaging/formats/avi.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    RDSetMaxImagePixels(1 << 20);
    auto m = std::make_unique<TMemoryStream>();
    m->Write(Data, int64_t(Size));
    TRDAVIFile avi;
    std::string error;
    if (!avi.Open(std::move(m), error)) return 0;
    for (int i = 0; i < std::min(avi.FrameCount(), 3); ++i) {
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        avi.ReadFrame(i, &bitmap, params, error);
    }
    return 0;
}
