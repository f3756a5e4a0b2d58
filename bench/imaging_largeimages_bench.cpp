// Big pictures from the first touch: a 24-megapixel JPEG loaded through the
// input/output component in a fresh process and again in a warm one, beside
// djpeg writing the same picture to a file; the kernel resampler taking 24 and
// 96 megapixels to a quarter of each side, beside ImageMagick and libvips on
// one thread. Each benchmark times the reference tools in the same run and
// prints the ratio as a counter ("speed_vs_X" above 1 means we are faster).
// Ratios compare wall-clock time, the fastest run of each side, so that a busy
// machine's hiccups fall out; in a virtual machine much of the cost of new
// memory is the host's and shows in no processor time.
// A tool's own reading and writing is timed apart (a crop of the same picture)
// and taken off, so only its resampling is compared.

#include "bench/benchrawfile.h"
#include "bench/benchtools.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/resample.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/sysutils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <cstdio> // before the library header, which uses FILE
#include <jpeglib.h>

extern char** environ;

namespace {

using namespace tess;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct TRun {
    double Seconds = -1; // -1: the program could not run or failed
    double ProcessorSeconds = 0;
    long PageFaults = 0; // minor ones: new and mapped pages
};

double Elapsed(Clock::time_point Start) { return std::chrono::duration<double>(Clock::now() - Start).count(); }

// Runs a program to its end with its output discarded; Env adds variables.
TRun Spawn(const std::vector<std::string>& Args, const std::vector<std::string>& Env = {}) {
    std::vector<char*> argv;
    for (const auto& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> vars(Env);
    for (char** e = environ; *e; ++e) vars.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    TRun run;
    auto start = Clock::now();
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
    run.Seconds = Elapsed(start);
    run.ProcessorSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.PageFaults = usage.ru_minflt;
    return run;
}

// The fastest of a few runs: the tools' times without the machine's hiccups.
double Fastest(const std::vector<std::string>& Args, const std::vector<std::string>& Env = {}, int Runs = 3) {
    double best = -1;
    for (int i = 0; i < Runs; ++i) {
        double s = Spawn(Args, Env).Seconds;
        if (s < 0) return -1;
        best = best < 0 ? s : std::min(best, s);
    }
    return best;
}

std::string BenchFolder() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return ExtractFilePath(std::string(exe, n > 0 ? size_t(n) : 0));
}

const std::string& LoadProgram() {
    static const std::string path = BenchFolder() + "tess_loadimage";
    return path;
}

// The 24-megapixel photograph-like JPEG; empty when cjpeg is missing.
const std::string& Jpeg24MP() {
    static const std::string path = [] {
        return bench::PhotoJpeg(kWidth, kHeight, "large.jpg").empty() ? std::string() : bench::Folder() + "/large.jpg";
    }();
    return path;
}

// The peak resident memory the load program wrote, in KiB; 0 when unknown.
long PeakKiB(const std::string& File) {
    std::ifstream in(File);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void SetRatio(benchmark::State& State, const char* Name, double Theirs, double Ours) {
    if (Theirs > 0 && Ours > 0) {
        State.counters[std::string(Name) + "_ms"] = Theirs * 1000;
        State.counters[std::string("speed_vs_") + Name] = Theirs / Ours;
    }
}

void BM_JpegLoadCold24MP(benchmark::State& State) {
    const std::string& jpeg = Jpeg24MP();
    if (jpeg.empty()) return State.SkipWithError("cjpeg is not installed");
    const std::string out = bench::Folder() + "/djpeg.ppm";
    const std::string peakFile = bench::Folder() + "/peak.txt";
    TRun baseline = Spawn({LoadProgram(), "--peak", peakFile});
    long basePeak = PeakKiB(peakFile);
    double ours = 1e9, theirs = 1e9;
    long peak = 0;
    for (auto _ : State) {
        TRun a = Spawn({LoadProgram(), "--peak", peakFile, jpeg});
        peak = std::max(peak, PeakKiB(peakFile));
        TRun b = Spawn({"djpeg", "-outfile", out, jpeg});
        if (a.Seconds < 0 || b.Seconds < 0 || baseline.Seconds < 0) return State.SkipWithError("a load failed");
        State.SetIterationTime(a.Seconds);
        ours = std::min(ours, a.Seconds);
        theirs = std::min(theirs, b.Seconds);
    }
    SetRatio(State, "djpeg", theirs, ours);
    // Peak resident memory the load added, against the decoded image's bytes.
    State.counters["peak_over_image"] = double(peak - basePeak) * 1024 / (double(kWidth) * kHeight * 3);
}
BENCHMARK(BM_JpegLoadCold24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// Start-up: a 16 x 16 JPEG loaded by a fresh process beside djpeg on the same
// file, in pairs, so that what is left is the cost of starting the library
// (loading and relocating shared objects, the start hooks) and not of decoding.
void BM_StartupJpegLoad16(benchmark::State& State) {
    const std::string djpeg = "/usr/bin/djpeg";
    if (access(djpeg.c_str(), X_OK) != 0) return State.SkipWithError("/usr/bin/djpeg is not installed");
    if (bench::PhotoJpeg(16, 16, "start16.jpg").empty()) return State.SkipWithError("cjpeg is not installed");
    const std::string jpeg = bench::Folder() + "/start16.jpg";
    std::vector<double> ours, theirs, oursCpu, theirsCpu, oursFaults, theirsFaults;
    for (auto _ : State) {
        TRun a = Spawn({LoadProgram(), jpeg});
        TRun b = Spawn({djpeg, "-outfile", "/dev/null", jpeg});
        if (a.Seconds < 0 || b.Seconds < 0) return State.SkipWithError("a load failed");
        State.SetIterationTime(a.Seconds);
        ours.push_back(a.Seconds);
        theirs.push_back(b.Seconds);
        oursCpu.push_back(a.ProcessorSeconds);
        theirsCpu.push_back(b.ProcessorSeconds);
        oursFaults.push_back(double(a.PageFaults));
        theirsFaults.push_back(double(b.PageFaults));
    }
    // Medians: a start-up is short, and the fastest of a few says little about the rest.
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double o = median(ours), t = median(theirs);
    State.counters["djpeg_ms"] = t * 1000;
    State.counters["ours_vs_djpeg"] = o / t; // the goal is at most 1.5
    // Processor time and page faults: start-up cost follows the pages touched
    // and the objects mapped, and these move less with the machine's load.
    if (median(theirsCpu) > 0) State.counters["cpu_ours_vs_djpeg"] = median(oursCpu) / median(theirsCpu);
    State.counters["faults_ours"] = median(oursFaults);
    State.counters["faults_djpeg"] = median(theirsFaults);
}
BENCHMARK(BM_StartupJpegLoad16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Rows straight from the library in our byte order, as the reader asks for them.
void DecodeWithLibraryOnly(std::vector<uint8_t>& Data, std::vector<uint8_t>& Pixels) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, Data.data(), static_cast<unsigned long>(Data.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 3;
    while (info.output_scanline < info.output_height && (info.output_scanline + 1) * stride <= Pixels.size()) {
        JSAMPROW row = Pixels.data() + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
}

void BM_JpegLoadWarm24MP(benchmark::State& State) {
    const std::string& jpeg = Jpeg24MP();
    if (jpeg.empty()) return State.SkipWithError("cjpeg is not installed");
    const std::string out = bench::Folder() + "/djpeg.ppm";
    RDInitialize();
    TRododUzIO io(nullptr);
    const std::wstring name = UTF8Decode(jpeg);
    io.LoadFromFile(name); // the block and the file's pages are now warm
    double ours = 1e9, theirs = 1e9;
    for (auto _ : State) {
        auto start = Clock::now();
        io.LoadFromFile(name);
        double s = Elapsed(start);
        TRun b = Spawn({"djpeg", "-outfile", out, jpeg});
        if (io.Aborting || b.Seconds < 0) return State.SkipWithError("a load failed");
        State.SetIterationTime(s);
        ours = std::min(ours, s);
        theirs = std::min(theirs, b.Seconds);
    }
    SetRatio(State, "djpeg", theirs, ours);
    // The decoding library alone, from memory into one buffer: the floor of
    // any load through it ("library_over_ours" near 1 means nothing of ours shows).
    std::ifstream in(jpeg, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 3);
    double library = 1e9;
    for (int i = 0; i < 5; ++i) {
        auto start = Clock::now();
        DecodeWithLibraryOnly(data, pixels);
        library = std::min(library, Elapsed(start));
    }
    State.counters["library_over_ours"] = library / ours;
    RDFinalize();
}
BENCHMARK(BM_JpegLoadWarm24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// A photograph-like picture of the size, and the files the tools read once
// ToolFiles made them: a PPM for ImageMagick and libvips' own format, which it
// maps without decoding.
struct TPicture {
    std::unique_ptr<TRDBitmap> Bitmap;
    std::string Ppm, Vips;
};

TPicture& Picture(int W, int H) {
    static std::map<std::pair<int, int>, TPicture> made;
    auto& p = made[{W, H}];
    if (p.Bitmap) return p;
    p.Bitmap = std::make_unique<TRDBitmap>();
    p.Bitmap->FileThreshold = int64_t(1) << 40;
    p.Bitmap->Allocate(W, H, rd24RGB);
    uint32_t seed = 7;
    for (int y = 0; y < H; ++y) {
        uint8_t* row = p.Bitmap->GetScanline(y);
        for (int x = 0; x < W; ++x) {
            seed = seed * 1664525u + 1013904223u;
            int noise = int(seed >> 27);
            row[3 * x] = uint8_t(x * 255 / W + noise);
            row[3 * x + 1] = uint8_t(y * 255 / H + noise);
            row[3 * x + 2] = uint8_t((x + y) / 8 + noise);
        }
    }
    return p;
}

// Written after our own timing, so their write-back does not fall into it.
void ToolFiles(TPicture& P) {
    if (!P.Ppm.empty()) return;
    int W = P.Bitmap->GetWidth(), H = P.Bitmap->GetHeight();
    std::string base = bench::Folder() + "/pic" + std::to_string(W) + "x" + std::to_string(H);
    P.Ppm = base + ".ppm";
    P.Vips = base + ".v";
    std::ofstream out(P.Ppm, std::ios::binary);
    out << "P6\n" << W << " " << H << "\n255\n";
    // Rows as RGB; the bitmap holds them blue first.
    std::vector<char> row(size_t(W) * 3);
    for (int y = 0; y < H; ++y) {
        const uint8_t* s = P.Bitmap->GetScanline(y);
        for (int x = 0; x < W; ++x) {
            row[3 * size_t(x)] = char(s[3 * x + 2]);
            row[3 * size_t(x) + 1] = char(s[3 * x + 1]);
            row[3 * size_t(x) + 2] = char(s[3 * x]);
        }
        out.write(row.data(), std::streamsize(row.size()));
    }
    out.close();
    if (Spawn({"vips", "copy", P.Ppm, P.Vips}).Seconds < 0) P.Vips.clear();
}

// One resampling to a quarter of each side into a new destination, as callers do.
double ResampleOnce(const TPicture& P, TResampleFilter Filter) {
    auto start = Clock::now();
    TRDBitmap dest;
    dest.FileThreshold = int64_t(1) << 40;
    dest.Allocate(P.Bitmap->GetWidth() / 4, P.Bitmap->GetHeight() / 4, rd24RGB);
    RDResampleFiltered(P.Bitmap.get(), &dest, Filter);
    benchmark::DoNotOptimize(dest.GetScanline(0)[0]);
    return Elapsed(start);
}

// The tools' resampling time: the resize less a crop of the same picture.
double ImageMagickResize(const TPicture& P, const char* Filter) {
    int w = P.Bitmap->GetWidth() / 4, h = P.Bitmap->GetHeight() / 4;
    std::string size = std::to_string(w) + "x" + std::to_string(h), out = bench::Folder() + "/im.ppm";
    std::vector<std::string> env = {"MAGICK_THREAD_LIMIT=1"};
    if (bench::MagickConvert().empty()) return -1;
    double resize = Fastest(
        {bench::MagickConvert(), "-limit", "thread", "1", P.Ppm, "-filter", Filter, "-resize", size + "!", out}, env);
    double crop =
        Fastest({bench::MagickConvert(), "-limit", "thread", "1", P.Ppm, "-crop", size + "+0+0", "+repage", out}, env);
    return resize < 0 || crop < 0 ? -1 : resize - crop;
}

double VipsResize(const TPicture& P, const char* Kernel) {
    if (P.Vips.empty()) return -1;
    int w = P.Bitmap->GetWidth() / 4, h = P.Bitmap->GetHeight() / 4;
    std::string out = bench::Folder() + "/vips.v";
    std::vector<std::string> env = {"VIPS_CONCURRENCY=1"};
    double resize = Fastest({"vips", "resize", P.Vips, out, "0.25", "--kernel", Kernel}, env);
    double crop = Fastest({"vips", "crop", P.Vips, out, "0", "0", std::to_string(w), std::to_string(h)}, env);
    return resize < 0 || crop < 0 ? -1 : resize - crop;
}

struct TFilterCase {
    TResampleFilter Filter;
    const char* ImageMagick;
    const char* Vips;
};
constexpr TFilterCase kFilters[] = {{rfTriangle, "Triangle", "linear"}, {rfLanczos3, "Lanczos", "lanczos3"}};

void BM_Resample24MPToQuarter(benchmark::State& State) {
    const TFilterCase& f = kFilters[State.range(0)];
    State.SetLabel(bench::MagickConvert().empty() ? std::string(f.ImageMagick) + "; no ImageMagick at /usr/bin/convert"
                                                  : std::string(f.ImageMagick));
    TPicture& p = Picture(kWidth, kHeight);
    std::vector<double> times;
    for (auto _ : State) {
        times.push_back(ResampleOnce(p, f.Filter));
        State.SetIterationTime(times.back());
    }
    // The first call against the middle one of the later calls.
    std::vector<double> later(times.begin() + 1, times.end());
    std::sort(later.begin(), later.end());
    State.counters["first_over_later"] = times[0] / later[later.size() / 2];
    double ours = later[0];
    ToolFiles(p);
    SetRatio(State, "imagemagick", ImageMagickResize(p, f.ImageMagick), ours);
    SetRatio(State, "vips", VipsResize(p, f.Vips), ours);
}
BENCHMARK(BM_Resample24MPToQuarter)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// Paired rounds, the order alternating, in processor time: "over_24MP" is the
// median of the rounds' ratios (4 is linear), with their spread.
void BM_Resample96MPToQuarter(benchmark::State& State) {
    const TFilterCase& f = kFilters[State.range(0)];
    State.SetLabel(f.ImageMagick);
    const TPicture& small = Picture(kWidth, kHeight);
    const TPicture& big = Picture(2 * kWidth, 2 * kHeight);
    auto once = [&](const TPicture& P) {
        const double start = bench::ProcessSeconds();
        ResampleOnce(P, f.Filter);
        return bench::ProcessSeconds() - start;
    };
    bench::TPairedRuns runs;
    for (auto _ : State) {
        const bool bigFirst = runs.Ours.size() % 2 == 0;
        double s = bigFirst ? 0 : once(small);
        const double b = once(big);
        if (bigFirst) s = once(small);
        State.SetIterationTime(b);
        runs.Add(b, s);
    }
    std::vector<double> ratios;
    for (size_t i = 0; i < runs.Ours.size(); ++i) ratios.push_back(runs.Ours[i] / runs.Theirs[i]);
    State.counters["over_24MP"] = bench::TPairedRuns::Median(ratios);
    State.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    State.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    State.counters["ms_96MP"] = bench::TPairedRuns::Median(runs.Ours) * 1000;
    State.counters["ms_24MP"] = bench::TPairedRuns::Median(runs.Theirs) * 1000;
    State.counters["rounds"] = double(ratios.size());
}
BENCHMARK(BM_Resample96MPToQuarter)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace
