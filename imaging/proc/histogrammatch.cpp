// Histogram matching of gaussianblur.h: each channel is equalised, then sent
// through the inverse of the reference's cumulative histogram.

#include "imaging/core/bitmap.h"
#include "imaging/core/gaussianblur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tess {

namespace {

// map[i]: the reference level j whose cumulative level 255 * (count up to j) /
// RefCount lies nearest to i, the lowest j on ties. Compared in integers
// (scaled by RefCount) so that ties are exact.
std::array<int, 256> InverseMap(const int32_t (&RefHistogram)[256], int64_t RefCount) {
    std::array<int64_t, 256> curve{}; // 255 * cumulative count
    int64_t cum = 0;
    for (size_t j = 0; j < 256; ++j) curve[j] = 255 * (cum += RefHistogram[j]);
    std::array<int, 256> map{};
    for (int i = 0; i < 256; ++i) {
        int64_t best = -1;
        for (int j = 0; j < 256; ++j) {
            int64_t d = std::llabs(i * RefCount - curve[size_t(j)]);
            if (best < 0 || d < best) {
                best = d;
                map[size_t(i)] = j;
            }
        }
    }
    return map;
}

void Match24(TRDBitmap& Target, int Channel, const std::array<int, 256>& Map) {
    int w = Target.GetWidth(), h = Target.GetHeight();
    int64_t hist[256] = {};
    {
        TRDAccessModeScope reading(&Target, rdaRead);
        for (int y = 0; y < h; ++y) {
            const uint8_t* p = Target.GetScanline(y) + Channel;
            for (int x = 0; x < w; ++x) ++hist[p[3 * size_t(x)]];
        }
    }
    // Equalised level Trunc(255 * cumulative / pixels), then the reference level.
    uint8_t lut[256];
    int64_t total = int64_t(w) * h, cum = 0;
    for (size_t v = 0; v < 256; ++v) lut[v] = uint8_t(Map[size_t(255 * (cum += hist[v]) / total)]);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = Target.GetScanline(y) + Channel;
        for (int x = 0; x < w; ++x) p[3 * size_t(x)] = lut[p[3 * size_t(x)]];
    }
}

// 16-bit words are equalised over 65536 levels, and a level falling between
// two 8-bit steps maps between their reference levels, so the words keep
// their precision instead of collapsing onto 256 values.
void Match48(TRDBitmap& Target, int Channel, const std::array<int, 256>& Map) {
    int w = Target.GetWidth(), h = Target.GetHeight();
    size_t offset = size_t(4 - 2 * Channel); // words red, green, blue
    auto word = [offset](const uint8_t* Row, int X) {
        uint16_t v;
        std::memcpy(&v, Row + 6 * size_t(X) + offset, 2);
        return v;
    };
    std::vector<int64_t> hist(65536);
    {
        TRDAccessModeScope reading(&Target, rdaRead);
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = Target.GetScanline(y);
            for (int x = 0; x < w; ++x) ++hist[word(row, x)];
        }
    }
    std::vector<uint16_t> lut(65536);
    int64_t total = int64_t(w) * h, cum = 0;
    for (size_t v = 0; v < 65536; ++v) {
        double level = 255.0 * double(cum += hist[v]) / double(total);
        int low = std::min(int(level), 255), high = std::min(low + 1, 255);
        double mapped = Map[size_t(low)] + (level - low) * (Map[size_t(high)] - Map[size_t(low)]);
        lut[v] = uint16_t(std::clamp(std::lrint(mapped * 257), 0L, 65535L));
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = Target.GetScanline(y);
        for (int x = 0; x < w; ++x) {
            uint16_t v = lut[word(row, x)];
            std::memcpy(row + 6 * size_t(x) + offset, &v, 2);
        }
    }
}

} // namespace

void RDMatchChannelHistogram(TRDBitmap& Target, int Channel, const int32_t (&RefHistogram)[256], int64_t RefCount) {
    TRDPixelFormat format = Target.GetPixelFormat();
    if ((format != rd24RGB && format != rdRGB48) || Target.IsEmpty() || Channel < 0 || Channel > 2 || RefCount < 1)
        return;
    std::array<int, 256> map = InverseMap(RefHistogram, RefCount);
    if (format == rd24RGB) Match24(Target, Channel, map);
    else Match48(Target, Channel, map);
}

void RDMatchHistogram(TRDBitmap& Reference, TRDBitmap& Target) {
    if (Reference.GetPixelFormat() != rd24RGB || Reference.IsEmpty() || Target.IsEmpty()) return;
    int32_t hist[3][256] = {};
    int w = Reference.GetWidth(), h = Reference.GetHeight();
    {
        TRDAccessModeScope reading(&Reference, rdaRead);
        for (int y = 0; y < h; ++y) {
            const uint8_t* p = Reference.GetScanline(y);
            for (int x = 0; x < w; ++x, p += 3)
                for (int c = 0; c < 3; ++c) ++hist[c][p[c]];
        }
    }
    for (int c = 0; c < 3; ++c) RDMatchChannelHistogram(Target, c, hist[c], int64_t(w) * h);
}

} // namespace tess
