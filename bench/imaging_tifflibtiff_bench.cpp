// The TIFF reader and writer beside libtiff on a camera-size picture (6000 x
// 4000, 24 bits), in paired rounds of the same run; the counters give both
// processor times, their ratio (ours over libtiff: below 1 we are faster) and
// the spread of the per-round ratios. The files are libtiff's own, with its
// default strips: LZW with the horizontal predictor, deflate, uncompressed.
// - TiffReadVsLibtiff: our reader into a fresh bitmap against libtiff's strip
//   reads into one strip buffer, both from the same file.
// - TiffLoadVsTiffinfo: a whole process loading the file through the
//   input/output component against "tiffinfo -D" decoding it, with the peak
//   memory the load adds over the image's bytes.
// - TiffDeflateWriteVsLibtiff: our deflate writer against libtiff writing the
//   same picture with deflate, both to a file; TiffDeflateCopyVsTiffcp: reading
//   the uncompressed file and writing it with deflate against "tiffcp -c zip".
// - BmpPcxLoadPeak: the peak memory of a process loading a 24-bit BMP and PCX.
// - TiffRead48RowsVsLibtiff: as TiffReadVsLibtiff, on files of 48 rows a strip.
// - TiffFreshLoadVsLibtiff: the first read in a fresh process of a file with
//   48 rows a strip (LZW with the predictor, deflate, uncompressed): the
//   loader through the input/output component against the leanest libtiff
//   reader (tools/libtiffread: every strip with TIFFReadEncodedStrip into one
//   malloc'ed buffer, nothing else), in alternating pairs of processes;
//   ours_over_lean_libtiff is the ratio of the medians, *_faults the median
//   page faults of each process (fresh pages cost a fault and a clear each).
// - FaxReadVsLibtiff and FaxLoadVsTiffinfo: bilevel pages of 6000 x 4000 (a
//   noisy one and one of text), coded by tiffcp as Group 4 and as Group 3
//   two-dimensional, read in the process and loaded in a fresh one as above.

#include "bench/benchimages.h"
#include "bench/benchrawfile.h"
#include "bench/benchtools.h"
#include "imaging/core/bitmap.h"
#include "imaging/formats/bmp.h"
#include "imaging/formats/pcx.h"
#include "imaging/formats/tifflzw.h"
#include "imaging/formats/tiffreader.h"
#include "imaging/formats/tiffwriter.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

namespace {

using namespace tess;

constexpr int kWidth = 6000, kHeight = 4000;
constexpr double kImageBytes = double(kWidth) * kHeight * 3;

struct TKind {
    const char* Name;
    uint16_t Compression;
    uint16_t Predictor;
};
constexpr TKind kLzw{"lzw_predictor", COMPRESSION_LZW, PREDICTOR_HORIZONTAL};
constexpr TKind kDeflate{"deflate", COMPRESSION_ADOBE_DEFLATE, PREDICTOR_NONE};
constexpr TKind kNone{"none", COMPRESSION_NONE, PREDICTOR_NONE};

// The picture as RGB rows, one after the other.
const std::vector<uint8_t>& RGB() {
    static const std::vector<uint8_t> rgb = [] {
        std::unique_ptr<TRDBitmap> b = bench::CameraImage(kWidth, kHeight);
        std::vector<uint8_t> out(static_cast<size_t>(kImageBytes));
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* s = b->GetScanline(y);
            uint8_t* d = out.data() + size_t(y) * kWidth * 3;
            for (int x = 0; x < kWidth; ++x)
                d[3 * x] = s[3 * x + 2], d[3 * x + 1] = s[3 * x + 1], d[3 * x + 2] = s[3 * x];
        }
        return out;
    }();
    return rgb;
}

TRDBitmap& Image() {
    static std::unique_ptr<TRDBitmap> image = bench::CameraImage(kWidth, kHeight);
    return *image;
}

