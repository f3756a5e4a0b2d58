// Reading and saving the whole option set over a settings file of about 50 MB that
// other programs and old versions have filled: thousands of foreign sections, and
// a [Settings] section whose own keys come after half a million unknown ones. Each
// iteration is what the main window does at creation (read) or at close (save).
#include "app/options.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kForeignSections = 150000;
constexpr int kUnknownSettings = 800000;

// Made once per process, removed at exit.
struct TLargeIniFile {
    std::string Path;
    TLargeIniFile() {
        const char* tmp = std::getenv("TMPDIR");
        Path = std::string(tmp && *tmp ? tmp : "/tmp") + "/tess-options-bench-" + std::to_string(::getpid()) + ".ini";
        std::ofstream out(Path, std::ios::binary | std::ios::trunc);
        for (int s = 0; s < kForeignSections; ++s) {
            out << "[Plugin" << s << "]\r\n";
            for (int k = 0; k < 5; ++k) out << "Entry" << k << " = some stored value number " << s * 5 + k << "\r\n";
            out << "\r\n";
        }
        out << "[Directories]\r\nRAW=/home/u/Pictures/raw\r\nTIFF=/home/u/Documents\r\nDNG=/home/u/"
               "Documents\r\n\r\n[Settings]\r\n";
        for (int k = 0; k < kUnknownSettings; ++k) out << "Unknown" << k << "=" << k << "\r\n";
        out << "Gamma=2\r\nRotation=1\r\nVersionCheck=1\r\n";
    }
    ~TLargeIniFile() { std::remove(Path.c_str()); }
};

const std::string& LargeIniFile() {
    static const TLargeIniFile file;
    return file.Path;
}

void BM_ReadOptionsFromLargeFile(benchmark::State& state) {
    const std::string& name = LargeIniFile();
    for (auto _ : state) {
        tess::TIniOptionStore ini(name);
        tess::TConversionOptions o;
        o.ReadFrom(ini, "/p", "/q");
        benchmark::DoNotOptimize(o.gammaCombo);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(name)));
}
BENCHMARK(BM_ReadOptionsFromLargeFile)->Unit(benchmark::kMillisecond);

// Read, change, save: every option written, the file replaced once.
void BM_SaveOptionsToLargeFile(benchmark::State& state) {
    const std::string& name = LargeIniFile();
    int round = 0;
    for (auto _ : state) {
        tess::TIniOptionStore ini(name);
        tess::TConversionOptions o;
        o.ReadFrom(ini, "/p", "/q");
        o.rotat_radio = ++round % 4;
        o.WriteTo(ini);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(name)));
}
BENCHMARK(BM_SaveOptionsToLargeFile)->Unit(benchmark::kMillisecond);

} // namespace
