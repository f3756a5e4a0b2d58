#include "imaging/core/colorspace.h"

#include "imaging/core/pixelroutines.h"
#include "imaging/core/utils.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {

double Linearise(uint8_t v) {
    double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : double(RDPower((c + 0.055) / 1.055, 2.4));
}

double LabF(double t) { return t > 0.008856 ? double(RDPower(t, 1.0 / 3.0)) : 7.787 * t + 16.0 / 116.0; }

double LabFInverse(double f) {
    double f3 = f * f * f;
    return f3 > 0.008856 ? f3 : (f - 16.0 / 116.0) / 7.787;
}

uint8_t Gamma(double v) {
    v = v > 0.0031308 ? 1.055 * double(RDPower(v, 1 / 2.4)) - 0.055 : 12.92 * v;
    return uint8_t(RDLimitByte(int32_t(std::nearbyint(std::clamp(v * 255, -1.0, 256.0)))));
}

// Truncated toward zero, kept as the low byte (two's complement for a and b).
uint8_t TruncByte(double v) { return uint8_t(int32_t(std::trunc(v))); }

} // namespace

void RDRGB2CIELab(TCIELab& Lab, TRGB RGB) {
    double r = Linearise(RGB.R), g = Linearise(RGB.G), b = Linearise(RGB.B);
    double x = (0.412453 * r + 0.35758 * g + 0.180423 * b) / 0.95047;
    double y = 0.212671 * r + 0.71516 * g + 0.072169 * b;
    double z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / 1.088883;
    double fx = LabF(x), fy = LabF(y), fz = LabF(z);
    double L = y > 0.008856 ? 116 * fy - 16 : 903.3 * y;
    Lab.L = TruncByte(L * 255 / 100);
    Lab.a = int8_t(TruncByte(500 * (fx - fy)));
    Lab.b = int8_t(TruncByte(200 * (fy - fz)));
}

void RDCIELab2RGB(TRGB& RGB, TCIELab Lab) {
    double L = Lab.L * 100.0 / 255.0;
    double fy = (L + 16) / 116;
    double fx = Lab.a / 500.0 + fy;
    double fz = fy - Lab.b / 200.0;
    double x = LabFInverse(fx) * 0.95047, y = LabFInverse(fy), z = LabFInverse(fz) * 1.08883;
    RGB.R = Gamma(3.2406 * x - 1.5372 * y - 0.4986 * z);
    RGB.G = Gamma(-0.9689 * x + 1.8758 * y + 0.0415 * z);
    RGB.B = Gamma(0.0557 * x - 0.204 * y + 1.057 * z);
}

void RDYCbCrToBGR(TRGB& BGR, int32_t Y, int32_t Cb, int32_t Cr) {
    auto channel = [](double v) { return uint8_t(RDLimitByte(int32_t(std::clamp(std::trunc(v), -1.0, 256.0)))); };
    BGR.R = channel(Y + 1.402 * (Cr - 128));
    BGR.G = channel(Y - 0.34414 * (Cb - 128) - 0.71414 * (Cr - 128));
    BGR.B = channel(Y + 1.772 * (Cb - 128));
}

} // namespace tess
