// libFuzzer target over the AVI file reader: the RIFF lists and the first
// frames through their codecs, alone and through the component, which opens
// files by name and sets the frame parameters (the delay among them).

#include "imaging/core/bitmap.h"
#include "imaging/formats/avi.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

using namespace tess;

namespace {

// One file per fuzzing process, rewritten for every input.
const std::string& FramesFile() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/avi_fuzz-" + std::to_string(getpid()) + ".avi";
    }();
    return path;
}

void RemoveFramesFile() { std::remove(FramesFile().c_str()); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TESS_HEADLESS", "1", 0);
    RDInitialize();
    std::atexit(RemoveFramesFile);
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

    FILE* f = std::fopen(FramesFile().c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(Data, 1, Size, f) == Size;
    std::fclose(f);
    if (!written) return 0;
    TRododUzIO io(nullptr);
    const int32_t frames = io.OpenAVIFile(std::wstring(FramesFile().begin(), FramesFile().end()));
    for (int32_t i = 0; i < std::min(frames, 3); ++i) io.LoadFromAVI(i);
    io.CloseAVIFile();
    return 0;
}
