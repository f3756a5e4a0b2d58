// The selection and layer hot paths: one tick of the marching ants along a
// 4000-pixel border, composing three camera-size layers, and a layers-stream
// round trip of a 24-megapixel image beside a plain read of the same file.

#include "imaging/core/mask.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/stream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace tess;

void Pattern(TRDBitmap* B, int Seed) {
    for (int y = 0; y < B->GetHeight(); ++y) {
        uint8_t* p = B->GetScanline(y);
        for (int x = 0; x < B->GetWidth() * 3; ++x) p[x] = uint8_t(x * 7 + y + Seed);
    }
}

struct TLayersHost {
    TLayersHost(int IW, int IH, int Layers) {
        InitializeForms();
        Form = new TForm(Application);
        Form->SetBounds(0, 0, 480, 360);
        Form->Show();
        View = new TRododUzView(Form);
        View->SetBounds(0, 0, 436, 306);
        View->SetParent(Form);
        View->GetRDBitmap()->Allocate(IW, IH, rd24RGB);
        Pattern(View->GetRDBitmap(), 0);
        for (int i = 1; i < Layers; ++i) {
            View->LayersAdd();
            Pattern(View->GetRDBitmap(), i * 40);
            View->CurrentLayer()->PosX = i * 100;
            View->CurrentLayer()->Transparency = 160;
        }
        Application->ProcessMessages();
    }
    ~TLayersHost() { FinalizeForms(); }
    TForm* Form;
    TRododUzView* View;
};

// A 1000 x 1000 square: 4000 border pixels, drawn at 1:1.
void MarchingAntsTick(benchmark::State& State) {
    TBitmap surface;
    surface.SetPixelFormat(pf24bit);
    surface.SetSize(1100, 1100);
    TRDMask m;
    m.AllocateBits(1100, 1100, 1);
    for (int y = 50; y < 1050; ++y) m.FillSpan(1, 50, 1049, y);
    m.SyncRect();
    int phase = 0;
    for (auto _ : State) m.DrawOutline(surface.GetCanvas(), 0, 0, 1100, 1100, 0, 0, 1100, 1100, phase++, 0, 0xFFFFFF);
}
BENCHMARK(MarchingAntsTick)->Unit(benchmark::kMillisecond);

void ThreeCameraLayersFlattened(benchmark::State& State) {
    TLayersHost h(4000, 3000, 3);
    TRDBitmap flat(4000, 3000, rd24RGB);
    for (auto _ : State) h.View->LayersDrawTo(&flat);
}
BENCHMARK(ThreeCameraLayersFlattened)->Unit(benchmark::kMillisecond);

// The same layers shown fitted in the view, one of them masked by a grey
// layer: each pass re-renders the back buffer after an Update.
void ThreeCameraLayersPaintedFitted(benchmark::State& State) {
    TLayersHost h(4000, 3000, 3);
    TRododUzView* v = h.View;
    v->LayersAdd();
    v->GetRDBitmap()->Allocate(4000, 3000, rd8g);
    v->GetRDBitmap()->Fill(128);
    v->CurrentLayer()->IsMask = true;
    v->SetLayersCurrent(0);
    v->AutoFit = true;
    const TRect all{0, 0, v->GetViewWidth(), v->GetViewHeight()};
    for (auto _ : State) {
        v->Update();
        v->PaintBuffer(all);
    }
}
BENCHMARK(ThreeCameraLayersPaintedFitted)->Unit(benchmark::kMillisecond);

