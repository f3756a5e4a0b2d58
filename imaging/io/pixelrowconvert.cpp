#include "imaging/io/pixelrowconvert.h"

#include "imaging/core/colorspace.h"
#include "imaging/core/icc.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace tess {

namespace {

enum class TTransformsState { NotTried, Ready, Failed };

// The built-in CMYK profile and the two transforms prepared from it. The IO
// thread and the window thread may both convert CMYK: one lock guards them.
struct TDefaultCMYK {
    std::mutex Lock;
    TTransformsState State = TTransformsState::NotTried;
    std::vector<uint8_t> BuiltInProfile;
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
    auto cmyk = std::make_unique<TRDICC>();
    cmyk->LoadFromBuffer(D.BuiltInProfile.data(), int(D.BuiltInProfile.size()));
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

} // namespace

bool RDInitDefaultCMYKTransforms() {
    TDefaultCMYK& d = Defaults();
    std::lock_guard<std::mutex> lock(d.Lock);
    return Prepare(d);
}

void RDFreeDefaultCMYKTransforms() {
    TDefaultCMYK& d = Defaults();
    std::lock_guard<std::mutex> lock(d.Lock);
    d.CMYK.reset();
    d.SRGB.reset();
    d.State = TTransformsState::NotTried;
}

void RDSetBuiltInCMYKProfile(std::vector<uint8_t> Profile) {
    TDefaultCMYK& d = Defaults();
    std::lock_guard<std::mutex> lock(d.Lock);
    d.BuiltInProfile = std::move(Profile);
    d.CMYK.reset();
    d.SRGB.reset();
    d.State = TTransformsState::NotTried;
}

void RDConvertCMYKPixelToRGB(const uint8_t* CMYK, TRGB& Color) {
    if (RDUseDefaultCMYKProfile) {
        TDefaultCMYK& d = Defaults();
        std::lock_guard<std::mutex> lock(d.Lock);
        uint8_t bgr[3];
        if (Prepare(d) && d.CMYK->Transform(d.SRGB.get(), rdrowCMYKInv, rdrowBGR, 0, 0, CMYK, bgr, 1)) {
            Color = TRGB{bgr[0], bgr[1], bgr[2]};
            return;
        }
    }
    Color = pixcolor::CMYKToRGB(CMYK);
}

int32_t RDConvertRGBPixelToCMYK(int32_t Color) {
    const TRGB rgb{uint8_t(Color), uint8_t(Color >> 8), uint8_t(Color >> 16)};
    uint8_t cmyk[4];
    bool done = false;
    if (RDUseDefaultCMYKProfile) {
        TDefaultCMYK& d = Defaults();
        std::lock_guard<std::mutex> lock(d.Lock);
        const uint8_t bgr[3] = {rgb.B, rgb.G, rgb.R};
        done = Prepare(d) && d.SRGB->Transform(d.CMYK.get(), rdrowBGR, rdrowCMYKInv, 0, 0, bgr, cmyk, 1);
    }
    if (!done) pixcolor::RGBToCMYK(rgb, cmyk);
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
        case rdrowRGB:
            for (size_t i = 0; i < n; ++i, s += 3, d += 3) {
                const uint8_t r = s[0];
                d[0] = s[2], d[1] = s[1], d[2] = r;
            }
            return;
        case rdrowBGR: std::memmove(d, s, n * 3); return;
        case rdrowCMYKInv:
            for (size_t i = 0; i < n; ++i, s += 4, d += 3) {
                TRGB c;
                RDConvertCMYKPixelToRGB(s, c);
                PutBGR(d, c);
            }
            return;
        case rdrowCMYK6:
            // Ink values, inverted into a scratch pixel: the caller's row stays as read.
            for (size_t i = 0; i < n; ++i, s += 6, d += 3) {
                const uint8_t inv[4] = {uint8_t(~s[0]), uint8_t(~s[1]), uint8_t(~s[2]), uint8_t(~s[3])};
                TRGB c;
                RDConvertCMYKPixelToRGB(inv, c);
                PutBGR(d, c);
            }
            return;
        case rdrowLab:
            for (size_t i = 0; i < n; ++i, s += 3, d += 3) PutBGR(d, pixcolor::LabToRGB(s));
            return;
        case rdrowRGB16:
            for (size_t i = 0; i < n; ++i, s += 6, d += 3) {
                uint16_t v[3];
                std::memcpy(v, s, 6);
                d[0] = uint8_t(v[2] >> 8), d[1] = uint8_t(v[1] >> 8), d[2] = uint8_t(v[0] >> 8);
            }
            return;
        case rdrowRGB16BE:
            for (size_t i = 0; i < n; ++i, s += 6, d += 3) d[0] = s[4], d[1] = s[2], d[2] = s[0];
            return;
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
    case rdrowCMYKInv:
        for (size_t i = 0; i < n; ++i, s += 3, d += 4) {
            const uint32_t v = uint32_t(RDConvertRGBPixelToCMYK(int32_t(s[2]) << 16 | int32_t(s[1]) << 8 | s[0]));
            d[0] = uint8_t(v), d[1] = uint8_t(v >> 8), d[2] = uint8_t(v >> 16), d[3] = uint8_t(v >> 24);
        }
        return;
    case rdrowLab:
        for (size_t i = 0; i < n; ++i, s += 3, d += 3) pixcolor::RGBToLab(TRGB{s[0], s[1], s[2]}, d);
        return;
    case rdrowGray:
        for (size_t i = 0; i < n; ++i, s += 3, ++d) d[0] = uint8_t(pixcolor::Gray8(s[2], s[1], s[0]));
        return;
    default: return;
    }
}

} // namespace tess
