#include "imaging/io/pixelrowconvert.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/colorspace.h"
#include "imaging/core/defaults.h"
#include "imaging/core/icc.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/core/zlibstreams.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESS_ROW_SHUFFLE 1
#endif

namespace tess {

namespace {

enum class TTransformsState { NotTried, Ready, Failed };

#include "imaging/io/cmykprofile.inc"

// The built-in CMYK profile, as stored: inflated only when a CMYK conversion
// first needs it, so a start that meets no CMYK pays nothing.
std::vector<uint8_t> InflateBuiltInProfile() {
    void* out = nullptr;
    int64_t size = 0;
    try {
        ZDecompress(kCMYKProfileDeflated, int64_t(sizeof kCMYKProfileDeflated), out, size, kCMYKProfileSize);
    } catch (const EZDecompressionError&) {
        return {};
    }
    std::vector<uint8_t> profile(static_cast<const uint8_t*>(out), static_cast<const uint8_t*>(out) + size);
    std::free(out);
    return profile;
}

// The CMYK profile and the two transforms prepared from it. The IO thread and
// the window thread may both convert CMYK: one lock guards them.
struct TDefaultCMYK {
    std::mutex Lock;
    TTransformsState State = TTransformsState::NotTried;
    bool Replaced = false; // GivenProfile stands in for the built-in one
    std::vector<uint8_t> GivenProfile;
    std::unique_ptr<TRDICC> CMYK, SRGB;
};

TDefaultCMYK& Defaults() {
    static TDefaultCMYK d;
    return d;
}

// Under the lock.
bool Prepare(TDefaultCMYK& D) {
    if (D.State != TTransformsState::NotTried) return D.State == TTransformsState::Ready;
    D.State = TTransformsState::Failed;
    // The profiles and transforms are the library's, kept for the process:
    // not the load under way's to count, nor its refusal to spoil.
    TRDLoadAside library;
    auto cmyk = std::make_unique<TRDICC>();
    if (D.Replaced) {
        cmyk->LoadFromBuffer(D.GivenProfile.data(), int(D.GivenProfile.size()));
    } else {
        const std::vector<uint8_t> inflated = InflateBuiltInProfile(); // freed once the profile holds its copy
        cmyk->LoadFromBuffer(inflated.data(), int(inflated.size()));
    }
    if (!cmyk->IsValid()) return false;
    auto srgb = std::make_unique<TRDICC>();
    srgb->LoadSystemSRGB();
    if (!srgb->IsValid()) return false;
    // One pixel each way opens the two transforms the pixel routines reuse.
    const uint8_t noInk[4] = {0, 0, 0, 0};
    uint8_t bgr[3] = {0, 0, 0}, back[4];
    if (!cmyk->Transform(srgb.get(), rdrowCMYKInv, rdrowBGR, 0, 0, noInk, bgr, 1)) return false;
    if (!srgb->Transform(cmyk.get(), rdrowBGR, rdrowCMYKInv, 0, 0, bgr, back, 1)) return false;
    D.CMYK = std::move(cmyk);
    D.SRGB = std::move(srgb);
    D.State = TTransformsState::Ready;
    return true;
}

void Forget(TDefaultCMYK& D) {
    D.CMYK.reset();
    D.SRGB.reset();
    D.State = TTransformsState::NotTried;
}

// Count pixels of inverted CMYK to blue-green-red, or back, through the
// prepared transforms under one lock. False when the profile is switched off
// or cannot be used.
bool ThroughDefaultProfile(const void* Source, int SourceFormat, void* Dest, int DestFormat, int Count) {
    if (!RDUseDefaultCMYKProfile) return false;
    TDefaultCMYK& d = Defaults();
    std::lock_guard<std::mutex> lock(d.Lock);
    if (!Prepare(d)) return false;
    TRDICC* from = SourceFormat == rdrowCMYKInv ? d.CMYK.get() : d.SRGB.get();
    TRDICC* to = SourceFormat == rdrowCMYKInv ? d.SRGB.get() : d.CMYK.get();
    return from->Transform(to, SourceFormat, DestFormat, 0, 0, Source, Dest, Count);
}

// True when the profile describes the colour space of the layout: a profile
// fed another space's samples (YCbCr rows of an image tagged RGB) would
// convert them as if they were its own.
bool ProfileTakes(const TRDICC& Profile, int Layout) {
    static constexpr const char* kSpaces[] = {"RGB ", "RGB ", "CMYK", "CMYK", "Lab ", "GRAY", "RGB ", "RGB ", "YCbr"};
    constexpr size_t kSpaceAt = 16;
    const std::vector<uint8_t>& raw = Profile.GetRaw();
    if (Layout < 0 || Layout > rdrowYCbCr || raw.size() < kSpaceAt + 4) return false;
    return std::memcmp(raw.data() + kSpaceAt, kSpaces[Layout], 4) == 0;
}

// The profile transform of a row, when colour management applies to it.
bool ConvertThroughProfiles(const void* Source, int SourceFormat, void* Dest, int DestFormat, int Count,
                            TIOParamsVals* Params) {
    if (!RDEnableCMS || !Params) return false;
    TRDICC* source = Params->EmbeddedICC.get();
    if (Params->FallbackICC && Params->FallbackICC->IsValid() && (!source || !source->IsValid()))
        source = Params->FallbackICC.get();
    if (!source || !source->IsValid() || source->Applied || !ProfileTakes(*source, SourceFormat)) return false;
    TRDICC* target = Params->GetTargetICCProfile();
    if (!target->IsValid()) return false;
    return source->Transform(target, SourceFormat, DestFormat, 0, 0, Source, Dest, Count);
}

void PutBGR(uint8_t* D, TRGB C) { D[0] = C.B, D[1] = C.G, D[2] = C.R; }

// The common layouts move whole rows of a picture (every RGB TIFF strip passes
// here), so they go through byte shuffles, 16 bytes at a time, where the
// processor has them. Every store covers only bytes whose source was already
// loaded, so Dest may be Source itself.
#ifdef TESS_ROW_SHUFFLE
bool HaveShuffle() {
    static const bool have = [] {
        __builtin_cpu_init(); // a reader may run before the detection's own constructor
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return have;
}

// Five 3-byte pixels a step, first and third byte swapped; the 16th byte is
// stored as it was loaded and loaded again by the next step. Returns the pixels done.
__attribute__((target("ssse3"))) size_t SwapOuterBytesShuffled(const uint8_t* S, uint8_t* D, size_t N) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    size_t i = 0;
    for (; i * 3 + 16 <= N * 3; i += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S + i * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(D + i * 3), _mm_shuffle_epi8(v, order));
    }
    return i;
}

// Two 6-byte pixels a step to two 3-byte ones, the bytes at Hi (the high
// bytes of the red, green and blue samples) placed blue first; an 8-byte store
// whose last two bytes the next step overwrites. Returns the pixels done.
__attribute__((target("ssse3"))) size_t HighBytesShuffled(const uint8_t* S, uint8_t* D, size_t N, int RedHi,
                                                          int GreenHi, int BlueHi) {
    const auto b = [](int V) { return char(V); };
    const __m128i order = _mm_setr_epi8(b(BlueHi), b(GreenHi), b(RedHi), b(BlueHi + 6), b(GreenHi + 6), b(RedHi + 6),
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    size_t i = 0;
    for (; i * 6 + 16 <= N * 6; i += 2) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S + i * 6));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(D + i * 3), _mm_shuffle_epi8(v, order));
    }
    return i;
}

