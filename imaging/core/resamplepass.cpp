#include "imaging/core/resamplepass.h"

#include "imaging/core/pixelcolor.h"
#include "imaging/core/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <type_traits>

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

// 16-bit samples: the vector forms sum in 32-bit lanes, so 65535 times the
// weights' magnitudes must stay below 2^31. Every such sum converts to double
// exactly, and a correctly rounded double quotient of integers below 2^31
// cannot reach the next integer (that would need a dividend near 2^53), so
// truncating it gives the integer quotient for any divisor.
constexpr int64_t kMaxVectorSum16 = ((int64_t{1} << 31) - 1) / 65535;

bool EntryVectorSafe16(const int32_t* W, int N) {
    int64_t sum = 0;
    for (int k = 0; k < N; ++k) {
        if (std::abs(W[k]) > kMaxVectorWeight) return false;
        sum += std::abs(W[k]);
    }
    return sum <= kMaxVectorSum16;
}

// Weighted sum to a sample: exact division by the weights, else the sum in
// 1/256 units (a signed shift: a negative sum is black, not white).
template <class T, class Acc>
inline T Settle(Acc S, int32_t W) {
    constexpr Acc kMax = std::numeric_limits<T>::max();
    Acc v = W != 0 ? S / W : S >> 8;
    return T(v < 0 ? 0 : v > kMax ? kMax : v);
}

// 16-bit samples times the weights need more than 32 bits in general.
template <class T>
using TAcc = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;

template <class T, int C>
inline void ScalarPixel(const T* Src, T* Out, const TRDContrib& H, int X) {
    TAcc<T> acc[C] = {};
    for (int k = H.Start[size_t(X)]; k < H.Start[size_t(X) + 1]; ++k) {
        const T* p = Src + size_t(H.Index[size_t(k)]) * C;
        TAcc<T> w = H.Weight[size_t(k)];
        for (int c = 0; c < C; ++c) acc[c] += w * p[c];
    }
    for (int c = 0; c < C; ++c) Out[size_t(X) * C + c] = Settle<T>(acc[c], H.Total[size_t(X)]);
}

template <class T, int C>
void ScalarRow(const T* Src, T* Out, const TRDContrib& H, int From = 0) {
    int m = int(H.Total.size());
    for (int x = From; x < m; ++x) ScalarPixel<T, C>(Src, Out, H, x);
}

template <class T>
void ScalarSum(const T* const* Rows, const int32_t* Weights, int Count, int32_t Total, T* Out, size_t From,
               size_t Length) {
    for (size_t i = From; i < Length; ++i) {
        TAcc<T> acc = 0;
        for (int k = 0; k < Count; ++k) acc += TAcc<T>(Weights[k]) * Rows[k][i];
        Out[i] = Settle<T>(acc, Total);
    }
}

inline uint8_t Settle8(int32_t S, int32_t W) { return Settle<uint8_t>(S, W); }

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

// One channel: each destination sample is one run of source samples against
// its dense weights, sixteen (then eight) taps to a multiply-add. Bytes widen
// to words as they are; 16-bit samples go in biased by -32768 as signed words,
// and 32768 times the weights' sum is added back. Lanes wrap modulo 2^32 and
// the true sum fits 32 bits, so the sum comes out exact.
__attribute__((target("avx2"))) inline __m256i Words16(const uint8_t* P) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)));
}
__attribute__((target("avx2"))) inline __m128i Words8(const uint8_t* P) {
    return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(P)));
}
__attribute__((target("avx2"))) inline __m256i Words16(const uint16_t* P) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P));
    return _mm256_xor_si256(v, _mm256_set1_epi16(int16_t(0x8000)));
}
__attribute__((target("avx2"))) inline __m128i Words8(const uint16_t* P) {
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)), _mm_set1_epi16(int16_t(0x8000)));
}

