#include "imaging/core/gaussianblur.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <vector>

namespace tess {

// ---- kernel

void RDGaussianKernel(TRDGaussianKernel& Kernel, double Radius) {
    constexpr int c = TRDGaussianKernel::Centre;
    Kernel = TRDGaussianKernel{};
    if (!(Radius > 0)) {
        // exp(-(d / 0)^2) has no value; no blur is the identity.
        Kernel.G[c] = 1;
        Kernel.W[c] = 65536;
        return;
    }
    double sum = 0;
    for (int i = 0; i <= 2 * c; ++i) {
        double d = (i - c) / Radius;
        sum += Kernel.G[i] = std::exp(-d * d / 2);
    }
    for (int i = 0; i <= 2 * c; ++i) Kernel.W[i] = int32_t(std::lrint(Kernel.G[i] * 65536 / sum));
    int k = c;
    while (k > 1 && Kernel.W[c + k] == 0 && Kernel.W[c - k] == 0) --k;
    Kernel.K = uint8_t(k);
}

// ---- lines

namespace {

// The inner loops: S[i] += W * (A[i] + B[i]) for two taps of one weight (a
// Gaussian is even), or S[i] += W * A[i] for one; eight at a time on
// processors with AVX2, whose eight-lane multiply the sums need.
void AddPairPlain(int32_t* S, const uint8_t* A, const uint8_t* B, int32_t W, int N) {
    for (int i = 0; i < N; ++i) S[i] += W * (int32_t(A[i]) + int32_t(B[i]));
}

void AddOnePlain(int32_t* S, const uint8_t* A, int32_t W, int N) {
    for (int i = 0; i < N; ++i) S[i] += W * int32_t(A[i]);
}

__attribute__((target("avx2"))) inline __m256i Widened(const uint8_t* P) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(P)));
}

__attribute__((target("avx2"))) inline void AddEight(int32_t* S, __m256i Taps, __m256i W) {
    auto* s = reinterpret_cast<__m256i*>(S);
    _mm256_storeu_si256(s, _mm256_add_epi32(_mm256_loadu_si256(s), _mm256_mullo_epi32(Taps, W)));
}

__attribute__((target("avx2"))) void AddPairAvx2(int32_t* S, const uint8_t* A, const uint8_t* B, int32_t W, int N) {
    const __m256i w = _mm256_set1_epi32(W);
    int i = 0;
    for (; i + 8 <= N; i += 8) AddEight(S + i, _mm256_add_epi32(Widened(A + i), Widened(B + i)), w);
    AddPairPlain(S + i, A + i, B + i, W, N - i);
}

__attribute__((target("avx2"))) void AddOneAvx2(int32_t* S, const uint8_t* A, int32_t W, int N) {
    const __m256i w = _mm256_set1_epi32(W);
    int i = 0;
    for (; i + 8 <= N; i += 8) AddEight(S + i, Widened(A + i), w);
    AddOnePlain(S + i, A + i, W, N - i);
}

void AddPair(int32_t* S, const uint8_t* A, const uint8_t* B, int32_t W, int N) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) AddPairAvx2(S, A, B, W, N);
    else AddPairPlain(S, A, B, W, N);
}

void AddOne(int32_t* S, const uint8_t* A, int32_t W, int N) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) AddOneAvx2(S, A, W, N);
    else AddOnePlain(S, A, W, N);
}

// One line at a time, into buffers kept across lines. The sums run tap by
// tap over the whole line, two taps of one weight at once.
class TLineBlur {
public:
    explicit TLineBlur(const TRDGaussianKernel& Kernel) : FKernel(Kernel), FK(std::clamp<int>(Kernel.K, 1, 100)) {}

    // Sums of the taps over Count positions; Rows(t) is the line the tap t
    // (-K..K) reads, already shifted to the first position.
    template <typename TRows>
    void Sum(int Count, TRows Rows) {
        FSum.assign(size_t(Count), 32768);
        int32_t* s = FSum.data();
        constexpr int c = TRDGaussianKernel::Centre;
        if (const int32_t w = FKernel.W[c]) AddOne(s, Rows(0), w, Count);
        for (int t = 1; t <= FK; ++t) {
            const int32_t before = FKernel.W[c - t], after = FKernel.W[c + t];
            if (before == after) {
                if (before != 0) AddPair(s, Rows(-t), Rows(t), before, Count);
                continue;
            }
            if (before != 0) AddOne(s, Rows(-t), before, Count);
            if (after != 0) AddOne(s, Rows(t), after, Count);
        }
    }
    void Store(uint8_t* Dst, int Count) const {
        const int32_t* s = FSum.data();
        for (int i = 0; i < Count; ++i) Dst[i] = uint8_t(std::min(s[i] >> 16, 255));
    }

