// libFuzzer target over the whole input/output component under the library's
// own pixel limit, which the other targets lower for speed. Run it with the
// memory bound of a load on single allocations, so that a file whose declared
// size its data cannot fill shows up as a failure ("-malloc_limit_mb=300
// -rss_limit_mb=1024 -timeout=2"; the sanitizers alone hold a few hundred MB of
// resident memory): every reader must refuse such a file before it allocates.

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
    RDInitialize(); // the default pixel limit stays
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TRDMemStream stream(Data, int64_t(Size));
    TRododUzIO io(nullptr);
    io.LoadFromStream(&stream);
    // The readers of the size bombs by type: TIFF, JPEG, BMP, PSD, camera files.
    io.Params->RAW_GETEXIFTHUMBNAIL = true;
    for (int32_t type : {1, 3, 5, 24, 20}) {
        stream.SetPosition(0);
        io.LoadFromStreamFormat(&stream, type);
    }
    return 0;
}