// Four partial sums of destination sample X.
template <class T>
__attribute__((target("avx2"))) inline __m128i RunSum(const T* Src, const TRDContrib& H, int X) {
    const int span = H.Span;
    const T* s = Src + H.Window[size_t(X)];
    const int16_t* w = H.Dense.data() + size_t(X) * size_t(span);
    __m256i acc = _mm256_setzero_si256();
    int k = 0;
    for (; k + 16 <= span; k += 16) {
        __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + k));
        acc = _mm256_add_epi32(acc, _mm256_madd_epi16(Words16(s + k), weights));
    }
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    if (k < span) {
        __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(Words8(s + k), weights));
    }
    return sum;
}

// Four sums to four bytes or four words at Out.
__attribute__((target("avx2"))) inline void StoreQuad(__m128i Sums, __m128i Totals, uint8_t* Out) {
    auto bytes = uint32_t(_mm_cvtsi128_si32(SettleQuad(Sums, _mm_cvtepi32_ps(Totals))));
    std::memcpy(Out, &bytes, 4);
}
__attribute__((target("avx2"))) inline void StoreQuad(__m128i Sums, __m128i Totals, uint16_t* Out) {
    Sums = _mm_add_epi32(Sums, _mm_slli_epi32(Totals, 15)); // the bias back
    __m128i q = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(Sums), _mm256_cvtepi32_pd(Totals)));
    // The unsigned saturating pack clamps to 0 .. 65535 as Settle does.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), _mm_packus_epi32(q, q));
}

template <class T>
__attribute__((target("avx2"))) void VectorRow1(const T* Src, T* Out, const TRDContrib& H) {
    const int m = int(H.Total.size());
    int x = 0;
    for (; x + 4 <= m; x += 4) {
        __m128i ab = _mm_hadd_epi32(RunSum(Src, H, x), RunSum(Src, H, x + 1));
        __m128i cd = _mm_hadd_epi32(RunSum(Src, H, x + 2), RunSum(Src, H, x + 3));
        __m128i totals = _mm_loadu_si128(reinterpret_cast<const __m128i*>(H.Total.data() + x));
        StoreQuad(_mm_hadd_epi32(ab, cd), totals, Out + x);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(totals, _mm_setzero_si128())) != 0)
            for (int i = x; i < x + 4; ++i)
                if (H.Total[size_t(i)] == 0) ScalarPixel<T, 1>(Src, Out, H, i);
    }
    ScalarRow<T, 1>(Src, Out, H, x);
}

// Three 16-bit channels over the dense runs, four taps to a multiply-add: a
// 32-byte load holds pixels p .. p + 3 (and a little more), the permute puts
// p + 2 at the start of the upper half, and the shuffle pairs the channels of
// neighbours (R R' G G' B B') in each half. R, G, B sums end in lanes 0..2;
// the samples are biased as in the one-channel form.
__attribute__((target("avx2"))) void VectorRow48(const uint16_t* Src, uint16_t* Out, const TRDContrib& H) {
    const int m = int(H.Total.size()), span = H.Span;
    const __m256i halves = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i pairs = _mm256_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1, //
                                           0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1);
    const __m256i weightHalves = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i bias = _mm256_set1_epi16(int16_t(0x8000));
    for (int x = 0; x < m; ++x) {
        const int32_t total = H.Total[size_t(x)];
        const int32_t first = H.Window[size_t(x)];
        // The last load reads two samples past its four pixels.
        if (total == 0 || first + span + 2 > H.SourceLength) {
            ScalarPixel<uint16_t, 3>(Src, Out, H, x);
            continue;
        }
        const uint16_t* s = Src + size_t(first) * 3;
        const int16_t* w = H.Dense.data() + size_t(x) * size_t(span);
        __m256i acc = _mm256_setzero_si256();
        for (int k = 0; k < span; k += 4) {
            __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + size_t(k) * 3));
            px = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(px, halves), pairs);
            __m256i weights = _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + k)));
            weights = _mm256_permutevar8x32_epi32(weights, weightHalves);
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_xor_si256(px, bias), weights));
        }
        __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
        alignas(16) uint16_t words[8];
        StoreQuad(sum, _mm_set1_epi32(total), words);
        std::memcpy(Out + size_t(x) * 3, words, 6);
    }
}