    void Line(const uint8_t* Src, uint8_t* Dst, int Count) {
        // The line with its edge bytes repeated K times on either side.
        FPadded.resize(size_t(Count + 2 * FK));
        std::fill_n(FPadded.begin(), FK, Src[0]);
        std::memcpy(FPadded.data() + FK, Src, size_t(Count));
        std::fill_n(FPadded.begin() + FK + Count, FK, Src[Count - 1]);
        const uint8_t* p = FPadded.data() + FK;
        Sum(Count, [p](int t) { return p + t; });
        Store(Dst, Count);
    }

    int K() const { return FK; }

private:
    const TRDGaussianKernel& FKernel;
    int FK;
    std::vector<int32_t> FSum;
    std::vector<uint8_t> FPadded;
};

} // namespace

namespace {

// A pixel through a pass sums 2K + 1 taps: a unit of blur work stands for up
// to kBlurTaps of them, 1.2 to 2 ns here (bench/imaging_gaussianblur_bench.cpp,
// BlurWork).
constexpr int64_t kBlurTaps = 16;
int64_t BlurUnits(int K) { return (2 * int64_t(K) + 1 + kBlurTaps - 1) / kBlurTaps; }

} // namespace

void RDGaussianBlurLine(const TRDGaussianKernel& Kernel, const uint8_t* Src, uint8_t* Dst, int Count) {
    if (Count <= 0) return;
    TLineBlur(Kernel).Line(Src, Dst, Count);
}

// ---- rectangle

void RDGaussianBlurGray8(TRDBitmap& Bitmap, int X1, int Y1, int X2, int Y2, double Radius) {
    if (Bitmap.GetPixelFormat() != rd8g || Bitmap.IsEmpty() || !(Radius > 0)) return;
    int w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
    X1 = std::clamp(X1, 0, w - 1);
    X2 = std::clamp(X2, 0, w - 1);
    Y1 = std::clamp(Y1, 0, h - 1);
    Y2 = std::clamp(Y2, 0, h - 1);
    if (X2 < X1 || Y2 < Y1) return;
    TRDGaussianKernel kernel;
    RDGaussianKernel(kernel, Radius);
    TLineBlur blur(kernel);
    int span = X2 - X1 + 1;
    // Within a load both passes are paid before either runs.
    if (!RDLoadWorkAllowed(TRDLoadWork::BlurPixel, 2 * BlurUnits(blur.K()) * span * (Y2 - Y1 + 1))) return;

    std::vector<uint8_t> line(static_cast<size_t>(span));
    for (int y = Y1; y <= Y2; ++y) {
        uint8_t* row = Bitmap.GetScanline(y) + X1;
        blur.Line(row, line.data(), span);
        std::memcpy(row, line.data(), size_t(span));
    }

    // Columns as whole rows: row y reads the original rows y - K .. y + K
    // (the rectangle's first and last rows repeated), kept in a ring because
    // the rows above y are already written. A file-backed row is valid only
    // until the next fetch, so every row is copied.
    int k = blur.K(), ringRows = 2 * k + 1;
    std::vector<uint8_t> ring(size_t(ringRows) * size_t(span));
    auto slot = [&](int Row) { return ring.data() + size_t((Row - Y1) % ringRows) * size_t(span); };
    int loaded = Y1; // the next row to copy into the ring
    for (int y = Y1; y <= Y2; ++y) {
        for (; loaded <= std::min(y + k, Y2); ++loaded)
            std::memcpy(slot(loaded), Bitmap.GetScanline(loaded) + X1, size_t(span));
        blur.Sum(span, [&](int t) { return slot(std::clamp(y + t, Y1, Y2)); });
        blur.Store(Bitmap.GetScanline(y) + X1, span);
    }
}

} // namespace tess
