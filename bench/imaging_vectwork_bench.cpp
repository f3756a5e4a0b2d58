// What drawing vector objects costs against what the load's meter charges
// for it: for each kind of work a drawing does (shapes filled and stroked,
// wide pens, text, memos, rulers, polylines, bitmaps, shadows, many small
// objects), the objects are drawn into a picture with an alpha channel within
// a load, as a file's objects are. "priced" is the meter's charge in seconds
// of work, "time_per_price" the time the drawing takes for each second
// charged: near 1, and within a factor of 3 either way, or the meter refuses
// cheap drawings or lets dear ones run. The charge of each kind the painter
// pays is given too.

#include "bench/meteredrounds.h"
#include "imaging/core/canvas.h"
#include "imaging/core/loadmeter.h"
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace tess;

struct TScenario {
    int Width, Height;
    int Count;
    std::function<TRDVectObject(int)> Make;
    std::function<void(TRododUzVect&)> Prepare = nullptr;
};

TRDVectObject Shape(TRDVectKind Kind, int X1, int Y1, int X2, int Y2, int Pen = 1, bool Filled = false) {
    TRDVectObject o;
    o.Kind = Kind;
    o.X1 = X1, o.Y1 = Y1, o.X2 = X2, o.Y2 = Y2;
    o.PenWidth = Pen;
    o.PenColor = 0x2040C0;
    o.BrushColor = 0x30A030;
    o.BrushStyle = Filled ? bsSolid : bsClear;
    return o;
}

LOGFONT Font(int Height) {
    LOGFONT lf{};
    lf.lfHeight = -Height;
    std::memcpy(lf.lfFaceName, "Arial", 6);
    return lf;
}