// Rows: rows per strip, 0 for libtiff's default (strips of about 8 KiB).
bool LibtiffWrite(const std::string& Path, const TKind& K, uint32_t Rows = 0) {
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(Path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, K.Compression);
    if (K.Predictor != PREDICTOR_NONE) TIFFSetField(t, TIFFTAG_PREDICTOR, K.Predictor);
    const uint32_t rows = Rows > 0 ? Rows : TIFFDefaultStripSize(t, 0);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows);
    const size_t rowBytes = size_t(kWidth) * 3;
    bool ok = true;
    for (uint32_t s = 0, y = 0; y < uint32_t(kHeight) && ok; ++s, y += rows) {
        const uint32_t n = std::min<uint32_t>(rows, uint32_t(kHeight) - y);
        ok =
            TIFFWriteEncodedStrip(t, s, const_cast<uint8_t*>(RGB().data()) + y * rowBytes, tmsize_t(n * rowBytes)) >= 0;
    }
    TIFFClose(t);
    return ok;
}

// The decoded image strip by strip, each into one strip buffer, as tiffinfo
// -D reads: libtiff spends nothing on the image's memory.
bool LibtiffRead(const std::string& Path) {
    TIFF* t = TIFFOpen(Path.c_str(), "r");
    if (!t) return false;
    std::unique_ptr<uint8_t[]> strip(new uint8_t[size_t(TIFFStripSize(t))]);
    bool ok = true;
    for (uint32_t s = 0; s < TIFFNumberOfStrips(t) && ok; ++s) ok = TIFFReadEncodedStrip(t, s, strip.get(), -1) >= 0;
    benchmark::DoNotOptimize(strip[0]);
    TIFFClose(t);
    return ok;
}

const std::string& FileOf(const TKind& K) {
    static std::string paths[3];
    std::string& path = paths[&K == &kLzw ? 0 : &K == &kDeflate ? 1 : 2];
    if (path.empty()) {
        path = bench::Folder() + "/libtiff_" + K.Name + ".tif";
        if (!LibtiffWrite(path, K)) path = "-";
    }
    return path;
}

bool OursRead(const std::string& Path) {
    TFileStream s(Path, fmOpenRead);
    TRDBitmap bitmap;
    return bench::ReadTiffInto(&s, bitmap) && bitmap.GetWidth() == kWidth;
}

bool OursWrite(const std::string& Path, TRDBitmap* Bitmap, int Compression) {
    TFileStream out(Path, fmCreate);
    return bench::WriteTiffTo(&out, Bitmap, Compression);
}

// Times one call in processor seconds; -1 when it failed.
template <typename F>
double Timed(F&& Call) {
    const double start = bench::ProcessSeconds();
    const bool ok = Call();
    return ok ? bench::ProcessSeconds() - start : -1;
}

// Our reader and libtiff's strip reads on the same file, in paired rounds.
void PairedReads(benchmark::State& State, const std::string& path) {
    if (path == "-") return State.SkipWithError("libtiff could not write the file");
    bench::TPairedRuns runs;
    if (!runs.Alternate(
            State, [&] { return Timed([&] { return OursRead(path); }); },
            [&] { return Timed([&] { return LibtiffRead(path); }); }))
        return State.SkipWithError("a read failed");
    runs.Report(State, "libtiff");
}

void BM_TiffReadVsLibtiff(benchmark::State& State, const TKind* K) { PairedReads(State, FileOf(*K)); }

// The picture as libtiff writes it with 48 rows a strip.
const std::string& Rows48FileOf(const TKind& K) {
    static std::string paths[3];
    std::string& path = paths[&K == &kLzw ? 0 : &K == &kDeflate ? 1 : 2];
    if (path.empty()) {
        path = bench::Folder() + "/libtiff48_" + K.Name + ".tif";
        if (!LibtiffWrite(path, K, 48)) path = "-";
    }
    return path;
}

void BM_TiffRead48RowsVsLibtiff(benchmark::State& State, const TKind* K) { PairedReads(State, Rows48FileOf(*K)); }

// A program of the benchmark's folder.
std::string BenchTool(const char* Name) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return ExtractFilePath(std::string(exe, n > 0 ? size_t(n) : 0)) + Name;
}