// Eight 3-byte pixels a step to eight grey bytes: each channel's bytes
// gathered as words from two overlapping loads, weighted, summed and divided
// by 100 as (x * 5243) >> 19, exact below 43699. Weights that are not
// negative and add up to 100 at most keep every sum at 25500 at most and every
// grey a byte, as the byte loop's. Returns the pixels done.
__attribute__((target("ssse3"))) size_t GreyShuffled(const uint8_t* S, uint8_t* D, size_t N, int R, int G, int B) {
    const __m128i blueLo = _mm_setr_epi8(0, -1, 3, -1, 6, -1, 9, -1, 12, -1, 15, -1, -1, -1, -1, -1);
    const __m128i blueHi = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, -1, 13, -1);
    const __m128i greenLo = _mm_setr_epi8(1, -1, 4, -1, 7, -1, 10, -1, 13, -1, -1, -1, -1, -1, -1, -1);
    const __m128i greenHi = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 8, -1, 11, -1, 14, -1);
    const __m128i redLo = _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1);
    const __m128i redHi = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15, -1);
    const __m128i wr = _mm_set1_epi16(int16_t(R)), wg = _mm_set1_epi16(int16_t(G)), wb = _mm_set1_epi16(int16_t(B));
    const __m128i reciprocal = _mm_set1_epi16(5243);
    size_t i = 0;
    for (; i + 8 <= N; i += 8) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S + i * 3));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S + i * 3 + 8));
        const __m128i blue = _mm_or_si128(_mm_shuffle_epi8(lo, blueLo), _mm_shuffle_epi8(hi, blueHi));
        const __m128i green = _mm_or_si128(_mm_shuffle_epi8(lo, greenLo), _mm_shuffle_epi8(hi, greenHi));
        const __m128i red = _mm_or_si128(_mm_shuffle_epi8(lo, redLo), _mm_shuffle_epi8(hi, redHi));
        __m128i sum = _mm_mullo_epi16(blue, wb);
        sum = _mm_add_epi16(sum, _mm_mullo_epi16(green, wg));
        sum = _mm_add_epi16(sum, _mm_mullo_epi16(red, wr));
        const __m128i grey = _mm_srli_epi16(_mm_mulhi_epu16(sum, reciprocal), 3);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(D + i), _mm_packus_epi16(grey, grey));
    }
    return i;
}
#endif

