// The load table: every container that repeats a structure, in every shape
// that cost its reader more than its file (many tiny, many just under the data
// floor, padded after the end, deflated raw, one picture referenced many
// times, deep chains), at 1.5 MB. Each file loads in a process of its own
// (forked from this one, as the library stands after its start-up), once
// whole and once for its parameters; each must end loaded or refused with a
// reason, with no exception out of the load, within 2 s of processor time and
// 300 MB, and 10 ns and 6 bytes more a pixel of the pictures the load holds
// (each paid by its data, as the library's own files of many pictures); the
// structure repeated 4 times as often must cost at most 4 times as much in the
// load meter's priced units; and no load may take much longer than its priced
// work stands for. The bounds hold in an optimised build: elsewhere the files
// are smaller and only how each load ends is judged.

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/view/rododuzview.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/processfigures.h"
#include "tests/support/repeatshapes.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tess::test::shapes {
// The container's name in the test's parameter.
void PrintTo(Structure S, std::ostream* Out) { *Out << NameOf(S); }
} // namespace tess::test::shapes

namespace tess {
namespace {

using namespace test::shapes;

using test::kOptimised;
using test::kSanitized;
using test::ProcessSeconds;
using test::ResetPeak;
using test::StatusBytes;

// The bounds of a load, which hold in an optimised build; the sanitizers and
// an unoptimised build run the same loads several times slower and larger.
constexpr double kBoundSeconds = 2.0;
constexpr int64_t kBoundBytes = int64_t(300) << 20;
// What a pixel the load holds adds to the bounds.
constexpr double kBoundSecondsPerPixel = 10e-9;
constexpr int64_t kBoundBytesPerPixel = 6;
// A step is stopped (its child killed) past this much processor time: past
// the bound of the most pixels a load holds in an optimised build, a hang in the others.
constexpr rlim_t kGuardSeconds =
    kOptimised ? rlim_t(kBoundSeconds + kBoundSecondsPerPixel * double(RDDefaultMaxImagePixels)) + 1 : 60;
// Time of a load past what its priced work stands for (twice over, for a busy
// machine): work below the meter that no unit counts.
constexpr double kUnpricedSeconds = 1.0;
// Growth below a millisecond's work (at the meter's prices) is no measure of a
// reader's growth.
constexpr int64_t kNoiseUnits = 1'000'000;
// The larger file of each cell; the smaller holds a quarter of its structures.
// Unoptimised builds take smaller files, to keep to their time.
constexpr size_t kFileBytes = kOptimised ? size_t(3) << 19 : size_t(3) << 15;

// Cells that fail until their readers are mended, "structure / shape", with
// what they cost today (optimised, whole file, on a loaded machine). A cell
// here that passes is reported, not failed: take it off the list. None today.
const std::set<std::string> kAwaitingReaders = {};

// What a load in a child ended with: one step (a load, or a parameter read).
struct StepOutcome {
    bool Ran = false;
    bool Loaded = false;
    bool Threw = false;
    char Reason[200] = {};
    int64_t Work = 0, Budget = 0;
    int64_t Pixels = 0; // of the pictures the load held at its end
    double Seconds = 0;
    int64_t PeakBytes = 0;
    // Measured in the child only for a step past a bound of time: what its
    // peak of fresh pages costs the machine now, and the machine's pace.
    test::MachineCharge Charge;
    double JudgedSeconds() const { return Charge.Judged(Seconds); }
};
struct ChildOutcome {
    StepOutcome Load, Params;
};

// The meter's prices stand for nanoseconds: time far past them is work it does not see.
double PricedSeconds(const StepOutcome& S) { return 2e-9 * double(S.Work) + kUnpricedSeconds; }

void SetReason(StepOutcome& S, const std::string& Reason) {
    std::snprintf(S.Reason, sizeof S.Reason, "%s", Reason.c_str());
}

// One step in a meter of its own, so that its priced work can be read before it closes.
template <class F>
void MeasuredStep(StepOutcome& S, F&& Step) {
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    rlimit guard{};
    getrlimit(RLIMIT_CPU, &guard);
    guard.rlim_cur = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1) + kGuardSeconds;
    setrlimit(RLIMIT_CPU, &guard);
    ResetPeak();
    const int64_t before = StatusBytes("VmRSS");
    const double start = ProcessSeconds();
    {
        TRDLoadScope meter;
        try {
            Step(S);
        } catch (const std::exception& e) {
            S.Threw = true;
            SetReason(S, std::string("threw: ") + e.what());
        } catch (...) {
            S.Threw = true;
            SetReason(S, "threw");
        }
        S.Work = RDLoadWorkDone();
        S.Budget = RDLoadWorkBudget();
        S.Pixels = RDLoadHeldPixels();
    }
    S.Seconds = ProcessSeconds() - start;
    S.PeakBytes = std::max<int64_t>(0, StatusBytes("VmHWM") - before);
    if (S.Seconds > std::min(kBoundSeconds, PricedSeconds(S))) {
        guard.rlim_cur = guard.rlim_max; // the measures are not the step's
        setrlimit(RLIMIT_CPU, &guard);
        S.Charge = test::MeasureMachineCharge(S.PeakBytes);
    }
    S.Ran = true;
}

std::string FailReasonOf(TRododUzIO& Io) {
    return !Io.GetObjectsFailReason().empty() ? Io.GetObjectsFailReason() : Io.GetLoadFailReason();
}

// The load the component's caller makes: into a layered view for layers,
// the frame or page asked, the camera previews asked for.
void LoadAsCaller(const std::string& Path, const Built& How, ChildOutcome& Out) {
    const std::wstring name(Path.begin(), Path.end());
    const bool movie = std::string(How.Extension) == ".avi";
    const Loader loader = LoaderFor(How);
    TRododUzIO* io = loader.IO;
    int32_t frames = 0;
    if (movie) {
        frames = io->OpenAVIFile(name);
        if (frames <= 0) {
            Out.Load.Ran = true;
            SetReason(Out.Load, "no frames: " + FailReasonOf(*io));
        }
    } else if (How.Index >= 0) {
        io->Params->SetImageIndex(How.Index);
    }
    if (!movie || frames > 0)
        MeasuredStep(Out.Load, [&](StepOutcome& S) {
            if (movie) io->LoadFromAVI(frames - 1);
            else io->LoadFromFile(name);
            S.Loaded = !io->Aborting && !io->GetRDBitmap()->IsEmpty();
            SetReason(S, FailReasonOf(*io));
        });
    if (movie) io->CloseAVIFile();
    MeasuredStep(Out.Params, [&](StepOutcome& S) {
        TRododUzIO reader(nullptr);
        reader.Params->RAW_GETEXIFTHUMBNAIL = How.Previews;
        reader.Params->JPEG_GETEXIFTHUMBNAIL = true;
        reader.ReadParamsFromFile(name);
        S.Loaded = !reader.Aborting;
        SetReason(S, FailReasonOf(reader));
    });
}

struct ChildRun {
    ChildOutcome Out;
    bool Reported = false;
    int Signal = 0;
    double Seconds = 0; // the whole child's processor time
};

// Runs the loads of each file in a child of its own, a few at a time.
std::vector<ChildRun> RunChildren(const std::vector<std::pair<std::string, Built>>& Files) {
    std::vector<ChildRun> runs(Files.size());
    const size_t most = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 3);
    std::map<pid_t, std::pair<size_t, int>> running; // pid -> file, pipe
    size_t next = 0;
    auto reap = [&] {
        int status = 0;
        rusage usage{};
        const pid_t pid = wait4(-1, &status, 0, &usage);
        if (pid < 0 && errno != EINTR) {
            // No child left to wait for: those still listed report nothing.
            for (const auto& [child, started] : running) close(started.second);
            running.clear();
            return;
        }
        if (running.count(pid) == 0) return; // interrupted, or a child of another part of the test
        const auto [file, fd] = running.at(pid);
        running.erase(pid);
        ChildRun& r = runs[file];
        r.Reported = read(fd, &r.Out, sizeof r.Out) == ssize_t(sizeof r.Out);
        close(fd);
        r.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        auto seconds = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) * 1e-6; };
        r.Seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    };
    while (next < Files.size() || !running.empty()) {
        if (next < Files.size() && running.size() < most) {
            int fds[2];
            // Past a failure to start one, the rest report nothing; those started are still waited for.
            if (pipe(fds) != 0) {
                next = Files.size();
                continue;
            }
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                // A load past its bound is stopped soon after it, not waited for
                // (each step sets its own limit), nor let take the machine's memory.
                if (!kSanitized) {
                    const rlim_t room = rlim_t(StatusBytes("VmSize")) + (rlim_t(3) << 30);
                    rlimit memory{room, room};
                    setrlimit(RLIMIT_AS, &memory);
                }
                ChildOutcome out;
                LoadAsCaller(Files[next].first, Files[next].second, out);
                if (write(fds[1], &out, sizeof out) != ssize_t(sizeof out)) _exit(3);
                _exit(0);
            }
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                next = Files.size();
                continue;
            }
            running[pid] = {next++, fds[0]};
        } else {
            reap();
        }
    }
    return runs;
}

