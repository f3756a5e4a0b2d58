#pragma once
// Gaussian blur of grey images, soft shadows built from an alpha channel, and
// matching an image's channel histograms to a reference image (the RAW
// decoder matches a decoded image to its embedded thumbnail with it).
//
// All work in place on the caller's bitmaps; a bitmap of a format a routine
// does not handle, or an empty one, is left unchanged. Allocation failures
// propagate as std::bad_alloc.

#include "imaging/core/defs.h"

#include <cstdint>

namespace tess {

class TRDBitmap;

// A Gaussian of one radius in 16.16 fixed point (65536 = 1.0), centred on
// index 100; only the taps W[100 - K] .. W[100 + K] are used.
struct TRDGaussianKernel {
    static constexpr int Centre = 100;
    uint8_t K = 1; // 1..100
    double G[201] = {};
    int32_t W[201] = {};
};

// A radius that is not above 0 gives the identity (K = 1, centre 65536). The
// kernel is cut at 100 pixels, so from a radius of about 30 its weights no
// longer sum to 65536.
void RDGaussianKernel(TRDGaussianKernel& Kernel, double Radius);
// Count bytes of Src convolved into Dst (which must not overlap Src); the
// edge bytes are repeated beyond either end.
void RDGaussianBlurLine(const TRDGaussianKernel& Kernel, const uint8_t* Src, uint8_t* Dst, int Count);
// Blurs the inclusive rectangle (X1, Y1)-(X2, Y2) of an rd8g bitmap, rows
// first, then columns; corners outside the bitmap are clamped onto its edges,
// and inside the rectangle its own edge pixels are repeated. Nothing for a
// Radius not above 0.
void RDGaussianBlurGray8(TRDBitmap& Bitmap, int X1, int Y1, int X2, int Y2, double Radius);

// Turns the alpha channel into a drop shadow of ShadowColor around the object
// at the inclusive rectangle Left..Right, Top..Bottom of Bitmap (rd24RGB; an
// rd1g bitmap gets a black shadow; other formats only a blurred, moved alpha).
// The blur is Gaussian, or the "Blur" 3 x 3 preset for a Radius of 0;
// Intensity is a percentage. Returns the margin by which the shadow can reach
// beyond the rectangle; the caller makes room for it.
int RDApplySoftShadow(TRDBitmap& Bitmap, int OffsetX, int OffsetY, double Radius, int Intensity, TRGB ShadowColor,
                      int Left, int Top, int Right, int Bottom);

// Gives Target the blue, green and red histograms of Reference. Nothing
// happens for a reference that is not 24-bit or is empty; targets other than
// 24-bit and 48-bit are left unchanged. A 48-bit target keeps its 16-bit
// precision: levels between two 8-bit steps map between their results.
void RDMatchHistogram(TRDBitmap& Reference, TRDBitmap& Target);
// Matches one channel of Target (0 blue, 1 green, 2 red) to a reference
// histogram of RefCount pixels. Nothing for another channel or RefCount < 1.
void RDMatchChannelHistogram(TRDBitmap& Target, int Channel, const int32_t (&RefHistogram)[256], int64_t RefCount);

} // namespace tess
