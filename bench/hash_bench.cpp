// MD5 throughput over memory and over a file; compare with `md5sum` on the same
// machine (the README's speed notes say how).
#include "hash/md5.h"
#include "platform/sys/stream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kSize = 64u << 20;

std::vector<uint8_t> Data() {
    std::vector<uint8_t> v(kSize);
    uint32_t x = 12345;
    for (auto& b : v) {
        x = x * 1103515245 + 12345;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

void BM_Md5Buffer(benchmark::State& state) {
    static const auto data = Data();
    uint8_t digest[16];
    for (auto _ : state) {
        tess::TDG_md5 md5(nullptr);
        md5.Init();
        md5.Update(data.data(), data.size());
        md5.Final(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Md5Buffer)->Unit(benchmark::kMillisecond);

// Reads through a file stream the way the checksum writer does.
void BM_Md5File(benchmark::State& state) {
    static const auto data = Data();
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/tess-md5-bench-" + std::to_string(getpid());
    {
        tess::TFileStream out(path, tess::fmCreate);
        out.WriteBuffer(data.data(), data.size());
    }
    uint8_t digest[16];
    for (auto _ : state) {
        tess::TFileStream in(path, tess::fmOpenRead);
        tess::TDG_md5 md5(nullptr);
        md5.Init();
        md5.UpdateStream(&in, in.GetSize());
        md5.Final(digest);
        benchmark::DoNotOptimize(digest);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Md5File)->Unit(benchmark::kMillisecond);

} // namespace
