// The glass button: one 100x32 paint (under 1 ms) and the 27 buttons of the
// program's windows (under 25 ms), each drawn into a bitmap; the about
// window's 425x257 smooth panel with rounding and shadow (under 5 ms);
// mirroring a 545x40 text block (under 5 ms).
#include "platform/classlib/forms.h"
#include "ui/controls/kitglassbutton.h"
#include "ui/controls/kitreflectionlabel.h"
#include "ui/controls/kitsmoothpanel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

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

void BM_SmoothPanelPaint(benchmark::State& state) {
    setenv("TESS_HEADLESS", "1", 1);
    InitializeForms();
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 500, 300);
    form->Show();
    auto* p = new TKitSmoothPanel(form);
    p->SetParent(form);
    p->SetBounds(8, 8, 425, 257);
    p->ApplyStyle(4);
    p->GetFill()->SetBorderColor(clBlack);
    p->GetFill()->SetBorderWidth(2);
    p->GetFill()->SetRounding(10);
    p->GetFill()->SetShadowOffset(10);
    p->GetCaptionData()->SetText("Tessarine");
    TBitmap bmp;
    bmp.SetSize(425, 257);
    for (auto _ : state) {
        TGPGraphics g(bmp.GetCanvas()->GetHandle());
        g.SetSmoothingMode(4);
        p->GDIPPaint(g);
    }
    FinalizeForms();
}

void BM_ReflectionBuild545x40(benchmark::State& state) {
    std::vector<TColor> pixels(545 * 40, clRed);
    for (auto _ : state) {
        auto m = tess::kitreflection::BuildReflection(pixels, 545, 40, 20, 128, 0);
        benchmark::DoNotOptimize(m.data());
    }
}

} // namespace

BENCHMARK(BM_ReflectionBuild545x40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothPanelPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlassButtonPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlassButtonPaint27)->Unit(benchmark::kMillisecond);