std::string Words(size_t Bytes) {
    static const char* kWords[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ", "lazy ", "dogs "};
    std::string s;
    for (size_t i = 0; s.size() < Bytes; ++i) s += kWords[(i * 7 + i / 3) % 8];
    s.resize(Bytes);
    return s;
}

// A 2000 x 2000 32-bit bitmap and a smoothing canvas on it, in Arial of Height pixels.
struct TTextCanvas {
    TBitmap Bitmap;
    std::unique_ptr<TRDCanvas> Canvas;
    explicit TTextCanvas(int Height) {
        Bitmap.SetPixelFormat(pf32bit);
        Bitmap.SetSize(2000, 2000);
        Canvas = std::make_unique<TRDCanvas>(Bitmap.GetCanvas(), true, true);
        Bitmap.GetCanvas()->GetFont()->SetName("Arial");
        Bitmap.GetCanvas()->GetFont()->SetHeight(-Height);
    }
};

void DrawWork(benchmark::State& State, const TScenario& S) {
    RDInitialize();
    {
        TRododUzVect view(nullptr);
        view.SetLegacyBitmap(false);
        if (S.Prepare) S.Prepare(view);
        for (int i = 0; i < S.Count; ++i) view.AddObjectRecord(S.Make(i));
        TRDBitmap image(S.Width, S.Height, rd24RGB);
        image.Fill(double(0xFFFFFF));
        image.GetAlphaChannel()->Fill(0);
        int64_t priced = 0;
        std::array<int64_t, size_t(TRDLoadWork::Count)> kinds{};
        const double best = bench::FastestMeteredRound(
            State, [&] { view.DrawObjectsToBitmap(&image, true, kVectAll); },
            [&] {
                benchmark::DoNotOptimize(image.GetScanline(0));
                priced = RDLoadWorkDone();
                for (size_t k = 0; k < kinds.size(); ++k) kinds[k] = RDLoadWorkOf(TRDLoadWork(k));
            });
        // In milliseconds: the time, what the meter charged, and each kind's part of it.
        State.counters["ms"] = best * 1e3;
        State.counters["priced_ms"] = double(priced) * 1e-6;
        State.counters["time_per_price"] = priced > 0 ? best * 1e9 / double(priced) : 0;
        for (TRDLoadWork k : {TRDLoadWork::DrawCall, TRDLoadWork::DrawPixel, TRDLoadWork::BlurPixel, TRDLoadWork::Glyph,
                              TRDLoadWork::FillPixel, TRDLoadWork::CopyPixel, TRDLoadWork::ComposePixel,
                              TRDLoadWork::ResamplePixel, TRDLoadWork::MemoryBlock})
            if (kinds[size_t(k)]) State.counters[RDLoadWorkName(k)] = double(kinds[size_t(k)]) * 1e-6;
    }
    RDFinalize();
}

#define VECT_WORK(Name, ...)                                                                                           \
    BENCHMARK_CAPTURE(DrawWork, Name, TScenario{__VA_ARGS__})->Unit(benchmark::kMillisecond)->MinTime(0.5)

VECT_WORK(FilledBoxes, 2000, 2000, 20, [](int i) { return Shape(vokBox, i, i, 1900, 1900, 1, true); });
VECT_WORK(OutlinedBoxes, 2000, 2000, 200, [](int i) { return Shape(vokBox, i, i, 1900 - i, 1900 - i); });
VECT_WORK(WidePenBoxes, 2000, 2000, 20, [](int i) { return Shape(vokBox, i, i, 1900, 1900, 4096); });
VECT_WORK(FilledEllipses, 2000, 2000, 20, [](int i) { return Shape(vokEllipse, i, i, 1900, 1900, 3, true); });
VECT_WORK(Arcs, 2000, 2000, 100, [](int i) { return Shape(vokArc, i, i, 1900 - i, 1900, 5); });
VECT_WORK(ArrowLines, 2000, 2000, 500, [](int i) {
    TRDVectObject o = Shape(vokLine, i * 3, 0, 1999 - i * 3, 1999, 8);
    o.StartShape = vleArrow, o.EndShape = vleInwardArrow;
    o.ShapeWidth = 40, o.ShapeLength = 60;
    return o;
});
VECT_WORK(HugeArrows, 2000, 2000, 20, [](int i) {
    TRDVectObject o = Shape(vokLine, i, 0, 1999, 1999 - i, 1);
    o.StartShape = o.EndShape = vleArrow;
    o.ShapeWidth = 100000, o.ShapeLength = 100000;
    return o;
});
VECT_WORK(LabelLines, 2000, 2000, 200, [](int i) {
    TRDVectObject o = Shape(vokLabelLine, i * 9, 100, i * 9 + 100, 300, 2);
    o.Text = "label " + std::to_string(i);
    o.LogFont = Font(20);
    return o;
});
VECT_WORK(ShortTexts, 2000, 2000, 300, [](int i) {
    TRDVectObject o = Shape(vokText, (i % 10) * 190, (i / 10) * 60, (i % 10) * 190 + 180, (i / 10) * 60 + 50);
    o.Text = "Some text " + std::to_string(i);
    o.LogFont = Font(24);
    return o;
});
VECT_WORK(LongText, 2000, 2000, 2, [](int i) {
    TRDVectObject o = Shape(vokText, 0, i * 100, 1999, i * 100 + 80);
    o.Text = Words(100000);
    o.LogFont = Font(12);
    return o;
});
VECT_WORK(LargeLetters, 2000, 2000, 4, [](int i) {
    TRDVectObject o = Shape(vokText, 0, 0, 1999, 1999);
    o.Text = Words(40 + i);
    o.LogFont = Font(1500);
    return o;
});
VECT_WORK(CurveTexts, 2000, 2000, 20, [](int i) {
    TRDVectObject o = Shape(vokText, 100, i * 90, 1900, i * 90 + 80);
    o.Text = Words(60);
    o.LogFont = Font(30);
    o.CurvePoints = {{0, 0}, {0.3, 1}, {0.6, 0}, {1, 1}};
    return o;
});
VECT_WORK(Memos, 2000, 2000, 40, [](int i) {
    TRDVectObject o = Shape(vokMemo, (i % 5) * 400, (i / 5) * 250, (i % 5) * 400 + 380, (i / 5) * 250 + 240);
    o.Text = Words(600);
    o.LogFont = Font(14);
    return o;
});
VECT_WORK(JustifiedMemos, 2000, 2000, 10, [](int i) {
    TRDVectObject o = Shape(vokMemo, 0, i * 200, 1999, i * 200 + 190);
    std::string t;
    for (int k = 0; k < 30; ++k) t += "a " + std::string(160, 'w') + " ";
    o.Text = t;
    o.TextAlign = vaJustify;
    o.LogFont = Font(12);
    return o;
});
VECT_WORK(GraduatedRulers, 2000, 2000, 40, [](int i) {
    TRDVectObject o = Shape(vokRuler, 0, i * 50 + 10, 1999, i * 50 + 10, 1);
    o.RulerType = vrtGraduated;
    return o;
});
// A polyline of N points over 2000 x 2000, each Step rows below the last
// (wrapping): small steps are freehand, large ones cross the picture.
TRDVectObject Poly(int N, int Pen, bool Closed, int Step) {
    TRDVectObject o = Shape(vokPolyline, 0, 0, 1999, 1999, Pen, Closed);
    for (int k = 0; k < N; ++k) o.PolyPoints.push_back(TPoint{(k * 7) % 2000, (k * Step) % 2000});
    o.PolyFrame = TRect{0, 0, 1999, 1999};
    o.PolyClosed = Closed;
    return o;
}
VECT_WORK(FreehandPolylines, 2000, 2000, 10, [](int i) { return Poly(2000, 3, false, 1 + i % 2); });
VECT_WORK(ZigzagPolylines, 2000, 2000, 10, [](int i) { return Poly(2000, 3, i % 2 == 0, 37); });
VECT_WORK(CrossingPolyline, 2000, 2000, 2, [](int i) { return Poly(2000, 1 + 2 * i, false, 997); });
VECT_WORK(CrossingPolygon, 2000, 2000, 2, [](int) { return Poly(2000, 1, true, 997); });
VECT_WORK(Angles, 2000, 2000, 200, [](int i) {
    TRDVectObject o = Shape(vokAngle, 0, 0, 10, 10, 2);
    o.AnglePoints = {TPoint{i * 9, 100}, TPoint{i * 9 + 50, 400}, TPoint{i * 9 + 100, 120}};
    return o;
});
VECT_WORK(
    Bitmaps, 2000, 2000, 20,
    [](int i) {
        TRDVectObject o = Shape(vokBitmap, i * 10, i * 10, i * 10 + 799, i * 10 + 599);
        o.BitmapIndex = 0;
        return o;
    },
    [](TRododUzVect& V) {
        TRDBitmap b(200, 150, rd24RGB);
        b.Fill(double(0x336699));
        V.SetObjBitmap(kVectDefault, &b);
    });
VECT_WORK(
    FilteredBitmaps, 2000, 2000, 10,
    [](int i) {
        TRDVectObject o = Shape(vokBitmap, i * 10, i * 10, i * 10 + 1599, i * 10 + 1199);
        o.BitmapIndex = 0;
        return o;
    },
    [](TRododUzVect& V) {
        TRDBitmap b(200, 150, rd24RGB);
        b.Fill(double(0x336699));
        V.SetObjBitmap(kVectDefault, &b);
        V.SetBitmapResampleFilter(rfLanczos3);
    });
VECT_WORK(ShadowedBoxes, 2000, 2000, 10, [](int i) {
    TRDVectObject o = Shape(vokBox, 100 + i * 20, 100, 900 + i * 20, 900, 2, true);
    o.SoftShadow.Enabled = 1, o.SoftShadow.Radius = 3, o.SoftShadow.ShadowX = o.SoftShadow.ShadowY = 6;
    return o;
});
VECT_WORK(WideShadows, 2000, 2000, 4, [](int i) {
    TRDVectObject o = Shape(vokEllipse, 100 + i * 20, 100, 1700, 1700, 2, true);
    o.SoftShadow.Enabled = 1, o.SoftShadow.Radius = 200, o.SoftShadow.ShadowX = 1000;
    return o;
});
VECT_WORK(SmallShadows, 2000, 2000, 100, [](int i) {
    TRDVectObject o = Shape(vokBox, (i % 10) * 190, (i / 10) * 190, (i % 10) * 190 + 20, (i / 10) * 190 + 20, 1, true);
    o.SoftShadow.Enabled = 1;
    return o;
});
VECT_WORK(TranslucentTexts, 2000, 2000, 50, [](int i) {
    TRDVectObject o = Shape(vokText, (i % 10) * 190, (i / 10) * 60, (i % 10) * 190 + 180, (i / 10) * 60 + 50);
    o.Text = "Translucent " + std::to_string(i);
    o.LogFont = Font(24);
    o.Transparency = 128;
    return o;
});
VECT_WORK(HighlightBoxes, 2000, 2000, 50, [](int i) {
    TRDVectObject o = Shape(vokBox, i * 30, 0, i * 30 + 400, 1999, 1, true);
    o.Highlight = 1;
    o.BrushColor = 0x80FFFF;
    return o;
});
VECT_WORK(TinyBoxes, 2000, 2000, 20000,
          [](int i) { return Shape(vokBox, (i % 190) * 10, (i / 190) * 10, (i % 190) * 10 + 9, (i / 190) * 10 + 9); });
VECT_WORK(FarObjects, 500, 500, 2000,
          [](int i) { return Shape(vokEllipse, -4000000 + i, -4000000, 4000000, 4000000, 4096, true); });

// ---- text through the canvas: a call's cost and a glyph's, per unit charged

struct TTextCase {
    TRDLoadWork Kind;
    std::function<void(TRDCanvas&)> Run;
};

void TextWork(benchmark::State& State, const TTextCase& C) {
    RDInitialize();
    {
        TTextCanvas text(12);
        int64_t units = 0;
        const double best = bench::FastestMeteredRound(
            State, [&] { C.Run(*text.Canvas); }, [&] { units = bench::UnitsOf(C.Kind); });
        bench::SetUnitCounters(State, units, best);
    }
    RDFinalize();
}

#define TEXT_WORK(Name, Kind, ...)                                                                                     \
    BENCHMARK_CAPTURE(TextWork, Name, TTextCase{TRDLoadWork::Kind, __VA_ARGS__})->Unit(benchmark::kMillisecond)

TEXT_WORK(OneLetterOutputs, DrawCall, [](TRDCanvas& C) {
    for (int i = 0; i < 10000; ++i) C.TextOut((i % 100) * 20, (i / 100) * 20, "a");
});
TEXT_WORK(OneLetterWidths, Glyph, [](TRDCanvas& C) {
    for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(C.TextWidth("a"));
});
TEXT_WORK(LongLineOutputs, Glyph, [](TRDCanvas& C) {
    const std::string line = Words(1000);
    for (int i = 0; i < 100; ++i) C.TextOut(0, i * 20, line);
});
TEXT_WORK(LongLineWidths, Glyph, [](TRDCanvas& C) {
    const std::string line = Words(1000);
    for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(C.TextWidth(line));
});
// One line of Arg characters drawn, or only measured (second Arg 1): ns per glyph.
void LineLengths(benchmark::State& State) {
    RDInitialize();
    {
        TTextCanvas text(12);
        TRDCanvas& canvas = *text.Canvas;
        const std::string line = Words(size_t(State.range(0)));
        double best = 1e30;
        for (auto _ : State) {
            const double start = bench::ProcessSeconds();
            if (State.range(1)) benchmark::DoNotOptimize(canvas.TextExtent(line));
            else canvas.TextRect(TRect{0, 0, 2000, 20}, 0, 0, line);
            best = std::min(best, bench::ProcessSeconds() - start);
        }
        State.counters["ns_per_glyph"] = best * 1e9 / double(line.size());
    }
    RDFinalize();
}
BENCHMARK(LineLengths)->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);

// Letters of a height each drawn once: ns per glyph.
void LetterHeights(benchmark::State& State) {
    RDInitialize();
    {
        TTextCanvas text(int(State.range(0)));
        const std::string letters = "WMAbcdefghkqxyzQRST";
        int64_t pixels = 0;
        const double best = bench::FastestMeteredRound(
            State,
            [&] {
                for (size_t i = 0; i < letters.size(); ++i)
                    text.Canvas->TextOut(int(i % 4) * 500, int(i / 4) * 400, letters.substr(i, 1));
            },
            [&] { pixels = bench::UnitsOf(TRDLoadWork::DrawPixel); });
        State.counters["ns_per_glyph"] = best * 1e9 / double(letters.size());
        State.counters["pixel_units_per_glyph"] = double(pixels) / double(letters.size());
    }
    RDFinalize();
}
BENCHMARK(LetterHeights)
    ->Arg(12)
    ->Arg(40)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

} // namespace
