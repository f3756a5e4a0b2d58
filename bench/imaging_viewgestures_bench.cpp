// One mouse-move step of the view's selection gestures on a camera-size
// image: dragging a free-form selection (the mask moves with it), reshaping
// an ellipse and pulling a rectangle's grip. Each runs once per pointer move,
// so it must stay well inside a frame.

#include "imaging/view/rododuzview.h"
#include "platform/classlib/forms.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tess;

struct TGestureHost {
    TGestureHost(int IW, int IH) {
        InitializeForms();
        Form = new TForm(Application);
        Form->SetBounds(0, 0, 840, 640);
        Form->Show();
        View = new TRododUzView(Form);
        View->SetBounds(0, 0, 800, 600);
        View->SetParent(Form);
        View->GetRDBitmap()->Allocate(IW, IH, rd24RGB);
        View->GetRDBitmap()->Fill(0x808080);
        View->Update();
        View->SelectionBase = rdsbBitmap;
        Application->ProcessMessages();
    }
    ~TGestureHost() { FinalizeForms(); }
    TForm* Form;
    TRododUzView* View;
};

void DragFreeFormSelectionStep(benchmark::State& State) {
    TGestureHost h(4000, 3000);
    TRododUzView* v = h.View;
    // A diamond over most of the image: not a rectangle, so the mask itself moves.
    for (auto [x, y] : {std::pair{2000, 200}, {3800, 1500}, {2000, 2800}, {200, 1500}}) v->AddSelPoint(x, y);
    v->EndSelect();
    int dir = 1;
    for (auto _ : State) {
        v->MoveSelectionBy(0, 3 * dir, 2 * dir, false);
        dir = -dir;
    }
}
BENCHMARK(DragFreeFormSelectionStep)->Unit(benchmark::kMillisecond);

void EllipseDragStep(benchmark::State& State) {
    TGestureHost h(4000, 3000);
    int k = 0;
    for (auto _ : State) h.View->SelectCircleTo(700 + (k++ & 7), 500, 0);
}
BENCHMARK(EllipseDragStep)->Unit(benchmark::kMicrosecond);

void RectangleGripStep(benchmark::State& State) {
    TGestureHost h(4000, 3000);
    h.View->Select(100, 100, 3000, 2000, 0);
    h.View->SelectionBase = rdsbClientArea;
    int k = 0;
    for (auto _ : State) benchmark::DoNotOptimize(h.View->ResizeSelectionByGrip(3, 600 + (k++ & 7), 400, true));
}
BENCHMARK(RectangleGripStep)->Unit(benchmark::kMicrosecond);

} // namespace
