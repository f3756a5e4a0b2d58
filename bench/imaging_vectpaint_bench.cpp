// Repainting the vector layer: 1000 anti-aliased objects of the usual kinds
// (lines with arrows, boxes, ellipses, polylines, translucent boxes) over a
// 436 x 306 view, the image under them drawn too. The goal is one repaint in
// less than 16 ms.

#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/classlib/forms.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tess;

struct TVectHost {
    TVectHost() {
        RDInitialize();
        InitializeForms();
        Form = new TForm(Application);
        Form->SetBounds(0, 0, 480, 350);
        Form->Show();
        View = new TRododUzVect(Form);
        View->SetBounds(0, 0, 436, 306);
        View->SetParent(Form);
        View->GetRDBitmap()->Allocate(436, 306, rd24RGB);
        View->GetRDBitmap()->Fill(double(0xFFFFFF));
        uint32_t seed = 7;
        auto next = [&seed](int N) {
            seed = seed * 1103515245 + 12345;
            return int(seed >> 8) % N;
        };
        for (int i = 0; i < 1000; ++i) {
            TRDVectObject o;
            o.Kind = i % 4 == 3 ? vokPolyline : TRDVectKind(vokLine + i % 4);
            const int x = next(400), y = next(280);
            o.X1 = x, o.Y1 = y, o.X2 = x + 5 + next(60), o.Y2 = y + 5 + next(40);
            o.PenColor = TColor(next(0xFFFFFF));
            o.PenWidth = 1 + i % 3;
            o.BrushColor = TColor(next(0xFFFFFF));
            o.BrushStyle = i % 2 ? bsSolid : bsClear;
            o.EndShape = o.Kind == vokLine ? vleArrow : vleNone;
            o.Transparency = i % 5 == 0 ? 128 : 255;
            if (o.Kind == vokPolyline) {
                o.PolyPoints = {{0, 0}, {10, 4}, {3, 9}, {8, 10}};
                o.PolyFrame = TRect{0, 0, 10, 10};
            }
            View->AddObjectRecord(o);
        }
        Application->ProcessMessages();
    }
    ~TVectHost() {
        FinalizeForms();
        RDFinalize();
    }
    TForm* Form;
    TRododUzVect* View;
};

void RepaintThousandAntialiasedObjects(benchmark::State& State) {
    TVectHost h;
    TRDBitmap target(436, 306, rd24RGB);
    h.View->Update();
    for (auto _ : State) {
        h.View->PaintTo(&target, nullptr, true);
        benchmark::DoNotOptimize(target.GetScanline(0));
    }
    State.counters["objects"] = h.View->GetDrawnObjectCount();
}
BENCHMARK(RepaintThousandAntialiasedObjects)->Unit(benchmark::kMillisecond);

} // namespace
