#include "imaging/proc/convolution.h"

#include "imaging/core/bitmap.h"
#include "imaging/proc/filterpresets.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tess {

void RDConvolve3x3Gray8(TRDBitmap& Bitmap, const TRDConvolutionKernel& Kernel, int X1, int Y1, int X2, int Y2) {
    if (Bitmap.GetPixelFormat() != rd8g || Bitmap.IsEmpty()) return;
    int w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
    // A left or top bound below 0 would read outside the row.
    X1 = std::max(X1, 0);
    Y1 = std::max(Y1, 0);
    X2 = std::min(X2, w);
    Y2 = std::min(Y2, h);
    if (X1 >= X2 || Y1 >= Y2) return;
    int64_t divisor = Kernel.Divisor == 0 ? 1 : Kernel.Divisor;

    // 64-bit products: a preset added at run time may carry any weights.
    std::vector<std::array<int64_t, 256>> table(9);
    for (size_t k = 0; k < 9; ++k)
        for (int v = 0; v < 256; ++v) table[k][size_t(v)] = int64_t(Kernel.Weights[k]) * v;

    // Copies of the three rows: a file-backed row stays valid only until the next fetch.
    auto rowCopy = [&](int Y) {
        std::vector<uint8_t> r(static_cast<size_t>(w));
        std::memcpy(r.data(), Bitmap.GetScanline(std::clamp(Y, 0, h - 1)), size_t(w));
        return r;
    };
    int rw = X2 - X1;
    TRDBitmap result(rw, Y2 - Y1, rd8g);
    if (result.IsEmpty()) return;
    std::vector<uint8_t> above, here = rowCopy(Y1 - 1), below = rowCopy(Y1);
    for (int y = Y1; y < Y2; ++y) {
        above = std::move(here);
        here = std::move(below);
        below = rowCopy(y + 1);
        const uint8_t* rows[3] = {above.data(), here.data(), below.data()};
        uint8_t* d = result.GetScanline(y - Y1);
        for (int x = X1; x < X2; ++x) {
            int cols[3] = {std::max(x - 1, 0), x, std::min(x + 1, w - 1)};
            int64_t s = 0;
            for (size_t k = 0; k < 9; ++k) s += table[k][rows[k / 3][cols[k % 3]]];
            int64_t v = std::llabs(s) / divisor;
            d[x - X1] = uint8_t(std::clamp<int64_t>(v, 0, 255));
        }
    }
    result.CopyRectTo(&Bitmap, 0, 0, X1, Y1, rw, Y2 - Y1);
}

} // namespace tess
