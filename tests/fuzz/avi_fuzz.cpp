// libFuzzer target over the AVI file reader: the RIFF lists and the first
// frames through their codecs, alone and through the component, which opens
// files by name and sets the frame parameters (the delay among them).

#include "imaging/core/bitmap.h"
#include "imaging/formats/avi.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/stream.h"
#include "tests/fuzz/scratchfile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace tess;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TESS_HEADLESS", "1", 0);
    RDInitialize();
    fuzz::ScratchFile("avi_fuzz");
    return 0;
}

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

    if (!fuzz::WriteScratchFile(Data, Size)) return 0;
    TRododUzIO io(nullptr);
    const int32_t frames = io.OpenAVIFile(std::wstring(fuzz::ScratchFile().begin(), fuzz::ScratchFile().end()));
    for (int32_t i = 0; i < std::min(frames, 3); ++i) io.LoadFromAVI(i);
    io.CloseAVIFile();
    return 0;
}