void SwapOuterBytes(const uint8_t* S, uint8_t* D, size_t N) {
    size_t i = 0;
#ifdef TESS_ROW_SHUFFLE
    if (HaveShuffle()) i = SwapOuterBytesShuffled(S, D, N);
#endif
    for (S += i * 3, D += i * 3; i < N; ++i, S += 3, D += 3) {
        const uint8_t first = S[0];
        D[0] = S[2], D[1] = S[1], D[2] = first;
    }
}

// 16-bit samples to their high bytes, blue first; Hi gives where each
// sample's high byte lies in the 6-byte pixel.
void HighBytes(const uint8_t* S, uint8_t* D, size_t N, int RedHi, int GreenHi, int BlueHi) {
    size_t i = 0;
#ifdef TESS_ROW_SHUFFLE
    if (HaveShuffle()) i = HighBytesShuffled(S, D, N, RedHi, GreenHi, BlueHi);
#endif
    for (S += i * 6, D += i * 3; i < N; ++i, S += 6, D += 3) {
        const uint8_t blue = S[BlueHi], green = S[GreenHi], red = S[RedHi];
        D[0] = blue, D[1] = green, D[2] = red;
    }
}

// The weights read once a row: a byte store may alias them, which would make
// the compiler read them again for every pixel.
void GreyRow(const uint8_t* S, uint8_t* D, size_t N) {
    const int32_t r = RDGrayWeights.Red, g = RDGrayWeights.Green, b = RDGrayWeights.Blue;
    size_t i = 0;
#ifdef TESS_ROW_SHUFFLE
    const bool small = r >= 0 && g >= 0 && b >= 0 && int64_t(r) + g + b <= 100;
    if (small && HaveShuffle()) i = GreyShuffled(S, D, N, r, g, b);
#endif
    for (S += i * 3; i < N; ++i, S += 3) D[i] = uint8_t((S[2] * r + S[1] * g + S[0] * b) / 100);
}

} // namespace

void RDSwapRedBlueRow(const uint8_t* Source, uint8_t* Dest, int Count) {
    if (Count > 0) SwapOuterBytes(Source, Dest, size_t(Count));
}

bool RDInitDefaultCMYKTransforms() {
    TDefaultCMYK& d = Defaults();
    std::lock_guard<std::mutex> lock(d.Lock);
    return Prepare(d);
}

void RDFreeDefaultCMYKTransforms() {
    TDefaultCMYK& d = Defaults();
    std::lock_guard<std::mutex> lock(d.Lock);
    Forget(d);
}

void RDSetBuiltInCMYKProfile(std::vector<uint8_t> Profile) {
    TDefaultCMYK& d = Defaults();
    std::lock_guard<std::mutex> lock(d.Lock);
    d.Replaced = true;
    d.GivenProfile = std::move(Profile);
    Forget(d);
}

void RDRestoreBuiltInCMYKProfile() {
    TDefaultCMYK& d = Defaults();
    std::lock_guard<std::mutex> lock(d.Lock);
    d.Replaced = false;
    d.GivenProfile.clear();
    Forget(d);
}

