// Message throughput of the window system: posting and dispatching 10,000
// messages through a window's queue (headless back end), and the handle
// look-ups every message and every drawing call makes.
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
#include "platform/window/windowtest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

int GCount = 0;

tess::LRESULT Counter(tess::HWND h, tess::UINT m, tess::WPARAM w, tess::LPARAM l) {
    if (m == tess::WM_USER) {
        ++GCount;
        return 0;
    }
    return tess::DefWindowProc(h, m, w, l);
}

void BM_PostAndDispatch10000(benchmark::State& state) {
    setenv("TESS_HEADLESS", "1", 1);
    tess::WNDCLASS c;
    c.lpfnWndProc = &Counter;
    c.lpszClassName = "BenchWindow";
    tess::RegisterClass(c);
    tess::HWND w = tess::CreateWindowEx(0, "BenchWindow", "", tess::WS_POPUP, 0, 0, 10, 10, nullptr);
    for (auto _ : state) {
        GCount = 0;
        for (int i = 0; i < 10000; ++i) tess::PostMessage(w, tess::WM_USER, tess::WPARAM(i), 0);
        tess::PumpPendingMessages();
        if (GCount != 10000) state.SkipWithError("messages lost");
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    tess::DestroyWindow(w);
}
BENCHMARK(BM_PostAndDispatch10000)->Unit(benchmark::kMillisecond);

void BM_HandleLookups(benchmark::State& state) {
    setenv("TESS_HEADLESS", "1", 1);
    tess::WNDCLASS c;
    c.lpfnWndProc = &Counter;
    c.lpszClassName = "BenchWindow";
    tess::RegisterClass(c);
    tess::HWND w = tess::CreateWindowEx(0, "BenchWindow", "", tess::WS_POPUP, 0, 0, 10, 10, nullptr);
    tess::HBRUSH b = tess::CreateSolidBrush(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tess::IsWindow(w));
        benchmark::DoNotOptimize(tess::GetObjectType(b));
    }
    state.SetItemsProcessed(state.iterations() * 2);
    tess::DeleteObject(b);
    tess::DestroyWindow(w);
}
BENCHMARK(BM_HandleLookups);

} // namespace
