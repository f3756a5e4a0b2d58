#include "imaging/proc/inverserotation.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/quarterturns.h"
#include "imaging/core/rowtable.h"
#include "platform/sys/exception.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace tess {
namespace {

inline int Rnd(double X) { return int(std::nearbyint(X)); }

void NewImage(TRDBitmap* B, int Width, int Height, TRDPixelFormat Format) {
    if (!B->Allocate(Width, Height, Format))
        throw EOutOfMemory("Cannot allocate a " + std::to_string(Width) + " x " + std::to_string(Height) + " image");
}

// Per destination column, the source position on the destination's centre row.
struct TColumnMap {
    std::vector<double> X, Y;
    TColumnMap(int DestW, double CxSource, double CySource, double CxDest, double Cos, double Sin)
        : X(size_t(DestW)), Y(size_t(DestW)) {
        for (int x = 0; x < DestW; ++x) {
            X[size_t(x)] = (x - CxDest) * Cos + CxSource;
            Y[size_t(x)] = (x - CxDest) * Sin + CySource;
        }
    }
};

template <size_t N>
void NearestRows(const TRDRowTable& Src, const TRDRowTable& Dst, int W, int H, int DestW, int DestH,
                 const TColumnMap& Map, double Cos, double Sin, double CyDest, TObject* Sender,
                 const TRDProgressEvent& OnProgress) {
    for (int y = 0; y < DestH; ++y) {
        double dy = y - CyDest, offX = -dy * Sin, offY = dy * Cos;
        uint8_t* d = Dst[y];
        for (int x = 0; x < DestW; ++x) {
            int sx = Rnd(Map.X[size_t(x)] + offX), sy = Rnd(Map.Y[size_t(x)] + offY);
            if (sx < 0 || sx >= W || sy < 0 || sy >= H) continue;
            if constexpr (N == 0) {
                if (RDGetBit(Src[sy], sx)) RDSetBit(d, x, true);
            } else {
                std::memcpy(d + size_t(x) * N, Src[sy] + size_t(sx) * N, N);
            }
        }
        if (OnProgress) OnProgress(Sender, int(std::trunc(y * 100.0 / DestH)));
    }
}

// Bilinear and bicubic sampling of an image seen inside a frame of Frame
// background pixels; coordinates are those of the framed image.
template <int N>
class TFramedSampler {
public:
    TFramedSampler(const TRDRowTable& Rows, int W, int H, const uint8_t* Bg) : FRows(Rows), FW(W), FH(H), FBg(Bg) {}
    static constexpr int Frame = 3;

    const uint8_t* At(int X, int Y) const {
        X -= Frame, Y -= Frame;
        if (X < 0 || X >= FW || Y < 0 || Y >= FH) return FBg;
        return FRows[Y] + size_t(X) * N;
    }

    void Bilinear(double SX, double SY, uint8_t* Out) const {
        int x0 = int(std::trunc(SX)), y0 = int(std::trunc(SY));
        double fx = SX - std::floor(SX), fy = SY - std::floor(SY);
        const uint8_t *p00 = At(x0, y0), *p10 = At(x0 + 1, y0), *p01 = At(x0, y0 + 1), *p11 = At(x0 + 1, y0 + 1);
        for (int c = 0; c < N; ++c) {
            double top = (p10[c] - p00[c]) * fx + p00[c];
            double bottom = (p11[c] - p01[c]) * fx + p01[c];
            Out[c] = uint8_t(RDLimitByte(int(std::trunc(top + (bottom - top) * fy))));
        }
    }

