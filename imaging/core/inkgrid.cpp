#include "imaging/core/inkgrid.h"

#include <algorithm>
#include <array>
#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESS_INK_WIDE 1
#endif

namespace tess {

namespace {

constexpr int Cells = TRDInkGrid::Levels - 1;
constexpr uint32_t One = 1u << 15; // a whole cell in fraction units
// Words between neighbouring nodes along each ink.
constexpr uint32_t YellowStep = 4, MagentaStep = YellowStep * TRDInkGrid::Levels,
                   CyanStep = MagentaStep * TRDInkGrid::Levels, BlackStep = CyanStep * TRDInkGrid::Levels;

// Where an ink byte falls: the cell below it and how far into the cell. The
// byte's 16-bit value (times 257) lies at the same place among nodes spread
// evenly over 0..65535, where the transform itself is sampled.
struct TPlace {
    uint32_t Cell, Fraction;
};
constexpr std::array<TPlace, 256> Places = [] {
    std::array<TPlace, 256> out{};
    for (uint32_t v = 0; v < 256; ++v) {
        const uint32_t at = (v * Cells * One + 127) / 255;
        const uint32_t cell = at / One < uint32_t(Cells) ? at / One : uint32_t(Cells - 1);
        out[v] = {cell, at - cell * One};
    }
    return out;
}();

// Cyan, the outer ink, goes linearly between two cells of the other three;
// in the cell of magenta, yellow and black that holds the point, the
// tetrahedron of its corners from the low one, along the inks in order of
// their fractions, largest first: each corner weighs the gap between them.
constexpr uint32_t Inner = MagentaStep + YellowStep + BlackStep;
struct TCorners {
    const uint16_t* N0; // the low corner of the low cyan cell
    uint32_t S1, S2;    // the steps to the second and third corners
    uint32_t W[4];      // the corners' weights, adding up to One
    uint32_t Outer;     // how far into its cell cyan lies
};

inline TCorners Locate(const uint16_t* Table, const uint8_t* S, uint8_t Flip) {
    const TPlace c = Places[S[0] ^ Flip], m = Places[S[1] ^ Flip], y = Places[S[2] ^ Flip], k = Places[S[3] ^ Flip];
    // Sorted without a branch, which noise would mispredict: each fraction
    // keyed by its ink in the low bits, so no two keys are equal.
    const uint32_t km = m.Fraction << 2, ky = y.Fraction << 2 | 1, kk = k.Fraction << 2 | 2;
    const uint32_t k1 = std::max(std::max(km, ky), kk), k3 = std::min(std::min(km, ky), kk),
                   k2 = km ^ ky ^ kk ^ k1 ^ k3;
    static constexpr uint32_t Steps[4] = {MagentaStep, YellowStep, BlackStep, 0};
    const uint32_t f1 = k1 >> 2, f2 = k2 >> 2, f3 = k3 >> 2;
    return {Table + c.Cell * CyanStep + m.Cell * MagentaStep + y.Cell * YellowStep + k.Cell * BlackStep,
            Steps[k1 & 3],
            Steps[k2 & 3],
            {One - f1, f1 - f2, f2 - f3, f3},
            c.Fraction};
}

#ifdef TESS_INK_WIDE
// A corner's node in both cyan cells, eight lanes: red, green, blue, unused, twice.
__attribute__((target("avx2"))) inline __m256i BothCells(const uint16_t* N) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(N));
    const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(N + CyanStep));
    return _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(low, high));
}

__attribute__((target("avx2"))) inline __m256i Weighed(__m256i Node, uint32_t W) {
    return _mm256_mullo_epi32(Node, _mm256_set1_epi32(int(W)));
}

