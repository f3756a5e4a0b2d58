#include "imaging/proc/shearrotation.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/quarterturns.h"
#include "imaging/core/rowtable.h"
#include "imaging/proc/inverserotation.h"
#include "platform/sys/exception.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace tess {
namespace {

inline int Rnd(double X) { return int(std::nearbyint(X)); }

// RDLimitByte(rnd((P * E + Q * F + 2048) / 4096)), ties to even, in integers.
inline uint8_t Blend(int E, int F, int P, int Q) {
    int n = P * E + Q * F + 2048;
    int q = n >> 12, r = n & 4095;
    if (r > 2048 || (r == 2048 && (q & 1))) ++q;
    return uint8_t(RDLimitByte(q));
}

template <int N>
inline void BlendPixel(uint8_t* D, int E, int F, const uint8_t* P, const uint8_t* Q) {
    for (int c = 0; c < N; ++c) D[c] = Blend(E, F, P[c], Q[c]);
}

template <int N>
void FillPixels(uint8_t* Dest, size_t Count, const uint8_t* Pixel) {
    if (N == 1) {
        std::memset(Dest, Pixel[0], Count);
        return;
    }
    for (size_t i = 0; i < Count; ++i) std::memcpy(Dest + i * N, Pixel, N);
}

void NewImage(TRDBitmap& B, int Width, int Height, TRDPixelFormat Format) {
    if (!B.Allocate(Width, Height, Format))
        throw EOutOfMemory("Cannot allocate a " + std::to_string(Width) + " x " + std::to_string(Height) + " image");
}

struct TShearGeometry {
    int W, H, W1, V, H2, T3, W3;
    double T, S;
    bool Positive;
};

TShearGeometry ShearGeometry(int W, int H, double A) {
    TShearGeometry g{};
    double theta = A * std::numbers::pi / 180;
    g.W = W, g.H = H;
    g.T = std::fabs(std::sin(theta / 2) / std::cos(theta / 2));
    g.S = std::fabs(std::sin(theta));
    g.Positive = theta > 0;
    g.W1 = Rnd(H * g.T + W + 1);
    g.V = Rnd((g.W1 - W) * g.S);
    int tall = Rnd(g.W1 * g.S + H + 1);
    g.H2 = tall - 2 * g.V;
    g.T3 = Rnd((tall - H - g.V) * g.T);
    g.W3 = Rnd(g.H2 * g.T + g.W1 + 1 - 2 * g.T3);
    return g;
}

// Three shears of Source (W x H, N bytes a pixel) into Result (W3 x H2).
template <int N>
void ShearPasses(TRDBitmap* Source, TRDBitmap* Result, const TShearGeometry& g, bool AntiAlias, const uint8_t* Bg,
                 TRDPixelFormat Format, TObject* Sender, const TRDProgressEvent& OnProgress) {
    const int W = g.W, H = g.H, W1 = g.W1, H2 = g.H2, W3 = g.W3;
    const double step = 100.0 / double(H + W1 + H2);
    auto report = [&](double Done) {
        if (OnProgress) OnProgress(Sender, int(std::trunc(Done * step)));
    };

    // First shear: rows of the source into W1 x H.
    std::vector<uint8_t> first(size_t(W1) * size_t(H) * N);
    {
        TRDAccessModeScope reading(Source, rdaRead);
        TRDRowTable src(Source);
        for (int y = 0; y < H; ++y) {
            const uint8_t* s = src[y];
            uint8_t* d = first.data() + size_t(y) * W1 * N;
            FillPixels<N>(d, size_t(W1), Bg);
            double c = g.Positive ? y * g.T : (H - y) * g.T;
            int shift = Rnd(c);
            if (AntiAlias) {
                int e = int(std::trunc((c - shift) * 4096)), f = 4096 - e;
                const uint8_t* prev = Bg;
                for (int x = 0; x < W; ++x, s += N) {
                    int col = shift + x;
                    if (col >= 0 && col < W1) BlendPixel<N>(d + size_t(col) * N, e, f, prev, s);
                    prev = s;
                }
                int tail = shift + W;
                if (e > 0 && tail >= 0 && tail < W1) BlendPixel<N>(d + size_t(tail) * N, e, f, prev, Bg);
            } else {
                int from = std::max(0, -shift), to = std::min(W, W1 - shift);
                if (to > from) std::memcpy(d + size_t(shift + from) * N, s + size_t(from) * N, size_t(to - from) * N);
            }
            report(y);
        }
    }

    // Second shear: columns into W1 x H2, walked row by row so that memory is
    // read in order; each column keeps its own shift, weights and last pixel.
    std::vector<uint8_t> second(size_t(W1) * size_t(H2) * N);
    {
        FillPixels<N>(second.data(), size_t(W1) * size_t(H2), Bg);
        std::vector<int> offset(static_cast<size_t>(W1)), weight(static_cast<size_t>(W1));
        std::vector<uint8_t> prev(size_t(W1) * N);
        for (int x = 0; x < W1; ++x) {
            double c = g.Positive ? (W1 - x) * g.S : x * g.S;
            int shift = Rnd(c);
            weight[size_t(x)] = Rnd((c - shift) * 4096);
            offset[size_t(x)] = shift - g.V;
            std::memcpy(&prev[size_t(x) * N], Bg, N);
        }
        for (int y = 0; y < H; ++y) {
            const uint8_t* s = first.data() + size_t(y) * W1 * N;
            for (int x = 0; x < W1; ++x, s += N) {
                int t = y + offset[size_t(x)];
                if (t < 0 || t >= H2) continue;
                uint8_t* d = second.data() + (size_t(t) * W1 + size_t(x)) * N;
                uint8_t* p = &prev[size_t(x) * N];
                if (AntiAlias) {
                    int e = weight[size_t(x)];
                    BlendPixel<N>(d, e, 4096 - e, p, s);
                } else {
                    std::memcpy(d, s, N);
                }
                std::memcpy(p, s, N);
            }
            if (OnProgress) report(H + double(y + 1) * W1 / H - 1);
        }
        if (AntiAlias)
            for (int x = 0; x < W1; ++x) {
                int e = weight[size_t(x)], t = offset[size_t(x)] + H;
                if (e > 0 && t >= 0 && t < H2)
                    BlendPixel<N>(second.data() + (size_t(t) * W1 + size_t(x)) * N, e, 4096 - e, &prev[size_t(x) * N],
                                  Bg);
            }
    }
    first = {};

    // Third shear: rows into the W3 x H2 result.
    NewImage(*Result, W3, H2, Format);
    Source->CopyPaletteTo(Result);
    TRDAccessModeScope writing(Result, rdaReadWrite);
    TRDRowTable dst(Result);
    for (int y = 0; y < H2; ++y) {
        const uint8_t* s = second.data() + size_t(y) * W1 * N;
        uint8_t* d = dst[y];
        FillPixels<N>(d, size_t(W3), Bg);
        double c = g.Positive ? y * g.T : (H2 - y) * g.T;
        int shift = Rnd(c);
        int e = Rnd((c - shift) * 4096), f = 4096 - e;
        int offset = shift - g.T3;
        if (AntiAlias) {
            const uint8_t* prev = Bg;
            for (int x = 0; x < W1; ++x, s += N) {
                int t = x + offset;
                if (t < 0 || t >= W3) continue;
                BlendPixel<N>(d + size_t(t) * N, e, f, prev, s);
                prev = s;
            }
            int tail = offset + W1;
            if (e > 0 && tail >= 0 && tail < W3) BlendPixel<N>(d + size_t(tail) * N, e, f, prev, Bg);
        } else {
            int from = std::max(0, -offset), to = std::min(W1, W3 - offset);
            if (to > from) std::memcpy(d + size_t(offset + from) * N, s + size_t(from) * N, size_t(to - from) * N);
        }
        report(H + W1 + y);
    }
}

template <int N>
void RotateByShears(TRDBitmap* Bitmap, double Angle, bool AntiAlias, const uint8_t* Bg, TObject* Sender,
                    const TRDProgressEvent& OnProgress) {
    if (Angle == 0 || !std::isfinite(Angle) || Bitmap->IsEmpty()) return;
    // Thousandths of a degree, the remainder keeping the dividend's sign.
    auto milli = int64_t(std::fmod(std::trunc(Angle * 1000), 360000.0));
    int turns = 0; // counter-clockwise quarter turns
    while (milli > 45000) milli -= 90000, ++turns;
    while (milli < -45000) milli += 90000, --turns;
    turns = ((turns % 4) + 4) % 4;

    TRDBitmap turned;
    TRDBitmap* source = Bitmap;
    if (turns != 0) {
        if (turns == 1) RDRotate90CCWToBitmap(Bitmap, &turned);
        else if (turns == 2) RDRotate180ToBitmap(Bitmap, &turned);
        else RDRotate90CWToBitmap(Bitmap, &turned);
        source = &turned;
    }
    if (milli == 0) {
        if (turns != 0) RDTakeRotatedImage(Bitmap, &turned);
        return;
    }
    TShearGeometry g = ShearGeometry(source->GetWidth(), source->GetHeight(), double(milli) / 1000);
    TRDBitmap result;
    ShearPasses<N>(source, &result, g, AntiAlias, Bg, Bitmap->GetPixelFormat(), Sender, OnProgress);
    RDTakeRotatedImage(Bitmap, &result);
}

// The fill value of TRDBitmap::Fill that shows Background in the bitmap's format.
double BackgroundFill(TRDBitmap* Bitmap, TRGB Background) {
    int grey = RDGrayValue(Background);
    switch (Bitmap->GetPixelFormat()) {
    case rd8g: return grey;
    case rd16g: return grey * 257;
    case rd32f: return grey / 255.0;
    case rd8p: return RDFindNearestPaletteIndex(Bitmap->GetPalette(), Bitmap->GetPaletteLen(), RDPackRGB(Background));
    default: return RDSwapRB(Background);
    }
}

// Nearest rotation of a 1-bit (Bits) or 8-bit image with four-decimal sines.
template <bool Bits>
void RotateNearestSmall(TRDBitmap* Bitmap, int Background, double Angle, TObject* Sender,
                        const TRDProgressEvent& OnProgress) {
    if (!std::isfinite(Angle) || Bitmap->IsEmpty()) return;
    TRDBitmap result;
    if (Angle == std::trunc(Angle) && std::fmod(Angle, 90.0) == 0) {
        // A whole multiple of 360 is the identity: the general path would
        // duplicate and drop columns of even-sized images.
        switch (int(std::fmod(Angle, 360.0))) {
        case 90:
        case -270: RDRotate90CCWToBitmap(Bitmap, &result); break;
        case 270:
        case -90: RDRotate90CWToBitmap(Bitmap, &result); break;
        case 180:
        case -180: RDRotate180ToBitmap(Bitmap, &result); break;
        default: return;
        }
        RDTakeRotatedImage(Bitmap, &result);
        return;
    }
    const int W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    double theta = -Angle / (180 / std::numbers::pi);
    double c4 = std::trunc(std::cos(theta) * 10000) / 10000, s4 = std::trunc(std::sin(theta) * 10000) / 10000;
    int w2 = std::max(1, int(std::trunc(std::fabs(W * c4) + std::fabs(H * s4))));
    int h2 = std::max(1, int(std::trunc(std::fabs(W * s4) + std::fabs(H * c4))));
    NewImage(result, w2, h2, Bitmap->GetPixelFormat());
    Bitmap->CopyPaletteTo(&result);
    std::vector<int> dx(static_cast<size_t>(w2)), dy(static_cast<size_t>(w2));
    for (int x = 0; x < w2; ++x) {
        double o = x - (w2 / 2.0 - 0.5);
        dx[size_t(x)] = int(std::trunc(c4 * o));
        dy[size_t(x)] = int(std::trunc(-s4 * o));
    }
    TRDAccessModeScope reading(Bitmap, rdaRead);
    TRDAccessModeScope writing(&result, rdaReadWrite);
    TRDRowTable src(Bitmap), dst(&result);
    for (int y = 0; y < h2; ++y) {
        double u = y - (h2 / 2.0 - 0.5);
        int bx = int(std::trunc((W / 2.0 - 0.5) + s4 * u)), by = int(std::trunc((H / 2.0 - 0.5) + c4 * u));
        uint8_t* d = dst[y];
        if (Bits) std::memset(d, 0, size_t(result.GetRowLen()));
        for (int x = 0; x < w2; ++x) {
            int sx = bx + dx[size_t(x)], sy = by + dy[size_t(x)];
            bool inside = sx >= 0 && sx < W && sy >= 0 && sy < H;
            if (Bits) {
                if (inside ? RDGetBit(src[sy], sx) != 0 : Background != 0) RDSetBit(d, x, true);
            } else {
                d[x] = inside ? src[sy][sx] : uint8_t(Background);
            }
        }
        if (Bits && OnProgress) OnProgress(Sender, int(std::trunc(y * 100.0 / h2)));
    }
    RDTakeRotatedImage(Bitmap, &result);
}

} // namespace

