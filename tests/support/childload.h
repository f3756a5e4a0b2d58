#pragma once
// A file loaded through the input/output component in a process of its own,
// forked from the test's (the library as its start-up left it), inside a load
// scope of its own: how the load ended, its processor time, its peak memory
// above what the child held before it, and the meter's priced work. The
// bounds of a load hold in an optimised build: 2 s of processor time and
// 300 MB.

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/view/rododuzview.h"
#include "tests/support/processfigures.h"
#include "tests/support/testsupport.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tess::test {

struct ChildLoad {
    bool Reported = false, Loaded = false;
    char Reason[200] = {};
    double Seconds = 0;    // processor time of the load
    int64_t PeakBytes = 0; // above what the child held before it
    int64_t Work = 0;      // priced units (nanoseconds) the meter counted
    int32_t Width = 0, Height = 0;
    int Layers = 0; // of the view, when loaded into one
    // Measured in the child after the load: the machine's pace (processor time
    // of the reference work, inflation as the price test's, over its price),
    // and past the bound of time what first touching its peak of fresh memory
    // costs the machine.
    MachineCharge Charge;
    // The load's time over its price, at the machine's pace.
    double PricedRatio() const {
        return Work > 0 && Charge.Pace > 0 ? Seconds / (double(Work) * 1e-9) / Charge.Pace : 0;
    }
};

// Path loaded into Io in a load scope of its own, in a child, measured into R:
// what the parent left free is given back first, so that the load's memory
// shows as the child's growth, and the peak starts again from the present.
inline void MeasureLoad(TRododUzIO& Io, const std::string& Path, double ClockScale, ChildLoad& R) {
    malloc_trim(0);
    ResetPeak();
    const int64_t before = StatusBytes("VmRSS");
    RDSetLoadClockScale(ClockScale);
    const double start = ProcessSeconds();
    {
        TRDLoadScope load;
        Io.LoadFromFile(std::wstring(Path.begin(), Path.end()));
        R.Work = RDLoadWorkDone();
    }
    R.Seconds = ProcessSeconds() - start;
    R.PeakBytes = std::max<int64_t>(0, StatusBytes("VmHWM") - before);
    R.Loaded = !Io.Aborting;
    R.Width = Io.GetRDBitmap()->GetWidth();
    R.Height = Io.GetRDBitmap()->GetHeight();
    std::snprintf(R.Reason, sizeof R.Reason, "%s", Io.GetLoadFailReason().c_str());
    R.Reported = true;
}

namespace detail {

inline ChildLoad LoadHere(const std::string& Path, bool LayeredView, const std::string& WarmUp, double ClockScale,
                          int32_t Index) {
    // A small file of the same kind first: the pages of the library's own
    // state that a load writes are the test process's until then, and each
    // costs a copy the first time.
    if (!WarmUp.empty()) {
        TRododUzIO io(nullptr);
        io.LoadFromFile(std::wstring(WarmUp.begin(), WarmUp.end()));
    }
    ChildLoad r;
    std::unique_ptr<TRododUzView> view;
    std::unique_ptr<TRododUzIO> own;
    TRododUzIO* io = nullptr;
    if (LayeredView) {
        view = std::make_unique<TRododUzView>(nullptr);
        io = view->GetIO();
        io->Params->PSD_LOADLAYERS = true;
    } else {
        own = std::make_unique<TRododUzIO>(nullptr);
        io = own.get();
    }
    if (Index >= 0) io->Params->SetImageIndex(Index);
    MeasureLoad(*io, Path, ClockScale, r);
    if (view) r.Layers = view->LayersCount();
    // The price of fresh pages is measured only for a load past the bound of time.
    r.Charge = r.Seconds > 2.0 ? MeasureMachineCharge(r.PeakBytes) : MachineCharge{0, Pace()};
    return r;
}

} // namespace detail