// The same sums as the loop below, both cyan cells at once.
__attribute__((target("avx2"))) void ConvertWide(const uint16_t* Table, const uint8_t* Source, int Stride, uint8_t Flip,
                                                 uint8_t* Dest, int Red, int Count) {
    const __m256i half = _mm256_set1_epi32(One / 2);
    for (int p = 0; p < Count; ++p, Source += Stride, Dest += 3) {
        const TCorners t = Locate(Table, Source, Flip);
        __m256i sum = _mm256_add_epi32(Weighed(BothCells(t.N0), t.W[0]), Weighed(BothCells(t.N0 + t.S1), t.W[1]));
        sum = _mm256_add_epi32(sum, Weighed(BothCells(t.N0 + t.S1 + t.S2), t.W[2]));
        sum = _mm256_add_epi32(sum, Weighed(BothCells(t.N0 + Inner), t.W[3]));
        sum = _mm256_srli_epi32(_mm256_add_epi32(sum, half), 15);
        const int low = int(One - t.Outer), high = int(t.Outer);
        sum = _mm256_mullo_epi32(sum, _mm256_setr_epi32(low, low, low, 0, high, high, high, 0));
        __m128i out = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
        out = _mm_srli_epi32(_mm_add_epi32(out, _mm_set1_epi32(One / 2)), 15);
        out = _mm_srli_epi32(_mm_add_epi32(out, _mm_set1_epi32(128)), 8);
        Dest[Red] = uint8_t(_mm_cvtsi128_si32(out));
        Dest[1] = uint8_t(_mm_extract_epi32(out, 1));
        Dest[2 - Red] = uint8_t(_mm_extract_epi32(out, 2));
    }
}
#endif

// 16-bit sample to 8-bit levels times 256, rounded.
uint16_t Fixed(uint16_t V) { return uint16_t((uint32_t(V) * 65280u + 32767u) / 65535u); }

} // namespace

bool TRDInkGrid::Build(const TSample& Sample) {
    FTable.clear();
    std::vector<uint16_t> inks(size_t(Nodes) * 4), rgb(size_t(Nodes) * 3);
    size_t i = 0;
    const auto level = [](int L) { return uint16_t((uint32_t(L) * 65535u + Cells / 2) / Cells); };
    for (int k = 0; k < Levels; ++k)
        for (int c = 0; c < Levels; ++c)
            for (int m = 0; m < Levels; ++m)
                for (int y = 0; y < Levels; ++y, i += 4)
                    inks[i] = level(c), inks[i + 1] = level(m), inks[i + 2] = level(y), inks[i + 3] = level(k);
    if (!Sample(inks.data(), rgb.data(), Nodes)) return false;
    std::vector<uint16_t> table(size_t(Nodes) * 4);
    for (size_t n = 0; n < size_t(Nodes); ++n)
        for (size_t ch = 0; ch < 3; ++ch) table[4 * n + ch] = Fixed(rgb[3 * n + ch]);
    FTable = std::move(table);
    return true;
}

void TRDInkGrid::Convert(const uint8_t* Source, int Stride, bool Inverted, uint8_t* Dest, bool BlueFirst,
                         int Count) const {
    if (Count <= 0 || FTable.empty()) return;
    const uint8_t flip = Inverted ? 0xFF : 0;
    const int red = BlueFirst ? 2 : 0;
#ifdef TESS_INK_WIDE
    static const bool wide = __builtin_cpu_supports("avx2");
    if (!Portable && wide) return ConvertWide(FTable.data(), Source, Stride, flip, Dest, red, Count);
#endif
    for (int p = 0; p < Count; ++p, Source += Stride, Dest += 3) {
        const TCorners t = Locate(FTable.data(), Source, flip);
        uint32_t out[3];
        for (int ch = 0; ch < 3; ++ch) {
            // Each sum stays below 2^31: levels times 256 under weights adding up to One.
            const auto at = [&](const uint16_t* N) {
                return (t.W[0] * N[ch] + t.W[1] * N[ch + t.S1] + t.W[2] * N[ch + t.S1 + t.S2] + t.W[3] * N[ch + Inner] +
                        One / 2) >>
                       15;
            };
            out[ch] = (at(t.N0) * (One - t.Outer) + at(t.N0 + CyanStep) * t.Outer + One / 2) >> 15;
        }
        Dest[red] = uint8_t((out[0] + 128) >> 8);
        Dest[1] = uint8_t((out[1] + 128) >> 8);
        Dest[2 - red] = uint8_t((out[2] + 128) >> 8);
    }
}

} // namespace tess
