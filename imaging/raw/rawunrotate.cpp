#include "imaging/raw/rawunrotate.h"

#include "imaging/core/bitmap.h"

#include <cstring>
#include <vector>

namespace tess {

namespace {

template <class T>
bool unrotate(TRDBitmap& Bitmap, TRDPixelFormat Format) {
    using Px = T[3];
    const int W = Bitmap.GetWidth(), H = Bitmap.GetHeight();
    if (W < 1 || H < 1 || Bitmap.GetPixelFormat() != Format) return false;
    auto pixel = [&](int Row, int Col) -> const Px& {
        return *reinterpret_cast<const Px*>(Bitmap.GetScanline(Row) + size_t(Col) * sizeof(Px));
    };
    auto blank = [](const Px& P) { return !P[0] && !P[1] && !P[2]; };

    int b = 0, e = 1;
    while (b < W && blank(pixel(0, b))) ++b;
    for (int f = W - 1; f >= 0; --f)
        if (!blank(pixel(0, f))) {
            e = f + 1;
            break;
        }
    const int n = e - 1;
    const int h = 2 * W - 2 * b - 4;
    // No tip in the first row: nothing here was stored along diagonals.
    if (b >= W || n < 1 || h < 2) return false;

    std::vector<T> grid(size_t(h) * size_t(n) * 3);
    auto cell = [&](int Row, int Col) { return &grid[(size_t(Row) * size_t(n) + size_t(Col)) * 3]; };
    for (int r = 0; r < H; ++r) {
        const uint8_t* line = Bitmap.GetScanline(r);
        for (int f = 0; f < W; ++f) {
            unsigned g = uint16_t(r + f - e + 6), o = uint16_t((f + n - r - 1) / 2);
            if (g < unsigned(h) && o < unsigned(n))
                std::memcpy(cell(int(g), int(o)), line + size_t(f) * sizeof(Px), sizeof(Px));
        }
    }

    TRDBitmap out;
    if (!out.Allocate(2 * n, h - 1, Format)) return false;
    std::vector<T> row(size_t(2 * n) * 3, 0);
    for (int j = 1; j < h; ++j) {
        for (int l = 1; l < 2 * n; ++l) {
            const T* s = cell(j, l / 2);
            T* dest = &row[size_t(l) * 3];
            if (((j + l) & 1) == 0) {
                std::memcpy(dest, s, sizeof(Px));
            } else if (j - 1 < 2 * W - 2 * b - 6 && l - 1 < 2 * n - 2) {
                const T* up = cell(j - 1, l / 2);
                const T* down = cell(j + 1, l / 2);
                const T* a = (j & 1) ? cell(j, l / 2 - 1) : s;
                const T* z = (j & 1) ? s : cell(j, l / 2 + 1);
                for (int k = 0; k < 3; ++k) dest[k] = T((unsigned(up[k]) + down[k] + a[k] + z[k]) >> 2);
            }
        }
        std::memcpy(out.GetScanline(j - 1), row.data(), row.size() * sizeof(T));
    }
    Bitmap.AssignImage(&out);
    return true;
}

} // namespace

bool fuji_unrotate48(TRDBitmap& Bitmap) { return unrotate<uint16_t>(Bitmap, rdRGB48); }
bool fuji_unrotate24(TRDBitmap& Bitmap) { return unrotate<uint8_t>(Bitmap, rd24RGB); }

} // namespace tess
