// View transitions: one frame at full-HD size, which has to come well inside the
// timer's period so that input is not starved while a transition runs.

#include "imaging/view/rododuzview.h"
#include "imaging/view/transitionlist.h"
#include "imaging/view/transitions.h"
#include "platform/classlib/forms.h"
#include "platform/gdi/gdi.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tess;

constexpr int FrameW = 1920, FrameH = 1080;

std::unique_ptr<TBitmap> Picture(uint8_t Seed) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(FrameW, FrameH);
    for (int y = 0; y < FrameH; ++y) {
        auto* p = static_cast<uint8_t*>(b->GetScanLine(y));
        for (int x = 0; x < FrameW * 3; ++x) p[x] = uint8_t(x * 7 + y * Seed);
    }
    return b;
}

struct TEngineHost {
    TEngineHost(int Effect) {
        InitializeForms();
        Form = new TForm(Application);
        Form->SetBounds(0, 0, FrameW + 40, FrameH + 40);
        Form->Show();
        View = new TRododUzView(Form);
        View->SetBounds(0, 0, FrameW, FrameH);
        View->SetParent(Form);
        From = Picture(3);
        To = Picture(5);
        TRDTransitionStart s;
        s.Effect = Effect;
        s.FromImage = From.get();
        s.ToImage = To.get();
        s.Width = FrameW;
        s.Height = FrameH;
        Engine = View->CreateTransitionEffects();
        Engine->Start(s);
    }
    ~TEngineHost() { FinalizeForms(); }
    TForm* Form;
    TRododUzView* View;
    std::unique_ptr<TBitmap> From, To;
    TRDTransitionEffects* Engine;
};

void CrossFadeFrameFullHD(benchmark::State& State) {
    TEngineHost h(1);
    int p = 0;
    for (auto _ : State) {
        h.Engine->Progress = (p += 97) & 1023;
        h.Engine->PaintFrame();
    }
}
BENCHMARK(CrossFadeFrameFullHD)->Unit(benchmark::kMillisecond);

// One frame of a table effect at 50 %, painted as the engine paints it.
void TableEffectFrameFullHD(benchmark::State& State) {
    int effect = int(State.range(0));
    TEngineHost h(effect);
    h.Engine->Progress = 512;
    for (auto _ : State) h.Engine->PaintFrame();
    State.SetLabel(RDTransitionRow(effect)->Name);
}
// Bars, shreds, rectangular shred, round wipe, sweep, star, speckles, blinds, rectangles; and two copies.
BENCHMARK(TableEffectFrameFullHD)
    ->Arg(81)
    ->Arg(95)
    ->Arg(109)
    ->Arg(116)
    ->Arg(137)
    ->Arg(141)
    ->Arg(142)
    ->Arg(157)
    ->Arg(160)
    ->Arg(73)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond);

} // namespace