void RDRotateShear(TRDBitmap* Bitmap, double Angle, bool AntiAlias, TRGB Background, TObject* Sender,
                   const TRDProgressEvent& OnProgress) {
    if (!Bitmap || Angle == 0) return;
    switch (Bitmap->GetPixelFormat()) {
    case rd24RGB: {
        const uint8_t bg[3] = {Background.B, Background.G, Background.R};
        RotateByShears<3>(Bitmap, Angle, AntiAlias, bg, Sender, OnProgress);
        return;
    }
    case rd1g: {
        int bit = Background.R != 0 && Background.G != 0 && Background.B != 0 ? 1 : 0;
        RDRotate1Bit(Bitmap, bit, Sender, OnProgress, Angle);
        return;
    }
    case rdNull: return;
    default:
        // Read as bits, these images would come back 1-bit: turn them whole.
        RDRotateNearest(Bitmap, BackgroundFill(Bitmap, Background), Sender, OnProgress, Angle);
        return;
    }
}

void RDRotateShear8(TRDBitmap* Bitmap, double Angle, bool AntiAlias, uint8_t Background, TObject* Sender,
                    const TRDProgressEvent& OnProgress) {
    if (!Bitmap || (Bitmap->GetPixelFormat() != rd8g && Bitmap->GetPixelFormat() != rd8p)) return;
    RotateByShears<1>(Bitmap, Angle, AntiAlias, &Background, Sender, OnProgress);
}

void RDRotate1Bit(TRDBitmap* Bitmap, int BackgroundBit, TObject* Sender, const TRDProgressEvent& OnProgress,
                  double Angle) {
    if (!Bitmap || Bitmap->GetPixelFormat() != rd1g) return;
    RotateNearestSmall<true>(Bitmap, BackgroundBit, Angle, Sender, OnProgress);
}

void RDRotate8Bit(TRDBitmap* Bitmap, uint8_t Fill, double Angle) {
    if (!Bitmap || (Bitmap->GetPixelFormat() != rd8g && Bitmap->GetPixelFormat() != rd8p)) return;
    RotateNearestSmall<false>(Bitmap, Fill, Angle, nullptr, nullptr);
}

} // namespace tess