    // Cubic convolution with a = -1. Overshoot is clamped: folding it back as
    // an absolute value would draw bright halos on the dark side of edges.
    void Bicubic(double SX, double SY, uint8_t* Out) const {
        int x0 = int(std::trunc(SX)), y0 = int(std::trunc(SY));
        double wx[4], wy[4];
        Weights(SX - x0, wx);
        Weights(SY - y0, wy);
        double sum[N] = {};
        for (int j = 0; j < 4; ++j) {
            double row[N] = {};
            for (int i = 0; i < 4; ++i) {
                const uint8_t* p = At(x0 - 1 + i, y0 - 1 + j);
                for (int c = 0; c < N; ++c) row[c] += wx[i] * p[c];
            }
            for (int c = 0; c < N; ++c) sum[c] += wy[j] * row[c];
        }
        // The weights sum to 1 only up to rounding: a flat 255 must not come out 254.
        for (int c = 0; c < N; ++c) Out[c] = uint8_t(RDLimitByte(int(std::trunc(sum[c] + 1e-6))));
    }

private:
    static void Weights(double F, double* W) {
        W[0] = -F * (1 - F) * (1 - F);
        W[1] = 1 - 2 * F * F + F * F * F;
        W[2] = F * (1 + F - F * F);
        W[3] = -(1 - F) * F * F;
    }

    const TRDRowTable& FRows;
    int FW, FH;
    const uint8_t* FBg;
};

template <int N>
void RotateQuality(TRDBitmap* Bitmap, const uint8_t* Bg, TRDRotateQuality Quality, TRDPixelFormat ResultFormat,
                   TObject* Sender, const TRDProgressEvent& OnProgress, double Angle) {
    if (!Bitmap || Bitmap->IsEmpty() || !std::isfinite(Angle)) return;
    const int W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    const int frame = TFramedSampler<N>::Frame, W2 = W + 2 * frame, H2 = H + 2 * frame;
    const double theta = Angle * std::numbers::pi / 180, cs = std::cos(theta), sn = std::sin(theta);
    const int rw = Rnd(std::fabs(sn * (H2 - 1)) + std::fabs(cs * (W2 - 1)));
    const int rh = Rnd(std::fabs(cs * (H2 - 1)) + std::fabs(sn * (W2 - 1)));
    // The framed result loses its frame on every side.
    const int outW = std::max(1, rw - 2 * frame), outH = std::max(1, rh - 2 * frame);
    TRDBitmap result;
    NewImage(&result, outW, outH, ResultFormat);
    Bitmap->CopyPaletteTo(&result);
    const double cxs = (W2 - 1) / 2.0, cys = (H2 - 1) / 2.0, cxd = (rw - 1) / 2.0, cyd = (rh - 1) / 2.0;
    {
        TRDAccessModeScope reading(Bitmap, rdaRead);
        TRDAccessModeScope writing(&result, rdaReadWrite);
        TRDRowTable src(Bitmap), dst(&result);
        TFramedSampler<N> sampler(src, W, H, Bg);
        TColumnMap map(outW, cxs, cys, cxd - frame, cs, sn);
        for (int y = 0; y < outH; ++y) {
            double dy = y + frame - cyd;
            uint8_t* d = dst[y];
            for (int x = 0; x < outW; ++x, d += N) {
                double sx = map.X[size_t(x)] - dy * sn, sy = map.Y[size_t(x)] + dy * cs;
                if (Quality == rqBicubic) sampler.Bicubic(sx, sy, d);
                else if (Quality == rqBilinear) sampler.Bilinear(sx, sy, d);
                else std::memcpy(d, Bg, N);
            }
            if (OnProgress) OnProgress(Sender, int(std::trunc(y * 100.0 / outH)));
        }
    }
    RDTakeRotatedImage(Bitmap, &result);
}

} // namespace

void RDTakeRotatedImage(TRDBitmap* Bitmap, TRDBitmap* Result) {
    Bitmap->AssignImage(Result);
    if (!Bitmap->HasAlphaChannel()) return;
    TRDBitmap* alpha = Bitmap->GetAlphaChannel();
    if (alpha->GetWidth() != Bitmap->GetWidth() || alpha->GetHeight() != Bitmap->GetHeight())
        alpha->Resize(Bitmap->GetWidth(), Bitmap->GetHeight(), 0, 255, 0, 0);
}

