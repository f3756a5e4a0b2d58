// Metafile playback: the tests' sample pictures (shapes, clip, path, bitmap)
// drawn at 2000 x 1000 through the component, beside the outside renderers
// the tests compare with (emf2svg or wmf2svg writing SVG, rsvg-convert
// rasterising it) timed as whole processes in the same run.

#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/rododuzio.h"
#include "platform/classlib/metafile.h"
#include "platform/gdi/metafile.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/stream.h"
#include "tests/support/metafilebuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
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

// 100 outputs of a line of 2000 characters across an 8000-pixel-wide picture:
// each output's layout and glyphs work in buffers kept from the one before.
void BM_MetafileLongTexts8000(benchmark::State& State) {
    std::u16string line;
    while (line.size() < 2000) line += u"The quick brown fox jumps over the lazy dog. ";
    line.resize(2000);
    test::EmfWriter e(8000, 1000);
    std::vector<uint8_t> face = test::Utf16(u"DejaVu Sans");
    face.resize(64, 0);
    e.Rec(82, {3, -12, 0, 0, 0, 400, 0, 0}, face).Rec(37, {3});
    std::vector<uint8_t> text = test::Utf16(line);
    for (int i = 0; i < 100; ++i)
        e.Rec(84, {0, 0, 0, 0, 1, 0, 0, 0, 20 + (i * 9) % 960, int64_t(line.size()), 76, 0, 0, 0, 0, 0, 0}, text);
    const std::vector<uint8_t> bytes = e.Finish();
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    TRododUzIO io(nullptr);
    for (auto _ : State) {
        s.SetPosition(0);
        TMetafile m;
        m.LoadFromStream(&s);
        io.ImportMetafile(&m, 8000, 1000, false);
        if (io.Aborting) return State.SkipWithError("import failed");
    }
}
BENCHMARK(BM_MetafileLongTexts8000)->Unit(benchmark::kMillisecond);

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

// ---- What the playback's work costs against what it pays ---------------------------
//
// Each scene is played into a 4000 x 4000 24-bit DIB inside a load, so the
// work its drawing paid the meter is known: "priced" is those nanoseconds,
// "ns/priced" the processor time over them (about 1 when the charges are
// right, and within 3 either way), "calls" the drawing calls charged.

