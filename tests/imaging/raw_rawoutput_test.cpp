// The output stages: white point, tone table, 24- and 48-bit rows, border and
// repeated rows.

#include "imaging/core/bitmap.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/raw/rawoutput.h"
#include "imaging/raw/rawstate.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tess;

namespace {

// A 4 x 3 working image whose pixels all have luminance 800 and whose histogram
// puts all twelve at index 100: white point 1600.
void FillImage(TRawDecoderState& S, float Gamma) {
    S.image_width = 4;
    S.image_height = 3;
    S.border = 1;
    S.gamma = Gamma;
    S.brightness = 1;
    S.pixels.assign(12, TRawPixel{0, 0, 0, 800});
    S.histogram[100] = 12;
    S.pixels[1 * 4 + 1] = TRawPixel{1000, 2000, 500, 800};
    S.pixels[1 * 4 + 2] = TRawPixel{100, 0, 4, 200};
}

} // namespace

TEST(RawOutput, WhitePoint) {
    TRawDecoderState s;
    s.image_width = 100, s.image_height = 10;
    EXPECT_EQ(raw_white_point(s), 1.0); // empty histogram
    s.histogram[500] = 10;              // exactly the 1 % limit: not above it
    s.histogram[20] = 990;
    EXPECT_EQ(raw_white_point(s), 20 * 16.0);
    s.histogram[501] = 1;
    EXPECT_EQ(raw_white_point(s), 500 * 16.0);
    s.histogram[501] = 6; // six pixels: above 0.5 % but not 1 %
    EXPECT_EQ(raw_white_point(s), 500 * 16.0);
    std::strcpy(s.maker, "FUJIFILM");
    EXPECT_EQ(raw_white_point(s), 501 * 16.0);
}

TEST(RawOutput, ToneTable) {
    TRawDecoderState s;
    s.brightness = 1, s.gamma = 0.5f;
    auto t = raw_tone_table(s, 1600, false);
    ASSERT_EQ(t.size(), 65536u);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_NEAR(t[800], 442.0 / 1600, 1e-12);
    EXPECT_NEAR(t[200], 442.0 / 1600 * 2, 1e-12); // (400 / 1600)^-0.5 = 2
    auto t16 = raw_tone_table(s, 1600, true);
    EXPECT_NEAR(t16[800], 442.0 / 1600 * 257, 1e-9);
}

TEST(RawOutput, TwentyFourBit) {
    TRawDecoderState s;
    FillImage(s, 1.0f);
    TRDBitmap bitmap;
    TIOParamsVals p{nullptr};
    write_ppm(s, bitmap, p);
    EXPECT_EQ(p.BITSPERSAMPLE, 8);
    EXPECT_EQ(p.SAMPLESPERPIXEL, 3);
    ASSERT_EQ(bitmap.GetPixelFormat(), rd24RGB);
    ASSERT_EQ(bitmap.GetWidth(), 2);
    ASSERT_EQ(bitmap.GetHeight(), 1);
    const uint8_t* row = bitmap.GetScanline(0);
    // 1000, 2000, 500 x 0.27625 = 276.25, 552.5, 138.125: blue, green, red in memory.
    EXPECT_EQ(row[0], 138);
    EXPECT_EQ(row[1], 255);
    EXPECT_EQ(row[2], 255);
    // 100, 0, 4 x 0.27625 = 27.6, 0, 1.1
    EXPECT_EQ(row[3], 1);
    EXPECT_EQ(row[4], 0);
    EXPECT_EQ(row[5], 27);
    EXPECT_TRUE(s.pixels.empty());
}

TEST(RawOutput, FortyEightBitWithRepeatedRows) {
    TRawDecoderState s;
    FillImage(s, 0.5f);
    s.row_repeat = 2;
    TRDBitmap bitmap;
    TIOParamsVals p{nullptr};
    write_ppm16(s, bitmap, p);
    EXPECT_EQ(p.BITSPERSAMPLE, 16);
    ASSERT_EQ(bitmap.GetPixelFormat(), rdRGB48);
    ASSERT_EQ(bitmap.GetHeight(), 2);
    for (int r = 0; r < 2; ++r) {
        uint16_t v[6];
        std::memcpy(v, bitmap.GetScanline(r), sizeof v);
        // Luminance 800: 0.27625 x 257; 1000 and 2000 clamp, 500 gives 35498.
        EXPECT_EQ(v[0], 65535);
        EXPECT_EQ(v[1], 65535);
        EXPECT_EQ(v[2], 35498);
        // Luminance 200: twice the factor. 100 x 0.5525 x 257 = 14199.25.
        EXPECT_EQ(v[3], 14199);
        EXPECT_EQ(v[4], 0);
        EXPECT_EQ(v[5], 567);
    }
}
