// The glass button: one 100x32 paint (under 1 ms) and the 27 buttons of the
// program's windows (under 25 ms), each drawn into a bitmap.
#include "platform/classlib/forms.h"
#include "ui/controls/kitglassbutton.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace tess;
using tess::kitglass::TKitGlassButton;

void PaintButtons(benchmark::State& state, int Count) {
    setenv("TESS_HEADLESS", "1", 1);
    InitializeForms();
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 400, 100);
    form->Show();
    auto* b = new TKitGlassButton(form);
    b->SetParent(form);
    b->SetCaption("&Process All");
    b->BackColor = 0xFFDA8C;
    TBitmap bmp;
    bmp.SetSize(100, 32);
    Application->ProcessMessages();
    for (auto _ : state) {
        for (int i = 0; i < Count; ++i) b->DrawButton(bmp.GetCanvas());
        benchmark::DoNotOptimize(bmp.GetCanvas()->GetPixels(50, 16));
    }
    FinalizeForms();
}

void BM_GlassButtonPaint(benchmark::State& state) { PaintButtons(state, 1); }
void BM_GlassButtonPaint27(benchmark::State& state) { PaintButtons(state, 27); }

} // namespace

BENCHMARK(BM_GlassButtonPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlassButtonPaint27)->Unit(benchmark::kMillisecond);