namespace {

constexpr int kSide = 4000;

test::EmfWriter& Text(test::EmfWriter& E, int X, int Y, const std::u16string& S) {
    const std::vector<uint8_t> text = test::Utf16(S);
    return E.Rec(84, {0, 0, 0, 0, 1, 0, 0, X, Y, int64_t(S.size()), 76, 0, 0, 0, 0, 0, 0}, text);
}

std::u16string Line(size_t Chars) {
    const std::u16string words = u"The quick brown fox jumps over the lazy dog. ";
    std::u16string s;
    while (s.size() < Chars) s += words;
    s.resize(Chars);
    return s;
}

std::u16string Scattered(size_t Chars, uint32_t Seed) {
    std::u16string s;
    for (size_t i = 0; i < Chars; ++i) {
        Seed = Seed * 1664525u + 1013904223u;
        s += char16_t(0x100 + (Seed >> 8) % 0xD000);
    }
    return s;
}

test::EmfWriter WithFont(int Height) {
    test::EmfWriter e(kSide, kSide);
    std::vector<uint8_t> face = test::Utf16(u"DejaVu Sans");
    face.resize(64, 0);
    e.Rec(82, {3, -Height, 0, 0, 0, 400, 0, 0}, face).Rec(37, {3});
    return e;
}

std::vector<uint8_t> Pixels(int SrcW, int SrcH) {
    std::vector<uint32_t> pixels(size_t(SrcW) * SrcH);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    return test::PackedDib24(SrcW, SrcH, pixels);
}

test::EmfWriter& Stretch(test::EmfWriter& E, int SrcW, int SrcH, int X, int Y, int W, int H) {
    const std::vector<uint8_t> dib = Pixels(SrcW, SrcH);
    return E.Rec(81, {0, 0, 0, 0, X, Y, 0, 0, SrcW, SrcH, 80, 40, 120, int64_t(dib.size() - 40), 0, 0x00CC0020, W, H},
                 dib);
}

struct Scene {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
};

const std::vector<Scene>& Scenes() {
    static const std::vector<Scene> scenes = {
        {"box fills",
         [] {
             test::EmfWriter e(kSide, kSide);
             e.Rec(39, {1, 0, test::kBlue, 0}).Rec(37, {1}).Rec(37, {0x80000008});
             for (int i = 0; i < 5; ++i) e.Rec(43, {0, 0, kSide, kSide});
             return e.Finish();
         }},
        {"12-pixel text across",
         [] {
             test::EmfWriter e = WithFont(12);
             for (int i = 0; i < 100; ++i) Text(e, 0, 20 + 39 * i, Line(2000));
             return e.Finish();
         }},
        {"12-pixel text across, transparent",
         [] {
             test::EmfWriter e = WithFont(12);
             e.Rec(18, {1});
             for (int i = 0; i < 100; ++i) Text(e, 0, 20 + 39 * i, Line(2000));
             return e.Finish();
         }},
        {"12-pixel labels",
         [] {
             test::EmfWriter e = WithFont(12);
             for (int i = 0; i < 1000; ++i) Text(e, (i * 97) % 3000, 20 + (i * 61) % 3960, Line(60));
             return e.Finish();
         }},
        {"12-pixel text outside",
         [] {
             test::EmfWriter e = WithFont(12);
             for (int i = 0; i < 200; ++i) Text(e, 0, -100000, Line(2000));
             return e.Finish();
         }},
        {"scattered characters outside",
         [] {
             test::EmfWriter e = WithFont(12);
             for (int i = 0; i < 20; ++i) Text(e, 0, -100000, Scattered(2000, uint32_t(i)));
             return e.Finish();
         }},
        {"ideographs outside",
         [] {
             // The commonest few hundred ideographs, from the fallback face.
             test::EmfWriter e = WithFont(12);
             std::u16string s;
             for (int i = 0; i < 2000; ++i) s += char16_t(0x4E00 + (i * 37) % 500);
             for (int i = 0; i < 50; ++i) Text(e, 0, -100000, s);
             return e.Finish();
         }},
        {"accented letters outside",
         [] {
             test::EmfWriter e = WithFont(12);
             std::u16string s;
             for (int i = 0; i < 2000; ++i) s += char16_t(0xC0 + i % 64);
             for (int i = 0; i < 50; ++i) Text(e, 0, -100000, s);
             return e.Finish();
         }},
        {"characters no face has, outside",
         [] {
             test::EmfWriter e = WithFont(12);
             for (int i = 0; i < 20; ++i) {
                 std::u16string s;
                 for (int k = 0; k < 2000; ++k) s += char16_t(0xE000 + (i * 2000 + k) % 6400);
                 Text(e, 0, -100000, s);
             }
             return e.Finish();
         }},
        {"ideographs across",
         [] {
             test::EmfWriter e = WithFont(12);
             std::u16string s;
             for (int i = 0; i < 2000; ++i) s += char16_t(0x4E00 + (i * 37) % 500);
             for (int i = 0; i < 100; ++i) Text(e, 0, 20 + 39 * i, s);
             return e.Finish();
         }},
        {"60-pixel text across",
         [] {
             test::EmfWriter e = WithFont(60);
             for (int i = 0; i < 20; ++i) Text(e, 0, 60 + 197 * i, Line(2000));
             return e.Finish();
         }},
        {"400-pixel text across",
         [] {
             test::EmfWriter e = WithFont(400);
             for (int i = 0; i < 5; ++i) Text(e, 0, 400 + 700 * i, Line(200));
             return e.Finish();
         }},
        {"4000-pixel text across",
         [] {
             // One line: its mask and outlines take most of the playback's budget.
             test::EmfWriter e = WithFont(4000);
             e.Rec(18, {1});
             return Text(e, -500, 3000, Line(5)).Finish();
         }},
        {"4000-pixel text beside, laid out",
         [] {
             // Ending right of the picture: it could reach back into it, so
             // it is laid out, but nothing of it is drawn.
             test::EmfWriter e = WithFont(4000);
             for (int i = 0; i < 50; ++i) Text(e, 10000, 2000, Line(2000));
             return e.Finish();
         }},
        {"1 x 1 stretched over all",
         [] {
             test::EmfWriter e(kSide, kSide);
             Stretch(e, 1, 1, 0, 0, kSide, kSide);
             return e.Finish();
         }},
        {"1000 x 1000 stretched over all",
         [] {
             test::EmfWriter e(kSide, kSide);
             Stretch(e, 1000, 1000, 0, 0, kSide, kSide);
             return e.Finish();
         }},
        {"2000 x 2000 shrunk to 200 x 200",
         [] {
             test::EmfWriter e(kSide, kSide);
             for (int i = 0; i < 10; ++i) Stretch(e, 2000, 2000, 100 * i, 100 * i, 200, 200);
             return e.Finish();
         }},
        {"2000 x 2000 averaged down to 200 x 200",
         [] {
             test::EmfWriter e(kSide, kSide);
             e.Rec(21, {4}); // HALFTONE
             for (int i = 0; i < 10; ++i) Stretch(e, 2000, 2000, 100 * i, 100 * i, 200, 200);
             return e.Finish();
         }},
        {"inverting blits over all",
         [] {
             test::EmfWriter e(kSide, kSide);
             for (int i = 0; i < 1; ++i)
                 e.Rec(76, {0, 0, 0, 0, 0, 0, kSide, kSide, 0x00550009, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
             return e.Finish();
         }},
        {"3-pixel pen dots",
         [] {
             test::EmfWriter e(kSide, kSide);
             e.Rec(38, {3, 0, 3, 0, test::kRed}).Rec(37, {3});
             for (int i = 0; i < 20000; ++i)
                 e.Rec(4, {0, 0, 0, 0, 2, (i * 13) % kSide, (i * 7) % kSide, (i * 13) % kSide + 1, (i * 7) % kSide});
             return e.Finish();
         }},
        {"40-pixel pen lines",
         [] {
             test::EmfWriter e(kSide, kSide);
             e.Rec(38, {3, 0, 40, 0, test::kRed}).Rec(37, {3});
             for (int i = 0; i < 50; ++i) e.Rec(4, {0, 0, 0, 0, 2, 0, 80 * i, kSide, 80 * i + 500});
             return e.Finish();
         }},
        {"thin lines",
         [] {
             test::EmfWriter e(kSide, kSide);
             for (int i = 0; i < 2000; ++i) e.Rec(4, {0, 0, 0, 0, 2, 0, 2 * i, kSide, 2 * i + 700});
             return e.Finish();
         }},
        {"thin dots",
         [] {
             test::EmfWriter e(kSide, kSide);
             for (int i = 0; i < 20000; ++i)
                 e.Rec(4, {0, 0, 0, 0, 2, (i * 13) % kSide, (i * 7) % kSide, (i * 13) % kSide + 2, (i * 7) % kSide});
             return e.Finish();
         }},
        {"small boxes",
         [] {
             test::EmfWriter e(kSide, kSide);
             e.Rec(39, {1, 0, test::kBlue, 0}).Rec(37, {1}).Rec(37, {0x80000008});
             for (int i = 0; i < 20000; ++i)
                 e.Rec(43, {(i * 13) % kSide, (i * 7) % kSide, (i * 13) % kSide + 3, (i * 7) % kSide + 3});
             return e.Finish();
         }},
        {"small ellipses",
         [] {
             test::EmfWriter e(kSide, kSide);
             e.Rec(39, {1, 0, test::kBlue, 0}).Rec(37, {1});
             for (int i = 0; i < 20000; ++i)
                 e.Rec(42, {(i * 13) % kSide, (i * 7) % kSide, (i * 13) % kSide + 5, (i * 7) % kSide + 5});
             return e.Finish();
         }},
        {"outlined circles",
         [] {
             test::EmfWriter e(kSide, kSide);
             e.Rec(37, {0x80000005}); // NULL_BRUSH
             for (int i = 0; i < 3000; ++i)
                 e.Rec(42, {(i * 13) % 3800, (i * 7) % 3800, (i * 13) % 3800 + 200, (i * 7) % 3800 + 200});
             return e.Finish();
         }},
        {"a polyline of 200,000 short steps",
         [] {
             test::EmfWriter e(kSide, kSide);
             test::ByteWriter points;
             for (int i = 0; i < 200000; ++i) {
                 points.U32(uint32_t(100 + (i % 3000)));
                 points.U32(uint32_t(100 + (i / 3000) * 50 + (i % 2) * 3));
             }
             return e.Rec(4, {0, 0, 0, 0, 200000}, points.Bytes).Finish();
         }},
        {"small filled ellipses",
         [] {
             test::EmfWriter e(kSide, kSide);
             e.Rec(39, {1, 0, test::kBlue, 0}).Rec(37, {1}).Rec(37, {0x80000008});
             for (int i = 0; i < 20000; ++i)
                 e.Rec(42, {(i * 13) % kSide, (i * 7) % kSide, (i * 13) % kSide + 5, (i * 7) % kSide + 5});
             return e.Finish();
         }},
        {"small outlined ellipses",
         [] {
             test::EmfWriter e(kSide, kSide);
             e.Rec(37, {0x80000005});
             for (int i = 0; i < 20000; ++i)
                 e.Rec(42, {(i * 13) % kSide, (i * 7) % kSide, (i * 13) % kSide + 5, (i * 7) % kSide + 5});
             return e.Finish();
         }},
        {"a polygon of 200,000 points",
         [] {
             test::EmfWriter e(kSide, kSide);
             test::ByteWriter points;
             for (int i = 0; i < 200000; ++i) {
                 const double a = 6.283185307179586 * i / 200000;
                 points.U32(uint32_t(int32_t(2000 + 1500 * std::cos(a))));
                 points.U32(uint32_t(int32_t(2000 + 1500 * std::sin(a))));
             }
             e.Rec(39, {1, 0, test::kGreen, 0}).Rec(37, {1});
             return e.Rec(3, {0, 0, 0, 0, 200000}, points.Bytes).Finish();
         }},
    };
    return scenes;
}

// The scenes, then the tests' files whose clip combining and span filling
// once grew faster than their records (drawn here at half their size).
size_t SceneCount() { return Scenes().size() + test::GrowingMetafiles(1).size(); }

void BM_MetafileWorkUnit(benchmark::State& State) {
    const size_t index = size_t(State.range(0));
    std::vector<uint8_t> bytes;
    if (index < Scenes().size()) {
        State.SetLabel(Scenes()[index].name);
        bytes = Scenes()[index].make();
    } else {
        test::GrowingMetafile f = std::move(test::GrowingMetafiles(1)[index - Scenes().size()]);
        State.SetLabel(f.name);
        bytes = std::move(f.bytes);
    }
    if (bytes.empty() || bytes[0] != 1) return State.SkipWithError("not an enhanced metafile");
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = kSide;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, kSide, kSide, WHITENESS); // its pages in place before the clock runs
    HENHMETAFILE h = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    const RECT all{0, 0, kSide, kSide};
    int64_t priced = 0, calls = 0;
    bool played = true;
    for (auto _ : State) {
        TRDLoadScope load;
        played &= PlayEnhMetaFile(dc, h, &all) != 0;
        priced += RDLoadWorkDone();
        calls += RDLoadWorkOf(TRDLoadWork::DrawCall) / RDLoadPrice(TRDLoadWork::DrawCall);
    }
    DeleteEnhMetaFile(h);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    if (!played) State.SkipWithError("the meter refused the playback");
    State.counters["priced"] = benchmark::Counter(double(priced), benchmark::Counter::kAvgIterations);
    State.counters["calls"] = benchmark::Counter(double(calls), benchmark::Counter::kAvgIterations);
    State.counters["ns/priced"] =
        benchmark::Counter(double(priced) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MetafileWorkUnit)->DenseRange(0, int(SceneCount()) - 1)->Unit(benchmark::kMillisecond);

} // namespace
