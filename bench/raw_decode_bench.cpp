// Full decode of a synthetic 24-megapixel camera file, stage by stage: the
// packed 12-bit and lossless-JPEG loaders, scaling, interpolation, conversion.
// The loaders are measured beside reading the same bytes from the page cache
// with cat, in the same run.

#include "bench/benchrawfile.h"
#include "imaging/core/streams.h"
#include "imaging/raw/rawcolour.h"
#include "imaging/raw/rawloaders.h"
#include "imaging/raw/rawstate.h"
#include "tests/support/rawencoders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using tess::TRawDecoderState;
using tess::TRawLoader;

constexpr int W = 6000, H = 4000;
constexpr uint32_t Bayer = 0x94949494;

const std::vector<uint16_t>& Samples() {
    static const std::vector<uint16_t> s = [] {
        std::vector<uint16_t> v(size_t(W) * H);
        uint32_t x = 7;
        for (int y = 0; y < H; ++y)
            for (int c = 0; c < W; ++c) {
                x = x * 1103515245 + 12345;
                double level = 1800 + 1200 * std::sin(c / 300.0) * std::cos(y / 200.0);
                v[size_t(y) * W + size_t(c)] = uint16_t((int(level) + int(x >> 28)) & 0xFFF);
            }
        return v;
    }();
    return s;
}

struct TFile {
    std::vector<uint8_t> Bytes;
    std::string Path;
};

const TFile& File(TRawLoader L) {
    static TFile packed, jpeg;
    TFile& f = L == TRawLoader::packed12 ? packed : jpeg;
    if (f.Bytes.empty()) {
        f.Bytes = L == TRawLoader::packed12 ? tess::test::rawenc::Packed12(Samples(), W, H)
                                            : tess::test::rawenc::LosslessJpeg(Samples(), H, W);
        f.Path = tess::bench::Folder() + (L == TRawLoader::packed12 ? "/packed.raw" : "/ljpeg.raw");
        std::ofstream(f.Path, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.Bytes.data()), std::streamsize(f.Bytes.size()));
    }
    return f;
}

std::unique_ptr<TRawDecoderState> State(tess::TStream* Stream, TRawLoader L) {
    auto S = std::make_unique<TRawDecoderState>();
    tess::reset_decoder_state(*S);
    tess::attach_stream(*S, Stream);
    S->image_width = S->buffer_width = S->stored_width = W;
    S->image_height = S->buffer_height = S->stored_height = H;
    if (L == TRawLoader::packed12) S->stored_width = W * 3 / 2;
    S->cfa_pattern = Bayer;
    S->raw_loader = L;
    S->use_auto_wb = 1;
    S->pixels.assign(size_t(W) * H, tess::TRawPixel{});
    return S;
}

void Load(benchmark::State& St, TRawLoader L) {
    const TFile& f = File(L);
    tess::TRDMemStream m(f.Bytes.data(), int64_t(f.Bytes.size()));
    auto S = State(&m, L);
    for (auto _ : St) {
        tess::stream_seek(*S, 0);
        S->stuffed_ff = 0;
        tess::load_raw(*S);
        benchmark::DoNotOptimize(S->pixels.data());
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(f.Bytes.size()));
}

void Cat(benchmark::State& St, TRawLoader L) {
    const std::string command = "cat " + File(L).Path + " > /dev/null";
    for (auto _ : St) benchmark::DoNotOptimize(std::system(command.c_str()));
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(File(L).Bytes.size()));
}

void BM_RawLoadPacked12(benchmark::State& St) { Load(St, TRawLoader::packed12); }
void BM_RawCatPacked12(benchmark::State& St) { Cat(St, TRawLoader::packed12); }
void BM_RawLoadLosslessJpeg(benchmark::State& St) { Load(St, TRawLoader::ljpeg); }
void BM_RawCatLosslessJpeg(benchmark::State& St) { Cat(St, TRawLoader::ljpeg); }
BENCHMARK(BM_RawLoadPacked12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawCatPacked12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLoadLosslessJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawCatLosslessJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pipeline stages on the loaded packed image; each iteration starts from
// the loaded samples again, outside the timing.
template <class F>
void Stage(benchmark::State& St, F Run) {
    const TFile& f = File(TRawLoader::packed12);
    tess::TRDMemStream m(f.Bytes.data(), int64_t(f.Bytes.size()));
    auto S = State(&m, TRawLoader::packed12);
    tess::load_raw(*S);
    const std::vector<tess::TRawPixel> loaded = S->pixels;
    for (auto _ : St) {
        St.PauseTiming();
        S->pixels = loaded;
        S->white_level = 0x4000;
        S->black_level = 0;
        S->border = 1;
        St.ResumeTiming();
        Run(*S);
        benchmark::DoNotOptimize(S->pixels.data());
    }
}

void BM_RawScaleToWhite(benchmark::State& St) { Stage(St, tess::scale_to_white); }
void BM_RawInterpolate(benchmark::State& St) { Stage(St, tess::vng_interpolate); }
void BM_RawConvertToRGB(benchmark::State& St) { Stage(St, tess::convert_to_output_rgb); }
BENCHMARK(BM_RawScaleToWhite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawInterpolate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawConvertToRGB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
