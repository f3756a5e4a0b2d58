// The image view's hot paths: fitting a camera-size image into the main
// window's view (Update + back buffer + copy) and one pan step at 100 %.

#include "bench/benchtools.h"
#include "imaging/proc/rododuzproc.h"
#include "imaging/view/histogrambox.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/forms.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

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

// The preview's histogram box redrawn; a 2 x 2 image keeps the counting out.
void HistogramBoxUpdate(benchmark::State& State) {
    TViewHost h(100, 100, 2, 2);
    auto* box = new THistogramBox(h.Form);
    box->SetBounds(0, 0, 206, 96);
    box->SetLabels(hlHorizontal);
    box->SetParent(h.Form);
    auto* proc = new TRododUzProc(h.Form);
    proc->SetAttachedRDBitmap(h.View->GetRDBitmap());
    box->SetAttachedRododUzProc(proc);
    for (auto _ : State) box->Update();
}
BENCHMARK(HistogramBoxUpdate)->Unit(benchmark::kMicrosecond);

// The counting the preview runs on each image: a 1.6-megapixel preview.
void HistogramOfAPreviewImage(benchmark::State& State) {
    TRDBitmap b(1536, 1024, rd24RGB);
    for (int y = 0; y < 1024; ++y) {
        uint8_t* p = b.GetScanline(y);
        for (int x = 0; x < 1536 * 3; ++x) p[x] = uint8_t(x * 7 + y);
    }
    TRododUzProc proc(nullptr);
    proc.SetAttachedRDBitmap(&b);
    TRDHistogram hist;
    for (auto _ : State) benchmark::DoNotOptimize(proc.GetHistogram(hist));
}
BENCHMARK(HistogramOfAPreviewImage)->Unit(benchmark::kMillisecond);

// The fitted main view painted with a resampling filter, beside ImageMagick's
// -scale of the same image to the same size on one thread (its pixel cache
// file is memory-mapped, so the reference times the scaling, not a decode).
void FittedResampledPaint(benchmark::State& State, TResampleFilter Filter) {
    TViewHost h(436, 306, 6000, 4000);
    h.View->AutoFit = true;
    h.View->SetZoomFilter(Filter);
    h.View->Update();
    for (auto _ : State) {
        h.View->Invalidate();
        h.View->Update();
        h.View->PaintBuffer(TRect{0, 0, h.View->GetViewWidth(), h.View->GetViewHeight()});
    }
}
BENCHMARK_CAPTURE(FittedResampledPaint, FastLinear, rfFastLinear)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FittedResampledPaint, BilinearArea, rfBilinear)->Unit(benchmark::kMillisecond);

void ImageMagickScaleReference(benchmark::State& State) {
    std::string dir = "/tmp/tess_view_bench_" + std::to_string(getpid());
    std::string mpc = dir + "/in.mpc";
    if (!bench::NeedMagick(State)) return;
    if (std::system(("mkdir -p " + dir + " && " + bench::MagickConvert() + " -size 6000x4000 plasma:fractal -depth 8 " +
                     mpc + " 2>/dev/null")
                        .c_str()) != 0) {
        State.SkipWithError("ImageMagick could not make its input");
        return;
    }
    std::string cmd = bench::MagickConvert() + " -limit thread 1 " + mpc + " -scale 432x288 null: 2>/dev/null";
    for (auto _ : State)
        if (std::system(cmd.c_str()) != 0) State.SkipWithError("convert failed");
    std::system(("rm -rf " + dir).c_str());
}
BENCHMARK(ImageMagickScaleReference)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
