// The image view's hot paths: fitting a camera-size image into the main
// window's view (Update + back buffer + copy) and one pan step at 100 %.

#include "imaging/view/rododuzview.h"
#include "platform/classlib/forms.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tess;

struct TViewHost {
    TViewHost(int W, int H, int IW, int IH) {
        InitializeForms();
        Form = new TForm(Application);
        Form->SetBounds(0, 0, W + 40, H + 40);
        Form->Show();
        View = new TRododUzView(Form);
        View->SetBounds(0, 0, W, H);
        View->SetParent(Form);
        TRDBitmap* b = View->GetRDBitmap();
        b->Allocate(IW, IH, rd24RGB);
        for (int y = 0; y < IH; ++y) {
            uint8_t* p = b->GetScanline(y);
            for (int x = 0; x < IW * 3; ++x) p[x] = uint8_t(x * 7 + y);
        }
        Application->ProcessMessages();
    }
    ~TViewHost() { FinalizeForms(); }
    TForm* Form;
    TRododUzView* View;
};

void FitCameraImageIntoMainView(benchmark::State& State) {
    TViewHost h(436, 306, 6000, 4000);
    h.View->AutoFit = true;
    for (auto _ : State) {
        h.View->Update();
        h.View->PaintBuffer(TRect{0, 0, h.View->GetViewWidth(), h.View->GetViewHeight()});
    }
}
BENCHMARK(FitCameraImageIntoMainView)->Unit(benchmark::kMillisecond);

void PanStepAt100(benchmark::State& State) {
    TViewHost h(390, 433, 3000, 2000);
    int step = 0;
    for (auto _ : State) h.View->SetViewXY(100 + (step++ & 1) * 7, 100);
}
BENCHMARK(PanStepAt100)->Unit(benchmark::kMicrosecond);

} // namespace
