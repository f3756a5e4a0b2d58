// Colour-profile row conversion and the PostScript encoders over one image's worth
// of bytes.
#include "imaging/core/icc.h"
#include "imaging/core/psencoders.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Pattern(size_t N) {
    std::vector<uint8_t> V(N);
    uint32_t X = 7;
    for (size_t I = 0; I < N; ++I) {
        X = X * 1103515245 + 12345;
        V[I] = (I / 16) % 3 == 0 ? 0 : uint8_t(X >> 16); // runs among the noise
    }
    return V;
}

// One 4096-pixel row per call, as the readers convert.
void BM_ICCTransformRow(benchmark::State& State) {
    tess::TRDICC Src, Dst;
    Src.LoadSystemSRGB();
    Dst.LoadSystemSRGB();
    const auto In = Pattern(4096 * 3);
    std::vector<uint8_t> Out(In.size());
    for (auto _ : State) {
        Src.Transform(&Dst, tess::rdiccBGR, tess::rdiccBGR, 0, 0, In.data(), Out.data(), 4096);
        benchmark::DoNotOptimize(Out.data());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(In.size()));
}
BENCHMARK(BM_ICCTransformRow);

void BM_ASCII85(benchmark::State& State) {
    const auto In = Pattern(1 << 20);
    std::vector<uint8_t> Out(In.size() * 2);
    for (auto _ : State) {
        const uint8_t* P = In.data();
        uint8_t* Q = Out.data();
        int Chars = 0;
        benchmark::DoNotOptimize(tess::RDASCII85Encode(P, int(In.size()), Q, Chars));
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(In.size()));
}
BENCHMARK(BM_ASCII85);

void BM_RunLength(benchmark::State& State) {
    const auto In = Pattern(1 << 20);
    std::vector<uint8_t> Out(In.size() * 2 + 1);
    for (auto _ : State) benchmark::DoNotOptimize(tess::RDRunLengthEncode(In.data(), int(In.size()), Out.data()));
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(In.size()));
}
BENCHMARK(BM_RunLength);

} // namespace
