// libFuzzer target over the whole input/output component under the library's
// own pixel limit, which the other targets lower for speed. Run it with the
// memory bound of a load on single allocations, so that a file whose declared
// size its data cannot fill shows up as a failure ("-malloc_limit_mb=300
// -rss_limit_mb=2560 -timeout=60"): every reader must refuse such a file before
// it allocates. The resident limit leaves room for a load's 256 MB floor and the
// pictures it holds, and for the sanitizers' own: their quarantine of freed
// memory alone is 256 MB, and what they free goes back to the system late.
// Movies, metafiles and the objects and layers files open only from a file:
// an input found to be one by its content is written out and opened by name.

#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioobjects.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "tests/fuzz/scratchfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tess;

namespace {

constexpr int32_t kWMF = 9, kEMF = 10, kAVI = 15;

bool OpensByName(int32_t FileType) {
    return FileType == kAVI || FileType == kWMF || FileType == kEMF || RDIOIsObjectsType(FileType);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TESS_HEADLESS", "1", 0);
    RDInitialize(); // the default pixel limit stays
    fuzz::ScratchFile("io_limits_fuzz");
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

    stream.SetPosition(0);
    const int32_t type = RDDetectStreamFormat(&stream);
    if (!OpensByName(type)) return 0;
    if (!fuzz::WriteScratchFile(Data, Size)) return 0;
    TRododUzIO byName(nullptr);
    const std::wstring name(fuzz::ScratchFile().begin(), fuzz::ScratchFile().end());
    if (type == kAVI) byName.LoadFromFile(name); // by its extension
    else byName.LoadFromFileAuto(name);
    return 0;
}
