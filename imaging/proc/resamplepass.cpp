#include "imaging/proc/resamplepass.h"

#include "imaging/core/pixelcolor.h"
#include "imaging/proc/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>

namespace tess {

namespace {

// Limits under which 16-bit products and a single-precision quotient give the
// integer result exactly: sums of magnitude below 2^24 convert without loss,
// and with divisors below 2^17 a quotient below 256 cannot round up to the
// next integer.
constexpr int32_t kMaxVectorWeight = 32767;
constexpr int64_t kMaxVectorSum = (int64_t{1} << 24) / 255;
constexpr int32_t kMaxVectorTotal = (1 << 17) - 1;

bool EntryVectorSafe(const int32_t* W, int N, int32_t Total) {
    if (std::abs(Total) > kMaxVectorTotal) return false;
    int64_t sum = 0;
    for (int k = 0; k < N; ++k) {
        if (std::abs(W[k]) > kMaxVectorWeight) return false;
        sum += std::abs(W[k]);
    }
    return sum < kMaxVectorSum;
}

// Weighted sum to a byte: exact division by the weights, else the sum in 1/256
// units (a signed shift: a negative sum is black, not white).
inline uint8_t Settle8(int32_t S, int32_t W) {
    int32_t v = W != 0 ? S / W : S >> 8;
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

template <int C>
inline void ScalarPixel(const uint8_t* Src, uint8_t* Out, const TRDContrib& H, int X) {
    int32_t acc[C] = {};
    for (int k = H.Start[size_t(X)]; k < H.Start[size_t(X) + 1]; ++k) {
        const uint8_t* p = Src + size_t(H.Index[size_t(k)]) * C;
        int32_t w = H.Weight[size_t(k)];
        for (int c = 0; c < C; ++c) acc[c] += w * p[c];
    }
    for (int c = 0; c < C; ++c) Out[size_t(X) * C + c] = Settle8(acc[c], H.Total[size_t(X)]);
}

template <int C>
void ScalarRow(const uint8_t* Src, uint8_t* Out, const TRDContrib& H) {
    int m = int(H.Total.size());
    for (int x = 0; x < m; ++x) ScalarPixel<C>(Src, Out, H, x);
}

void ScalarSum(const uint8_t* const* Rows, const int32_t* Weights, int Count, int32_t Total, uint8_t* Out, size_t From,
               size_t Length) {
    for (size_t i = From; i < Length; ++i) {
        int32_t acc = 0;
        for (int k = 0; k < Count; ++k) acc += Weights[k] * Rows[k][i];
        Out[i] = Settle8(acc, Total);
    }
}

// Two weights side by side for _mm_madd_epi16.
__attribute__((target("avx2"))) inline __m128i WeightPair(int32_t A, int32_t B) {
    return _mm_set1_epi32(int32_t((uint32_t(A) & 0xFFFF) | (uint32_t(B) << 16)));
}

// Four int32 sums settled by one divisor into four bytes (the low 32 bits).
__attribute__((target("avx2"))) inline __m128i SettleQuad(__m128i Sum, __m128 Divisor) {
    __m128i q = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(Sum), Divisor));
    // Saturating packs clamp to 0 .. 255 as Settle8 does.
    q = _mm_packs_epi32(q, q);
    return _mm_packus_epi16(q, q);
}

inline uint32_t Load3(const uint8_t* P) {
    uint32_t v = 0;
    std::memcpy(&v, P, 3);
    return v;
}

// Three channels: a pixel is the low three of four bytes; two taps go through
// one multiply-add as interleaved 16-bit pairs, giving R, G, B sums in lanes 0..2.
__attribute__((target("avx2"))) void VectorRow3(const uint8_t* Src, uint8_t* Out, const TRDContrib& H) {
    const int m = int(H.Total.size());
    // A four-byte load of the last source pixel would read past the row.
    const int32_t lastWhole = H.SourceLength - 1;
    const __m128i zero = _mm_setzero_si128();
    for (int x = 0; x < m; ++x) {
        const int32_t* idx = H.Index.data() + H.Start[size_t(x)];
        const int32_t* w = H.Weight.data() + H.Start[size_t(x)];
        const int n = H.Start[size_t(x) + 1] - H.Start[size_t(x)];
        __m128i acc = zero;
        auto pixel = [&](int k) {
            const uint8_t* p = Src + size_t(idx[k]) * 3;
            uint32_t v;
            if (idx[k] < lastWhole) std::memcpy(&v, p, 4);
            else v = Load3(p);
            return _mm_cvtsi32_si128(int32_t(v));
        };
        int k = 0;
        for (; k + 1 < n; k += 2) {
            __m128i ab = _mm_unpacklo_epi8(_mm_unpacklo_epi8(pixel(k), pixel(k + 1)), zero);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(ab, WeightPair(w[k], w[k + 1])));
        }
        if (k < n) {
            __m128i a = _mm_unpacklo_epi8(_mm_unpacklo_epi8(pixel(k), zero), zero);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(a, WeightPair(w[k], 0)));
        }
        int32_t total = H.Total[size_t(x)];
        if (total == 0) {
            alignas(16) int32_t s[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(s), acc);
            for (int c = 0; c < 3; ++c) Out[size_t(x) * 3 + c] = Settle8(s[c], 0);
            continue;
        }
        auto bytes = uint32_t(_mm_cvtsi128_si32(SettleQuad(acc, _mm_set1_ps(float(total)))));
        std::memcpy(Out + size_t(x) * 3, &bytes, 3);
    }
}

