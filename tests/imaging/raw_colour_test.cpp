// The colour pipeline by closed forms: multipliers on uniform images, exact
// interpolation of linear ramps, matrix and filter-free conversions, and the
// un-rotation's geometry; then a whole synthetic camera file decoded.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/raw/rawcolour.h"
#include "imaging/raw/rawloaders.h"
#include "imaging/raw/rawoutput.h"
#include "imaging/raw/rawreader.h"
#include "imaging/raw/rawstate.h"
#include "imaging/raw/rawunrotate.h"
#include "tests/support/rawencoders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace tess;

namespace {

constexpr uint32_t Bayer = 0x94949494; // R G / G B

std::unique_ptr<TRawDecoderState> Mosaic(int W, int H, uint32_t Cfa, int Channels) {
    auto S = std::make_unique<TRawDecoderState>();
    S->image_width = S->buffer_width = W;
    S->image_height = S->buffer_height = H;
    S->cfa_pattern = Cfa;
    S->channel_count = Channels;
    S->pixels.assign(size_t(W) * size_t(H), TRawPixel{});
    return S;
}

template <class F>
void Fill(TRawDecoderState& S, F Value) {
    for (int y = 0; y < S.image_height; ++y)
        for (int x = 0; x < S.image_width; ++x) {
            int c = cfa_colour(S, y, x);
            S.pixels[size_t(y) * size_t(S.image_width) + size_t(x)][size_t(c)] = uint16_t(Value(c, x, y));
        }
}

} // namespace

TEST(RawColour, AutomaticBalanceOnUniformChannels) {
    auto S = Mosaic(8, 8, Bayer, 3);
    S->use_auto_wb = 1;
    S->black_level = 64;
    S->white_level = 4095;
    const int level[3] = {1000, 2000, 500};
    Fill(*S, [&](int c, int, int) { return level[c] + 64; });
    scale_to_white(*S);
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(S->white_multipliers[c], 2000.0f / float(level[c])) << c;
    // (1000) x 2 and (500) x 4 reach the brightest channel.
    EXPECT_EQ(S->pixels[0][0], 2000);
    EXPECT_EQ(S->pixels[size_t(S->image_width) + 1][2], 2000);
}

TEST(RawColour, ChannelWithoutSamplesKeepsItsMultiplier) {
    // Blue is saturated everywhere: no sample counts, so no division by a zero count.
    auto S = Mosaic(8, 8, Bayer, 3);
    S->use_auto_wb = 1;
    S->white_level = 4095;
    Fill(*S, [](int c, int, int) { return c == 2 ? 4095 : 1000 * (c + 1); });
    scale_to_white(*S);
    EXPECT_FLOAT_EQ(S->white_multipliers[0], 2.0f);
    EXPECT_FLOAT_EQ(S->white_multipliers[1], 1.0f);
    EXPECT_FLOAT_EQ(S->white_multipliers[2], 1.0f);
    EXPECT_TRUE(std::isfinite(S->white_multipliers[2]));

    // Camera balance with white samples all at black falls back to the ratios.
    auto C = Mosaic(8, 8, Bayer, 3);
    C->use_camera_wb = 1;
    C->camera_red_ratio = 1.5f;
    C->camera_blue_ratio = 1.25f;
    C->black_level = 100;
    for (auto& row : C->white_samples)
        for (auto& v : row) v = 90;
    scale_to_white(*C);
    EXPECT_FLOAT_EQ(C->white_multipliers[0], 1.5f);
    EXPECT_FLOAT_EQ(C->white_multipliers[2], 1.25f);
}

TEST(RawColour, InterpolationIsExactOnLinearRamps) {
    const int W = 17, H = 13;
    const int base[3] = {300, 900, 1500};
    auto ramp = [&](int c, int x, int y) { return base[c] + 6 * x + 4 * y; };
    for (uint32_t cfa : {Bayer, 0x49494949u, 0x16161616u}) {
        SCOPED_TRACE(cfa);
        auto S = Mosaic(W, H, cfa, 3);
        Fill(*S, ramp);
        vng_interpolate(*S);
        int wrong = 0;
        for (int y = 1; y < H - 1; ++y)
            for (int x = 1; x < W - 1; ++x)
                for (int c = 0; c < 3; ++c) wrong += S->pixels[size_t(y) * W + size_t(x)][size_t(c)] != ramp(c, x, y);
        EXPECT_EQ(wrong, 0);
        // The border keeps only its own colour.
        const TRawPixel& corner = S->pixels[0];
        for (int c = 0; c < 3; ++c) {
            if (c != cfa_colour(*S, 0, 0)) {
                EXPECT_EQ(corner[size_t(c)], 0);
            }
        }
    }
}

