#include "imaging/core/pixelcolor.h"

#include "imaging/core/defaults.h"

#include <algorithm>
#include <cstring>

namespace tess::pixcolor {

int Gray8(int R, int G, int B) { return (R * RDGrayWeights.Red + G * RDGrayWeights.Green + B * RDGrayWeights.Blue) / 100; }

void RGBToCMYK(TRGB Color, uint8_t* CMYK) {
    int k = std::max({int(Color.R), int(Color.G), int(Color.B), 1});
    CMYK[0] = uint8_t(Color.R * 255 / k);
    CMYK[1] = uint8_t(Color.G * 255 / k);
    CMYK[2] = uint8_t(Color.B * 255 / k);
    CMYK[3] = uint8_t(k);
}

TRGB CMYKToRGB(const uint8_t* CMYK) {
    int k = CMYK[3];
    return TRGB{uint8_t(CMYK[2] * k / 255), uint8_t(CMYK[1] * k / 255), uint8_t(CMYK[0] * k / 255)};
}

namespace {

double Linear(double C) { return C <= 0.03928 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4); }
double LabF(double T) { return T > 0.008856 ? std::cbrt(T) : 7.787 * T + 16.0 / 116.0; }
double LabInv(double F) {
    double f3 = F * F * F;
    return f3 > 0.008856 ? f3 : (F - 16.0 / 116.0) / 7.787;
}
uint8_t Gamma(double V) {
    V = V > 0.0031308 ? 1.055 * std::pow(V, 1 / 2.4) - 0.055 : 12.92 * V;
    return LimitByte(Round(V * 255));
}

} // namespace

void RGBToLab(TRGB Color, uint8_t* Lab) {
    double r = Linear(Color.R / 255.0), g = Linear(Color.G / 255.0), b = Linear(Color.B / 255.0);
    double x = (0.412453 * r + 0.35758 * g + 0.180423 * b) / 0.95047;
    double y = 0.212671 * r + 0.71516 * g + 0.072169 * b;
    double z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / 1.088883;
    double fx = LabF(x), fy = LabF(y), fz = LabF(z);
    double L = y > 0.008856 ? 116 * fy - 16 : 903.3 * y;
    Lab[0] = uint8_t(int(L * 255 / 100));
    Lab[1] = uint8_t(int8_t(int(500 * (fx - fy))));
    Lab[2] = uint8_t(int8_t(int(200 * (fy - fz))));
}

TRGB LabToRGB(const uint8_t* Lab) {
    double L = Lab[0] * 100.0 / 255.0;
    double a = int8_t(Lab[1]), b = int8_t(Lab[2]);
    double fy = (L + 16) / 116, fx = a / 500 + fy, fz = fy - b / 200;
    double x = LabInv(fx) * 0.95047, y = LabInv(fy), z = LabInv(fz) * 1.08883;
    double R = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    double G = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    double B = 0.0557 * x - 0.204 * y + 1.057 * z;
    return TRGB{Gamma(B), Gamma(G), Gamma(R)};
}

void RGBToHSL(TRGB Color, double& H, double& S, double& L) {
    double r = Color.R / 255.0, g = Color.G / 255.0, b = Color.B / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    L = (mx + mn) / 2;
    if (mx == mn) {
        H = S = 0;
        return;
    }
    double d = mx - mn;
    S = L < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h = mx == r ? (g - b) / d : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
    H = h / 6;
    if (H < 0) H += 1;
}

namespace {
double HueToRGB(double T, double Q, double P) {
    if (T < 0) T += 1;
    else if (T > 1) T -= 1;
    if (6 * T < 1) return P + (Q - P) * 6 * T;
    if (2 * T < 1) return Q;
    if (3 * T < 2) return P + (Q - P) * (2.0 / 3 - T) * 6;
    return P;
}
} // namespace

TRGB HSLToRGB(double H, double S, double L) {
    if (H < 0) H += 1;
    else if (H > 1) H -= 1;
    S = std::clamp(S, 0.0, 1.0);
    L = std::clamp(L, 0.0, 1.0);
    double r = L, g = L, b = L;
    if (S != 0) {
        double q = L > 0.5 ? L + S - L * S : L * (1 + S);
        double p = 2 * L - q;
        r = HueToRGB(H + 1.0 / 3, q, p);
        g = HueToRGB(H, q, p);
        b = HueToRGB(H - 1.0 / 3, q, p);
    }
    return TRGB{LimitByte(Round(b * 255)), LimitByte(Round(g * 255)), LimitByte(Round(r * 255))};
}

void RowToRGB(TRDPixelFormat Format, const TRGB* Palette, const uint8_t* Row, int Count, TRGB* Out) {
    auto word = [](const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); };
    for (int x = 0; x < Count; ++x) {
        switch (Format) {
        case rd1g: Out[x] = GetBit(Row, x) ? TRGB{255, 255, 255} : TRGB{}; break;
        case rd8p: Out[x] = Palette ? Palette[Row[x]] : TRGB{}; break;
        case rd8g: Out[x] = TRGB{Row[x], Row[x], Row[x]}; break;
        case rd16g: Out[x] = TRGB{Row[2 * x + 1], Row[2 * x + 1], Row[2 * x + 1]}; break;
        case rd24RGB: Out[x] = reinterpret_cast<const TRGB*>(Row)[x]; break;
        case rd32f: {
            float f;
            std::memcpy(&f, Row + 4 * x, 4);
            auto v = uint8_t(FloatToLevel(f, 255));
            Out[x] = TRGB{v, v, v};
            break;
        }
        case rdCMYK: Out[x] = CMYKToRGB(Row + 4 * x); break;
        case rdRGB48: Out[x] = TRGB{uint8_t(word(Row + 6 * x + 4) >> 8), uint8_t(word(Row + 6 * x + 2) >> 8), uint8_t(word(Row + 6 * x) >> 8)}; break;
        case rdCIELab: Out[x] = LabToRGB(Row + 3 * x); break;
        case rd32RGB: Out[x] = TRGB{Row[4 * x], Row[4 * x + 1], Row[4 * x + 2]}; break;
        default: Out[x] = TRGB{}; break;
        }
    }
}

void CopyBits(uint8_t* Dst, const uint8_t* Src, int DstBit, int SrcBit, int Count) {
    if (Count <= 0 || DstBit < 0 || SrcBit < 0) return;
    if ((DstBit & 7) == 0 && (SrcBit & 7) == 0) {
        int whole = Count >> 3;
        std::copy_n(Src + (SrcBit >> 3), whole, Dst + (DstBit >> 3));
        DstBit += whole * 8;
        SrcBit += whole * 8;
        Count -= whole * 8;
    }
    for (int i = 0; i < Count; ++i) SetBit(Dst, DstBit + i, GetBit(Src, SrcBit + i));
}

} // namespace tess::pixcolor
