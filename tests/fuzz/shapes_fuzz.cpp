// libFuzzer target that builds its files rather than mutating them: the input
// names a container that repeats a structure (layers, object slots and bitmaps,
// frames, pages, entries, chunks, segments, resources, records, elements), the
// shape of its structures (many tiny, just under the data floor, padded, deflated
// raw, one picture many times, deep chains), their count (up to 100,000) and the
// shape's sizes; the bytes after those overwrite bytes of the built file. The
// file loads through the component as its caller opens it (from a file, into a
// layered view for a PSD, the last frame or page asked), then for its
// parameters, under the library's own limits. Run it under the bounds of a
// load: "-rss_limit_mb=300 -timeout=2".
//
// The input's layout is FromBytes's (tests/support/repeatshapes.h). Seeds in
// corpus/shapes: each container in each of its shapes, 16 structures.

#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/forms.h"
#include "tests/fuzz/scratchfile.h"
#include "tests/support/repeatshapes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace tess;
namespace shapes = tess::test::shapes;

namespace {

// Files past this are not built: the bounds are for files of a few MB.
constexpr size_t kMostBytes = size_t(4) << 20;

// The scratch file again, with the extension its loader is chosen by.
std::string Named(const char* Extension) {
    return fuzz::ScratchFile().substr(0, fuzz::ScratchFile().size() - 4) + Extension;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TESS_HEADLESS", "1", 0);
    InitializeForms();
    RDInitialize(); // the default pixel limit and data floor stay
    fuzz::ScratchFile("shapes_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const shapes::Built built = shapes::FromBytes(Data, Size, kMostBytes);
    if (built.File.empty()) return 0;

    const std::string path = Named(built.Extension);
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 0;
        const bool written = std::fwrite(built.File.data(), 1, built.File.size(), f) == built.File.size();
        if (std::fclose(f) != 0 || !written) return 0;
    }
    const std::wstring name(path.begin(), path.end());
    const shapes::Loader loader = shapes::LoaderFor(built);
    TRododUzIO* io = loader.IO;
    if (std::string(built.Extension) == ".avi") {
        if (const int32_t frames = io->OpenAVIFile(name); frames > 0) io->LoadFromAVI(frames - 1);
        io->CloseAVIFile();
    } else {
        if (built.Index >= 0) io->Params->SetImageIndex(built.Index);
        io->LoadFromFile(name);
    }
    TRododUzIO params(nullptr);
    params.Params->RAW_GETEXIFTHUMBNAIL = built.Previews;
    params.ReadParamsFromFile(name);
    // SHAPES_FUZZ_KEEP=<file> keeps the file an input built there (its extension added),
    // to time its load again in an optimised build (bench/tess_loadimage).
    if (const char* keep = std::getenv("SHAPES_FUZZ_KEEP"); keep && *keep)
        std::rename(path.c_str(), (std::string(keep) + built.Extension).c_str());
    std::remove(path.c_str());
    return 0;
}
