// The vector view's pointer hot path: every move without a button looks up
// the object under the pointer among all objects. 1000 objects of the
// measurable kinds (boxes, ellipses, lines, closed polylines) over a 436 x 306
// view, and a graduated ruler's ticks in the finest unit.

#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/vectmeasure.h"
#include "platform/classlib/forms.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tess;

struct TVectHost {
    TVectHost() {
        InitializeForms();
        Form = new TForm(Application);
        Form->SetBounds(0, 0, 480, 360);
        Form->Show();
        View = new TRododUzVect(Form);
        View->SetBounds(0, 0, 436, 306);
        View->SetParent(Form);
        View->GetRDBitmap()->Allocate(436, 306, rd24RGB);
        constexpr TRDVectKind kinds[] = {vokBox, vokEllipse, vokLine, vokPolyline};
        for (int i = 0; i < 1000; ++i) {
            TRDVectObject o = *View->GetObjRecord(kVectDefault);
            o.Kind = kinds[i % 4];
            const int x = (i * 37) % 400, y = (i * 53) % 280;
            o.X1 = x, o.Y1 = y, o.X2 = x + 30, o.Y2 = y + 20;
            const int h = View->AddObjectRecord(o);
            if (o.Kind == vokPolyline) {
                View->GetObjRecord(h)->PolyClosed = 1;
                for (TPoint p : {TPoint{x, y}, TPoint{x + 30, y + 5}, TPoint{x + 15, y + 20}, TPoint{x, y + 10}})
                    View->AddPolylinePoint(h, p.x, p.y);
            }
        }
        View->Update();
        Application->ProcessMessages();
    }
    ~TVectHost() { FinalizeForms(); }
    TForm* Form;
    TRododUzVect* View;
};

void VectFindObjectAt1000(benchmark::State& State) {
    TVectHost host;
    int i = 0;
    for (auto _ : State) {
        double d;
        benchmark::DoNotOptimize(host.View->FindObjectAt((i * 13) % 436, (i * 7) % 306, false, d));
        ++i;
    }
}
BENCHMARK(VectFindObjectAt1000)->Unit(benchmark::kMicrosecond);

// A 2000-pixel ruler in nanometres at 300 DPI: the tick levels are thinned.
void VectRulerTicksNanometres(benchmark::State& State) {
    double fx, fy;
    RDGetUnitFactors(rduNANOMETERS, 300, 300, 1, fx, fy);
    for (auto _ : State) benchmark::DoNotOptimize(RDRulerTicks(0, 0, 2000, 700, fx, fy, 1, 1));
}
BENCHMARK(VectRulerTicksNanometres)->Unit(benchmark::kMicrosecond);

} // namespace
