#pragma once
// Bitmaps to and from binary PPM, and comparisons with ImageMagick's results.

#include "imaging/core/bitmap.h"

#include "tests/support/testsupport.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace tess::test {

// A smooth, asymmetric 24-bit picture: resampling errors show, orientation too.
inline void SmoothPicture(TRDBitmap& B, int W, int H) {
    B.Allocate(W, H, rd24RGB);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double fx = double(x) / W, fy = double(y) / H;
            auto v = [](double t) { return uint8_t(std::lround(std::clamp(t, 0.0, 1.0) * 255)); };
            B.SetPixel24(x, y,
                         TRGB{v(0.5 + 0.4 * std::sin(6.0 * fx + 4.0 * fy)), v(fy * 0.8 + 0.1 * std::cos(9.0 * fx)),
                              v(fx * 0.9 + 0.05 * std::sin(12.0 * fy))});
        }
}

inline void WritePPM(TRDBitmap& B, const std::string& Path) {
    std::string data = "P6\n" + std::to_string(B.GetWidth()) + " " + std::to_string(B.GetHeight()) + "\n255\n";
    for (int y = 0; y < B.GetHeight(); ++y)
        for (int x = 0; x < B.GetWidth(); ++x) {
            TRGB c = B.GetPixel24(x, y);
            data += char(c.R);
            data += char(c.G);
            data += char(c.B);
        }
    WriteFile(Path, data);
}

// An 8-bit binary PPM as an rd24RGB bitmap; false when it is not one.
inline bool ReadPPM(const std::string& Path, TRDBitmap& B) {
    std::string s = ReadFile(Path);
    std::istringstream in(s);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    if (magic != "P6" || w <= 0 || h <= 0 || max != 255) return false;
    size_t start = size_t(in.tellg()) + 1, want = size_t(w) * size_t(h) * 3;
    if (s.size() < start + want || !B.Allocate(w, h, rd24RGB)) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data() + start);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) B.SetPixel24(x, y, TRGB{p[2], p[1], p[0]});
    return true;
}

// Runs "convert in.ppm <Options> out.ppm" on B and reads the result.
inline bool ConvertWithImageMagick(TRDBitmap& B, const std::string& Options, TRDBitmap& Result) {
    TempDir dir;
    WritePPM(B, dir / "in.ppm");
    std::string cmd = "convert " + ShellQuote(dir / "in.ppm") + " " + Options + " " + ShellQuote(dir / "out.ppm");
    if (RunCommand(cmd).ExitCode != 0) return false;
    return ReadPPM(dir / "out.ppm", Result);
}

// PSNR of the centred overlap of two 24-bit images, B shifted by (ShiftX,
// ShiftY), leaving Margin pixels of each side of the overlap out (edges
// differ in every resampler).
inline double ShiftedPSNR(TRDBitmap& A, TRDBitmap& B, int Margin, int ShiftX, int ShiftY) {
    int w = std::min(A.GetWidth(), B.GetWidth()) - 2 * Margin, h = std::min(A.GetHeight(), B.GetHeight()) - 2 * Margin;
    int ax = (A.GetWidth() - w) / 2, ay = (A.GetHeight() - h) / 2, bx = (B.GetWidth() - w) / 2 + ShiftX,
        by = (B.GetHeight() - h) / 2 + ShiftY;
    double se = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            TRGB a = A.GetPixel24(ax + x, ay + y), b = B.GetPixel24(bx + x, by + y);
            for (int d : {a.R - b.R, a.G - b.G, a.B - b.B}) se += double(d) * d;
        }
    double mse = se / (3.0 * w * h);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The best ShiftedPSNR over shifts up to Shift pixels: bounding boxes rounded
// differently put the centres a pixel or two apart.
inline double CentrePSNR(TRDBitmap& A, TRDBitmap& B, int Margin, int Shift = 0) {
    double best = 0;
    for (int sy = -Shift; sy <= Shift; ++sy)
        for (int sx = -Shift; sx <= Shift; ++sx) best = std::max(best, ShiftedPSNR(A, B, Margin, sx, sy));
    return best;
}

// Same size and every byte of every pixel equal (row padding not compared).
inline bool SamePixels24(TRDBitmap& A, TRDBitmap& B) {
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight()) return false;
    for (int y = 0; y < A.GetHeight(); ++y)
        for (int x = 0; x < A.GetWidth(); ++x)
            if (!(A.GetPixel24(x, y) == B.GetPixel24(x, y))) return false;
    return true;
}

} // namespace tess::test
