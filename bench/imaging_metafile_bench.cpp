// Metafile playback: the tests' sample pictures (shapes, clip, path, bitmap)
// drawn at 2000 x 1000 through the component, beside the outside renderers
// the tests compare with (emf2svg or wmf2svg writing SVG, rsvg-convert
// rasterising it) timed as whole processes in the same run.

#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/rododuzio.h"
#include "platform/classlib/metafile.h"
#include "platform/sys/stream.h"
#include "tests/support/metafilebuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace tess;

constexpr int kWidth = 2000, kHeight = 1000;

std::string TempPath(const std::string& Name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + Name;
}

void Import(benchmark::State& State, const std::vector<uint8_t>& Bytes) {
    TMemoryStream s;
    s.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    TRododUzIO io(nullptr);
    for (auto _ : State) {
        s.SetPosition(0);
        TMetafile m;
        m.LoadFromStream(&s);
        io.ImportMetafile(&m, kWidth, kHeight, true);
        if (io.Aborting) return State.SkipWithError("import failed");
    }
}

void BM_MetafileEmfImport2MP(benchmark::State& State) { Import(State, test::SampleEmf()); }
BENCHMARK(BM_MetafileEmfImport2MP)->Unit(benchmark::kMillisecond);

void BM_MetafileWmfImport2MP(benchmark::State& State) { Import(State, test::SampleWmf()); }
BENCHMARK(BM_MetafileWmfImport2MP)->Unit(benchmark::kMillisecond);

// 2000 rectangles of a standard metafile, each a box fill of its own colour.
std::vector<uint8_t> ManyRectangles() {
    test::WmfWriter w(2000, 1000, 96);
    for (int i = 0; i < 2000; ++i) {
        const int x = (i * 37) % 1800, y = (i * 53) % 900;
        w.Rec(0x02FC, {0, (i * 97) & 0xFFFF, i & 0xFF, 0}).Rec(0x012D, {0});
        w.Rec(0x041B, {y + 100, x + 200, y, x}).Rec(0x01F0, {0});
    }
    return w.Finish();
}

// One polygon of 200,000 points: a circle with a ripple.
std::vector<uint8_t> BigPolygon() {
    test::EmfWriter e(2000, 1000);
    test::ByteWriter points;
    constexpr int kPoints = 200000;
    for (int i = 0; i < kPoints; ++i) {
        const double a = 6.283185307179586 * i / kPoints, r = 450 + 30 * std::sin(a * 400);
        points.U32(uint32_t(int32_t(1000 + r * std::cos(a))));
        points.U32(uint32_t(int32_t(500 + r * std::sin(a))));
    }
    e.Rec(39, {1, 0, test::kGreen, 0}).Rec(37, {1}).Rec(3, {0, 0, 0, 0, kPoints}, points.Bytes);
    return e.Finish();
}

void BM_MetafileManyRectangles2MP(benchmark::State& State) { Import(State, ManyRectangles()); }
BENCHMARK(BM_MetafileManyRectangles2MP)->Unit(benchmark::kMillisecond);

void BM_MetafileBigPolygon2MP(benchmark::State& State) { Import(State, BigPolygon()); }
BENCHMARK(BM_MetafileBigPolygon2MP)->Unit(benchmark::kMillisecond);

// The outside pipeline: "<tool> file -> svg; rsvg-convert -w 2000 -h 1000 svg -> png".
void Outside(benchmark::State& State, const std::vector<uint8_t>& Bytes, const char* Name, const std::string& Program,
             const std::string& Tool) {
    if (std::system(("test -x " + Program + " && test -x /usr/bin/rsvg-convert").c_str()) != 0)
        return State.SkipWithError("renderer missing");
    const std::string file = TempPath(Name), svg = file + ".svg", png = file + ".png";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    std::string command = Tool;
    for (size_t at; (at = command.find("%1")) != std::string::npos;) command.replace(at, 2, file);
    for (size_t at; (at = command.find("%2")) != std::string::npos;) command.replace(at, 2, svg);
    command += " >/dev/null 2>&1 && /usr/bin/rsvg-convert -w 2000 -h 1000 -o " + png + " " + svg + " 2>/dev/null";
    for (auto _ : State)
        if (std::system(command.c_str()) != 0) return State.SkipWithError("renderer failed");
    for (const std::string& f : {file, svg, png}) std::remove(f.c_str());
}

void BM_MetafileEmfEmf2SvgRsvg2MP(benchmark::State& State) {
    Outside(State, test::SampleEmf(), "tess_bench.emf", "/usr/bin/emf2svg-conv", "/usr/bin/emf2svg-conv -i %1 -o %2");
}
BENCHMARK(BM_MetafileEmfEmf2SvgRsvg2MP)->Unit(benchmark::kMillisecond);

void BM_MetafileWmfWmf2SvgRsvg2MP(benchmark::State& State) {
    // wmf2svg writes bitmaps beside it and leaves out the xlink namespace its SVG uses.
    Outside(State, test::SampleWmf(), "tess_bench.wmf", "/usr/bin/wmf2svg",
            "cd " + TempPath("") +
                " && /usr/bin/wmf2svg -o %2 %1 && sed -i 's|<svg |<svg "
                "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" |' %2");
}
BENCHMARK(BM_MetafileWmfWmf2SvgRsvg2MP)->Unit(benchmark::kMillisecond);

} // namespace