// Sixteen bytes of each row at a time, two rows per multiply-add.
__attribute__((target("avx2"))) void VectorSum(const uint8_t* const* Rows, const int32_t* Weights, int Count,
                                               int32_t Total, uint8_t* Out, size_t Length) {
    const __m128i zero = _mm_setzero_si128();
    const __m128 divisor = _mm_set1_ps(float(Total));
    size_t i = 0;
    for (; i + 16 <= Length; i += 16) {
        __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        for (int k = 0; k < Count; k += 2) {
            bool pair = k + 1 < Count;
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[k] + i));
            __m128i b = pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[k + 1] + i)) : zero;
            __m128i w = WeightPair(Weights[k], pair ? Weights[k + 1] : 0);
            __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
        }
        auto q = [&](__m128i s) { return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(s), divisor)); };
        __m128i words = _mm_packs_epi32(q(s0), q(s1)), words2 = _mm_packs_epi32(q(s2), q(s3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i), _mm_packus_epi16(words, words2));
    }
    ScalarSum(Rows, Weights, Count, Total, Out, i, Length);
}

// A zero total settles by a shift, which only the scalar form does.
bool SumVectorSafe(const int32_t* Weights, int Count, int32_t Total) {
    return Total != 0 && EntryVectorSafe(Weights, Count, Total);
}

} // namespace

TRDContrib RDContributors(int n, int m, const TRDFilterEntry& F) {
    TRDContrib c;
    c.SourceLength = n;
    double scale = (n == 1 || m == 1) ? double(m) / n : double(m - 1) / (n - 1);
    double support = F.Support, fscale = 1;
    bool reduce = scale < 1;
    if (reduce) {
        support = F.Support / scale;
        fscale = 1 / scale;
    }
    c.Start.reserve(size_t(m) + 1);
    c.VectorSafe = true;
    for (int i = 0; i < m; ++i) {
        c.Start.push_back(int32_t(c.Index.size()));
        double centre = i / scale;
        int lo = int(std::floor(centre - support)), hi = int(std::ceil(centre + support));
        int total = 0;
        for (int j = lo; j <= hi; ++j) {
            double k = reduce ? F.Kernel((centre - j) / fscale) * 256 / fscale : F.Kernel(centre - j) * 256;
            int w = pixcolor::Round(k);
            if (w == 0) continue;
            int idx = j < 0 ? -j : j >= n ? 2 * n - 1 - j : j;
            c.Index.push_back(std::clamp(idx, 0, n - 1));
            c.Weight.push_back(w);
            total += w;
        }
        c.Total.push_back(total);
        const int32_t* w = c.Weight.data() + c.Start.back();
        int count = int(c.Weight.size()) - c.Start.back();
        if (!EntryVectorSafe(w, count, total)) c.VectorSafe = false;
    }
    c.Start.push_back(int32_t(c.Index.size()));
    return c;
}

bool RDResampleVectorAvailable() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

void RDFilterRow8(const uint8_t* Src, uint8_t* Out, const TRDContrib& H, int C, bool Vector) {
    if (C == 3 && Vector && H.VectorSafe && RDResampleVectorAvailable()) return VectorRow3(Src, Out, H);
    if (C == 3) return ScalarRow<3>(Src, Out, H);
    ScalarRow<1>(Src, Out, H);
}

void RDSumRows8(const uint8_t* const* Rows, const int32_t* Weights, int Count, int32_t Total, uint8_t* Out,
                size_t Length, bool Vector) {
    if (Vector && RDResampleVectorAvailable() && SumVectorSafe(Weights, Count, Total))
        return VectorSum(Rows, Weights, Count, Total, Out, Length);
    ScalarSum(Rows, Weights, Count, Total, Out, 0, Length);
}

} // namespace tess