// The peak resident memory the load program wrote, in KiB; 0 when unknown.
long PeakKiB(const std::string& File) {
    std::ifstream in(File);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// A whole process loading Picture through the component: its processor time,
// and the peak memory above the library's own in Peak (KiB).
double LoadProcess(const std::string& Picture, long& Peak) {
    static const std::string program = BenchTool("tess_loadimage");
    const std::string peakFile = bench::Folder() + "/peak.txt";
    static long base = [&] { return bench::ChildSeconds({program, "--peak", peakFile}) < 0 ? 0 : PeakKiB(peakFile); }();
    const double seconds = bench::ChildSeconds({program, "--peak", peakFile, Picture});
    Peak = std::max(Peak, PeakKiB(peakFile) - base);
    return seconds;
}

// The same file loaded by a whole process through the component and decoded by "tiffinfo -D".
// ImageBytes: the decoded image's size, for the peak memory's ratio.
void PairedLoads(benchmark::State& State, const std::string& path, double ImageBytes) {
    if (path == "-") return State.SkipWithError("libtiff could not write the file");
    if (access("/usr/bin/tiffinfo", X_OK) != 0) return State.SkipWithError("tiffinfo is not at /usr/bin/tiffinfo");
    bench::TPairedRuns runs;
    long peak = 0;
    if (!runs.Alternate(
            State, [&] { return LoadProcess(path, peak); },
            [&] {
                return bench::ChildSeconds({"/usr/bin/tiffinfo", "-D", path});
            }))
        return State.SkipWithError("a load failed");
    runs.Report(State, "tiffinfo");
    State.counters["peak_over_image"] = double(peak) * 1024 / ImageBytes;
}

void BM_TiffLoadVsTiffinfo(benchmark::State& State, const TKind* K) { PairedLoads(State, FileOf(*K), kImageBytes); }

// The first read in a fresh process, of a file libtiff wrote with 48 rows a
// strip: the loader against the lean libtiff reader, taking turns at going first.
void BM_TiffFreshLoadVsLibtiff(benchmark::State& State, const TKind* K) {
    const std::string& path = Rows48FileOf(*K);
    if (path == "-") return State.SkipWithError("libtiff could not write the file");
    const std::string loader = BenchTool("tess_loadimage"), theirs = BenchTool("tess_libtiffread");
    bench::TPairedRuns runs;
    std::vector<double> oursFaults, theirFaults;
    // Each run's time, its page faults kept in Faults.
    auto run = [&](const std::string& Program, std::vector<double>& Faults) {
        long faults = 0;
        const double seconds = bench::ChildSeconds({Program, path}, &faults);
        Faults.push_back(double(faults));
        return seconds;
    };
    if (!runs.Alternate(
            State, [&] { return run(loader, oursFaults); }, [&] { return run(theirs, theirFaults); }))
        return State.SkipWithError("a load failed");
    runs.Report(State, "lean_libtiff");
    State.counters["ours_faults"] = bench::TPairedRuns::Median(oursFaults);
    State.counters["lean_libtiff_faults"] = bench::TPairedRuns::Median(theirFaults);
}

// Bilevel pages of 6000 x 4000, 1 = black as libtiff's min-is-white rows hold
// them: every pixel at random (the noisy page), or lines of glyph-like
// strokes with the gaps of words and lines (the text page).
constexpr int kPageWidth = 6000, kPageHeight = 4000;

std::vector<uint8_t> PageRows(bool Noisy) {
    const size_t rowBytes = (kPageWidth + 7) / 8;
    std::vector<uint8_t> rows(rowBytes * kPageHeight, 0);
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < kPageHeight; ++y) {
        uint8_t* row = rows.data() + size_t(y) * rowBytes;
        if (Noisy) {
            for (size_t i = 0; i < rowBytes; ++i) row[i] = uint8_t(next() >> 24);
            continue;
        }
        const int line = (y - 300) / 60, within = (y - 300) % 60;
        if (y < 300 || y >= kPageHeight - 300 || within >= 36) continue;
        uint32_t words = uint32_t(line) * 7919u + 13u;
        for (int x = 300; x < kPageWidth - 600;) {
            words = words * 1664525u + 1013904223u;
            const int letters = 2 + int(words >> 29);
            for (int c = 0; c < letters; ++c, x += 26) {
                // A glyph: up to three vertical strokes, each present in some sixths of the line's height.
                const uint32_t glyph = (uint32_t(line) * 31u + uint32_t(x)) * 2654435761u;
                for (int k = 0; k < 3; ++k)
                    if ((glyph >> (k * 5 + within / 6)) & 1)
                        for (int px = x + k * 8 + int((glyph >> 20) & 3), end = px + 3; px < end; ++px)
                            row[px >> 3] |= uint8_t(0x80 >> (px & 7));
            }
            x += 26;
        }
    }
    return rows;
}

