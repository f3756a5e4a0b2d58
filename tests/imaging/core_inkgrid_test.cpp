// CMYK rows to RGB through a profile's lookup grid give what the profile's
// own 16-bit transform gives, within two levels, in every ink layout and
// channel order.

#include "imaging/core/icc.h"
#include "imaging/core/inkgrid.h"
#include "imaging/io/pixelrowconvert.h"
#include "tests/platform/colour_testprofiles.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace tess {
namespace {

// Every ink at every level a grid node stands on and between, and noise.
std::vector<uint8_t> InkPattern() {
    std::vector<uint8_t> out;
    for (int c = 0; c < 256; c += 17)
        for (int m = 0; m < 256; m += 51)
            for (int y = 0; y < 256; y += 15)
                for (int k = 0; k < 256; k += 16)
                    out.insert(out.end(), {uint8_t(c), uint8_t(m), uint8_t(y), uint8_t(k)});
    const std::vector<uint8_t> noise = test::PatternBytes(4 * 20000, 5);
    out.insert(out.end(), noise.begin(), noise.end());
    return out;
}

// The profile's transform to sRGB on 16-bit records, as rows went before the grid.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& Profile, const std::vector<uint8_t>& Inks) {
    cmsHPROFILE cmyk = cmsOpenProfileFromMem(Profile.data(), cmsUInt32Number(Profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM x = cmsCreateTransform(cmyk, TYPE_CMYK_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    const size_t n = Inks.size() / 4;
    std::vector<uint16_t> in(Inks.size()), out(n * 3);
    for (size_t i = 0; i < Inks.size(); ++i) in[i] = uint16_t(Inks[i] * 257);
    if (x) cmsDoTransform(x, in.data(), out.data(), cmsUInt32Number(n));
    std::vector<uint8_t> rgb(n * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((uint32_t(out[i]) * 255 + 32767) / 65535);
    if (x) cmsDeleteTransform(x);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(srgb);
    return rgb;
}

TEST(InkGrid, RowsMatchTheProfilesOwnTransform) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Profile;
    };
    const Case cases[] = {{"built-in press", RDBuiltInCMYKProfile()}, {"naive", test::CMYKProfile()}};
    const std::vector<uint8_t> inks = InkPattern();
    const int n = int(inks.size() / 4);
    std::vector<uint8_t> inverted(inks.size()), six(size_t(n) * 6, 0x5A);
    for (size_t i = 0; i < inks.size(); ++i) inverted[i] = uint8_t(255 - inks[i]);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) six[size_t(6 * i + c)] = inks[size_t(4 * i + c)];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.Profile.empty());
        const std::vector<uint8_t> expected = Reference(c.Profile, inks);
        TRDICC cmyk, srgb;
        cmyk.LoadFromBuffer(c.Profile.data(), int(c.Profile.size()));
        srgb.LoadSystemSRGB();
        ASSERT_TRUE(cmyk.IsValid());
        std::vector<uint8_t> rgb(size_t(n) * 3), bgr(rgb.size()), fromSix(rgb.size());
        ASSERT_TRUE(cmyk.Transform(&srgb, rdiccCMYKInv, rdiccRGB, 0, 0, inverted.data(), rgb.data(), n));
        ASSERT_TRUE(cmyk.Transform(&srgb, rdiccCMYKInv, rdiccBGR, 0, 0, inverted.data(), bgr.data(), n));
        ASSERT_TRUE(cmyk.Transform(&srgb, rdiccCMYK6, rdiccRGB, 0, 0, six.data(), fromSix.data(), n));
        int worst = 0;
        for (size_t i = 0; i < rgb.size(); ++i) {
            worst = std::max(worst, std::abs(int(rgb[i]) - int(expected[i])));
            ASSERT_EQ(bgr[i - i % 3 + 2 - i % 3], rgb[i]) << i;
            ASSERT_EQ(fromSix[i], rgb[i]) << i;
        }
        EXPECT_LE(worst, 2);
        std::printf("[ %s ] largest difference from the transform: %d\n", c.Name, worst);
        // One pixel at a time gives what a row gives.
        uint8_t one[3];
        ASSERT_TRUE(cmyk.Transform(&srgb, rdiccCMYKInv, rdiccRGB, 0, 0, inverted.data() + 4 * 77, one, 1));
        EXPECT_EQ(std::vector<uint8_t>(one, one + 3), std::vector<uint8_t>(rgb.begin() + 3 * 77, rgb.begin() + 3 * 78));
    }
}

// A grid whose sampling fails stays empty; the ink corners come back exactly,
// and the plain loop gives the same bytes as the wide one.
TEST(InkGrid, BuildsFromItsSampleOrNotAtAll) {
    TRDInkGrid grid;
    EXPECT_FALSE(grid.Build([](const uint16_t*, uint16_t*, int) { return false; }));
    EXPECT_FALSE(grid.IsReady());
    // Red is the cyan ink's absence, green magenta's, blue yellow's, all under black's.
    ASSERT_TRUE(grid.Build([](const uint16_t* Inks, uint16_t* RGB, int Count) {
        for (int i = 0; i < Count; ++i)
            for (int c = 0; c < 3; ++c)
                RGB[3 * i + c] = uint16_t((65535 - Inks[4 * i + c]) * uint32_t(65535 - Inks[4 * i + 3]) / 65535);
        return true;
    }));
    ASSERT_TRUE(grid.IsReady());
    const uint8_t inks[] = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255, 128, 64, 200, 0};
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable);
        grid.Portable = portable;
        uint8_t rgb[15];
        grid.Convert(inks, 4, false, rgb, false, 5);
        const uint8_t expected[] = {255, 255, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0, 127, 191, 55};
        for (int i = 0; i < 15; ++i) EXPECT_NEAR(rgb[i], expected[i], 1) << i;
    }
    const std::vector<uint8_t> noise = InkPattern();
    const int n = int(noise.size() / 4);
    std::vector<uint8_t> wide(size_t(n) * 3), plain(wide.size());
    grid.Portable = false;
    grid.Convert(noise.data(), 4, true, wide.data(), true, n);
    grid.Portable = true;
    grid.Convert(noise.data(), 4, true, plain.data(), true, n);
    EXPECT_EQ(wide, plain);
}

} // namespace
} // namespace tess