// What a paint costs a pixel of a layer drawn larger than its image, and of a
// lens (filled, shaped and drawn at its size), beside the picture alone: the
// prices a load pays beforehand. A 1000 x 1000 view at 100 % over a picture
// of that size.
enum class TOver { Nothing, StretchedLayer, Lens };
void PaintedOverView(benchmark::State& State, TOver Over) {
    const int side = 1000;
    TLayersHost h(side, side, 1);
    TRododUzView* v = h.View;
    h.Form->SetBounds(0, 0, side + 100, side + 100);
    v->SetBounds(0, 0, side + 40, side + 40);
    if (Over != TOver::Nothing) {
        const bool lens = Over == TOver::Lens;
        v->LayersAdd();
        v->GetRDBitmap()->Allocate(lens ? 8 : 2, lens ? 8 : 2, rd24RGB);
        Pattern(v->GetRDBitmap(), 9);
        TRDLayer* l = v->CurrentLayer();
        l->Width = l->Height = side;
        l->Magnify.Enabled = lens;
        l->Magnify.Rate = 2;
        l->Magnify.Style = 1;
        v->SetLayersCurrent(0);
    }
    Application->ProcessMessages();
    const TRect all{0, 0, v->GetViewWidth(), v->GetViewHeight()};
    for (auto _ : State) {
        v->Update();
        v->PaintBuffer(all);
    }
    State.SetItemsProcessed(State.iterations() * int64_t(side) * side);
}
void PictureAlonePainted(benchmark::State& State) { PaintedOverView(State, TOver::Nothing); }
void StretchedLayerPainted(benchmark::State& State) { PaintedOverView(State, TOver::StretchedLayer); }
void LensPainted(benchmark::State& State) { PaintedOverView(State, TOver::Lens); }
BENCHMARK(PictureAlonePainted)->Unit(benchmark::kMillisecond);
BENCHMARK(StretchedLayerPainted)->Unit(benchmark::kMillisecond);
BENCHMARK(LensPainted)->Unit(benchmark::kMillisecond);

std::string StreamFile() { return "/tmp/tess_layers_bench_" + std::to_string(getpid()) + ".lyr"; }

void LayersStreamRoundTrip24MP(benchmark::State& State) {
    TLayersHost h(6000, 4000, 1);
    const std::string name = StreamFile();
    int64_t bytes = 0;
    for (auto _ : State) {
        {
            TFileStream f(name, fmCreate);
            h.View->LayersSaveToStream(&f, -2);
            bytes = f.GetSize();
        }
        if (!h.View->LayersLoadFromFile(name)) State.SkipWithError("load failed");
    }
    State.SetBytesProcessed(State.iterations() * bytes * 2);
    std::remove(name.c_str());
}
BENCHMARK(LayersStreamRoundTrip24MP)->Unit(benchmark::kMillisecond);

// The two halves of the round trip, to see which one is off the disk's pace.
void LayersStreamSave24MP(benchmark::State& State) {
    TLayersHost h(6000, 4000, 1);
    const std::string name = StreamFile();
    for (auto _ : State) {
        TFileStream f(name, fmCreate);
        h.View->LayersSaveToStream(&f, -2);
    }
    std::remove(name.c_str());
}
BENCHMARK(LayersStreamSave24MP)->Unit(benchmark::kMillisecond);

void LayersStreamLoad24MP(benchmark::State& State) {
    TLayersHost h(6000, 4000, 1);
    const std::string name = StreamFile();
    {
        TFileStream f(name, fmCreate);
        h.View->LayersSaveToStream(&f, -2);
    }
    for (auto _ : State)
        if (!h.View->LayersLoadFromFile(name)) State.SkipWithError("load failed");
    std::remove(name.c_str());
}
BENCHMARK(LayersStreamLoad24MP)->Unit(benchmark::kMillisecond);

// The disk's pace for the same bytes: written once, then read by cat.
void CatOfTheSameFile(benchmark::State& State) {
    const std::string name = StreamFile();
    {
        TLayersHost h(6000, 4000, 1);
        TFileStream f(name, fmCreate);
        h.View->LayersSaveToStream(&f, -2);
    }
    const std::string cmd = "cat " + name + " > /dev/null";
    for (auto _ : State)
        if (std::system(cmd.c_str()) != 0) State.SkipWithError("cat failed");
    std::remove(name.c_str());
}
BENCHMARK(CatOfTheSameFile)->Unit(benchmark::kMillisecond);

} // namespace