struct TFaxPage {
    const char* Name;
    bool Noisy;
    const char* Coding; // tiffcp's -c value
};
constexpr TFaxPage kFaxPages[] = {
    {"g4_noisy", true, "g4"}, {"g4_text", false, "g4"}, {"g3_2d_noisy", true, "g3:2d"}, {"g3_2d_text", false, "g3:2d"}};

// The page coded by tiffcp from an uncompressed bilevel file; "-" when it failed.
const std::string& FaxFile(const TFaxPage& P) {
    static std::string paths[std::size(kFaxPages)];
    std::string& path = paths[&P - kFaxPages];
    if (!path.empty()) return path;
    path = "-";
    if (access("/usr/bin/tiffcp", X_OK) != 0) return path;
    const std::string plain = bench::Folder() + "/page_" + (P.Noisy ? "noisy" : "text") + ".tif";
    if (access(plain.c_str(), R_OK) != 0) {
        TIFF* t = TIFFOpen(plain.c_str(), "w");
        if (!t) return path;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kPageWidth));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kPageHeight));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(kPageHeight));
        std::vector<uint8_t> rows = PageRows(P.Noisy);
        const bool ok = TIFFWriteEncodedStrip(t, 0, rows.data(), tmsize_t(rows.size())) >= 0;
        TIFFClose(t);
        if (!ok) return path;
    }
    const std::string coded = bench::Folder() + "/page_" + P.Name + ".tif";
    if (bench::ChildSeconds({"/usr/bin/tiffcp", "-c", P.Coding, plain, coded}) >= 0) path = coded;
    return path;
}

void BM_FaxReadVsLibtiff(benchmark::State& State, const TFaxPage* P) {
    if (FaxFile(*P) == "-") return State.SkipWithError("tiffcp at /usr/bin/tiffcp could not code the page");
    PairedReads(State, FaxFile(*P));
}

void BM_FaxLoadVsTiffinfo(benchmark::State& State, const TFaxPage* P) {
    if (FaxFile(*P) == "-") return State.SkipWithError("tiffcp at /usr/bin/tiffcp could not code the page");
    PairedLoads(State, FaxFile(*P), double((kPageWidth + 7) / 8) * kPageHeight);
}

// Range 0: libtiff with its default strips (one 18 KB row here, as ours
// writes); 1: libtiff with strips of about 64 KiB, which code slower for a
// little less data.
void BM_TiffDeflateWriteVsLibtiff(benchmark::State& State) {
    const std::string ours = bench::Folder() + "/ours_deflate.tif", theirs = bench::Folder() + "/libtiff_out.tif";
    RGB();
    Image();
    const uint32_t rows = State.range(0) == 1 ? uint32_t(std::max(1, 65536 / (kWidth * 3))) : 0;
    bench::TPairedRuns runs;
    if (!runs.Alternate(
            State, [&] { return Timed([&] { return OursWrite(ours, &Image(), 9); }); },
            [&] { return Timed([&] { return LibtiffWrite(theirs, kDeflate, rows); }); }))
        return State.SkipWithError("a write failed");
    runs.Report(State, "libtiff");
    State.counters["ours_bytes"] = double(std::ifstream(ours, std::ios::ate | std::ios::binary).tellg());
    State.counters["libtiff_bytes"] = double(std::ifstream(theirs, std::ios::ate | std::ios::binary).tellg());
}

