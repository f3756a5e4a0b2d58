// Decoding of one 640 x 480 AVI frame of each block codec onto its canvas:
// a Video 1 key frame (16-bit; blocks of one, two and eight colours) and a
// Cinepak key frame (six strips, whole codebooks, half the blocks V4). No
// tool on this system decodes either codec, so there is no reference row.

#include "imaging/formats/avicodecs.h"
#include "tests/support/aviencoders.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace tess;

constexpr int kWidth = 640, kHeight = 480;

const std::string& Video1Bytes() {
    static const std::string bytes = [] {
        const std::vector<uint16_t> picture = test::avi::Video1Picture(kWidth, kHeight, true, 17);
        return test::avi::Video1Frame(picture, nullptr, kWidth, kHeight, true);
    }();
    return bytes;
}

const std::string& CinepakBytes() {
    static const std::string bytes = [] {
        uint32_t seed = 23;
        test::avi::CinepakFrame frame;
        for (int s = 0; s < 6; ++s) {
            test::avi::CinepakStrip strip;
            strip.Height = kHeight / 6;
            strip.V1 = test::avi::CinepakRandomBook(seed, false);
            strip.V4 = test::avi::CinepakRandomBook(seed, false);
            strip.WholeBooks = true;
            strip.Blocks = test::avi::CinepakRandomBlocks(seed, kWidth, strip.Height, 2);
            frame.Strips.push_back(strip);
        }
        return test::avi::CinepakEncoder(kWidth, kHeight, false).Encode(frame);
    }();
    return bytes;
}

void BM_AVIVideo1Frame640x480(benchmark::State& State) {
    const std::string& bytes = Video1Bytes();
    std::vector<TRGB> pixels(size_t(kWidth) * kHeight);
    const TRDFrameCanvas canvas{pixels.data(), kWidth, kHeight};
    for (auto _ : State) {
        RDDecodeVideo1(canvas, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true, nullptr);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * kWidth * kHeight);
    State.counters["frame_bytes"] = double(bytes.size());
}
BENCHMARK(BM_AVIVideo1Frame640x480)->Unit(benchmark::kMicrosecond);

void BM_AVICinepakFrame640x480(benchmark::State& State) {
    const std::string& bytes = CinepakBytes();
    std::vector<TRGB> pixels(size_t(kWidth) * kHeight);
    const TRDFrameCanvas canvas{pixels.data(), kWidth, kHeight};
    TRDCinepakDecoder decoder;
    for (auto _ : State) {
        decoder.Decode(canvas, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * kWidth * kHeight);
    State.counters["frame_bytes"] = double(bytes.size());
}
BENCHMARK(BM_AVICinepakFrame640x480)->Unit(benchmark::kMicrosecond);

} // namespace
