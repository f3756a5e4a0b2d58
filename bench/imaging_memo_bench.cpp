// The memo layout: laying out and drawing a paragraph of formatted text into a
// box, as every repaint of a memo object does, measured from cold caches (after
// an edit) and with the character metrics kept.

#include "imaging/core/canvas.h"
#include "imaging/vector/textcontrol.h"
#include "platform/classlib/graphics.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tess;

struct TMemoHost {
    TMemoHost() : Memo(nullptr) {
        Bitmap.SetPixelFormat(pf32bit);
        Bitmap.SetSize(436, 306);
        Memo.Font->SetName("DejaVu Sans");
        Memo.Font->SetHeight(-13);
        Memo.Alignment = rdmaJustify;
        std::string words = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. ";
        for (int i = 0; i < 6; ++i) Memo.Text += words;
        Memo.PrepareText();
        Memo.SetFixedFormat(true);
    }
    TBitmap Bitmap;
    TRDTextControl Memo;
};

void BM_MemoLayout(benchmark::State& State) {
    TMemoHost h;
    const bool cold = State.range(0) != 0;
    TRDCanvas canvas(h.Bitmap.GetCanvas(), true, false);
    for (auto _ : State) {
        if (cold) h.Memo.Update();
        h.Memo.LayoutAndDraw(&canvas, 0, 0, 436, 306);
        benchmark::DoNotOptimize(h.Memo.CaretX);
    }
    State.SetItemsProcessed(State.iterations() * int64_t(h.Memo.Text.size()));
}
BENCHMARK(BM_MemoLayout)->Arg(0)->Arg(1)->ArgNames({"cold"})->Unit(benchmark::kMicrosecond);

} // namespace
