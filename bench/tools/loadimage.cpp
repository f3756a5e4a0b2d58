// Loads one picture through the input/output component in a fresh process and
// exits: the cold load the benchmarks time beside command-line decoders and
// whose peak memory they read. "loadimage [--peak FILE] [--index N] [PICTURE]":
// without a picture it only starts the library, for the memory baseline;
// --index N loads image N (a page, or a GIF's frames composed up to N); --peak writes
// the process's own peak resident memory (the status line "VmHWM", which the
// parent cannot take from the wait status of a vfork-started child) and the
// memory held in huge pages to FILE; --view loads through the component of a
// vector view (objects files then go into the view, not into the image); --meter prints the load meter's work, its
// budget, its refusal, if any, and the work of each kind on standard error. A movie (".avi") loads frame N, by default
// its last, the one that costs the most. --objects loads an objects or layers file by its type
// (LoadObjectsFromFile, no detection); --merge, with --view, then merges the view's layers
// (LayersMergeAll) and --psd FILE saves them as a PSD file, each a failure when refused.
// --unlimited lifts the pixel limit and with it the meter: the load's real cost, to set beside its price.
// --clock S reads the load's processor time S times as long (a slower machine).
// Exit status 0 when the picture loaded, 1 when it did not.

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/sys/sysutils.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    using namespace tess;
    std::string peak, picture;
    int32_t index = -1;
    bool meter = false, view = false, objects = false, merge = false, unlimited = false;
    std::string psd;
    double clock = 1.0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--peak" && i + 1 < argc) peak = argv[++i];
        else if (std::string(argv[i]) == "--meter") meter = true;
        else if (std::string(argv[i]) == "--view") view = true;
        else if (std::string(argv[i]) == "--objects") objects = true;
        else if (std::string(argv[i]) == "--merge") merge = true;
        else if (std::string(argv[i]) == "--unlimited") unlimited = true;
        else if (std::string(argv[i]) == "--psd" && i + 1 < argc) psd = argv[++i];
        else if (std::string(argv[i]) == "--clock" && i + 1 < argc) clock = std::stod(argv[++i]);
        else if (std::string(argv[i]) == "--index" && i + 1 < argc) index = int32_t(std::stol(argv[++i]));
        else picture = argv[i];
    }
    // Peak resident memory, and how much of the present one sits in huge pages.
    auto report = [&] {
        if (peak.empty()) return;
        std::ofstream out(peak);
        for (const char* file : {"/proc/self/status", "/proc/self/smaps_rollup"}) {
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);)
                if (line.rfind("VmHWM:", 0) == 0 || line.rfind("AnonHugePages:", 0) == 0) out << line << '\n';
        }
    };
    RDInitialize();
    if (unlimited) RDSetMaxImagePixels(0);
    RDSetLoadClockScale(clock);
    bool loaded = true;
    if (picture.empty()) report();
    else {
        // An outer scope keeps the load's meter open after the load, to read it.
        std::optional<TRDLoadScope> outer;
        if (meter) outer.emplace();
        std::unique_ptr<TRododUzVect> vect;
        std::optional<TRododUzIO> own;
        if (view) vect = std::make_unique<TRododUzVect>(nullptr);
        else own.emplace(nullptr);
        TRododUzIO& io = vect ? *vect->GetIO() : *own;
        const bool movie = picture.size() > 4 && LowerCase(picture.substr(picture.size() - 4)) == ".avi";
        if (index >= 0) io.Params->SetImageIndex(index);
        const std::string ext = LowerCase(picture.substr(picture.find_last_of('.') + 1));
        if (objects) io.LoadObjectsFromFile(UTF8Decode(picture), ext == "rdv" ? 25 : ext == "lyr" ? 26 : 27);
        else if (!movie) io.LoadFromFile(UTF8Decode(picture));
        else if (const int32_t frames = io.OpenAVIFile(UTF8Decode(picture)); frames > 0)
            io.LoadFromAVI(index >= 0 ? index : frames - 1);
        loaded = !io.Aborting && !io.GetRDBitmap()->IsEmpty();
        if (loaded && vect && merge) {
            vect->LayersMergeAll();
            if (*vect->GetLayersMergeFailReason()) {
                std::fprintf(stderr, "merge refused: %s\n", vect->GetLayersMergeFailReason());
                loaded = false;
            }
        }
        if (loaded && !psd.empty()) {
            io.SaveToFile(UTF8Decode(psd));
            if (io.Aborting) std::fprintf(stderr, "save refused: %s\n", io.GetLoadFailReason().c_str());
            loaded = !io.Aborting;
        }
        // An objects or layers file keeps its reason apart.
        const std::string& reason = io.GetLoadFailReason().empty() ? io.GetObjectsFailReason() : io.GetLoadFailReason();
        if (meter)
            std::fprintf(stderr, "work %lld of %lld%s%s%s%s\n", (long long)RDLoadWorkDone(),
                         (long long)RDLoadWorkBudget(), RDLoadRefused() ? "; refused: " : "", RDLoadRefusal(),
                         io.Aborting ? "; failed: " : "", reason.c_str());
        if (meter)
            for (int k = 0; k < int(TRDLoadWork::Count); ++k)
                if (const int64_t units = RDLoadWorkOf(TRDLoadWork(k)))
                    std::fprintf(stderr, "  %-17s %lld\n", RDLoadWorkName(TRDLoadWork(k)), (long long)units);
        report();
    }
    return loaded ? 0 : 1;
}
