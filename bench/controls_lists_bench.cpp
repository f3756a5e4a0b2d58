// The file list and the track bar: reading a folder of 5000 files with their
// icons (the names and each entry's icon look-up), and one full paint of the
// brightness bar and of a vertical bar with turned tick texts.
#include "platform/classlib/forms.h"
#include "platform/window/windowtest.h"
#include "ui/controls/filelistex.h"
#include "ui/controls/kittrackbar.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace tess;

// A folder of 5000 files of a few kinds, made once and removed at exit.
struct TFolder5000 {
    TFolder5000() {
        char tmpl[] = "/tmp/tess_bench_filesXXXXXX";
        Path = mkdtemp(tmpl);
        const char* ext[] = {".cr2", ".nef", ".jpg", ".txt", ".dng"};
        for (int i = 0; i < 5000; ++i) std::ofstream(Path + "/f" + std::to_string(i) + ext[i % 5]);
    }
    ~TFolder5000() { std::filesystem::remove_all(Path); }
    std::string Path;
};

const std::string& Folder5000() {
    static const TFolder5000 folder;
    return folder.Path;
}

struct Forms {
    Forms() {
        setenv("TESS_HEADLESS", "1", 0);
        InitializeForms();
        form = new TForm(Application);
        form->SetBounds(0, 0, 400, 300);
        form->Show();
        Application->ProcessMessages();
    }
    ~Forms() { FinalizeForms(); }
    TForm* form = nullptr;
};

void FileListRead5000WithIcons(benchmark::State& State) {
    Forms f;
    char* cwd = getcwd(nullptr, 0);
    auto* list = new TFileListBoxEx(f.form);
    list->SetBounds(0, 0, 200, 280);
    list->SetParent(f.form);
    list->SetShowGlyphs(true);
    list->SetDirectory(Folder5000());
    for (auto _ : State) {
        list->Rescan();
        int sum = 0;
        for (int i = 0; i < list->GetItems()->GetCount(); ++i) sum += list->IconIndex(i);
        benchmark::DoNotOptimize(sum);
    }
    if (chdir(cwd) != 0) State.SkipWithError("cannot go back");
    free(cwd);
}
BENCHMARK(FileListRead5000WithIcons)->Unit(benchmark::kMillisecond);

void TrackBarPaint(benchmark::State& State) {
    Forms f;
    auto* bar = new kittrackbar::TKitTrackBar(f.form);
    bar->SetBounds(7, 23, 148, 26);
    bar->SetMin(-5);
    bar->SetMax(20);
    bar->SetParent(f.form);
    Application->ProcessMessages();
    for (auto _ : State) {
        bar->Invalidate();
        PumpPendingMessages();
    }
}
BENCHMARK(TrackBarPaint)->Unit(benchmark::kMicrosecond);

// A vertical bar writes every tick value and its label with a turned font.
void TrackBarPaintVerticalTexts(benchmark::State& State) {
    Forms f;
    auto* bar = new kittrackbar::TKitTrackBar(f.form);
    bar->SetOrientation(kittrackbar::trVertical);
    bar->SetBounds(7, 23, 90, 160);
    bar->SetMin(-5);
    bar->SetMax(20);
    bar->GetTickMark()->SetPosition(kittrackbar::tmBoth);
    bar->GetTickMark()->SetShowText(true);
    bar->GetTrackLabel()->SetVisible(true);
    bar->SetParent(f.form);
    Application->ProcessMessages();
    for (auto _ : State) {
        bar->Invalidate();
        PumpPendingMessages();
    }
}
BENCHMARK(TrackBarPaintVerticalTexts)->Unit(benchmark::kMicrosecond);

} // namespace
