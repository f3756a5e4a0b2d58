#pragma once
// Reference tools the benchmarks run beside the library: each by its full
// path, never by a search of PATH (a stand-in may come first there), and the
// processor time of a run, so that paired runs on a busy machine still compare.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace tess::bench {

// ImageMagick's convert when /usr/bin/convert is ImageMagick's; empty otherwise.
inline const std::string& MagickConvert() {
    static const std::string path = [] {
        const std::string p = "/usr/bin/convert";
        if (access(p.c_str(), X_OK) != 0) return std::string();
        FILE* f = popen((p + " -version 2>/dev/null").c_str(), "r");
        if (!f) return std::string();
        std::array<char, 256> line{};
        const bool magick = fgets(line.data(), int(line.size()), f) &&
                            std::string(line.data()).find("ImageMagick") != std::string::npos;
        pclose(f);
        return magick ? p : std::string();
    }();
    return path;
}

// Skips the benchmark with a message when ImageMagick is not at its full path.
inline bool NeedMagick(benchmark::State& State) {
    if (!MagickConvert().empty()) return true;
    State.SkipWithError("ImageMagick's convert is not at /usr/bin/convert");
    return false;
}

// Processor time (user and system) of this process so far, in seconds.
inline double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs Args (Args[0] a full path) with its output discarded; the processor
// time of the child, or -1 when it could not run or failed. Faults, when
// given, takes the child's page faults: the fresh pages it touched.
inline double ChildSeconds(const std::vector<std::string>& Args, long* Faults = nullptr) {
    std::vector<char*> argv;
    for (const auto& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    if (Faults) *Faults = usage.ru_minflt + usage.ru_majflt;
    auto seconds = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Paired rounds of ours and theirs: the counters give both medians, the ratio
// ours / theirs of the medians (below 1 we are faster), and the spread of the
// per-round ratios.
struct TPairedRuns {
    std::vector<double> Ours, Theirs;

    void Add(double OursSeconds, double TheirsSeconds) {
        Ours.push_back(OursSeconds);
        Theirs.push_back(TheirsSeconds);
    }

    static double Median(std::vector<double> V) {
        std::sort(V.begin(), V.end());
        return V.empty() ? 0 : V.size() % 2 ? V[V.size() / 2] : (V[V.size() / 2 - 1] + V[V.size() / 2]) / 2;
    }

    // Times OursRun and TheirsRun once an iteration each, taking turns at going
    // first so that neither always meets a warm cache; false as soon as either
    // reports a failure (a negative time).
    template <class FOurs, class FTheirs>
    bool Alternate(benchmark::State& State, FOurs&& OursRun, FTheirs&& TheirsRun) {
        for (auto _ : State) {
            const bool oursFirst = Ours.size() % 2 == 0;
            double theirs = oursFirst ? 0 : TheirsRun();
            const double ours = OursRun();
            if (oursFirst) theirs = TheirsRun();
            if (ours < 0 || theirs < 0) return false;
            State.SetIterationTime(ours);
            Add(ours, theirs);
        }
        return true;
    }

    void Report(benchmark::State& State, const std::string& Tool) const {
        if (Ours.empty()) return;
        std::vector<double> ratios;
        for (size_t i = 0; i < Ours.size(); ++i) ratios.push_back(Theirs[i] > 0 ? Ours[i] / Theirs[i] : 0);
        const double ours = Median(Ours), theirs = Median(Theirs);
        State.counters["ours_ms"] = ours * 1000;
        State.counters[Tool + "_ms"] = theirs * 1000;
        State.counters["ours_over_" + Tool] = theirs > 0 ? ours / theirs : 0;
        State.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
        State.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
        State.counters["rounds"] = double(Ours.size());
    }
};

} // namespace tess::bench
