// Preview latency through the RAW preview plug-in: a 24-megapixel TIFF-structured
// RAW file (12-bit packed sensor data) whose sub-directory holds a 1.5-megapixel
// JPEG preview, loaded by name as the main window does. Beside it, djpeg
// decoding the same JPEG bytes in the same run; the goal is at most 1.2 times
// djpeg's time.

#include "imaging/core/bitmap.h"
#include "imaging/core/startup.h"
#include "imaging/io/extplugins.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/rododuzio.h"
#include "platform/sys/sysutils.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tess;

constexpr int kPreviewWidth = 1500, kPreviewHeight = 1000;
constexpr int64_t kSensorPixels = 6000 * 4000;

// A private folder, removed at exit.
struct TFolder {
    std::string Path;
    TFolder() {
        char pattern[] = "/tmp/tess-rawbench-XXXXXX";
        if (const char* d = mkdtemp(pattern)) Path = d;
    }
    ~TFolder() {
        if (!Path.empty()) std::filesystem::remove_all(Path);
    }
};

const std::string& Folder() {
    static TFolder folder;
    return folder.Path;
}

std::string PluginPath() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self(exe, n > 0 ? size_t(n) : 0);
    return ExtractFilePath(self) + "../bin/dcrawlib.so";
}

void Put16(std::vector<uint8_t>& B, uint16_t V) {
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
    Put16(B, uint16_t(V));
    Put16(B, uint16_t(V >> 16));
}
void Entry(std::vector<uint8_t>& B, uint16_t Tag, uint16_t Type, uint32_t Value) {
    Put16(B, Tag);
    Put16(B, Type);
    Put32(B, 1);
    Put32(B, Value);
}

// The preview, made by cjpeg from a textured picture.
std::vector<uint8_t> MakePreview() {
    std::string ppm = Folder() + "/preview.ppm", jpg = Folder() + "/preview.jpg";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << kPreviewWidth << " " << kPreviewHeight << "\n255\n";
        uint32_t seed = 7;
        for (int y = 0; y < kPreviewHeight; ++y)
            for (int x = 0; x < kPreviewWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Gradients with noise: compresses like a photograph.
                int noise = int(seed >> 27);
                char px[3] = {char(x * 255 / kPreviewWidth + noise), char(y * 255 / kPreviewHeight + noise),
                              char(((x + y) / 8 + noise) & 255)};
                out.write(px, 3);
            }
    }
    std::string cmd = "cjpeg -quality 90 -outfile '" + jpg + "' '" + ppm + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream in(jpg, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Header, sensor data, preview, then the first directory with one sub-directory.
std::string MakeRawFile(const std::vector<uint8_t>& Jpeg) {
    std::vector<uint8_t> b = {'I', 'I', 42, 0, 0, 0, 0, 0};
    uint32_t sensorAt = uint32_t(b.size());
    size_t sensorBytes = size_t(kSensorPixels * 3 / 2);
    b.resize(b.size() + sensorBytes);
    uint32_t seed = 1;
    for (size_t i = sensorAt; i < b.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = uint8_t(seed >> 24);
    }
    uint32_t jpegAt = uint32_t(b.size());
    b.insert(b.end(), Jpeg.begin(), Jpeg.end());
    if (b.size() & 1) b.push_back(0);
    uint32_t sub = uint32_t(b.size());
    Put16(b, 5);
    Entry(b, 256, 4, kPreviewWidth);
    Entry(b, 257, 4, kPreviewHeight);
    Entry(b, 259, 3, 7);
    Entry(b, 273, 4, jpegAt);
    Entry(b, 279, 4, uint32_t(Jpeg.size()));
    Put32(b, 0);
    uint32_t ifd0 = uint32_t(b.size());
    Put16(b, 5);
    Entry(b, 256, 4, 6000);
    Entry(b, 257, 4, 4000);
    Entry(b, 258, 3, 12);
    Entry(b, 273, 4, sensorAt);
    Entry(b, 330, 4, sub);
    Put32(b, 0);
    b[4] = uint8_t(ifd0);
    b[5] = uint8_t(ifd0 >> 8);
    b[6] = uint8_t(ifd0 >> 16);
    b[7] = uint8_t(ifd0 >> 24);
    std::string name = Folder() + "/shot.nef";
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return name;
}

struct TFixture {
    std::string RawFile;
    std::string JpegFile;
    std::vector<uint8_t> Jpeg;
    bool Ready = false;
};

const TFixture& Fixture() {
    static TFixture f = [] {
        TFixture t;
        std::vector<uint8_t> jpeg = MakePreview();
        if (jpeg.empty()) return t;
        t.JpegFile = Folder() + "/preview.jpg";
        t.Jpeg = jpeg;
        t.RawFile = MakeRawFile(jpeg);
        RDInitialize();
        RDFormatRegistryRemove(20);
        t.Ready = RDIOPluginLoad(PluginPath()) != 0;
        return t;
    }();
    return f;
}

void BM_RawPreviewThroughPlugin(benchmark::State& State) {
    const TFixture& f = Fixture();
    if (!f.Ready) return State.SkipWithError("cjpeg or dcrawlib.so missing");
    TRododUzIO io(nullptr);
    std::wstring name = UTF8Decode(f.RawFile);
    for (auto _ : State) {
        io.LoadFromFile(name);
        if (io.Aborting) return State.SkipWithError("the preview did not load");
        benchmark::DoNotOptimize(io.GetRDBitmap()->GetScanline(0));
    }
}
BENCHMARK(BM_RawPreviewThroughPlugin)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes through the library's own JPEG reader, in process: what the
// plug-in road adds on top of decoding.
void BM_RawPreviewJpegInProcess(benchmark::State& State) {
    const TFixture& f = Fixture();
    if (!f.Ready) return State.SkipWithError("cjpeg or dcrawlib.so missing");
    TRododUzIO io(nullptr);
    for (auto _ : State) {
        io.LoadFromBuffer(f.Jpeg.data(), int32_t(f.Jpeg.size()), 3);
        if (io.Aborting) return State.SkipWithError("the JPEG did not load");
        benchmark::DoNotOptimize(io.GetRDBitmap()->GetScanline(0));
    }
}
BENCHMARK(BM_RawPreviewJpegInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: djpeg decoding the same bytes, process start included.
void BM_RawPreviewDjpegSameBytes(benchmark::State& State) {
    const TFixture& f = Fixture();
    if (!f.Ready) return State.SkipWithError("cjpeg or dcrawlib.so missing");
    std::string cmd = "djpeg -pnm -outfile /dev/null '" + f.JpegFile + "'";
    for (auto _ : State)
        if (std::system(cmd.c_str()) != 0) return State.SkipWithError("djpeg failed");
}
BENCHMARK(BM_RawPreviewDjpegSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
