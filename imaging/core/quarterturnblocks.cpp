#include "imaging/core/quarterturnblocks.h"

#include <immintrin.h>

namespace tess {
namespace {

// Count registers of Count lanes each, transposed in place. Each round sends
// lane p of register r to lane (p << 1 | r's top bit) of register (r << 1 | p's
// top bit) mod Count: log2(Count) rounds rotate row and lane indices into
// each other's place.
template <int Count, __m128i (*Lo)(__m128i, __m128i), __m128i (*Hi)(__m128i, __m128i)>
inline void Transpose(__m128i* V) {
    constexpr int Half = Count / 2;
#pragma GCC unroll 16
    for (int round = 1; round < Count; round *= 2) {
        __m128i out[Count];
#pragma GCC unroll 16
        for (int i = 0; i < Half; ++i) {
            out[2 * i] = Lo(V[i], V[i + Half]);
            out[2 * i + 1] = Hi(V[i], V[i + Half]);
        }
#pragma GCC unroll 16
        for (int i = 0; i < Count; ++i) V[i] = out[i];
    }
}

inline __m128i Lo8(__m128i A, __m128i B) { return _mm_unpacklo_epi8(A, B); }
inline __m128i Hi8(__m128i A, __m128i B) { return _mm_unpackhi_epi8(A, B); }
inline __m128i Lo16(__m128i A, __m128i B) { return _mm_unpacklo_epi16(A, B); }
inline __m128i Hi16(__m128i A, __m128i B) { return _mm_unpackhi_epi16(A, B); }
inline __m128i Lo32(__m128i A, __m128i B) { return _mm_unpacklo_epi32(A, B); }
inline __m128i Hi32(__m128i A, __m128i B) { return _mm_unpackhi_epi32(A, B); }

inline __m128i Load(const uint8_t* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
inline void Store(uint8_t* P, __m128i V) { _mm_storeu_si128(reinterpret_cast<__m128i*>(P), V); }

// 16 rows of 16 bytes: one 16-byte store per destination row.
void Block8(const uint8_t* const* Src, size_t SrcOffset, uint8_t* const* Dst, size_t DstOffset) {
    __m128i v[16];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) v[i] = Load(Src[i] + SrcOffset);
    Transpose<16, Lo8, Hi8>(v);
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) Store(Dst[k] + DstOffset, v[k]);
}

// 16 rows of 8 pixels as two 8 x 8 halves: 32 bytes per destination row.
void Block16(const uint8_t* const* Src, size_t SrcOffset, uint8_t* const* Dst, size_t DstOffset) {
#pragma GCC unroll 16
    for (int half = 0; half < 2; ++half) {
        __m128i v[8];
#pragma GCC unroll 16
        for (int i = 0; i < 8; ++i) v[i] = Load(Src[half * 8 + i] + SrcOffset);
        Transpose<8, Lo16, Hi16>(v);
#pragma GCC unroll 16
        for (int k = 0; k < 8; ++k) Store(Dst[k] + DstOffset + size_t(half) * 16, v[k]);
    }
}

// 16 rows of 4 pixels as four 4 x 4 quarters: 64 bytes, a whole cache line
// when aligned, per destination row.
void Block32(const uint8_t* const* Src, size_t SrcOffset, uint8_t* const* Dst, size_t DstOffset) {
#pragma GCC unroll 16
    for (int g = 0; g < 4; ++g) {
        __m128i v[4];
#pragma GCC unroll 16
        for (int i = 0; i < 4; ++i) v[i] = Load(Src[g * 4 + i] + SrcOffset);
        Transpose<4, Lo32, Hi32>(v);
#pragma GCC unroll 16
        for (int k = 0; k < 4; ++k) Store(Dst[k] + DstOffset + size_t(g) * 16, v[k]);
    }
}

// Destination row k of a 24-bit block from its four 12-byte parts (one per
// group of four source rows, in the low bytes): 48 bytes in three stores.
inline void StorePacked24(uint8_t* D, const __m128i* P) {
    Store(D, _mm_or_si128(P[0], _mm_slli_si128(P[1], 12)));
    Store(D + 16, _mm_or_si128(_mm_srli_si128(P[1], 4), _mm_slli_si128(P[2], 8)));
    Store(D + 32, _mm_or_si128(_mm_srli_si128(P[2], 8), _mm_slli_si128(P[3], 4)));
}

// 16 rows of 4 three-byte pixels: each widened to four bytes, turned as
// 32-bit lanes, narrowed again and packed into 48 bytes per destination row.
// Reads 4 bytes past each row's 12.
__attribute__((target("ssse3"))) void Block24(const uint8_t* const* Src, size_t SrcOffset, uint8_t* const* Dst,
                                              size_t DstOffset) {
    const __m128i widen = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i narrow = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    __m128i part[4][4]; // [destination row][group of four source rows]
#pragma GCC unroll 16
    for (int g = 0; g < 4; ++g) {
        __m128i v[4];
#pragma GCC unroll 16
        for (int i = 0; i < 4; ++i) v[i] = _mm_shuffle_epi8(Load(Src[g * 4 + i] + SrcOffset), widen);
        Transpose<4, Lo32, Hi32>(v);
#pragma GCC unroll 16
        for (int k = 0; k < 4; ++k) part[k][g] = _mm_shuffle_epi8(v[k], narrow);
    }
#pragma GCC unroll 16
    for (int k = 0; k < 4; ++k) StorePacked24(Dst[k] + DstOffset, part[k]);
}

// 16 rows of 2 six-byte pixels: each widened to eight bytes, pairs of rows
// turned as 64-bit lanes, narrowed again and packed, four 12-byte parts per
// 48 bytes: 96 bytes per destination row. Reads 4 bytes past each row's 12.
__attribute__((target("ssse3"))) void Block48(const uint8_t* const* Src, size_t SrcOffset, uint8_t* const* Dst,
                                              size_t DstOffset) {
    const __m128i widen = _mm_setr_epi8(0, 1, 2, 3, 4, 5, -1, -1, 6, 7, 8, 9, 10, 11, -1, -1);
    const __m128i narrow = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    __m128i part[2][8]; // [destination row][pair of source rows]
#pragma GCC unroll 16
    for (int g = 0; g < 8; ++g) {
        __m128i a = _mm_shuffle_epi8(Load(Src[2 * g] + SrcOffset), widen);
        __m128i b = _mm_shuffle_epi8(Load(Src[2 * g + 1] + SrcOffset), widen);
        part[0][g] = _mm_shuffle_epi8(_mm_unpacklo_epi64(a, b), narrow);
        part[1][g] = _mm_shuffle_epi8(_mm_unpackhi_epi64(a, b), narrow);
    }
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
        StorePacked24(Dst[k] + DstOffset, part[k]);
        StorePacked24(Dst[k] + DstOffset + 48, part[k] + 4);
    }
}

