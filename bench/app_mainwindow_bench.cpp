// The main window's two waits the user feels, headless: making the window and
// painting it the first time (the goal is well under 500 ms, program start
// included), and a click on a RAW file to its fitted preview in the view (goal
// processor time within 1.2 times djpeg's 1/8 decode of a 24-megapixel
// embedded JPEG), through the RAW plug-in
// beside the benchmark's program folder.

#include "app/mainwindow.h"
#include "app/processingwindow.h"
#include "bench/benchrawfile.h"
#include "imaging/core/bitmap.h"
#include "imaging/library/startup.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/dialogs.h"
#include "platform/classlib/forms.h"
#include "platform/sys/lists.h"
#include "platform/sys/sysutils.h"
#include "platform/window/windowtest.h"
#include "ui/controls/filelistex.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tess;

// A 24-megapixel camera's full-size preview.
constexpr int kPreviewWidth = 6000, kPreviewHeight = 4000;

using bench::Folder;

// A TIFF-structured RAW file whose sub-directory holds a photograph-like JPEG
// preview made by cjpeg; empty when cjpeg is missing.
std::string MakeRawFolder() {
    std::string raw = Folder() + "/raw";
    std::filesystem::create_directories(raw);
    std::vector<uint8_t> jpeg = bench::PhotoJpeg(kPreviewWidth, kPreviewHeight, "p.jpg");
    if (jpeg.empty()) return "";
    bench::WriteBytes(raw + "/shot.nef", bench::RawWithPreview(jpeg, kPreviewWidth, kPreviewHeight, {}));
    return raw;
}

// A home of its own with raw.ini pointing at the RAW folder; no update check.
void PrepareHome(const std::string& RawFolder) {
    std::string config = Folder() + "/config";
    std::filesystem::create_directories(config + "/tessarine");
    setenv("TESS_HEADLESS", "1", 1);
    setenv("HOME", Folder().c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::ofstream(config + "/tessarine/raw.ini")
        << "[Directories]\nRAW=" << RawFolder << "\n[Settings]\nVersionCheck=0\nDNG=0\n";
    TForm1::ProgramDirOverride = bench::ProgramFolder();
    SetMessageBoxHook([](const TMessageBoxInfo&) { return mrNo; });
}

void OpenWindow() {
    InitializeForms();
    Application->Title = "Tessarine";
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Form1->Show();
    Form1->Update();
    PumpPendingMessages();
}

void CloseWindow() {
    FinalizeForms();
    Form1 = nullptr;
    Form2 = nullptr;
}

void BM_MainWindowToFirstPaint(benchmark::State& State) {
    RDInitialize();
    PrepareHome(Folder());
    for (auto _ : State) {
        OpenWindow();
        State.PauseTiming();
        CloseWindow();
        State.ResumeTiming();
    }
    SetMessageBoxHook(nullptr);
    RDFinalize();
}
BENCHMARK(BM_MainWindowToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ChildrenSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Processor time of the click, beside djpeg decoding the same preview at 1/8
// (what a fitted view of that size needs) in the same run.
void BM_ClickToFittedPreview(benchmark::State& State) {
    std::string raw = MakeRawFolder();
    if (raw.empty()) return State.SkipWithError("cjpeg missing");
    RDInitialize();
    PrepareHome(raw);
    OpenWindow();
    TForm1& f = *Form1;
    if (f.FileListBox1->GetItems()->GetCount() != 1) return State.SkipWithError("the RAW file is not listed");
    f.FileListBox1->SetItemIndex(0);
    // The program loads the plug-in at its first idle, before any click.
    f.LoadRawPlugin();
    double ours = 0;
    for (auto _ : State) {
        double start = ProcessSeconds();
        f.FileListBox1Click(&f);
        f.img1->Update();
        PumpPendingMessages();
        ours += ProcessSeconds() - start;
        int w = f.img1->GetRDBitmap()->GetWidth();
        if (w <= 1 || w > kPreviewWidth) return State.SkipWithError("the preview did not load (is dcrawlib.so built?)");
    }
    State.counters["shown_width"] = f.img1->GetRDBitmap()->GetWidth();
    CloseWindow();
    SetMessageBoxHook(nullptr);
    RDFinalize();
    const std::string djpeg = "/usr/bin/djpeg", jpeg = Folder() + "/p.jpg";
    if (access(djpeg.c_str(), X_OK) != 0) return;
    const std::string command = djpeg + " -scale 1/8 -outfile /dev/null '" + jpeg + "'";
    double before = ChildrenSeconds();
    const int64_t runs = std::max<int64_t>(3, State.iterations());
    for (int64_t i = 0; i < runs; ++i)
        if (std::system(command.c_str()) != 0) return;
    double theirs = (ChildrenSeconds() - before) / double(runs);
    ours /= double(std::max<int64_t>(1, State.iterations()));
    State.counters["cpu_ms"] = ours * 1000;
    State.counters["djpeg_eighth_cpu_ms"] = theirs * 1000;
    if (theirs > 0) State.counters["cpu_vs_djpeg_eighth"] = ours / theirs;
}
BENCHMARK(BM_ClickToFittedPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