TEST(RawColour, ConversionFormulas) {
    struct Case {
        const char* name;
        int channels;
        bool matrix, cmy;
        TRawPixel in;
        std::array<int, 3> rgb;
    };
    const float m[3][4] = {{1.5f, -0.25f, 0.5f, 0}, {0.25f, 1, -0.5f, 0}, {0, 0.5f, 0.75f, 0}};
    const Case cases[] = {
        {"one colour", 1, false, false, {700, 0, 0, 0}, {700, 700, 700}},
        {"matrix", 3, true, false, {1000, 400, 200}, {1500 - 100 + 100, 250 + 400 - 100, 200 + 150}},
        {"matrix clamps", 3, true, false, {0, 4000, 0}, {0, 4000, 2000}},
        {"cmy", 3, false, true, {300, 500, 400}, {400, 600, 200}},
        {"plain", 3, false, false, {10, 20, 30}, {10, 20, 30}},
        {"four without matrix", 4, false, false, {10, 20, 30, 40}, {10, 30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto S = Mosaic(1, 1, 0, c.channels);
        S->has_matrix = c.matrix;
        S->cmy_sensor = c.cmy;
        S->white_level = 4000;
        std::memcpy(S->colour_matrix, m, sizeof m);
        S->pixels[0] = c.in;
        convert_to_output_rgb(*S);
        const TRawPixel& p = S->pixels[0];
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p[size_t(k)], c.rgb[size_t(k)]) << k;
        int lum = int(std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]) / 2);
        EXPECT_EQ(p[3], lum);
        EXPECT_EQ(S->histogram[lum >> 3], 1u);
    }
}