// pshufb masks reversing the order of the pixels in 48 bytes: output
// register V takes from input register U the bytes Mask[V][U] names (-128
// gives zero, so the three parts are ORed together).
struct TReverseMasks {
    alignas(16) int8_t Mask[3][3][16];
};

constexpr TReverseMasks MakeReverseMasks(int PixelBytes) {
    TReverseMasks r{};
    const int pixels = 48 / PixelBytes;
    for (int v = 0; v < 3; ++v)
        for (int b = 0; b < 16; ++b) {
            int out = v * 16 + b;
            int in = (pixels - 1 - out / PixelBytes) * PixelBytes + out % PixelBytes;
            for (int u = 0; u < 3; ++u) r.Mask[v][u][b] = int8_t(in / 16 == u ? in % 16 : -128);
        }
    return r;
}

template <int N>
__attribute__((target("ssse3"))) void ReverseChunks(const uint8_t* Src, uint8_t* Dst, size_t Chunks) {
    static constexpr TReverseMasks masks = MakeReverseMasks(N);
    const uint8_t* s = Src + (Chunks - 1) * 48;
    for (size_t c = 0; c < Chunks; ++c, s -= 48, Dst += 48) {
        __m128i in[3] = {Load(s), Load(s + 16), Load(s + 32)};
#pragma GCC unroll 3
        for (int v = 0; v < 3; ++v) {
            __m128i out = _mm_setzero_si128();
#pragma GCC unroll 3
            for (int u = 0; u < 3; ++u) {
                __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.Mask[v][u]));
                out = _mm_or_si128(out, _mm_shuffle_epi8(in[u], m));
            }
            Store(Dst + v * 16, out);
        }
    }
}

} // namespace

TRDTurnBlock RDTurnBlockFor(int PixelBytes) {
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    switch (PixelBytes) {
    case 1: return {16, 16, 0, Block8};
    case 2: return {16, 8, 0, Block16};
    case 3: return ssse3 ? TRDTurnBlock{16, 4, 4, Block24} : TRDTurnBlock{};
    case 4: return {16, 4, 0, Block32};
    case 6: return ssse3 ? TRDTurnBlock{16, 2, 4, Block48} : TRDTurnBlock{};
    default: return {};
    }
}

TRDReverseFn RDReverseChunksFor(int PixelBytes) {
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (!ssse3) return nullptr;
    switch (PixelBytes) {
    case 1: return ReverseChunks<1>;
    case 2: return ReverseChunks<2>;
    case 3: return ReverseChunks<3>;
    case 4: return ReverseChunks<4>;
    case 6: return ReverseChunks<6>;
    default: return nullptr;
    }
}

} // namespace tess