struct Cell {
    Shape S;
    size_t Count;
    std::string Small, Large; // the files: a quarter of the count, and the count
    Built How;
};

std::string Figures(const ChildRun& R) {
    std::ostringstream o;
    if (R.Signal) o << "killed by signal " << R.Signal << " after " << R.Seconds << " s";
    else if (!R.Reported) o << "no report";
    const StepOutcome& l = R.Out.Load;
    if (!l.Ran) return o.str();
    o.precision(3);
    o << (l.Threw    ? "threw"
          : l.Loaded ? "loaded"
                     : "refused")
      << " in " << l.Seconds << " s, " << l.PeakBytes / (1 << 20) << " MB, " << double(l.Work) / 1e6 << " M of "
      << l.Budget / 1000000 << " M units";
    if (!l.Loaded) o << " (" << l.Reason << ")";
    if (l.Charge.Pace > 0)
        o << " (fresh pages " << l.Charge.FreshSeconds << " s, the machine's pace " << l.Charge.Pace << ")";
    const StepOutcome& p = R.Out.Params;
    if (p.Ran)
        o << "; parameters " << (p.Threw ? "threw" : "read") << " in " << p.Seconds << " s, " << p.PeakBytes / (1 << 20)
          << " MB, " << double(p.Work) / 1e6 << " M units";
    return o.str();
}

// What is wrong with one step's end; empty when nothing is.
std::string StepFault(const StepOutcome& S, bool Load) {
    if (!S.Ran) return "did not run";
    if (S.Threw) return std::string("an exception left the ") + (Load ? "load" : "parameter read");
    if (Load && !S.Loaded && S.Reason[0] == 0) return "refused without a reason";
    if (kOptimised && S.JudgedSeconds() > kBoundSeconds + kBoundSecondsPerPixel * double(S.Pixels))
        return "past 2 s and 10 ns a pixel held of processor time";
    if (kOptimised && S.PeakBytes > kBoundBytes + kBoundBytesPerPixel * S.Pixels)
        return "past 300 MB and 6 bytes a pixel held";
    if (kOptimised && S.JudgedSeconds() > PricedSeconds(S)) return "processor time the meter does not price";
    if (std::strcmp(S.Reason, "out of memory") == 0) return "ran out of memory";
    return {};
}

std::vector<std::string> Faults(const ChildRun& Small, const ChildRun& Large) {
    std::vector<std::string> faults;
    for (const ChildRun* r : {&Small, &Large}) {
        const char* which = r == &Small ? "quarter: " : "whole: ";
        if (r->Signal == SIGXCPU) {
            faults.push_back(std::string(which) + "stopped past " + std::to_string(kGuardSeconds) +
                             " s of processor time in a step");
            continue;
        }
        if (r->Signal || !r->Reported) {
            faults.push_back(std::string(which) + "the child died (signal " + std::to_string(r->Signal) + ")");
            continue;
        }
        for (bool load : {true, false})
            if (std::string f = StepFault(load ? r->Out.Load : r->Out.Params, load); !f.empty())
                faults.push_back(which + f);
    }
    // Four times the structures cost at most four times as much (give or take
    // a part in 16: the buffered stream pays a whole block for a jump, and a
    // millisecond's work: a quarter may stop at a cheaper rule than the whole
    // passes, as a movie's frames refused by their bytes before their runs
    // are read), where
    // both end alike: a quarter refused by its data may cost little beside
    // the whole that its data pays for. Measured at full size only: in small
    // files the blocks' share distorts it.
    if (!faults.empty() || !kOptimised) return faults;
    for (bool load : {true, false}) {
        const StepOutcome& s = load ? Small.Out.Load : Small.Out.Params;
        const StepOutcome& l = load ? Large.Out.Load : Large.Out.Params;
        if (!s.Loaded && l.Loaded) continue;
        if (l.Work > 4 * s.Work + s.Work / 16 + kNoiseUnits)
            faults.push_back(std::string(load ? "load" : "parameter read") + " work grew " +
                             std::to_string(double(l.Work) / double(std::max<int64_t>(s.Work, 1))) +
                             " times for 4 times the structures");
        // Work the meter does not see shows in processor time; loose, for a loaded machine.
        if (l.Seconds > 8 * std::max(s.Seconds, 0.1))
            faults.push_back(std::string(load ? "load" : "parameter read") + " time grew from " +
                             std::to_string(s.Seconds) + " s to " + std::to_string(l.Seconds) +
                             " s for 4 times the structures");
    }
    return faults;
}

// Times a cell at fault is run again before its faults count.
constexpr int kRetries = 2;

// Run takes Again's times where they are shorter: the work is the same each run.
void KeepFastest(ChildRun& Run, const ChildRun& Again) {
    if (!Again.Reported || Again.Signal) return;
    if (!Run.Reported || Run.Signal) {
        Run = Again;
        return;
    }
    for (bool load : {true, false}) {
        StepOutcome& s = load ? Run.Out.Load : Run.Out.Params;
        const StepOutcome& a = load ? Again.Out.Load : Again.Out.Params;
        if (s.Ran && a.Ran) s.Seconds = std::min(s.Seconds, a.Seconds);
    }
}

class LoadTable : public ::testing::TestWithParam<Structure> {
protected:
    void SetUp() override {
        RDInitialize();
        // The shapes were made for the data rules past this floor: under the
        // default one, pictures just under it would pass four at a time.
        RDSetDataFloorBytes(test::kDataRuleFloor);
    }
    void TearDown() override { RDFinalize(); }
};

TEST_P(LoadTable, EveryShapeEndsWithinItsBoundsAndGrowsNoFasterThanItsStructures) {
    const Structure structure = GetParam();
    test::TempDir dir;
    std::vector<Cell> cells;
    std::vector<std::pair<std::string, Built>> files;
    for (int s = 0; s < int(Shape::Count); ++s) {
        const Shape shape = Shape(s);
        if (!Applies(structure, shape)) continue;
        // Exactly four times the quarter's structures, within a format's own limit.
        const size_t quarter =
            std::max<size_t>(Build(structure, shape, CountNear(structure, shape, kFileBytes)).Count / 4, 1);
        Cell c{shape, 4 * quarter, {}, {}, {}};
        c.How = Build(structure, shape, c.Count);
        const Built small = Build(structure, shape, quarter);
        const std::string base = dir / (std::to_string(s) + "-");
        c.Small = base + "quarter" + small.Extension;
        c.Large = base + "whole" + c.How.Extension;
        test::WriteFile(c.Small, small.File);
        test::WriteFile(c.Large, c.How.File);
        files.push_back({c.Small, small});
        files.push_back({c.Large, c.How});
        cells.push_back(std::move(c));
    }
    ASSERT_FALSE(cells.empty());
    std::vector<ChildRun> runs = RunChildren(files);
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        const std::string name = std::string(NameOf(structure)) + " / " + NameOf(c.S);
        ChildRun &small = runs[2 * i], &large = runs[2 * i + 1];
        std::vector<std::string> faults = Faults(small, large);
        // Processor time on a shared machine takes in the host's own stalls:
        // a cell at fault runs again, and each step keeps its fastest time.
        for (int again = 0; again < kRetries && !faults.empty(); ++again) {
            const std::vector<ChildRun> more = RunChildren({files[2 * i], files[2 * i + 1]});
            KeepFastest(small, more[0]);
            KeepFastest(large, more[1]);
            faults = Faults(small, large);
        }
        std::ostringstream line;
        line << name << ": " << c.Count << " in " << c.How.File.size() / 1024 << " KB: " << Figures(large)
             << " | a quarter: " << Figures(small);
        const bool awaited = kAwaitingReaders.count(name) > 0;
        std::printf("[ table    ] %s%s\n", line.str().c_str(),
                    faults.empty() ? (awaited ? " [passes now: off the awaited list]" : "")
                                   : (awaited ? " [awaited]" : ""));
        if (awaited) continue;
        for (const std::string& f : faults) ADD_FAILURE() << name << ": " << f << "\n  " << line.str();
    }
}

// What the fuzz target found, timed as the table times its cells: run with
// --gtest_also_run_disabled_tests and SHAPES_FUZZ_INPUTS naming a folder of
// its inputs (crash-*, oom-*, timeout-*).
class LoadReplay : public ::testing::Test {
protected:
    void SetUp() override {
        RDInitialize();
        RDSetDataFloorBytes(test::kDataRuleFloor); // as the load table's
    }
    void TearDown() override { RDFinalize(); }
};

// Each input of Folder built as the fuzz target builds it, loaded in a child:
// its line, and what is wrong with its end (empty when nothing is).
std::vector<std::pair<std::string, std::string>> Replay(const std::string& Folder) {
    test::TempDir dir;
    std::vector<std::pair<std::string, Built>> files;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
        const std::string input = test::ReadFile(entry.path().string());
        Built b = FromBytes(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        if (b.File.empty()) continue;
        const std::string path = dir / (entry.path().filename().string() + b.Extension);
        test::WriteFile(path, b.File);
        names.push_back(entry.path().filename().string() + ": " + NameOf(b.Container) + " / " + NameOf(b.Form) + ", " +
                        std::to_string(b.Count) + " in " + std::to_string(b.File.size() / 1024) + " KB");
        files.push_back({path, std::move(b)});
    }
    std::vector<ChildRun> runs = RunChildren(files);
    std::vector<std::pair<std::string, std::string>> out;
    auto faultOf = [](const ChildRun& R) {
        std::string fault = R.Signal || !R.Reported ? "the child died" : StepFault(R.Out.Load, true);
        return fault.empty() ? StepFault(R.Out.Params, false) : fault;
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        std::string fault = faultOf(runs[i]);
        // As in the table: an input at fault runs again, each step keeping its fastest time.
        for (int again = 0; again < kRetries && !fault.empty(); ++again) {
            KeepFastest(runs[i], RunChildren({files[i]})[0]);
            fault = faultOf(runs[i]);
        }
        std::printf("[ replay   ] %s: %s%s\n", names[i].c_str(), Figures(runs[i]).c_str(),
                    fault.empty() ? "" : (" [" + fault + "]").c_str());
        out.push_back({names[i], fault});
    }
    return out;
}

TEST_F(LoadReplay, DISABLED_FuzzInputsEndWithinTheirBounds) {
    const char* inputs = std::getenv("SHAPES_FUZZ_INPUTS");
    if (!inputs) GTEST_SKIP() << "SHAPES_FUZZ_INPUTS names no folder";
    Replay(inputs);
}

// The target's seeds, and what it found that was mended since, end within the
// bounds as the fuzzer builds them (which the bounds hold for: optimised).
TEST_F(LoadReplay, TheFuzzTargetsSeedsAndMendedFindsEndWithinTheirBounds) {
    if (!kOptimised) GTEST_SKIP() << "the bounds hold in an optimised build";
    for (const auto& [name, fault] : Replay(TESS_TEST_DATA "/../fuzz/corpus/shapes")) {
        // A seed of a cell awaiting its reader is reported, as the table reports the cell.
        bool awaited = false;
        for (const std::string& cell : kAwaitingReaders)
            awaited = awaited || name.find(": " + cell + ",") != std::string::npos;
        if (!awaited) {
            EXPECT_EQ(fault, "") << name;
        }
    }
}

// A layered PSD read into a view holds each layer once: the view's copy, not
// the reader's beside it (eight layers of 2000 x 2000, 128 MB at the most,
// peaked at 200 MB; 110 MB now).
TEST_F(LoadReplay, APsdsLayersAreHeldOnceInTheView) {
    if (!kOptimised) GTEST_SKIP() << "peaks are measured in an optimised build";
    RDSetDataFloorBytes(RDDefaultDataFloorBytes); // eight layers of 16 MB, within it
    test::TempDir dir;
    Knobs k;
    k.Side = 2000;
    Built b = Build(Structure::PsdLayers, Shape::PaddedAfterEnd, 8, k);
    const std::string path = dir / ("layers" + std::string(b.Extension));
    test::WriteFile(path, b.File);
    const std::vector<ChildRun> runs = RunChildren({{path, std::move(b)}});
    ASSERT_EQ(runs.size(), 1u);
    const StepOutcome& load = runs[0].Out.Load;
    ASSERT_TRUE(load.Loaded) << Figures(runs[0]);
    const int64_t layers = int64_t(8) * 2000 * 2000 * 4;
    EXPECT_LT(load.PeakBytes, layers + layers / 5) << Figures(runs[0]);
}

std::vector<Structure> AllStructures() {
    std::vector<Structure> all;
    for (int s = 0; s < int(Structure::Count); ++s) all.push_back(Structure(s));
    return all;
}

INSTANTIATE_TEST_SUITE_P(Containers, LoadTable, ::testing::ValuesIn(AllStructures()), [](const auto& Info) {
    std::string name;
    for (char c : std::string(NameOf(Info.param)))
        if (std::isalnum(uint8_t(c))) name += c;
    return name;
});

} // namespace
} // namespace tess
