#pragma once
// The camera-like test image the format benchmarks encode and decode: 24-bit
// ramps with a little seeded noise, so coders see both smooth areas and detail;
// and the loop that decodes one file from memory again and again.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/jpeg.h"
#include "imaging/formats/tifflzw.h"
#include "imaging/formats/tiffreader.h"
#include "imaging/formats/tiffwriter.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace tess::bench {

inline std::unique_ptr<TRDBitmap> CameraImage(int Width, int Height) {
    auto b = std::make_unique<TRDBitmap>();
    b->FileThreshold = int64_t(1) << 40; // kept in memory however large
    b->Allocate(Width, Height, rd24RGB);
    uint32_t seed = 12345;
    for (int y = 0; y < Height; ++y) {
        uint8_t* row = b->GetScanline(y);
        for (int x = 0; x < Width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            row[3 * x + 0] = uint8_t(std::clamp((x * 255) / Width + noise, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp((y * 255) / Height + noise, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp(((x + y) / 16) % 256 + noise, 0, 255));
        }
    }
    return b;
}

// The camera image of 24 megapixels (6000 x 4000), made once.
inline constexpr int kCameraWidth = 6000;
inline constexpr int kCameraHeight = 4000;
inline TRDBitmap& Camera24MP() {
    static std::unique_ptr<TRDBitmap> image = CameraImage(kCameraWidth, kCameraHeight);
    return *image;
}

inline void JpegSettings(TIOParamsVals& P) {
    P.JPEG_QUALITY = 90;
    P.JPEG_CROMASUBSAMPLING = 1; // 2 x 2, as cjpeg does by default
}

// Camera24MP as a JPEG, made once; TESS_BENCH_JPEG_OUT names a file to leave it
// in for the command-line tools to time on the same picture.
inline const std::string& Jpeg24MP() {
    static std::string bytes = [] {
        TMemoryStream out;
        TIOParamsVals params{nullptr};
        JpegSettings(params);
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        RDWriteJPEGStream(&out, &Camera24MP(), params, progress);
        if (const char* path = std::getenv("TESS_BENCH_JPEG_OUT")) out.SaveToFile(path);
        return std::string(static_cast<const char*>(out.GetMemory()), size_t(out.GetSize()));
    }();
    return bytes;
}

// Decodes File from memory into a fresh bitmap on every iteration through
// Read(stream, bitmap, params, progress); a failed read stops the benchmark.
template <typename Reader>
void DecodeRepeatedly(benchmark::State& State, const std::string& File, Reader Read) {
    for (auto _ : State) {
        TRDMemStream in(File.data(), int64_t(File.size()));
        TRDBitmap bitmap;
        bitmap.FileThreshold = int64_t(1) << 40;
        TIOParamsVals params(nullptr);
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        Read(&in, &bitmap, params, progress);
        if (aborting) return State.SkipWithError("decode failed");
        benchmark::DoNotOptimize(bitmap.GetScanline(0));
    }
}

// Reads the TIFF in Stream into a fresh Bitmap kept in memory whatever its
// size; false when the read failed.
inline bool ReadTiffInto(TStream* Stream, TRDBitmap& Bitmap) {
    Bitmap.FileThreshold = int64_t(1) << 40;
    TIOParamsVals params(nullptr);
    params.TIFF_LZWDecoder = TIFFLZWDecompress;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    int32_t pages = 0;
    RDReadTIFFStream(&Bitmap, Stream, pages, &params, progress, false, false, false);
    benchmark::DoNotOptimize(Bitmap.GetScanline(0));
    return !aborting;
}

// Writes Bitmap to Stream as a TIFF with the given compression (LZW through our
// own coder); false when the write failed.
inline bool WriteTiffTo(TStream* Stream, TRDBitmap* Bitmap, int Compression) {
    TIOParamsVals params(nullptr);
    params.TIFF_COMPRESSION = uint8_t(Compression);
    params.TIFF_LZWEncoder = TIFFLZWCompress;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDWriteTIFFStream(Stream, Bitmap, params, progress);
    return !aborting;
}

} // namespace tess::bench
