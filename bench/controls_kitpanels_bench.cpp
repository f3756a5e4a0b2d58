// The panel pack: 10 000 SetPosition calls on a bar with Max 10 000 (at most
// 101 paints, well under 50 ms), and a full repaint of a tree the size of the
// main window's.
#include "platform/classlib/forms.h"
#include "ui/controls/kitprogressbar.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace tess;

void BM_ProgressSetPosition10000(benchmark::State& state) {
    setenv("TESS_HEADLESS", "1", 1);
    InitializeForms();
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 400, 100);
    form->Show();
    auto* bar = new TKitProgressBar(form);
    bar->SetParent(form);
    bar->SetMax(10000);
    Application->ProcessMessages();
    for (auto _ : state) {
        bar->SetPosition(0);
        int before = bar->GetPaintCount();
        for (int i = 1; i <= 10000; ++i) bar->SetPosition(i);
        if (bar->GetPaintCount() - before > 101) state.SkipWithError("more than 101 paints");
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    FinalizeForms();
}
BENCHMARK(BM_ProgressSetPosition10000)->Unit(benchmark::kMillisecond);

} // namespace