void BM_TiffDeflateCopyVsTiffcp(benchmark::State& State) {
    const std::string& in = FileOf(kNone);
    if (in == "-") return State.SkipWithError("libtiff could not write the file");
    if (access("/usr/bin/tiffcp", X_OK) != 0) return State.SkipWithError("tiffcp is not at /usr/bin/tiffcp");
    const std::string ours = bench::Folder() + "/ours_copy.tif", theirs = bench::Folder() + "/tiffcp_out.tif";
    bench::TPairedRuns runs;
    for (auto _ : State) {
        const double a = Timed([&] {
            TFileStream s(in, fmOpenRead);
            TRDBitmap bitmap;
            return bench::ReadTiffInto(&s, bitmap) && OursWrite(ours, &bitmap, 9);
        });
        const double b = bench::ChildSeconds({"/usr/bin/tiffcp", "-c", "zip", in, theirs});
        if (a < 0 || b < 0) return State.SkipWithError("a copy failed");
        State.SetIterationTime(a);
        runs.Add(a, b);
    }
    runs.Report(State, "tiffcp");
}

// A 24-bit BMP and PCX of the picture, written once.
std::string RasterFile(const char* Extension) {
    const std::string path = bench::Folder() + "/picture." + Extension;
    if (access(path.c_str(), R_OK) == 0) return path;
    TFileStream out(path, fmCreate);
    TIOParamsVals params(nullptr);
    params.BITSPERSAMPLE = 8;
    params.SAMPLESPERPIXEL = 3;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    if (std::string(Extension) == "bmp") RDWriteBMPStream(&out, &Image(), params, progress, false);
    else RDWritePCXStream(&out, &Image(), params, progress);
    return path;
}

// Peak memory of the whole load over the image's bytes (the goal is 1.1 at most).
void BM_RasterLoadPeak(benchmark::State& State, const char* Extension) {
    const std::string path = RasterFile(Extension);
    long peak = 0;
    double best = 1e9;
    for (auto _ : State) {
        const double s = LoadProcess(path, peak);
        if (s < 0) return State.SkipWithError("the load failed");
        best = std::min(best, s);
        State.SetIterationTime(s);
    }
    State.counters["peak_over_image"] = double(peak) * 1024 / kImageBytes;
    State.counters["ours_ms"] = best * 1000;
}

const int kRegistered = [] {
    for (const TKind* k : {&kLzw, &kDeflate, &kNone}) {
        benchmark::RegisterBenchmark((std::string("BM_TiffReadVsLibtiff/") + k->Name).c_str(), BM_TiffReadVsLibtiff, k)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(7);
        benchmark::RegisterBenchmark((std::string("BM_TiffLoadVsTiffinfo/") + k->Name).c_str(), BM_TiffLoadVsTiffinfo,
                                     k)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    for (const TKind* k : {&kLzw, &kDeflate}) {
        benchmark::RegisterBenchmark((std::string("BM_TiffRead48RowsVsLibtiff/") + k->Name).c_str(),
                                     BM_TiffRead48RowsVsLibtiff, k)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(7);
    }
    for (const TKind* k : {&kLzw, &kDeflate, &kNone})
        benchmark::RegisterBenchmark((std::string("BM_TiffFreshLoadVsLibtiff/") + k->Name).c_str(),
                                     BM_TiffFreshLoadVsLibtiff, k)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(9);
    for (const TFaxPage& p : kFaxPages) {
        benchmark::RegisterBenchmark((std::string("BM_FaxReadVsLibtiff/") + p.Name).c_str(), BM_FaxReadVsLibtiff, &p)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(7);
        benchmark::RegisterBenchmark((std::string("BM_FaxLoadVsTiffinfo/") + p.Name).c_str(), BM_FaxLoadVsTiffinfo, &p)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(7);
    }
    benchmark::RegisterBenchmark("BM_TiffDeflateWriteVsLibtiff", BM_TiffDeflateWriteVsLibtiff)
        ->Arg(0)
        ->Arg(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(9);
    benchmark::RegisterBenchmark("BM_TiffDeflateCopyVsTiffcp", BM_TiffDeflateCopyVsTiffcp)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    for (const char* e : {"bmp", "pcx"})
        benchmark::RegisterBenchmark((std::string("BM_RasterLoadPeak/") + e).c_str(), BM_RasterLoadPeak, e)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    return 0;
}();

} // namespace
