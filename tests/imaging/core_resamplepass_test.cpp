#include "imaging/core/bitmap.h"
#include "imaging/core/resample.h"
#include "imaging/core/resamplepass.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Camera-width rows take the dense runs of three channels, reducing and enlarging.
TEST(ResamplePass, WideColourRowsThroughTheDenseRunsGiveTheScalarBytes) {
    if (!RDResampleVectorAvailable()) GTEST_SKIP() << "no vector unit on this processor";
    const std::pair<int, int> axes[] = {{6000, 1500}, {1500, 6000}, {6000, 751}};
    for (TResampleFilter f : {rfLanczos3, rfTriangle, rfMitchell})
        for (auto [n, m] : axes) {
            SCOPED_TRACE("filter " + std::to_string(f) + " " + std::to_string(n) + " to " + std::to_string(m));
            TRDContrib h = RDContributors(n, m, RDFilterTable[f]);
            ASSERT_GT(h.Span, 0);
            for (bool stripes : {false, true}) {
                auto src = Samples(size_t(n) * 3, stripes, uint32_t(n + m));
                std::vector<uint8_t> scalar(size_t(m) * 3), vector(size_t(m) * 3);
                RDFilterRow8(src.data(), scalar.data(), h, 3, false);
                RDFilterRow8(src.data(), vector.data(), h, 3, true);
                ASSERT_EQ(vector, scalar);
            }
        }
}

// 16-bit noise, or hard 0/65535 stripes.
std::vector<uint16_t> Words(size_t Count, bool Stripes, uint32_t Seed) {
    std::vector<uint16_t> v(Count);
    if (Stripes) {
        for (size_t i = 0; i < Count; ++i) v[i] = (i / 3 + i / 7) % 2 ? 65535 : 0;
        return v;
    }
    auto bytes = test::PatternBytes(Count * 2, Seed);
    std::memcpy(v.data(), bytes.data(), bytes.size());
    return v;
}

template <class T>
std::vector<T> Pattern(size_t Count, bool Stripes, uint32_t Seed) {
    if constexpr (sizeof(T) == 1) return Samples(Count, Stripes, Seed);
    else return Words(Count, Stripes, Seed);
}

void FilterRow(const uint8_t* S, uint8_t* O, const TRDContrib& H, int C, bool V) { RDFilterRow8(S, O, H, C, V); }
void FilterRow(const uint16_t* S, uint16_t* O, const TRDContrib& H, int C, bool V) { RDFilterRow16(S, O, H, C, V); }
void SumRows(const uint8_t* const* R, const int32_t* W, int N, int32_t T, uint8_t* O, size_t L, bool V) {
    RDSumRows8(R, W, N, T, O, L, V);
}
void SumRows(const uint16_t* const* R, const int32_t* W, int N, int32_t T, uint16_t* O, size_t L, bool V) {
    RDSumRows16(R, W, N, T, O, L, V);
}

// One table through both forms of the horizontal pass and, down a column of
// rows, both forms of the vertical sum.
template <class T>
void ExpectBothFormsAgree(const TRDContrib& H, int C, bool Stripes) {
    const int n = H.SourceLength, m = int(H.Total.size());
    auto src = Pattern<T>(size_t(n) * C, Stripes, uint32_t(n * 31 + m));
    std::vector<T> scalar(size_t(m) * C), vector(size_t(m) * C);
    FilterRow(src.data(), scalar.data(), H, C, false);
    FilterRow(src.data(), vector.data(), H, C, true);
    ASSERT_EQ(vector, scalar);

    // m * C + 5 samples wide, so a tail is left over.
    size_t length = size_t(m) * C + 5;
    std::vector<std::vector<T>> rows;
    std::vector<const T*> pointers;
    for (int r = 0; r < n; ++r) rows.push_back(Pattern<T>(length, Stripes, uint32_t(r + 1)));
    std::vector<T> a(length), b(length);
    for (int y = 0; y < m; ++y) {
        int first = H.Start[size_t(y)], count = H.Start[size_t(y) + 1] - first;
        pointers.clear();
        for (int k = first; k < first + count; ++k) pointers.push_back(rows[size_t(H.Index[size_t(k)])].data());
        SumRows(pointers.data(), H.Weight.data() + first, count, H.Total[size_t(y)], a.data(), length, false);
        SumRows(pointers.data(), H.Weight.data() + first, count, H.Total[size_t(y)], b.data(), length, true);
        ASSERT_EQ(b, a) << "row " << y;
    }
}

