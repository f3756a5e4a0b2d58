// A drawing of many small objects loaded in a fresh process, into a plain
// image and into a vector view: 200,000 boxes of random places, sizes and
// colours (about 2 MB), as the load program runs them. "cpu_seconds" is the
// program's processor time, "peak_MB" its peak; the goal is under a second
// ("goal_met" 1). Beside them, the same stream read in this process into a
// view, per object. One large bitmap object into a plain image, whole and
// drawn.

#include "bench/benchrawfile.h"
#include "bench/benchtools.h"
#include "imaging/core/streams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"
#include "tests/support/repeatshapes.h"
#include "tests/support/sizebombs.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tess;

constexpr int kBoxes = 200000, kWidth = 4000, kHeight = 3000;
constexpr double kGoalSeconds = 1;

// An RDV stream of Count boxes of 2 to 40 pixels, each of its own colours,
// spread over Width x Height.
std::string ManyBoxes(int Count, int Width, int Height) {
    std::mt19937 rng(17);
    std::vector<TRDVectObject> boxes(static_cast<size_t>(Count));
    for (TRDVectObject& o : boxes) {
        o.Kind = vokBox;
        o.BrushStyle = bsSolid;
        o.X1 = int32_t(rng() % uint32_t(Width - 40)), o.Y1 = int32_t(rng() % uint32_t(Height - 40));
        o.X2 = o.X1 + 2 + int32_t(rng() % 38), o.Y2 = o.Y1 + 2 + int32_t(rng() % 38);
        o.PenColor = TColor(rng() & 0xFFFFFF), o.BrushColor = TColor(rng() & 0xFFFFFF);
    }
    const test::bombs::Bytes file = test::bombs::ObjectsFile(boxes);
    return std::string(file.begin(), file.end());
}

const std::string& ManyBoxesFile() {
    static const std::string path = [] {
        const std::string p = bench::Folder() + "/boxes.rdv", bytes = ManyBoxes(kBoxes, kWidth, kHeight);
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return p;
    }();
    return path;
}

// The load program beside this benchmark.
std::string LoadProgram() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return ExtractFilePath(std::string(exe, n > 0 ? size_t(n) : 0)) + "tess_loadimage";
}

// The load program on the file, into an image (0) or a vector view (1): its
// processor time, best of the rounds, and its peak.
void BM_ManyBoxesLoad(benchmark::State& State) {
    const bool view = State.range(0) == 1;
    State.SetLabel(view ? "into a vector view" : "into an image");
    const std::string loader = LoadProgram(), peak = bench::Folder() + "/peak.txt";
    std::vector<std::string> args = {loader, "--peak", peak};
    if (view) args.push_back("--view");
    args.push_back(ManyBoxesFile());
    double best = -1, peakMB = 0;
    for (auto _ : State) {
        const double s = bench::ChildSeconds(args);
        if (s < 0) return State.SkipWithError("the load program failed");
        best = best < 0 ? s : std::min(best, s);
        std::ifstream in(peak);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmHWM:", 0) == 0) peakMB = std::max(peakMB, std::atof(line.c_str() + 6) / 1024);
    }
    State.counters["cpu_seconds"] = best;
    State.counters["peak_MB"] = peakMB;
    State.counters["goal_met"] = best < kGoalSeconds;
}
BENCHMARK(BM_ManyBoxesLoad)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// The stream read into a view in this process, the view's objects replaced
// each round.
void BM_ManyBoxesReadIntoView(benchmark::State& State) {
    RDInitialize();
    {
        const std::string bytes = ManyBoxes(kBoxes, kWidth, kHeight);
        TRododUzVect view(nullptr);
        view.SetLegacyBitmap(false);
        for (auto _ : State) {
            TRDMemStream s(bytes.data(), int64_t(bytes.size()));
            if (!view.LoadFromStreamRDV(&s)) return State.SkipWithError("not read");
        }
        State.counters["ns_per_object"] = benchmark::Counter(
            double(kBoxes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
    RDFinalize();
}
BENCHMARK(BM_ManyBoxesReadIntoView)->Unit(benchmark::kMillisecond)->MinTime(1);

// One bitmap object of 3000 x 3000 loaded into a plain image in this process:
// over the whole picture at its own size, where it becomes the picture (0),
// and moved a pixel, where it is drawn onto a picture made for it (1).
void BM_BitmapObjectIntoImage(benchmark::State& State) {
    constexpr int kSide = 3000;
    const bool moved = State.range(0) == 1;
    State.SetLabel(moved ? "drawn" : "covering");
    RDInitialize();
    {
        const std::string path = bench::Folder() + (moved ? "/moved.rdv" : "/covering.rdv");
        {
            TRododUzVect writer(nullptr);
            TRDBitmap picture(kSide, kSide, rd24RGB);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) picture.SetPixel24(x, y, TRGB{uint8_t(x), uint8_t(y), 90});
            TRDVectObject o = test::shapes::BitmapObject(-1, kSide);
            if (moved) o.X1 += 1, o.X2 += 1;
            writer.SetObjBitmap(writer.AddObjectRecord(o), &picture);
            TFileStream out(path, fmCreate);
            writer.SaveToStreamRDV(&out);
        }
        TRododUzIO io(nullptr);
        for (auto _ : State) {
            io.LoadFromFile(UTF8Decode(path));
            if (io.Aborting) return State.SkipWithError("not loaded");
        }
    }
    RDFinalize();
}
BENCHMARK(BM_BitmapObjectIntoImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace
