// Size bombs against the readers' data rule: each bomb (a few hundred bytes
// declaring 22000 x 22000 pixels, just under the pixel limit) loaded through
// the component in a fresh process, with its wall-clock time and its peak
// resident memory as counters; and a valid 24-megapixel picture of each of the
// same formats, which must still load. The goal: every bomb loads or fails in
// under 2 s with a peak under 300 MB ("seconds" and "peak_MB"; "goal_met" 1).

#include "bench/benchrawfile.h"
#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/sysutils.h"
#include "tests/support/sizebombs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace tess;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kBombSide = 22000;
constexpr double kGoalSeconds = 2, kGoalPeakMB = 300;

struct TLoad {
    bool Ran = false, Loaded = false;
    double Seconds = 0;
    double PeakMB = 0;
};

// The load program beside this benchmark, on one file, in a process of its own.
TLoad LoadInOwnProcess(const std::string& File, int32_t Index = -1) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string program = ExtractFilePath(std::string(exe, n > 0 ? size_t(n) : 0)) + "tess_loadimage";
    const std::string peak = bench::Folder() + "/bomb-peak.txt";
    std::vector<std::string> args = {program, "--peak", peak};
    if (Index >= 0) args.insert(args.end(), {"--index", std::to_string(Index)});
    args.push_back(File);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    TLoad load;
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return load;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return load;
    load.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    load.Ran = true;
    load.Loaded = WEXITSTATUS(status) == 0;
    std::ifstream in(peak);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) load.PeakMB = std::atof(line.c_str() + 6) / 1024;
    return load;
}

const char* Extension(int32_t FileType) {
    switch (FileType) {
    case 1: return ".tif";
    case 2: return ".gif";
    case 3: return ".jpg";
    case 5: return ".bmp";
    case 20: return ".crw";
    case 24: return ".psd";
    default: return ".bin";
    }
}

// Loads File in a fresh process each round and reports the worst time and
// memory against the goal.
void ReportWorstLoad(benchmark::State& State, const std::string& File, int32_t Index = -1) {
    TLoad worst;
    for (auto _ : State) {
        const TLoad load = LoadInOwnProcess(File, Index);
        if (!load.Ran) return State.SkipWithError("the load program did not run");
        worst.Seconds = std::max(worst.Seconds, load.Seconds);
        worst.PeakMB = std::max(worst.PeakMB, load.PeakMB);
        worst.Loaded = load.Loaded;
    }
    State.counters["seconds"] = worst.Seconds;
    State.counters["peak_MB"] = worst.PeakMB;
    State.counters["loaded"] = worst.Loaded;
    State.counters["goal_met"] = worst.Seconds < kGoalSeconds && worst.PeakMB < kGoalPeakMB;
}

void BM_SizeBombLoad(benchmark::State& State) {
    RDInitialize();
    const auto bombs = test::bombs::AllBombs(kBombSide);
    const auto& bomb = bombs[size_t(State.range(0))];
    State.SetLabel(bomb.Name);
    const std::string file = bench::Folder() + "/bomb" + std::to_string(State.range(0)) + Extension(bomb.FileType);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bomb.File.data()), std::streamsize(bomb.File.size()));
    ReportWorstLoad(State, file);
}
BENCHMARK(BM_SizeBombLoad)->DenseRange(0, 15)->Iterations(1)->Unit(benchmark::kMillisecond);

// Containers of many cheap pictures, their last one asked (a movie's last
// frame composed from all the frames before it).
void BM_ContainerBombLoad(benchmark::State& State) {
    RDInitialize();
    namespace bombs = test::bombs;
    struct TCase {
        const char* Name;
        bombs::Bytes File;
        const char* Extension;
        int32_t Index;
    };
    const std::vector<TCase> cases = {
        {"TIFF, 300 pages of 4000 x 4000", bombs::TiffOfPages(4000, 4000, 300), ".tif", 299},
        {"DCX, 1023 pages of 4000 x 4000", bombs::DcxOfPages(4000, 4000, 1023, 4000 * 500 / 63 + 1), ".dcx", 1022},
        {"ICO, 4000 PNG entries of 4000 x 4000", bombs::IcoOfPngEntries(4000, bombs::PlainPng(4000, 4000)), ".ico",
         3999},
        {"AVI, 40000 run-length frames of 4000 x 4000",
         bombs::AviRle8(4000, 4000, std::vector<bombs::Bytes>(40000, bombs::Bytes{254, 0, 0, 1})), ".avi", -1},
    };
    const TCase& c = cases[size_t(State.range(0))];
    State.SetLabel(c.Name);
    const std::string file = bench::Folder() + "/container" + std::to_string(State.range(0)) + c.Extension;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.File.data()), std::streamsize(c.File.size()));
    ReportWorstLoad(State, file, c.Index);
}
BENCHMARK(BM_ContainerBombLoad)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

// A valid 24-megapixel picture of each bomb's format still loads.
void BM_Valid24MPLoad(benchmark::State& State) {
    RDInitialize();
    struct TCase {
        const char* Name;
        int32_t FileType;
        uint8_t TIFFCompression;
        bool RLE, Half; // Half: the file cut after half its rows
    } cases[] = {{"TIFF", 1, 0, false, false},    {"TIFF, LZW", 1, 5, false, false},
                 {"PSD", 24, 0, false, false},    {"JPEG", 3, 0, false, false},
                 {"BMP RLE8", 5, 0, true, false}, {"BMP, half its rows", 5, 0, false, true}};
    const TCase& c = cases[State.range(0)];
    State.SetLabel(c.Name);
    const std::string file = bench::Folder() + "/valid" + std::to_string(State.range(0)) + Extension(c.FileType);
    {
        TRododUzIO out(nullptr);
        TRDBitmap* b = out.GetRDBitmap();
        b->Allocate(6000, 4000, rd24RGB);
        for (int y = 0; y < 4000; ++y) {
            uint8_t* row = b->GetScanline(y);
            for (int x = 0; x < 6000 * 3; ++x) row[x] = uint8_t((x / 3 * 255 / 6000 + y / 16 + (x % 3) * 80) & 255);
        }
        out.Params->TIFF_COMPRESSION = c.TIFFCompression;
        if (c.RLE) {
            out.Params->BITSPERSAMPLE = 8, out.Params->SAMPLESPERPIXEL = 1;
            out.Params->BMP_COMPRESSION = 1;
        }
        out.SaveToFile(UTF8Decode(file));
        if (out.Aborting) return State.SkipWithError("the picture was not written");
    }
    if (c.Half) std::filesystem::resize_file(file, 54 + (std::filesystem::file_size(file) - 54) / 2);
    TLoad last;
    for (auto _ : State) last = LoadInOwnProcess(file);
    State.counters["seconds"] = last.Seconds;
    State.counters["peak_MB"] = last.PeakMB;
    State.counters["loaded"] = last.Loaded;
    if (!last.Loaded) State.SkipWithError("a valid picture did not load");
}
BENCHMARK(BM_Valid24MPLoad)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
