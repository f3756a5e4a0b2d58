// libFuzzer target that builds its files rather than mutating them: the input
// names a container that repeats a structure (layers, object slots and bitmaps,
// frames, pages, entries, chunks, segments, resources, records, elements), the
// shape of its structures (many tiny, just under the data floor, padded, deflated
// raw, one picture many times, deep chains), their count (up to 100,000) and the
// shape's sizes; the bytes after those overwrite bytes of the built file. The
// file loads through the component as its caller opens it (from a file, into a
// layered view for a PSD, the last frame or page asked), then for its
// parameters, under the library's own limits. Run it under the bounds of an
// input: "-rss_limit_mb=3300 -timeout=25", which hold as they stand in an
// optimised build (the fuzz-bounds preset). A 2 MB file may hold pictures up
// to the pixel limit (13,617 deflated layers of 104² hold 147 megapixels and
// load validly in 4.3 s): a load's clock allows 1.5 s and 40 ns a pixel, 21.5 s
// of processor time at the limit, and its memory bound is 300 MB and 6 bytes
// a pixel; the parameter read and the build (a tenth of a second) come beside.
//
// The input's layout is FromBytes's (tests/support/repeatshapes.h). Seeds in
// corpus/shapes: each container in each of its shapes, 16 structures.

#include "imaging/core/bitmap.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/forms.h"
#include "platform/kernel/largeblocks.h"
#include "tests/fuzz/scratchfile.h"
#include "tests/support/repeatshapes.h"

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace tess;
namespace shapes = tess::test::shapes;

namespace {

// The bounds of a load hold in an optimised build. The address sanitizer
// and the coverage run the same load up to ten times slower and several times
// larger: under them the target builds smaller files and loads them under a
// smaller data floor and pixel limit, so that the bounds keep their meaning.
// What it finds is timed again in an optimised build (LoadReplay in
// tests/imaging/io_shapes_test.cpp).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SHAPES_FUZZ_SANITIZED 1
#endif
#endif
#ifdef SHAPES_FUZZ_SANITIZED
constexpr int kSanitizerCost = 8;
#else
constexpr int kSanitizerCost = 1;
#endif

constexpr size_t kMostBytes = shapes::kFuzzMostBytes / kSanitizerCost;
// Under the sanitizer a picture of 1024² is a sixteenth of a 4096² one.
constexpr uint32_t kMostSide = kSanitizerCost > 1 ? 1024 : 4096;

// The scratch file again, with the extension its loader is chosen by.
std::string Named(const char* Extension) {
    return fuzz::ScratchFile().substr(0, fuzz::ScratchFile().size() - 4) + Extension;
}

} // namespace

// The address sanitizer holds freed memory back (256 MB by default) to catch
// late uses: under a 300 MB bound that alone is an out-of-memory finding. A
// smaller hold still catches a use soon after a free.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=4:allocator_release_to_os_interval_ms=100:malloc_context_size=5";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TESS_HEADLESS", "1", 0);
    InitializeForms();
    RDInitialize();
    RDSetDataFloorBytes(RDDefaultDataFloorBytes / kSanitizerCost);
    // One valid picture loads at its real cost, whatever its shape: under the
    // sanitizer it is held to 4096² (64 MB), as the floor is held to an eighth.
    if (kSanitizerCost > 1) RDSetMaxImagePixels(int64_t(4096) * 4096);
    fuzz::ScratchFile("shapes_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const shapes::Built built = shapes::FromBytes(Data, Size, kMostBytes, kMostSide);
    if (built.File.empty()) return 0;

    const std::string path = Named(built.Extension);
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 0;
        const bool written = std::fwrite(built.File.data(), 1, built.File.size(), f) == built.File.size();
        if (std::fclose(f) != 0 || !written) return 0;
    }
    const std::wstring name(path.begin(), path.end());
    {
        const shapes::Loader loader = shapes::LoaderFor(built);
        TRododUzIO* io = loader.IO;
        if (std::string(built.Extension) == ".avi") {
            if (const int32_t frames = io->OpenAVIFile(name); frames > 0) io->LoadFromAVI(frames - 1);
            io->CloseAVIFile();
        } else {
            if (built.Index >= 0) io->Params->SetImageIndex(built.Index);
            io->LoadFromFile(name);
        }
    }
    {
        TRododUzIO params(nullptr);
        params.Params->RAW_GETEXIFTHUMBNAIL = built.Previews;
        params.ReadParamsFromFile(name);
    }
    // SHAPES_FUZZ_KEEP=<file> keeps the file an input built there (its extension added),
    // to time its load again in an optimised build (bench/tess_loadimage).
    if (const char* keep = std::getenv("SHAPES_FUZZ_KEEP"); keep && *keep)
        std::rename(path.c_str(), (std::string(keep) + built.Extension).c_str());
    std::remove(path.c_str());
    // The bounds are a fresh process's: the pictures' blocks kept for reuse,
    // and what earlier inputs freed, go back to the system rather than add to
    // the next one's peak.
    ReleaseLargeBlocks();
#if defined(__GLIBC__) && !defined(SHAPES_FUZZ_SANITIZED)
    malloc_trim(0);
#endif
    return 0;
}
