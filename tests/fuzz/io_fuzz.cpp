// libFuzzer target over the whole input/output component: the bytes go through
// LoadFromStream (every detector, then the reader it picks), straight to each
// built-in reader by type, and through a parameter-only read. Seeds in corpus/io
// are small files of every format the component reads; what fuzzing found is
// kept in tests/data/hostile.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tess;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TESS_HEADLESS", "1", 0);
    RDInitialize();
    // Inputs declare any size up to the limit; this one keeps a run within the
    // fuzzer's memory limit, while the checks stay the same.
    RDSetMaxImagePixels(1 << 22);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TRDMemStream stream(Data, int64_t(Size));
    TRododUzIO io(nullptr);
    io.LoadFromStream(&stream);
    // The readers by type, with the embedded thumbnails and previews asked for.
    io.Params->JPEG_GETEXIFTHUMBNAIL = true;
    io.Params->RAW_GETEXIFTHUMBNAIL = true;
    for (int32_t type : {3, 8, 20}) {
        stream.SetPosition(0);
        io.LoadFromStreamFormat(&stream, type);
    }
    stream.SetPosition(0);
    io.ReadParamsFromStream(&stream);
    return 0;
}