TEST(ResamplePass, GreyAndDeepVectorFormsGiveTheScalarSamples) {
    if (!RDResampleVectorAvailable()) GTEST_SKIP() << "no vector unit on this processor";
    // Widths 1 and 2, odd widths, enlargements and reductions, a run longer
    // than sixteen taps, and sizes where the last runs are moved back inside
    // the row.
    const std::pair<int, int> axes[] = {{1, 7},    {2, 9},   {2, 1},   {3, 2}, {97, 24}, {600, 150},
                                        {601, 37}, {13, 40}, {40, 39}, {5, 5}, {17, 8},  {31, 127},
                                        {1000, 3}, {16, 15}, {9, 1},   {24, 6}};
    struct Kind {
        const char* Name;
        int Channels;
        bool Words;
    };
    const Kind kinds[] = {{"grey 8", 1, false}, {"grey 16", 1, true}, {"RGB48", 3, true}};
    for (const Kind& kind : kinds) {
        for (TResampleFilter f : kKernels) {
            for (auto [n, m] : axes) {
                SCOPED_TRACE(std::string(kind.Name) + ", filter " + std::to_string(f) + ", " + std::to_string(n) +
                             " to " + std::to_string(m));
                TRDContrib h = RDContributors(n, m, RDFilterTable[f]);
                ASSERT_TRUE(kind.Words ? h.VectorSafe16 : h.VectorSafe);
                // The one-channel form needs a run that fits the row.
                ASSERT_TRUE(n < 13 || h.Span > 0);
                for (bool stripes : {false, true}) {
                    SCOPED_TRACE(stripes ? "stripes" : "noise");
                    if (kind.Words) ExpectBothFormsAgree<uint16_t>(h, kind.Channels, stripes);
                    else ExpectBothFormsAgree<uint8_t>(h, kind.Channels, stripes);
                }
            }
        }
    }
}