void RDRotateToBitmap(TRDBitmap* Source, TRDBitmap* Dest, double Background, TObject* Sender,
                      const TRDProgressEvent& OnProgress, double Angle) {
    if (Source->IsEmpty()) {
        Dest->FreeImage(false);
        return;
    }
    if (!std::isfinite(Angle)) Angle = 0;
    if (Angle == std::trunc(Angle) && std::fmod(Angle, 90.0) == 0) {
        switch (int(std::fmod(Angle, 360.0))) {
        case 90:
        case -270: RDRotate90CCWToBitmap(Source, Dest); return;
        case 270:
        case -90: RDRotate90CWToBitmap(Source, Dest); return;
        case 180:
        case -180: RDRotate180ToBitmap(Source, Dest); return;
        default: Dest->Assign(Source); return;
        }
    }
    const int W = Source->GetWidth(), H = Source->GetHeight();
    const double theta = Angle * std::numbers::pi / 180, cs = std::cos(theta), sn = std::sin(theta);
    const int dw = std::max(1, Rnd(std::fabs(cs * W) + std::fabs(sn * H)));
    const int dh = std::max(1, Rnd(std::fabs(sn * W) + std::fabs(cs * H)));
    const TRDPixelFormat format = Source->GetPixelFormat();
    NewImage(Dest, dw, dh, format);
    Source->CopyPaletteTo(Dest);
    Dest->Fill(format == rd1g ? 0 : Background);
    const double cyd = (dh - 1) / 2.0;
    TColumnMap map(dw, (W - 1) / 2.0, (H - 1) / 2.0, (dw - 1) / 2.0, cs, sn);
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(Dest, rdaReadWrite);
    TRDRowTable src(Source), dst(Dest);
    switch (Source->GetBitCount()) {
    case 1: NearestRows<0>(src, dst, W, H, dw, dh, map, cs, sn, cyd, Sender, OnProgress); break;
    case 8: NearestRows<1>(src, dst, W, H, dw, dh, map, cs, sn, cyd, Sender, OnProgress); break;
    case 16: NearestRows<2>(src, dst, W, H, dw, dh, map, cs, sn, cyd, Sender, OnProgress); break;
    case 24: NearestRows<3>(src, dst, W, H, dw, dh, map, cs, sn, cyd, Sender, OnProgress); break;
    case 32: NearestRows<4>(src, dst, W, H, dw, dh, map, cs, sn, cyd, Sender, OnProgress); break;
    case 48: NearestRows<6>(src, dst, W, H, dw, dh, map, cs, sn, cyd, Sender, OnProgress); break;
    default: break;
    }
}

void RDRotateNearest(TRDBitmap* Bitmap, double Background, TObject* Sender, const TRDProgressEvent& OnProgress,
                     double Angle) {
    if (!Bitmap || Bitmap->IsEmpty()) return;
    TRDBitmap turned;
    RDRotateToBitmap(Bitmap, &turned, Background, Sender, OnProgress, Angle);
    RDTakeRotatedImage(Bitmap, &turned);
}

void RDRotateQuality24(TRDBitmap* Bitmap, TColor Background, TRDRotateQuality Quality, TObject* Sender,
                       const TRDProgressEvent& OnProgress, double Angle) {
    if (!Bitmap || Bitmap->GetPixelFormat() != rd24RGB) return;
    TRGB c = RDColorToRGB(Background);
    const uint8_t bg[3] = {c.B, c.G, c.R};
    RotateQuality<3>(Bitmap, bg, Quality, rd24RGB, Sender, OnProgress, Angle);
}

void RDRotateQuality8(TRDBitmap* Bitmap, uint8_t Background, TRDRotateQuality Quality, double Angle) {
    if (!Bitmap || Bitmap->GetBitCount() != 8) return;
    RotateQuality<1>(Bitmap, &Background, Quality, Bitmap->GetPixelFormat(), nullptr, nullptr, Angle);
}

} // namespace tess
