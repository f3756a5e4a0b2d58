// Writing a camera-size (6000 x 4000) colour page as a PDF file beside
// ImageMagick writing the same picture from a PPM file in the same run. The
// ImageMagick rows time "convert page.ppm page.pdf": the whole process, reading
// the PPM included. They skip where the system's ImageMagick policy refuses PDF.

#include "bench/benchtools.h"
#include "imaging/core/bitmap.h"
#include "imaging/formats/pdfwriter.h"
#include "imaging/formats/pnm.h"
#include "imaging/formats/tifflzw.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace tess;

constexpr int kWidth = 6000, kHeight = 4000;

TRDBitmap& Page() {
    static std::unique_ptr<TRDBitmap> image = [] {
        auto b = std::make_unique<TRDBitmap>();
        b->FileThreshold = int64_t(1) << 40;
        b->Allocate(kWidth, kHeight, rd24RGB);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = b->GetScanline(y);
            for (int x = 0; x < kWidth; ++x) {
                row[3 * x] = uint8_t(x / 24);
                row[3 * x + 1] = uint8_t(y / 16);
                row[3 * x + 2] = uint8_t((x + y) / 40);
            }
        }
        return b;
    }();
    return *image;
}

std::string TempPath(const char* Name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + Name;
}

// To a file, as ImageMagick writes one.
void WritePage(benchmark::State& State, uint8_t Compression) {
    Page(); // made before the clock runs
    const std::string path = TempPath("tess_bench_ours.pdf");
    for (auto _ : State) {
        TFileStream out(path, fmCreate);
        TIOParamsVals params(nullptr);
        params.PDF_COMPRESSION = Compression;
        params.TIFF_LZWEncoder = TIFFLZWCompress;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        RDWritePDFStream(&out, &Page(), params, progress);
        if (aborting) return State.SkipWithError("write failed");
    }
    std::remove(path.c_str());
}

void BM_PdfWrite24MP(benchmark::State& State) { WritePage(State, 0); }
BENCHMARK(BM_PdfWrite24MP)->Unit(benchmark::kMillisecond);

void BM_PdfWriteLZW24MP(benchmark::State& State) { WritePage(State, 5); }
BENCHMARK(BM_PdfWriteLZW24MP)->Unit(benchmark::kMillisecond);

void RunConvert(benchmark::State& State, const char* Options) {
    if (!bench::NeedMagick(State)) return;
    const std::string base = TempPath("tess_bench_page");
    {
        TFileStream file(base + ".ppm", fmCreate);
        TIOParamsVals params(nullptr);
        TRDProgressRecord progress;
        RDWritePXMStream(&file, &Page(), params, progress);
    }
    const std::string command =
        bench::MagickConvert() + " '" + base + ".ppm' " + Options + " '" + base + ".pdf' 2>/dev/null";
    // Debian's ImageMagick policy may refuse the PDF coder outright.
    if (std::system((bench::MagickConvert() + " xc:white '" + base + ".pdf' 2>/dev/null").c_str()) != 0)
        return State.SkipWithError("ImageMagick's security policy refuses to write PDF");
    for (auto _ : State)
        if (std::system(command.c_str()) != 0) return State.SkipWithError("convert failed");
    std::remove((base + ".ppm").c_str());
    std::remove((base + ".pdf").c_str());
}

void BM_ConvertPdfWrite24MP(benchmark::State& State) { RunConvert(State, "-compress none"); }
BENCHMARK(BM_ConvertPdfWrite24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertPdfWriteLZW24MP(benchmark::State& State) { RunConvert(State, "-compress lzw"); }
BENCHMARK(BM_ConvertPdfWriteLZW24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
