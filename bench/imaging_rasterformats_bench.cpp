// Decoding of camera-size (6000 x 4000) GIF, RLE8 BMP and run-length TGA files
// beside ImageMagick on the same files in the same run, and of uncompressed BMP,
// TGA and PNM files from memory (Arg 0) and from a file (Arg 1), where every
// read passes the buffered read stream. The ImageMagick rows
// time "convert file null:": the whole process, decoding with nothing written.
// The animation rows compose the last of 300 frames, each a square of noise
// placed over the screen with disposals in turn, small and screen-sized; the
// price rows give what a composed pixel and an LZW code cost, the units a GIF
// load counts.

#include "bench/benchtools.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/formats/bmp.h"
#include "imaging/formats/gif.h"
#include "imaging/formats/giflzw.h"
#include "imaging/formats/pnm.h"
#include "imaging/formats/tga.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"
#include "tests/support/gifanimations.h"
#include "tests/support/priceloads.h"
#include "tests/support/sizebombs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tess;

constexpr int kWidth = 6000, kHeight = 4000;

// Runs of a few pixels over 200 colours: what a reduced photograph looks like.
TRDBitmap& PaletteImage() {
    static std::unique_ptr<TRDBitmap> image = [] {
        auto b = std::make_unique<TRDBitmap>();
        b->FileThreshold = int64_t(1) << 40;
        b->Allocate(kWidth, kHeight, rd8p);
        for (int i = 0; i < 256; ++i) b->SetPaletteColor(i, TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
        uint32_t seed = 99;
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = b->GetScanline(y);
            for (int x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                row[x] = uint8_t((x / 7 + y / 5 + (seed >> 30)) % 200);
            }
        }
        return b;
    }();
    return *image;
}

TRDBitmap& ColourImage() {
    static std::unique_ptr<TRDBitmap> image = [] {
        auto b = std::make_unique<TRDBitmap>();
        b->FileThreshold = int64_t(1) << 40;
        b->AssignImage(&PaletteImage());
        b->SetPixelFormat(rd24RGB);
        return b;
    }();
    return *image;
}

template <typename WriteFn>
std::string Encode(WriteFn&& Write) {
    TMemoryStream out;
    TIOParamsVals params(nullptr);
    params.GIF_LZWEncoder = GIFLZWCompress;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    Write(&out, params, progress);
    return std::string(static_cast<const char*>(out.GetMemory()), size_t(out.GetSize()));
}

const std::string& GifBytes() {
    static std::string bytes = Encode([](TStream* S, TIOParamsVals& P, TRDProgressRecord& R) {
        P.BITSPERSAMPLE = 8;
        RDWriteGIFStream(S, &PaletteImage(), P, R);
    });
    return bytes;
}

const std::string& BmpBytes() {
    static std::string bytes = Encode([](TStream* S, TIOParamsVals& P, TRDProgressRecord& R) {
        P.BITSPERSAMPLE = 8;
        P.SAMPLESPERPIXEL = 1;
        P.BMP_COMPRESSION = 1;
        RDWriteBMPStream(S, &PaletteImage(), P, R, false);
    });
    return bytes;
}

const std::string& TgaBytes() {
    static std::string bytes = Encode([](TStream* S, TIOParamsVals& P, TRDProgressRecord& R) {
        P.TGA_COMPRESSED = true;
        RDWriteTGAStream(S, &ColourImage(), P, R, nullptr);
    });
    return bytes;
}

const std::string& PlainBmpBytes() {
    static std::string bytes = Encode([](TStream* S, TIOParamsVals& P, TRDProgressRecord& R) {
        P.BITSPERSAMPLE = 8;
        P.SAMPLESPERPIXEL = 3;
        RDWriteBMPStream(S, &ColourImage(), P, R, false);
    });
    return bytes;
}

const std::string& PlainTgaBytes() {
    static std::string bytes = Encode([](TStream* S, TIOParamsVals& P, TRDProgressRecord& R) {
        P.TGA_COMPRESSED = false;
        RDWriteTGAStream(S, &ColourImage(), P, R, nullptr);
    });
    return bytes;
}

const std::string& PnmBytes() {
    static std::string bytes = Encode([](TStream* S, TIOParamsVals& P, TRDProgressRecord& R) {
        P.BITSPERSAMPLE = 8;
        P.SAMPLESPERPIXEL = 3;
        RDWritePXMStream(S, &ColourImage(), P, R);
    });
    return bytes;
}