std::vector<uint8_t> RDBuiltInCMYKProfile() { return InflateBuiltInProfile(); }

void RDConvertCMYKRowToRGB(const uint8_t* CMYK, TRGB* Colors, int Count) {
    static_assert(sizeof(TRGB) == 3, "a TRGB is one blue-green-red pixel");
    if (Count <= 0) return;
    if (!ThroughDefaultProfile(CMYK, rdrowCMYKInv, Colors, rdrowBGR, Count))
        pixcolor::CMYKRowToRGBArithmetic(CMYK, Colors, Count);
}

void RDConvertRGBRowToCMYK(const TRGB* Colors, uint8_t* CMYK, int Count) {
    if (Count <= 0) return;
    if (!ThroughDefaultProfile(Colors, rdrowBGR, CMYK, rdrowCMYKInv, Count))
        pixcolor::RGBRowToCMYKArithmetic(Colors, CMYK, Count);
}

void RDConvertCMYKPixelToRGB(const uint8_t* CMYK, TRGB& Color) { RDConvertCMYKRowToRGB(CMYK, &Color, 1); }

int32_t RDConvertRGBPixelToCMYK(int32_t Color) {
    const TRGB rgb{uint8_t(Color), uint8_t(Color >> 8), uint8_t(Color >> 16)};
    uint8_t cmyk[4];
    RDConvertRGBRowToCMYK(&rgb, cmyk, 1);
    return int32_t(uint32_t(cmyk[0]) | uint32_t(cmyk[1]) << 8 | uint32_t(cmyk[2]) << 16 | uint32_t(cmyk[3]) << 24);
}

void RDConvertPixelRow(const void* Source, int SourceFormat, void* Dest, int DestFormat, int Count,
                       TIOParamsVals* Params) {
    if (Count <= 0) return;
    if (ConvertThroughProfiles(Source, SourceFormat, Dest, DestFormat, Count, Params)) return;
    const auto* s = static_cast<const uint8_t*>(Source);
    auto* d = static_cast<uint8_t*>(Dest);
    const size_t n = size_t(Count);
    if (DestFormat == rdrowBGR) {
        switch (SourceFormat) {
        case rdrowRGB: SwapOuterBytes(s, d, n); return;
        case rdrowBGR: std::memmove(d, s, n * 3); return;
        case rdrowCMYKInv: RDConvertCMYKRowToRGB(s, reinterpret_cast<TRGB*>(d), Count); return;
        case rdrowCMYK6: {
            // Ink values, inverted into a scratch row: the caller's row stays as read.
            std::vector<uint8_t> inverted(n * 4);
            for (size_t i = 0; i < n; ++i)
                for (size_t c = 0; c < 4; ++c) inverted[4 * i + c] = uint8_t(~s[6 * i + c]);
            RDConvertCMYKRowToRGB(inverted.data(), reinterpret_cast<TRGB*>(d), Count);
            return;
        }
        case rdrowLab:
            for (size_t i = 0; i < n; ++i, s += 3, d += 3) PutBGR(d, pixcolor::LabToRGB(s));
            return;
        case rdrowRGB16:
            if constexpr (std::endian::native == std::endian::little) HighBytes(s, d, n, 1, 3, 5);
            else HighBytes(s, d, n, 0, 2, 4);
            return;
        case rdrowRGB16BE: HighBytes(s, d, n, 0, 2, 4); return;
        case rdrowYCbCr:
            for (size_t i = 0; i < n; ++i, s += 3, d += 3) {
                TRGB c;
                RDYCbCrToBGR(c, s[0], s[1], s[2]);
                PutBGR(d, c);
            }
            return;
        default: return;
        }
    }
    if (SourceFormat != rdrowBGR) return;
    switch (DestFormat) {
    case rdrowCMYKInv: RDConvertRGBRowToCMYK(reinterpret_cast<const TRGB*>(s), d, Count); return;
    case rdrowLab:
        for (size_t i = 0; i < n; ++i, s += 3, d += 3) pixcolor::RGBToLab(TRGB{s[0], s[1], s[2]}, d);
        return;
    case rdrowGray: GreyRow(s, d, n); return;
    default: return;
    }
}

} // namespace tess
