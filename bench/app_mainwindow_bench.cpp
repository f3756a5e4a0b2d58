// The main window's two waits the user feels, headless: making the window and
// painting it the first time (the goal is well under 500 ms, program start
// included), and a click on a RAW file to its fitted preview in the view (goal
// under 150 ms for a 1.6-megapixel embedded JPEG), through the RAW plug-in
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

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tess;

constexpr int kPreviewWidth = 1536, kPreviewHeight = 1024;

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

void BM_ClickToFittedPreview(benchmark::State& State) {
    std::string raw = MakeRawFolder();
    if (raw.empty()) return State.SkipWithError("cjpeg missing");
    RDInitialize();
    PrepareHome(raw);
    OpenWindow();
    TForm1& f = *Form1;
    if (f.FileListBox1->GetItems()->GetCount() != 1) return State.SkipWithError("the RAW file is not listed");
    f.FileListBox1->SetItemIndex(0);
    for (auto _ : State) {
        f.FileListBox1Click(&f);
        f.img1->Update();
        PumpPendingMessages();
        if (f.img1->GetRDBitmap()->GetWidth() != kPreviewWidth)
            return State.SkipWithError("the preview did not load (is dcrawlib.so built?)");
    }
    CloseWindow();
    SetMessageBoxHook(nullptr);
    RDFinalize();
}
BENCHMARK(BM_ClickToFittedPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
