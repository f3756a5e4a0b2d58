#include "imaging/core/bitmap.h"
#include "imaging/proc/resample.h"
#include "imaging/proc/resamplepass.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tess {
namespace {

constexpr TResampleFilter kKernels[] = {rfTriangle, rfHermite,  rfBell,    rfBSpline,
                                        rfLanczos3, rfMitchell, rfNearest, rfLinear};

// Noise, or hard 0/255 stripes that drive the negative lobes past both ends.
std::vector<uint8_t> Samples(size_t Count, bool Stripes, uint32_t Seed) {
    if (!Stripes) return test::PatternBytes(Count, Seed);
    std::vector<uint8_t> v(Count);
    for (size_t i = 0; i < Count; ++i) v[i] = (i / 3 + i / 7) % 2 ? 255 : 0;
    return v;
}

TEST(ResamplePass, VectorFormsGiveTheScalarBytes) {
    if (!RDResampleVectorAvailable()) GTEST_SKIP() << "no vector unit on this processor";
    const std::pair<int, int> axes[] = {{1, 7}, {2, 9}, {97, 24}, {600, 150}, {601, 37}, {13, 40}, {40, 39}, {5, 5}};
    for (TResampleFilter f : kKernels) {
        for (auto [n, m] : axes) {
            for (bool stripes : {false, true}) {
                SCOPED_TRACE("filter " + std::to_string(f) + " " + std::to_string(n) + " to " + std::to_string(m) +
                             (stripes ? " stripes" : " noise"));
                TRDContrib h = RDContributors(n, m, RDFilterTable[f]);
                ASSERT_TRUE(h.VectorSafe);
                auto src = Samples(size_t(n) * 3, stripes, uint32_t(n * 31 + m));
                std::vector<uint8_t> scalar(size_t(m) * 3), vector(size_t(m) * 3);
                RDFilterRow8(src.data(), scalar.data(), h, 3, false);
                RDFilterRow8(src.data(), vector.data(), h, 3, true);
                EXPECT_EQ(vector, scalar);

                // The same table down a column of rows, m * 3 + 5 bytes wide so a tail is left over.
                size_t length = size_t(m) * 3 + 5;
                std::vector<std::vector<uint8_t>> rows;
                std::vector<const uint8_t*> pointers;
                for (int r = 0; r < n; ++r) rows.push_back(Samples(length, stripes, uint32_t(r + 1)));
                for (int y = 0; y < m; ++y) {
                    int first = h.Start[size_t(y)], count = h.Start[size_t(y) + 1] - first;
                    pointers.clear();
                    for (int k = first; k < first + count; ++k)
                        pointers.push_back(rows[size_t(h.Index[size_t(k)])].data());
                    std::vector<uint8_t> a(length), b(length);
                    RDSumRows8(pointers.data(), h.Weight.data() + first, count, h.Total[size_t(y)], a.data(), length,
                               false);
                    RDSumRows8(pointers.data(), h.Weight.data() + first, count, h.Total[size_t(y)], b.data(), length,
                               true);
                    ASSERT_EQ(b, a) << "row " << y;
                }
            }
        }
    }
}

// The whole-image two-pass filter, written plainly: every source row filtered
// into a full intermediate image, then each destination row summed from it.
std::vector<uint8_t> PlainTwoPass(TRDBitmap& Src, int DW, int DH, TResampleFilter F, int C) {
    int sw = Src.GetWidth(), sh = Src.GetHeight();
    TRDContrib h = RDContributors(sw, DW, RDFilterTable[F]), v = RDContributors(sh, DH, RDFilterTable[F]);
    size_t row = size_t(DW) * C;
    std::vector<uint8_t> work(row * size_t(sh)), out(row * size_t(DH));
    for (int r = 0; r < sh; ++r) RDFilterRow8(Src.GetScanline(r), work.data() + row * size_t(r), h, C, false);
    std::vector<const uint8_t*> rows;
    for (int y = 0; y < DH; ++y) {
        int first = v.Start[size_t(y)], count = v.Start[size_t(y) + 1] - first;
        rows.clear();
        for (int k = first; k < first + count; ++k) rows.push_back(work.data() + row * size_t(v.Index[size_t(k)]));
        RDSumRows8(rows.data(), v.Weight.data() + first, count, v.Total[size_t(y)], out.data() + row * size_t(y), row,
                   false);
    }
    return out;
}

TEST(ResamplePass, StreamedRowsGiveTheWholeImageResult) {
    struct Case {
        int SW, SH, DW, DH;
    };
    // Reductions deep enough to fill the ring, enlargements, single rows and
    // columns, and sizes where mirrored edge rows come back after leaving it.
    const Case cases[] = {{97, 61, 24, 15}, {13, 9, 40, 31},  {50, 3, 50, 12}, {3, 200, 3, 17},
                          {1, 40, 1, 10},   {40, 1, 10, 1},   {7, 7, 2, 2},    {64, 64, 63, 65},
                          {9, 300, 4, 3},   {300, 9, 301, 2}, {2, 2, 1, 1}};
    for (int c : {3, 1}) {
        for (TResampleFilter f : kKernels) {
            for (const Case& k : cases) {
                SCOPED_TRACE(std::to_string(c) + " channels, filter " + std::to_string(f) + ", " +
                             std::to_string(k.SW) + "x" + std::to_string(k.SH) + " to " + std::to_string(k.DW) + "x" +
                             std::to_string(k.DH));
                TRDPixelFormat format = c == 3 ? rd24RGB : rd8g;
                TRDBitmap src(k.SW, k.SH, format);
                for (int y = 0; y < k.SH; ++y) {
                    auto bytes = Samples(size_t(k.SW) * c, (y / 5) % 2 == 1, uint32_t(y + 7));
                    std::memcpy(src.GetScanline(y), bytes.data(), bytes.size());
                }
                TRDBitmap dst(k.DW, k.DH, format);
                if (c == 3) RDResampleFiltered(&src, &dst, f);
                else RDResampleGray8(&src, &dst, f);
                auto want = PlainTwoPass(src, k.DW, k.DH, f, c);
                size_t row = size_t(k.DW) * c;
                bool oneByOne = k.SW < 2 && k.SH < 2;
                for (int y = 0; y < k.DH && !oneByOne; ++y)
                    ASSERT_EQ(std::memcmp(dst.GetScanline(y), want.data() + row * size_t(y), row), 0) << "row " << y;
            }
        }
    }
}

} // namespace
} // namespace tess