// Three byte channels over the dense runs, four taps to a multiply-add: a
// 16-byte load, in both halves, holds pixels p .. p + 3 (and four bytes
// more), and the shuffle pairs the channels of neighbours as words (R R' G G'
// B B'), p and p + 1 in the lower half, p + 2 and p + 3 in the upper. A run's
// contiguous words replace the per-tap index and weight tables, eight bytes a
// tap, which on a wide picture outgrow the second-level cache and made the
// pass slower per pixel as pictures grew.
__attribute__((target("avx2"))) void VectorRow24(const uint8_t* Src, uint8_t* Out, const TRDContrib& H) {
    const int m = int(H.Total.size()), span = H.Span;
    const __m256i pairs = _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1, //
                                           6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1);
    const __m256i weightHalves = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    for (int x = 0; x < m; ++x) {
        const int32_t total = H.Total[size_t(x)];
        const int32_t first = H.Window[size_t(x)];
        // The last load reads four bytes past its four pixels.
        if (total == 0 || first + span + 2 > H.SourceLength) {
            ScalarPixel<uint8_t, 3>(Src, Out, H, x);
            continue;
        }
        const uint8_t* s = Src + size_t(first) * 3;
        const int16_t* w = H.Dense.data() + size_t(x) * size_t(span);
        __m256i acc = _mm256_setzero_si256();
        for (int k = 0; k < span; k += 4) {
            __m256i px = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k * 3)));
            px = _mm256_shuffle_epi8(px, pairs);
            __m256i weights = _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + k)));
            weights = _mm256_permutevar8x32_epi32(weights, weightHalves);
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(px, weights));
        }
        __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
        auto bytes = uint32_t(_mm_cvtsi128_si32(SettleQuad(sum, _mm_set1_ps(float(total)))));
        std::memcpy(Out + size_t(x) * 3, &bytes, 3);
    }
}

// Eight 32-bit sums divided by one divisor, truncated.
__attribute__((target("avx2"))) inline __m256i Quotients(__m256i Sums, __m256d Divisor) {
    __m128i lo = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(Sums)), Divisor));
    __m128i hi = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(Sums, 1)), Divisor));
    return _mm256_set_m128i(hi, lo);
}

// Sixteen words of each row at a time, two rows per multiply-add. The
// unpacks and the pack work within 128-bit halves, so the words come out in
// their order.
__attribute__((target("avx2"))) void VectorSum16(const uint16_t* const* Rows, const int32_t* Weights, int Count,
                                                 int32_t Total, uint16_t* Out, size_t Length) {
    const __m256i zero = _mm256_setzero_si256(), bias = _mm256_set1_epi16(int16_t(0x8000));
    int32_t weights = 0;
    for (int k = 0; k < Count; ++k) weights += Weights[k];
    const __m256i back = _mm256_set1_epi32(int32_t(uint32_t(weights) << 15));
    const __m256d divisor = _mm256_set1_pd(Total);
    size_t i = 0;
    for (; i + 16 <= Length; i += 16) {
        __m256i s0 = zero, s1 = zero;
        for (int k = 0; k < Count; k += 2) {
            bool pair = k + 1 < Count;
            __m256i a = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Rows[k] + i)), bias);
            __m256i b =
                pair ? _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Rows[k + 1] + i)), bias)
                     : zero;
            __m256i w = _mm256_broadcastsi128_si256(WeightPair(Weights[k], pair ? Weights[k + 1] : 0));
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
        }
        __m256i q0 = Quotients(_mm256_add_epi32(s0, back), divisor);
        __m256i q1 = Quotients(_mm256_add_epi32(s1, back), divisor);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + i), _mm256_packus_epi32(q0, q1));
    }
    ScalarSum(Rows, Weights, Count, Total, Out, i, Length);
}

// A zero total settles by a shift, which only the scalar form does.
bool SumVectorSafe(const int32_t* Weights, int Count, int32_t Total) {
    return Total != 0 && EntryVectorSafe(Weights, Count, Total);
}

bool SumVectorSafe16(const int32_t* Weights, int Count, int32_t Total) {
    return Total != 0 && EntryVectorSafe16(Weights, Count);
}