TEST(ResamplePass, WeightsPastTheVectorLimitsStayExact) {
    // A kernel 200 times too strong: its weights do not fit 16 bits, so every
    // pass must keep to the scalar form.
    const TRDFilterEntry strong{[](double X) { return std::fabs(X) < 1 ? 200 * (1 - std::fabs(X)) : 0.0; }, 1};
    for (auto [n, m] : {std::pair{97, 24}, std::pair{40, 90}}) {
        SCOPED_TRACE(std::to_string(n) + " to " + std::to_string(m));
        TRDContrib h = RDContributors(n, m, strong);
        EXPECT_FALSE(h.VectorSafe16);
        for (bool stripes : {false, true}) {
            ExpectBothFormsAgree<uint8_t>(h, 1, stripes);
            ExpectBothFormsAgree<uint8_t>(h, 3, stripes);
            ExpectBothFormsAgree<uint16_t>(h, 1, stripes);
            ExpectBothFormsAgree<uint16_t>(h, 3, stripes);
        }
    }

    // 65535 times these weights passes 32 bits: the vector sum would wrap.
    const int32_t weights[] = {30000, 30000, -20000};
    const int32_t total = 40000;
    const size_t length = 37;
    std::vector<std::vector<uint16_t>> rows = {std::vector<uint16_t>(length, 65535), Words(length, false, 3),
                                               Words(length, false, 4)};
    const uint16_t* pointers[] = {rows[0].data(), rows[1].data(), rows[2].data()};
    std::vector<uint16_t> out(length);
    RDSumRows16(pointers, weights, 3, total, out.data(), length, true);
    for (size_t i = 0; i < length; ++i) {
        int64_t sum =
            int64_t(weights[0]) * rows[0][i] + int64_t(weights[1]) * rows[1][i] + int64_t(weights[2]) * rows[2][i];
        EXPECT_EQ(out[i], std::clamp<int64_t>(sum / total, 0, 65535)) << i;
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

// A source size and the size it is resampled to.
struct SizeCase {
    int SW, SH, DW, DH;
};

std::string Describe(int Channels, TResampleFilter F, const SizeCase& K) {
    return std::to_string(Channels) + " channels, filter " + std::to_string(F) + ", " + std::to_string(K.SW) + "x" +
           std::to_string(K.SH) + " to " + std::to_string(K.DW) + "x" + std::to_string(K.DH);
}

TEST(ResamplePass, StreamedRowsGiveTheWholeImageResult) {
    // Reductions deep enough to fill the ring, enlargements, single rows and
    // columns, and sizes where mirrored edge rows come back after leaving it.
    const SizeCase cases[] = {{97, 61, 24, 15}, {13, 9, 40, 31},  {50, 3, 50, 12}, {3, 200, 3, 17},
                              {1, 40, 1, 10},   {40, 1, 10, 1},   {7, 7, 2, 2},    {64, 64, 63, 65},
                              {9, 300, 4, 3},   {300, 9, 301, 2}, {2, 2, 1, 1}};
    for (int c : {3, 1}) {
        for (TResampleFilter f : kKernels) {
            for (const SizeCase& k : cases) {
                SCOPED_TRACE(Describe(c, f, k));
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

TEST(ResamplePass, DeepImagesGiveTheScalarResult) {
    const SizeCase cases[] = {{97, 61, 24, 15}, {13, 9, 40, 31},  {1, 40, 1, 10}, {40, 1, 10, 1},
                              {2, 2, 1, 1},     {64, 64, 63, 65}, {5, 300, 2, 3}, {301, 7, 75, 2}};
    for (int c : {1, 3}) {
        for (TResampleFilter f : kKernels) {
            for (const SizeCase& k : cases) {
                SCOPED_TRACE(Describe(c, f, k));
                TRDPixelFormat format = c == 3 ? rdRGB48 : rd16g;
                TRDBitmap src(k.SW, k.SH, format);
                std::vector<std::vector<uint16_t>> rows;
                for (int y = 0; y < k.SH; ++y) {
                    rows.push_back(Words(size_t(k.SW) * c, (y / 5) % 2 == 1, uint32_t(y + 7)));
                    std::memcpy(src.GetScanline(y), rows.back().data(), rows.back().size() * 2);
                }
                TRDBitmap dst(k.DW, k.DH, format);
                RDResampleFiltered(&src, &dst, f);
                size_t row = size_t(k.DW) * c;
                std::vector<uint16_t> want(row * size_t(k.DH));
                auto get = [&](int y) { return static_cast<const uint16_t*>(rows[size_t(y)].data()); };
                auto put = [&](int y, const uint16_t* r) { std::copy(r, r + row, want.data() + row * size_t(y)); };
                if (c == 3)
                    RDTwoPass<uint16_t, 3>(
                        k.SW, k.SH, k.DW, k.DH, RDFilterTable[f], get, put, [](int) {}, false);
                else
                    RDTwoPass<uint16_t, 1>(
                        k.SW, k.SH, k.DW, k.DH, RDFilterTable[f], get, put, [](int) {}, false);
                bool oneByOne = k.SW < 2 && k.SH < 2;
                for (int y = 0; y < k.DH && !oneByOne; ++y)
                    ASSERT_EQ(std::memcmp(dst.GetScanline(y), want.data() + row * size_t(y), row * 2), 0)
                        << "row " << y;
            }
        }
    }
}

} // namespace
} // namespace tess