// Path loaded once in a child (LayeredView: into a view that keeps a layered
// file's layers, as a caller of layers loads it), after WarmUp when one is named;
// the meter reads its processor time ClockScale times as long (a slower machine);
// Index, when not negative, picks the file's image (a page, or a GIF's frames up to it).
inline ChildLoad LoadInChild(const std::string& Path, bool LayeredView = false, const std::string& WarmUp = {},
                             double ClockScale = 1.0, int32_t Index = -1) {
    size_t bytes = 0;
    ReferenceDeflated(bytes); // made before the fork: the child only inflates it
    return RunInChild<ChildLoad>([&] { return detail::LoadHere(Path, LayeredView, WarmUp, ClockScale, Index); });
}

// The processor time an outside decoder spends on one run of CommandLine (its
// own and its children's), the best of Runs: the yardstick a load is held to.
inline double ToolSeconds(const std::string& CommandLine, int Runs = 1) {
    double best = -1;
    for (int run = 0; run < Runs; ++run) {
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        if (RunCommand(CommandLine + " >/dev/null 2>&1").ExitCode != 0) return -1;
        getrusage(RUSAGE_CHILDREN, &after);
        const auto seconds = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) * 1e-6; };
        const double spent =
            seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
        if (best < 0 || spent < best) best = spent;
    }
    return best;
}

// Where a valid file's load stands against its yardstick: what a reference
// decoder spends on it, half as much again and a second. Empty when within.
inline std::string PastReference(const ChildLoad& R, double ToolSeconds) {
    if (!R.Reported) return "the child died";
    if (!R.Loaded) return std::string("refused: ") + R.Reason;
    if (kOptimised && R.Seconds > 1.5 * ToolSeconds + 1.0)
        return "past 1.5 times the reference decoder's " + std::to_string(ToolSeconds) + " s and a second";
    return {};
}

// What is wrong with a load's bounds; empty when nothing is. Times are
// judged only where the bounds hold. A load's time beside its priced work is
// judged by the price test, kind by kind: a load of one odd file is mostly
// fresh memory or start-up, whose cost on a busy shared machine varies many
// times over.
inline std::string LoadBoundsFault(const ChildLoad& R) {
    if (!R.Reported) return "the child died";
    if (!R.Loaded && R.Reason[0] == 0) return "refused without a reason";
    if (!kOptimised) return {};
    if (R.Charge.Judged(R.Seconds) > 2.0) return "past 2 s of processor time";
    if (R.PeakBytes > (int64_t(300) << 20)) return "past 300 MB";
    return {};
}

// The load in a child Runs times, with the time of the run nearest its price
// (and the machine's pace in it) and the highest peak: the work is the same
// each run, and a shared machine slows a run now and then, each kind of work
// not alike.
inline ChildLoad LoadInChildBestOf(const std::string& Path, const std::string& WarmUp = {}, bool LayeredView = false,
                                   int Runs = 3) {
    ChildLoad best = LoadInChild(Path, LayeredView, WarmUp);
    for (int run = 1; run < Runs; ++run) {
        const ChildLoad again = LoadInChild(Path, LayeredView, WarmUp);
        if (!again.Reported) continue;
        if (!best.Reported) {
            best = again;
            continue;
        }
        if (again.PricedRatio() < best.PricedRatio()) {
            best.Seconds = again.Seconds;
            best.Charge = again.Charge;
        }
        best.PeakBytes = std::max(best.PeakBytes, again.PeakBytes);
    }
    return best;
}

// A line that tells what the load did.
inline std::string Figures(const ChildLoad& R) {
    std::ostringstream o;
    o.precision(3);
    o << (R.Loaded ? "loaded" : "refused") << " in " << R.Seconds << " s, " << (R.PeakBytes >> 20) << " MB, "
      << double(R.Work) * 1e-9 << " s priced (" << R.PricedRatio() << " times at the machine's pace " << R.Charge.Pace
      << ")";
    if (R.Charge.FreshSeconds > 0) o << ", fresh pages " << R.Charge.FreshSeconds << " s";
    if (!R.Loaded) o << " (" << R.Reason << ")";
    return o.str();
}

} // namespace tess::test