// A white level above what a sample holds (a negative black level under it, or
// a Kodak curve's last value times four) stops at 65535 in both steps.
TEST(RawColour, LevelsFromTheFileStopAtTheSampleTop) {
    struct Case {
        const char* name;
        int32_t white, black;
    } cases[] = {{"negative black", 0x4000, -100000}, {"curve top", 262140, 0}, {"lowest black", 0x4000, INT32_MIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto S = Mosaic(2, 1, 0, 1);
        S->white_level = c.white;
        S->black_level = c.black;
        S->white_multipliers[0] = 4;
        S->pixels[0] = {60000, 0, 0, 0};
        S->pixels[1] = {10, 0, 0, 0};
        scale_to_white(*S);
        EXPECT_EQ(S->pixels[0][0], 65535);
        EXPECT_EQ(S->pixels[1][0], std::min<int64_t>((10 - int64_t(c.black)) * 4, 65535));
        auto T = Mosaic(1, 1, 0, 3);
        T->has_matrix = 1;
        T->colour_matrix[0][0] = T->colour_matrix[1][1] = T->colour_matrix[2][2] = 4;
        T->white_level = S->white_level;
        T->pixels[0] = {60000, 20000, 100, 0};
        convert_to_output_rgb(*T);
        EXPECT_EQ(T->pixels[0][0], 65535);
        EXPECT_EQ(T->pixels[0][1], 65535);
        EXPECT_EQ(T->pixels[0][2], 400);
    }
}

namespace {

// A 24-bit bitmap whose only non-black pixels form a diamond standing on row 0.
void Diamond(TRDBitmap& B, int W, int H, int Tip) {
    ASSERT_TRUE(B.Allocate(W, H, rd24RGB));
    for (int y = 0; y < H; ++y) std::memset(B.GetScanline(y), 0, size_t(W) * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (std::abs(x - Tip) <= y && std::abs(x - Tip) <= H - 1 - y) {
                uint8_t* p = B.GetScanline(y) + size_t(x) * 3;
                p[0] = uint8_t(10 + x);
                p[1] = uint8_t(20 + y);
                p[2] = 200;
            }
}

} // namespace

TEST(RawUnrotate, NoDiamondLeavesTheBitmap) {
    TRDBitmap b;
    ASSERT_TRUE(b.Allocate(6, 4, rd24RGB));
    for (int y = 0; y < 4; ++y) std::memset(b.GetScanline(y), 0, 18);
    b.GetScanline(2)[4] = 9; // something, but not in the first row
    EXPECT_FALSE(fuji_unrotate24(b));
    EXPECT_EQ(b.GetWidth(), 6);
    EXPECT_EQ(b.GetHeight(), 4);
    EXPECT_EQ(b.GetScanline(2)[4], 9);
}

TEST(RawUnrotate, DiamondGeometry) {
    // Tip at column 10 of a 24-wide row 0: b = 10, e = 11, n = 10, h = 2W - 2b - 4.
    const int W = 24, H = 21, tip = 10;
    TRDBitmap b;
    Diamond(b, W, H, tip);
    ASSERT_TRUE(fuji_unrotate24(b));
    const int n = tip, h = 2 * W - 2 * tip - 4;
    EXPECT_EQ(b.GetWidth(), 2 * n);
    EXPECT_EQ(b.GetHeight(), h - 1);
    // Cells with j + l even are copies of diamond pixels: blue is 200 there.
    int copied = 0;
    for (int j = 1; j < h; ++j)
        for (int l = 1; l < 2 * n; ++l)
            if (((j + l) & 1) == 0 && b.GetScanline(j - 1)[size_t(l) * 3 + 2] == 200) ++copied;
    EXPECT_GT(copied, 0);
}

namespace {

double Psnr(TRDBitmap& A, TRDBitmap& B) {
    double se = 0;
    size_t n = 0;
    for (int y = 0; y < A.GetHeight(); ++y) {
        const uint8_t* a = A.GetScanline(y);
        const uint8_t* b = B.GetScanline(y);
        for (int x = 0; x < A.GetWidth() * 3; ++x, ++n) se += (a[x] - b[x]) * double(a[x] - b[x]);
    }
    return n && se ? 10 * std::log10(255.0 * 255 * double(n) / se) : 99;
}

} // namespace

TEST(RawFullRead, SyntheticPackedFileDecodes) {
    // A camera known by its file size alone: 12-bit packed rows of 3136 bytes,
    // 2068 x 1544 samples of an R G / G B mosaic.
    const int W = 2068, H = 1544, stored = 3136;
    auto scene = [](int c, int x, int y) {
        double v = 900 + 500 * std::sin(x / 97.0) * std::cos(y / 131.0) + 0.4 * x + 0.3 * y;
        return v * (c == 1 ? 1.0 : c == 0 ? 0.7 : 0.8);
    };
    std::vector<uint16_t> samples(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int c = int((Bayer >> (((y << 1 & 14) + (x & 1)) << 1)) & 3);
            samples[size_t(y) * W + size_t(x)] = uint16_t(std::lround(scene(c, x, y)));
        }
    test::rawenc::Bytes file = test::rawenc::Packed12(samples, W, H, stored - W * 3 / 2);
    file.resize(4841984);

    TRDMemStream m(file.data(), int64_t(file.size()));
    TRDBitmap bitmap;
    TIOParamsVals p{nullptr};
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDReadRAWStream(&m, bitmap, p, false, progress);
    ASSERT_FALSE(aborting) << (progress.FailReason ? progress.FailReason : "");
    ASSERT_EQ(bitmap.GetPixelFormat(), rd24RGB);
    EXPECT_EQ(bitmap.GetWidth(), W - 2);
    EXPECT_EQ(bitmap.GetHeight(), H - 2);
    EXPECT_EQ(p.WIDTH, W - 2);

    // The same scene without the mosaic through the same stages after loading:
    // what is left between the two is the interpolation's error.
    TRDBitmap reference;
    // Rebuild the reference by hand: full RGB of the scene at 14 bits, scaled by
    // the multipliers the decoder used for its channels, through its output stage.
    auto ref = std::make_unique<TRawDecoderState>();
    ref->image_width = ref->buffer_width = W;
    ref->image_height = ref->buffer_height = H;
    ref->channel_count = 3;
    ref->white_level = 0x10000;
    ref->pixels.assign(size_t(W) * H, TRawPixel{});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                ref->pixels[size_t(y) * W + size_t(x)][size_t(c)] = uint16_t(std::lround(scene(c, x, y)) << 2);
    // The fixed multipliers of this camera.
    const double mult[3] = {1.506, 1, 1.152};
    for (auto& px : ref->pixels)
        for (int c = 0; c < 3; ++c) px[size_t(c)] = uint16_t(std::min(65535.0, std::trunc(px[size_t(c)] * mult[c])));
    ref->border = 1;
    ref->gamma = float(p.RAW_GAMMA);
    ref->brightness = float(p.RAW_BRIGHT);
    convert_to_output_rgb(*ref);
    TIOParamsVals rp{nullptr};
    write_ppm(*ref, reference, rp);
    double psnr = Psnr(bitmap, reference);
    EXPECT_GT(psnr, 45.0) << psnr;
    RecordProperty("psnr", std::to_string(psnr));
}

TEST(RawFullRead, ParametersOnlyLeavesTheShownImage) {
    // A parameters read with colour matching on must not touch the caller's image.
    test::rawenc::Bytes file(4841984, 0x11);
    TRDMemStream m(file.data(), int64_t(file.size()));
    TRDBitmap shown;
    ASSERT_TRUE(shown.Allocate(4, 2, rd24RGB));
    for (int y = 0; y < 2; ++y) std::memset(shown.GetScanline(y), 0x40 + y, 12);
    TIOParamsVals p{nullptr};
    p.RAW_AUTOADJUSTCOLORS = true;
    p.EXIF_Thumbnail = std::make_unique<TRDBitmap>();
    ASSERT_TRUE(p.EXIF_Thumbnail->Allocate(2, 2, rd24RGB));
    for (int y = 0; y < 2; ++y) std::memset(p.EXIF_Thumbnail->GetScanline(y), 0xF0, 6);
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDReadRAWStream(&m, shown, p, true, progress);
    EXPECT_FALSE(aborting);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(shown.GetScanline(y)[x], 0x40 + y);
}

TEST(RawFullRead, WholeFileDecodesHalfFileRunsShort) {
    // The camera is known by its size, so the short file is loaded directly.
    test::rawenc::Bytes file(4841984, 0x22);
    TRDMemStream m(file.data(), int64_t(file.size()));
    TRDBitmap bitmap;
    TIOParamsVals p{nullptr};
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDReadRAWStream(&m, bitmap, p, false, progress);
    EXPECT_FALSE(aborting);
    EXPECT_FALSE(bitmap.IsEmpty());

    test::rawenc::Bytes cut(file.begin(), file.begin() + 4841984 / 2);
    auto S = std::make_unique<TRawDecoderState>();
    TRDMemStream c(cut.data(), int64_t(cut.size()));
    reset_decoder_state(*S);
    attach_stream(*S, &c);
    S->image_width = S->buffer_width = 2068;
    S->image_height = S->buffer_height = 1544;
    S->stored_width = 3136;
    S->pixels.assign(size_t(2068) * 1544, TRawPixel{});
    S->raw_loader = TRawLoader::packed12;
    load_raw(*S);
    EXPECT_TRUE(S->short_read);
}

TEST(RawFullRead, SizeLimitHoldsBeforeLoading) {
    // Below the library's pixel limit the file is refused before its sensor
    // data are read: a mutant declaring a huge sensor costs nothing.
    test::rawenc::Bytes file(4841984, 0x33);
    TRDMemStream m(file.data(), int64_t(file.size()));
    struct TRestore {
        int64_t Old = RDGetMaxImagePixels();
        ~TRestore() { RDSetMaxImagePixels(Old); }
    } restore;
    RDSetMaxImagePixels(1 << 16);
    TRDBitmap bitmap;
    TIOParamsVals p{nullptr};
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDReadRAWStream(&m, bitmap, p, false, progress);
    EXPECT_TRUE(aborting);
    EXPECT_TRUE(bitmap.IsEmpty());
}