// The bytes in a file of the benchmark's own, removed with it.
class TScratchFile {
public:
    TScratchFile(const std::string& Bytes, const char* Extension) {
        const char* tmp = std::getenv("TMPDIR");
        FPath = std::string(tmp ? tmp : "/tmp") + "/tess_bench_raster_read." + Extension;
        std::ofstream(FPath, std::ios::binary) << Bytes;
    }
    ~TScratchFile() { std::remove(FPath.c_str()); }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

template <typename ReadFn>
void Decode(benchmark::State& State, const std::string& Bytes, ReadFn&& Read, const char* Extension = nullptr) {
    std::optional<TScratchFile> file;
    if (Extension) file.emplace(Bytes, Extension);
    for (auto _ : State) {
        std::optional<TFileStream> onDisk;
        if (file) onDisk.emplace(file->Path(), fmOpenRead);
        TRDMemStream inMemory(Bytes.data(), int64_t(Bytes.size()));
        TStream& s = onDisk ? static_cast<TStream&>(*onDisk) : inMemory;
        TRDBitmap bitmap;
        bitmap.FileThreshold = int64_t(1) << 40;
        TIOParamsVals params(nullptr);
        params.GIF_LZWDecoder = GIFLZWDecompress;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        Read(&s, &bitmap, params, progress);
        if (aborting || bitmap.GetWidth() == 0) return State.SkipWithError("decode failed");
        benchmark::DoNotOptimize(bitmap.GetScanline(0));
    }
}

// Arg 0 from memory, Arg 1 from a file.
const char* Source(benchmark::State& State, const char* Extension) { return State.range(0) ? Extension : nullptr; }

void BM_GifDecode24MP(benchmark::State& State) {
    Decode(State, GifBytes(),
           [](TStream* S, TRDBitmap* B, TIOParamsVals& P, TRDProgressRecord& R) { RDReadGIFFrames(S, B, P, R); });
}
BENCHMARK(BM_GifDecode24MP)->Unit(benchmark::kMillisecond);

// The price of an LZW code, which a load counts as a pixel decoded: the
// camera-size image's codes decoded alone, in nanoseconds per code
// ("ns_per_unit"). The codes are counted by the load's meter.
void BM_GifLzwCode(benchmark::State& State) {
    static const std::string code = [] {
        TRDBitmap& image = PaletteImage();
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y) std::memcpy(&pixels[size_t(y) * kWidth], image.GetScanline(y), kWidth);
        TMemoryStream lzw;
        GIFLZWCompress(&lzw, kHeight, kWidth, false, pixels.data(), 8);
        return std::string(static_cast<const char*>(lzw.GetMemory()), size_t(lzw.GetSize()));
    }();
    std::vector<uint8_t> out(size_t(kWidth) * kHeight);
    auto decode = [&] {
        TRDMemStream in(code.data(), int64_t(code.size()));
        GIFLZWDecompress(&in, kHeight, kWidth, false, out.data());
    };
    int64_t codes = 0;
    {
        TRDLoadScope load;
        RDLoadWork(TRDLoadWork::DecodePixel, 1);
        const int64_t price = RDLoadWorkOf(TRDLoadWork::DecodePixel);
        decode();
        if (RDLoadRefused()) return State.SkipWithError("the codes were refused");
        codes = (RDLoadWorkOf(TRDLoadWork::DecodePixel) - price) / price;
    }
    for (auto _ : State) decode();
    State.counters["codes_per_pixel"] = double(codes) / (double(kWidth) * kHeight);
    State.counters["ns_per_unit"] = benchmark::Counter(double(codes) * double(State.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GifLzwCode)->Unit(benchmark::kMillisecond);

// 300 frames of Side x Side on a 1920 x 1080 screen, each moved along
// the screen and disposed in turn as none, to background and to previous, with
// index 0 transparent.
const std::string& AnimationBytes(int Side) {
    static std::string cache[2];
    std::string& bytes = cache[Side > 100 ? 1 : 0];
    if (!bytes.empty()) return bytes;
    constexpr int kScreenW = 1920, kScreenH = 1080, kFrames = 300;
    auto le16 = [&](int V) { bytes += char(V & 255), bytes += char(V >> 8); };
    bytes = "GIF89a";
    le16(kScreenW);
    le16(kScreenH);
    bytes += char(0xF7), bytes += char(0), bytes += char(0);
    for (int i = 0; i < 256; ++i) bytes += char(i), bytes += char(255 - i), bytes += char(i * 7);
    std::vector<uint8_t> pixels(size_t(Side) * Side);
    uint32_t seed = 7;
    for (int f = 0; f < kFrames; ++f) {
        // Runs of a few pixels over 200 colours, as in the still picture.
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                seed = seed * 1664525u + 1013904223u;
                pixels[size_t(y) * Side + x] = uint8_t((x / 7 + y / 5 + f + (seed >> 30)) % 200);
            }
        const int disposal = 1 + f % 3;
        bytes += "\x21\xF9\x04";
        bytes += char(disposal << 2 | 1);
        bytes += std::string("\x05\x00\x00\x00", 4);
        bytes += char(0x2C);
        le16((f * 37) % (kScreenW - Side));
        le16((f * 23) % (kScreenH - Side));
        le16(Side);
        le16(Side);
        bytes += char(0);
        TMemoryStream lzw;
        GIFLZWCompress(&lzw, Side, Side, false, pixels.data(), 8);
        bytes.append(static_cast<const char*>(lzw.GetMemory()), size_t(lzw.GetSize()));
    }
    bytes += char(0x3B);
    return bytes;
}

void BM_GifComposeLastOf300Frames(benchmark::State& State) {
    const int side = int(State.range(0));
    Decode(State, AnimationBytes(side), [](TStream* S, TRDBitmap* B, TIOParamsVals& P, TRDProgressRecord& R) {
        P.GIF_IMAGEINDEX = 299;
        if (RDReadGIFFrames(S, B, P, R) != 300 || B->GetWidth() != 1920) *R.AbortFlag = true;
    });
}
BENCHMARK(BM_GifComposeLastOf300Frames)->Arg(64)->Arg(400)->Unit(benchmark::kMillisecond);

// The price of a composed pixel: what each unit of composition the load's
// meter counts costs, in nanoseconds ("ns_per_unit", the other kinds' work
// taken at their prices, best of the runs), beside what a pixel of the frames
// costs ("ns_per_pixel") and the units it is counted ("units_per_pixel"),
// over animations whose frames each cover the screen: Arg 0 a square moving
// over 500 x 500, 1 solid 400 x 400 frames, 2 the noise frames above (400 x
// 400 on 1920 x 1080), 3 1000 x 1000 frames whose data code as many pixels
// as LZW can, disposed to the background; then 1000 x 1000 frames of a
// repeated pattern, opaque and not disposed of (4) or disposed to the pixels
// before them (5), and with a transparent index that mixes every run of
// eight pixels, not disposed of (6), disposed to the background (7) and to
// the pixels before (8).
const std::string& PricedAnimation(int Kind, int64_t& Pixels) {
    static std::string cache[9];
    static int64_t pixels[9];
    std::string& bytes = cache[Kind];
    if (bytes.empty()) {
        const std::vector<uint8_t> pattern = {0, 0, 1, 0, 1, 1, 0};
        test::gifs::Bytes file;
        if (Kind == 0) {
            file = test::gifs::MovingSquare(500, 300, 50, {{255, 255, 255}, {200, 30, 30}});
            pixels[0] = int64_t(300) * 500 * 500;
        } else if (Kind == 1) {
            file = test::gifs::SolidFrames(400, 500);
            pixels[1] = int64_t(500) * 400 * 400;
        } else if (Kind == 3) {
            file = test::bombs::GifOfFrames(
                1000, 1000,
                std::vector<test::bombs::GifFrame>(30, {1000, 1000, test::bombs::GifLzwOfMostPixels(1700)}));
            pixels[3] = int64_t(30) * 1000 * 1000;
        } else if (Kind >= 4) {
            const int disposal[] = {1, 3, 1, 2, 3};
            file = test::gifs::PatternFrames(1000, 30, pattern, disposal[Kind - 4], Kind >= 6 ? 1 : -1);
            pixels[Kind] = int64_t(30) * 1000 * 1000;
        }
        if (Kind == 2) {
            bytes = AnimationBytes(400);
            pixels[2] = int64_t(300) * 400 * 400;
        } else {
            bytes.assign(file.begin(), file.end());
        }
    }
    Pixels = pixels[Kind];
    return bytes;
}

void BM_GifComposePixel(benchmark::State& State) {
    int64_t pixels = 0;
    const std::string& bytes = PricedAnimation(int(State.range(0)), pixels);
    const test::PriceLoad load{TRDLoadWork::ComposePixel, "", [&bytes] {
                                   TRDMemStream in(bytes.data(), int64_t(bytes.size()));
                                   TRDBitmap bitmap;
                                   TIOParamsVals params(nullptr);
                                   params.GIF_LZWDecoder = GIFLZWDecompress;
                                   params.GIF_IMAGEINDEX = 100000;
                                   bool aborting = false;
                                   TRDProgressRecord progress;
                                   progress.AbortFlag = &aborting;
                                   RDReadGIFFrames(&in, &bitmap, params, progress);
                                   return !aborting && bitmap.GetWidth() > 0;
                               }};
    test::PriceReading best;
    for (auto _ : State) {
        const test::PriceReading r = test::MeasurePrice(load, 1);
        if (!r.Ran) return State.SkipWithError("the animation did not load");
        if (best.Units == 0 || r.Nanoseconds < best.Nanoseconds) best = r;
    }
    State.counters["ns_per_unit"] = best.PerUnit();
    State.counters["ns_per_pixel"] = best.Nanoseconds / double(pixels);
    State.counters["units_per_pixel"] = double(best.Units) / double(pixels);
}
BENCHMARK(BM_GifComposePixel)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

void BM_BmpRle8Decode24MP(benchmark::State& State) {
    Decode(
        State, BmpBytes(),
        [](TStream* S, TRDBitmap* B, TIOParamsVals& P, TRDProgressRecord& R) {
            RDReadBMPStream(S, B, 0, P, R, false, false, true);
        },
        Source(State, "bmp"));
}
BENCHMARK(BM_BmpRle8Decode24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TgaRleDecode24MP(benchmark::State& State) {
    Decode(
        State, TgaBytes(),
        [](TStream* S, TRDBitmap* B, TIOParamsVals& P, TRDProgressRecord& R) {
            RDReadTGAStream(S, B, P, R, false, false);
        },
        Source(State, "tga"));
}
BENCHMARK(BM_TgaRleDecode24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BmpDecode24MP(benchmark::State& State) {
    Decode(
        State, PlainBmpBytes(),
        [](TStream* S, TRDBitmap* B, TIOParamsVals& P, TRDProgressRecord& R) {
            RDReadBMPStream(S, B, 0, P, R, false, false, true);
        },
        Source(State, "bmp"));
}
BENCHMARK(BM_BmpDecode24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TgaDecode24MP(benchmark::State& State) {
    Decode(
        State, PlainTgaBytes(),
        [](TStream* S, TRDBitmap* B, TIOParamsVals& P, TRDProgressRecord& R) {
            RDReadTGAStream(S, B, P, R, false, false);
        },
        Source(State, "tga"));
}
BENCHMARK(BM_TgaDecode24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PnmDecode24MP(benchmark::State& State) {
    Decode(
        State, PnmBytes(),
        [](TStream* S, TRDBitmap* B, TIOParamsVals& P, TRDProgressRecord& R) { RDReadPXMStream(S, B, P, R, false); },
        Source(State, "ppm"));
}
BENCHMARK(BM_PnmDecode24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void RunConvert(benchmark::State& State, const std::string& Bytes, const char* Extension) {
    if (!bench::NeedMagick(State)) return;
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/tess_bench_raster." + Extension;
    std::ofstream(path, std::ios::binary) << Bytes;
    const std::string command = bench::MagickConvert() + " '" + path + "' null: 2>/dev/null";
    for (auto _ : State)
        if (std::system(command.c_str()) != 0) return State.SkipWithError("convert failed");
    std::remove(path.c_str());
}

void BM_ConvertGifDecode24MP(benchmark::State& State) { RunConvert(State, GifBytes(), "gif"); }
BENCHMARK(BM_ConvertGifDecode24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertBmpRle8Decode24MP(benchmark::State& State) { RunConvert(State, BmpBytes(), "bmp"); }
BENCHMARK(BM_ConvertBmpRle8Decode24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertTgaRleDecode24MP(benchmark::State& State) { RunConvert(State, TgaBytes(), "tga"); }
BENCHMARK(BM_ConvertTgaRleDecode24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
