// The main window's two waits the user feels, headless: making the window and
// painting it the first time (the goal is well under 500 ms, program start
// included), and a click on a RAW file to its fitted preview in the view (goal
// under 150 ms for a 1.6-megapixel embedded JPEG), through the RAW plug-in
// beside the benchmark's program folder.

#include "app/mainwindow.h"
#include "app/processingwindow.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/startup.h"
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

struct TFolder {
    std::string Path;
    TFolder() {
        char pattern[] = "/tmp/tess-mainbench-XXXXXX";
        if (const char* d = mkdtemp(pattern)) Path = d;
    }
    ~TFolder() {
        if (!Path.empty()) std::filesystem::remove_all(Path);
    }
};

const std::string& Folder() {
    static TFolder folder;
    return folder.Path;
}

// The folder of dcrawlib.so: bin/ beside bench/.
std::string PluginFolder() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self(exe, n > 0 ? size_t(n) : 0);
    return ExtractFilePath(self) + "../bin/";
}

void Put16(std::vector<uint8_t>& B, uint16_t V) {
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
    Put16(B, uint16_t(V));
    Put16(B, uint16_t(V >> 16));
}
void Entry(std::vector<uint8_t>& B, uint16_t Tag, uint16_t Type, uint32_t Value) {
    Put16(B, Tag);
    Put16(B, Type);
    Put32(B, 1);
    Put32(B, Value);
}

// A TIFF-structured RAW file whose sub-directory holds a photograph-like JPEG
// preview made by cjpeg; empty when cjpeg is missing.
std::string MakeRawFolder() {
    std::string raw = Folder() + "/raw";
    std::filesystem::create_directories(raw);
    std::string ppm = Folder() + "/p.ppm", jpg = Folder() + "/p.jpg";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << kPreviewWidth << " " << kPreviewHeight << "\n255\n";
        uint32_t seed = 7;
        for (int y = 0; y < kPreviewHeight; ++y)
            for (int x = 0; x < kPreviewWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                int noise = int(seed >> 27);
                char px[3] = {char(x * 255 / kPreviewWidth + noise), char(y * 255 / kPreviewHeight + noise),
                              char(((x + y) / 8 + noise) & 255)};
                out.write(px, 3);
            }
    }
    if (std::system(("cjpeg -quality 90 -outfile '" + jpg + "' '" + ppm + "'").c_str()) != 0) return "";
    std::ifstream in(jpg, std::ios::binary);
    std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), {});

    std::vector<uint8_t> b = {'I', 'I', 42, 0, 0, 0, 0, 0};
    uint32_t sensorAt = uint32_t(b.size());
    b.resize(b.size() + 64 * 64 * 2);
    uint32_t jpegAt = uint32_t(b.size());
    b.insert(b.end(), jpeg.begin(), jpeg.end());
    if (b.size() & 1) b.push_back(0);
    uint32_t sub = uint32_t(b.size());
    Put16(b, 5);
    Entry(b, 256, 4, kPreviewWidth);
    Entry(b, 257, 4, kPreviewHeight);
    Entry(b, 259, 3, 7);
    Entry(b, 273, 4, jpegAt);
    Entry(b, 279, 4, uint32_t(jpeg.size()));
    Put32(b, 0);
    uint32_t ifd0 = uint32_t(b.size());
    Put16(b, 5);
    Entry(b, 256, 4, 64);
    Entry(b, 257, 4, 64);
    Entry(b, 258, 3, 16);
    Entry(b, 273, 4, sensorAt);
    Entry(b, 330, 4, sub);
    Put32(b, 0);
    for (int i = 0; i < 4; ++i) b[size_t(4 + i)] = uint8_t(ifd0 >> (8 * i));
    std::ofstream(raw + "/shot.nef", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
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
    TForm1::ProgramDirOverride = PluginFolder();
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