// The dense runs of a finished table; leaves Span 0 when they cannot serve.
void DenseRuns(TRDContrib& C) {
    const int n = C.SourceLength;
    const size_t m = C.Total.size();
    // The widest run of source indices, as for the ring of rows.
    const int span = (RDRingDepth(C) + 7) / 8 * 8;
    if (span > n) return;
    std::vector<int32_t> window(m), run(static_cast<size_t>(span));
    std::vector<int16_t> dense(m * size_t(span));
    for (size_t i = 0; i < m; ++i) {
        auto first = C.Index.begin() + C.Start[i], last = C.Index.begin() + C.Start[i + 1];
        // Moved back from the row's end so the whole run lies inside it.
        int start = first == last ? 0 : std::min(*std::min_element(first, last), n - span);
        std::fill(run.begin(), run.end(), 0);
        for (int k = C.Start[i]; k < C.Start[i + 1]; ++k)
            run[size_t(C.Index[size_t(k)] - start)] += C.Weight[size_t(k)];
        for (size_t j = 0; j < run.size(); ++j) {
            if (std::abs(run[j]) > kMaxVectorWeight) return;
            dense[i * size_t(span) + j] = int16_t(run[j]);
        }
        window[i] = start;
    }
    C.Span = span;
    C.Window = std::move(window);
    C.Dense = std::move(dense);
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
    c.VectorSafe16 = true;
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
        if (!EntryVectorSafe16(w, count)) c.VectorSafe16 = false;
    }
    c.Start.push_back(int32_t(c.Index.size()));
    DenseRuns(c);
    return c;
}

int RDRingDepth(const TRDContrib& V) {
    int depth = 1;
    for (size_t y = 0; y + 1 < V.Start.size(); ++y) {
        auto first = V.Index.begin() + V.Start[y], last = V.Index.begin() + V.Start[y + 1];
        if (first == last) continue;
        auto [lo, hi] = std::minmax_element(first, last);
        depth = std::max(depth, *hi - *lo + 1);
    }
    return depth;
}

bool RDResampleVectorAvailable() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

void RDFilterRow8(const uint8_t* Src, uint8_t* Out, const TRDContrib& H, int C, bool Vector) {
    bool vector = Vector && H.VectorSafe && RDResampleVectorAvailable();
    if (C == 3 && vector && H.Span > 0) return VectorRow24(Src, Out, H);
    if (C == 3) return vector ? VectorRow3(Src, Out, H) : ScalarRow<uint8_t, 3>(Src, Out, H);
    if (vector && H.Span > 0) return VectorRow1(Src, Out, H);
    ScalarRow<uint8_t, 1>(Src, Out, H);
}

void RDFilterRow16(const uint16_t* Src, uint16_t* Out, const TRDContrib& H, int C, bool Vector) {
    bool vector = Vector && H.VectorSafe16 && RDResampleVectorAvailable();
    if (vector && H.Span > 0) return C == 3 ? VectorRow48(Src, Out, H) : VectorRow1(Src, Out, H);
    if (C == 3) return ScalarRow<uint16_t, 3>(Src, Out, H);
    ScalarRow<uint16_t, 1>(Src, Out, H);
}

void RDSumRows8(const uint8_t* const* Rows, const int32_t* Weights, int Count, int32_t Total, uint8_t* Out,
                size_t Length, bool Vector) {
    if (Vector && RDResampleVectorAvailable() && SumVectorSafe(Weights, Count, Total))
        return VectorSum(Rows, Weights, Count, Total, Out, Length);
    ScalarSum(Rows, Weights, Count, Total, Out, 0, Length);
}

void RDSumRows16(const uint16_t* const* Rows, const int32_t* Weights, int Count, int32_t Total, uint16_t* Out,
                 size_t Length, bool Vector) {
    if (Vector && RDResampleVectorAvailable() && SumVectorSafe16(Weights, Count, Total))
        return VectorSum16(Rows, Weights, Count, Total, Out, Length);
    ScalarSum(Rows, Weights, Count, Total, Out, 0, Length);
}

} // namespace tess
