// Opening a TIFF-structured camera file whose directory chain is 200,000
// directories long (3.6 MB): by its camera extension (the library's camera
// reader), by content, its parameters as the preview reads them, and as a TIFF
// by its extension (the chain counted for the page count). Beside it the same
// chain looping back to its start, and one a million long. Each should take
// under 0.5 s; none loads (no rule knows the maker), each fails cleanly.

#include "bench/benchrawfile.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/sysutils.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tess;

struct TChainFile {
    const char* Name;
    size_t Directories;
    bool Loop;
};
constexpr TChainFile kChains[] = {{"chain", 200000, false}, {"loop", 200000, true}, {"million", 1000000, false}};

// The files, written once; the library started once.
const std::string& ChainFile(const TChainFile& C, const char* Ext) {
    static std::string names[std::size(kChains)][2];
    static bool started = (RDInitialize(), true);
    (void)started;
    const size_t i = size_t(&C - kChains), e = std::string(Ext) == "nef" ? 0 : 1;
    if (names[i][e].empty()) {
        names[i][e] = bench::Folder() + "/" + C.Name + "." + Ext;
        bench::WriteBytes(names[i][e], bench::CameraChain(C.Directories, C.Loop));
    }
    return names[i][e];
}

enum class TOpen { CameraExtension, Content, Params, TiffExtension };

void BM_TiffChainOpen(benchmark::State& State, const TChainFile* C, TOpen How) {
    const std::wstring name = UTF8Decode(ChainFile(*C, How == TOpen::TiffExtension ? "tif" : "nef"));
    if (How == TOpen::CameraExtension && !RDFormatRegistryFind(20))
        return State.SkipWithError("the camera row is a plug-in's here");
    TRododUzIO io(nullptr);
    io.Params->RAW_GETEXIFTHUMBNAIL = true; // the preview pass first, as the program asks
    for (auto _ : State) {
        switch (How) {
        case TOpen::CameraExtension: io.LoadFromFile(name); break;
        case TOpen::Content: io.LoadFromFileAuto(name); break;
        case TOpen::Params: io.ReadParamsFromFile(name); break;
        case TOpen::TiffExtension: io.LoadFromFile(name); break;
        }
        benchmark::DoNotOptimize(io.Aborting);
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(C->Directories) * 18);
}

const int kRegistered = [] {
    struct THow {
        const char* Name;
        TOpen How;
    } hows[] = {{"camera_extension", TOpen::CameraExtension},
                {"content", TOpen::Content},
                {"params", TOpen::Params},
                {"tif_extension", TOpen::TiffExtension}};
    for (const TChainFile& c : kChains)
        for (const THow& h : hows)
            benchmark::RegisterBenchmark((std::string("BM_TiffChainOpen/") + c.Name + "/" + h.Name).c_str(),
                                         BM_TiffChainOpen, &c, h.How)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    return 0;
}();

} // namespace
