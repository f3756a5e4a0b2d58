// The soft drop shadow of gaussianblur.h.

#include "imaging/core/bitmap.h"
#include "imaging/core/gaussianblur.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/proc/convolution.h"
#include "imaging/proc/filterpresets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tess {

namespace {

// Inclusive bounds of the rectangle grown by Grow on each side, limited to the bitmap.
struct TBounds {
    int X1, Y1, X2, Y2;
};
TBounds Grown(int Left, int Top, int Right, int Bottom, int64_t Grow, int W, int H) {
    auto lim = [](int64_t V, int Max) { return int(std::clamp<int64_t>(V, 0, Max)); };
    return {lim(Left - Grow, W - 1), lim(Top - Grow, H - 1), lim(Right + Grow, W - 1), lim(Bottom + Grow, H - 1)};
}

// A partly transparent object pixel (0 < O < 255) over its shadow of alpha A:
// the shadow is blended under the pixel and the alphas combine.
void BlendOverShadow(uint8_t* Pixel, uint8_t& Alpha, int O, int A, TRGB Shadow) {
    const int shadow[3] = {Shadow.B, Shadow.G, Shadow.R};
    for (int c = 0; c < 3; ++c) {
        int s = (A * shadow[c] + (255 - A) * Pixel[c]) / 255;
        Pixel[c] = uint8_t((O * Pixel[c] + (255 - O) * s) / 255);
    }
    Alpha = uint8_t(O + A * (255 - O) / 255);
}

} // namespace

int RDApplySoftShadow(TRDBitmap& Bitmap, int OffsetX, int OffsetY, double Radius, int Intensity, TRGB ShadowColor,
                      int Left, int Top, int Right, int Bottom) {
    bool preset = Radius == 0;
    double r = preset ? 2 : (std::isnan(Radius) ? 0 : std::clamp(Radius, -1e8, 1e8));
    int64_t reach = 2 * std::max(std::llabs(OffsetX), std::llabs(OffsetY)) + int64_t(r * 5);
    int margin = int(std::clamp<int64_t>(reach, 1, INT32_MAX));
    int half = margin / 2;
    if (Bitmap.IsEmpty()) return margin;

    TRDBitmap* alpha = Bitmap.GetAlphaChannel();
    if (!alpha || alpha->IsEmpty()) return margin;
    // A channel of another size than the image is handled where both have pixels.
    int w = std::min(Bitmap.GetWidth(), alpha->GetWidth()), h = std::min(Bitmap.GetHeight(), alpha->GetHeight());
    TBounds b = Grown(Left, Top, Right, Bottom, half, w, h);
    TBounds f = Grown(Left, Top, Right, Bottom, margin, w, h);
    // Within a load the passes besides the blur are paid first: the channel
    // kept, the shadow moved and laid under the object.
    auto area = [](const TBounds& B) { return int64_t(B.X2 - B.X1 + 1) * (B.Y2 - B.Y1 + 1); };
    const int64_t kept = int64_t(alpha->GetWidth()) * alpha->GetHeight();
    if (!RDLoadWorkAllowed(TRDLoadWork::BlurPixel, kept + area(b) + area(f) + (preset ? area(b) : 0))) return margin;
    alpha->FullFlag = false;
    TRDBitmap saved;
    saved.AssignImage(alpha);

    if (preset) // the convolution takes its right and bottom bounds as exclusive
        RDConvolve3x3Gray8(*alpha, RDBuiltinFilterPresets[RDBlurPresetIndex].Kernel, b.X1, b.Y1, b.X2 + 1, b.Y2 + 1);
    else RDGaussianBlurGray8(*alpha, b.X1, b.Y1, b.X2, b.Y2, Radius);
    if (OffsetX != 0 || OffsetY != 0) {
        // Any move of a bitmap's size or more clears the rectangle; limited so the sum cannot overflow.
        int dx = int(std::clamp<int64_t>(int64_t(b.X1) + OffsetX, -w, w));
        int dy = int(std::clamp<int64_t>(int64_t(b.Y1) + OffsetY, -h, h));
        alpha->MoveRect(b.X1, b.Y1, b.X2, b.Y2, dx, dy, 0);
    }

    // factor = 3 - 2 * Intensity / 100, kept as the fraction Divisor / 100.
    int divisor = 300 - 2 * std::clamp(Intensity, 0, 100);
    TRDPixelFormat format = Bitmap.GetPixelFormat();
    if (format != rd24RGB && format != rd1g) return margin;
    for (int y = f.Y1; y <= f.Y2; ++y) {
        const uint8_t* o = saved.GetScanline(y);
        uint8_t* a = alpha->GetScanline(y);
        uint8_t* p = Bitmap.GetScanline(y);
        for (int x = f.X1; x <= f.X2; ++x) {
            bool shadowOnly = o[x] == 0 && a[x] != 0;
            if (format == rd1g) {
                if (shadowOnly) pixcolor::SetBit(p, x, false);
                else a[x] = o[x];
            } else if (shadowOnly) {
                reinterpret_cast<TRGB*>(p)[x] = ShadowColor;
                if (divisor != 100) a[x] = uint8_t(a[x] * 100 / divisor);
            } else if (o[x] > 0 && o[x] < 255) {
                BlendOverShadow(p + 3 * size_t(x), a[x], o[x], a[x], ShadowColor);
            } else {
                a[x] = o[x];
            }
        }
    }
    return margin;
}

} // namespace tess
