#include "imaging/core/pixelroutines.h"

#include "platform/classlib/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tess {

namespace {

constexpr uint8_t kHighBits[8] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
constexpr uint8_t kLowBits[8] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F};
constexpr uint8_t kShifted[8] = {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80};

} // namespace

namespace {
// Out-of-range values saturate instead of overflowing the conversion.
int32_t TruncToInt(long double t) {
    if (!(t == t)) return 0;
    if (t >= 2147483647.0L) return INT32_MAX;
    if (t <= -2147483648.0L) return INT32_MIN;
    return int32_t(t);
}
} // namespace

int32_t RDCeil(long double X) {
    long double t = std::trunc(X);
    int32_t r = TruncToInt(t);
    if (r == INT32_MAX) return r;
    if (X - t > 0) ++r;
    return r;
}

int32_t RDFloor(long double X) {
    long double t = std::trunc(X);
    int32_t r = TruncToInt(t);
    if (r == INT32_MIN) return r;
    if (X - t < 0) --r;
    return r;
}

bool RDIsRightAngle(double Angle) {
    if (!std::isfinite(Angle) || Angle != std::trunc(Angle)) return false;
    return std::fmod(Angle, 90.0) == 0.0;
}

TRGB RDColorToRGB(TColor Color) {
    // System colours resolve through the running desktop's colour table.
    uint32_t c = uint32_t(ColorToRGB(Color));
    return RDMakeRGB(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
}

uint32_t RDColorToRGBA(TColor Color, uint8_t Alpha) {
    uint32_t c = uint32_t(ColorToRGB(Color));
    return RDPackRGBA(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), Alpha);
}

int32_t RDFindNearestPaletteIndex(const TRGB* Palette, int32_t Count, uint32_t Color) {
    TRGB c = RDUnpackRGB(Color);
    int32_t best = 1000;
    int32_t result = 0;
    for (int32_t i = 0; i < Count; ++i) {
        const TRGB& p = Palette[i];
        int32_t d = std::abs(c.R - p.R) + std::abs(c.G - p.G) + std::abs(c.B - p.B);
        if (d < best) {
            best = d;
            result = i;
        }
    }
    return result;
}

void RDRGBToHSL(TRGB C, double& H, double& S, double& L) {
    double r = C.R / 255.0, g = C.G / 255.0, b = C.B / 255.0;
    double mx = std::max({r, g, b});
    double mn = std::min({r, g, b});
    L = (mx + mn) / 2;
    if (mx == mn) {
        H = 0;
        S = 0;
        return;
    }
    double delta = mx - mn;
    S = L < 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
    double h;
    if (mx == r) h = (g - b) / delta;
    else if (mx == g) h = (b - r) / delta + 2;
    else h = (r - g) / delta + 4;
    H = h / 6;
    if (H < 0) H += 1;
}

double RDHueToRGB(double T, double Q, double P) {
    if (T < 0) T += 1;
    else if (T > 1) T -= 1;
    if (6 * T < 1) return P + (Q - P) * 6 * T;
    if (2 * T < 1) return Q;
    if (3 * T < 2) return P + (Q - P) * (2.0 / 3.0 - T) * 6;
    return P;
}

TRGB RDHSLToRGB(double H, double S, double L) {
    if (H < 0) H += 1;
    else if (H > 1) H -= 1;
    S = std::clamp(S, 0.0, 1.0);
    L = std::clamp(L, 0.0, 1.0);
    double r = L, g = L, b = L;
    if (S != 0) {
        double q = L > 0.5 ? L + S - L * S : L * (1 + S);
        double p = 2 * L - q;
        r = RDHueToRGB(H + 1.0 / 3.0, q, p);
        g = RDHueToRGB(H, q, p);
        b = RDHueToRGB(H - 1.0 / 3.0, q, p);
    }
    auto channel = [](double v) { return uint8_t(RDLimitByte(int32_t(std::nearbyint(v * 255)))); };
    return RDMakeRGB(channel(r), channel(g), channel(b));
}

void RDSwapRBRow(void* Row, int32_t N) {
    auto* p = static_cast<uint8_t*>(Row);
    for (int32_t i = 0; i < N; ++i, p += 3) std::swap(p[0], p[2]);
}

void RDCopySwapRB(void* Dest, const void* Source, int32_t N) {
    if (N <= 0) return;
    auto* d = static_cast<uint8_t*>(Dest);
    auto* s = static_cast<const uint8_t*>(Source);
    if (d == s) {
        RDSwapRBRow(Dest, N);
        return;
    }
    for (int32_t i = 0; i < N; ++i, d += 3, s += 3) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
    }
}

void RDSwapRB48Row(void* Row, int32_t N) {
    auto* p = static_cast<uint8_t*>(Row);
    for (int32_t i = 0; i < N; ++i, p += 6) {
        std::swap(p[0], p[4]);
        std::swap(p[1], p[5]);
    }
}

void RDSwapRBPalette(TRGB* Palette, int32_t N) {
    for (int32_t i = 0; i < N; ++i) std::swap(Palette[i].R, Palette[i].B);
}

void RDInvertBytes(void* Buffer, int32_t Count) {
    auto* p = static_cast<uint8_t*>(Buffer);
    for (int32_t i = 0; i < Count; ++i) p[i] = uint8_t(~p[i]);
}

void RDCopyBits(void* Dest, const void* Source, int32_t DestBitOffset, int32_t SourceBitOffset, int32_t BitCount,
                int32_t SourceLength) {
    if (BitCount <= 0 || DestBitOffset < 0 || SourceBitOffset < 0) return;
    auto* dst = static_cast<uint8_t*>(Dest) + DestBitOffset / 8;
    auto* src = static_cast<const uint8_t*>(Source) + SourceBitOffset / 8;
    int64_t srcLen = int64_t(SourceLength) - SourceBitOffset / 8;
    const int d = DestBitOffset % 8;
    const int s = SourceBitOffset % 8;

    const int64_t nd = (int64_t(BitCount) + d + 7) / 8;
    const int t = int(8 * nd - d - BitCount);
    const uint8_t head = dst[0] & kHighBits[d];
    const uint8_t tail = dst[nd - 1] & kLowBits[t];

    const int64_t ns = (int64_t(BitCount) + s + 7) / 8;
    // Small runs (mask rows) stay on the stack.
    uint8_t local[264];
    std::vector<uint8_t> big;
    uint8_t* buf = local;
    const size_t bufSize = size_t(ns + 8);
    if (bufSize > sizeof(local)) {
        big.resize(bufSize);
        buf = big.data();
    } else {
        std::memset(buf, 0, bufSize);
    }
    int64_t take = std::min<int64_t>(ns + 8, srcLen);
    if (take > 0) std::memcpy(buf, src, size_t(take));

    if (BitCount % 8 != 0 || d > 0 || s > 0) {
        if (s > 0) {
            for (int64_t i = 0; i < ns; ++i)
                buf[i] = uint8_t(((buf[i] << s) & kShifted[s]) | ((buf[i + 1] & kHighBits[s]) >> (8 - s)));
        }
        if (d > 0) {
            uint8_t carry = 0;
            for (int64_t i = 0; i < nd; ++i) {
                uint8_t v = buf[i];
                buf[i] = uint8_t((v >> d) | carry);
                carry = uint8_t(v << (8 - d));
            }
        }
        buf[0] = uint8_t((buf[0] & ~kHighBits[d]) | head);
        buf[nd - 1] = uint8_t((buf[nd - 1] & ~kLowBits[t]) | tail);
    }
    std::memcpy(dst, buf, size_t(nd));
}

} // namespace tess
