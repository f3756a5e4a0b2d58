#include "platform/colour/colourmanagement.h"
#include "tests/platform/colour_testprofiles.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tess {
namespace {

HPROFILE OpenMemory(const std::vector<uint8_t>& Bytes) {
    const PROFILE P{PROFILE_MEMBUFFER, Bytes.data(), DWORD(Bytes.size())};
    return OpenColorProfileA(&P, PROFILE_READ, CMS_FILE_SHARE_READ, CMS_OPEN_EXISTING);
}

HPROFILE OpenSystemSRGB() {
    const PROFILE P{PROFILE_FILENAME, CMSSystemSRGBName, DWORD(sizeof CMSSystemSRGBName)};
    return OpenColorProfileA(&P, PROFILE_READ, CMS_FILE_SHARE_READ, CMS_OPEN_EXISTING);
}

HTRANSFORM Join(HPROFILE A, HPROFILE B) {
    const HPROFILE Ps[2] = {A, B};
    const DWORD Intents[2] = {INTENT_PERCEPTUAL, INTENT_PERCEPTUAL};
    return CreateMultiProfileTransform(Ps, 2, Intents, 2, BEST_MODE, INDEX_DONT_CARE);
}

// Pseudo-random colours; Inset keeps them away from the gamut's edges.
std::vector<COLOR> SampleRGB(int Inset = 0) {
    std::vector<COLOR> Cs;
    const auto Bytes = test::PatternBytes(3 * 200, 7);
    const auto Map = [Inset](uint8_t V) { return WORD((Inset + V * (255 - 2 * Inset) / 255) * 257); };
    for (size_t I = 0; I < Bytes.size(); I += 3) {
        COLOR C{};
        C.rgb = {Map(Bytes[I]), Map(Bytes[I + 1]), Map(Bytes[I + 2])};
        Cs.push_back(C);
    }
    return Cs;
}

TEST(ColourManagement, SRGBToSRGBIsIdentity) {
    HPROFILE System = OpenSystemSRGB();
    HPROFILE Made = OpenMemory(test::SRGBProfileV2("Test sRGB", "None"));
    ASSERT_TRUE(System);
    ASSERT_TRUE(Made);
    HTRANSFORM T = Join(System, Made);
    ASSERT_TRUE(T);
    const auto In = SampleRGB();
    std::vector<COLOR> Out(In.size());
    ASSERT_TRUE(TranslateColors(T, In.data(), DWORD(In.size()), COLOR_RGB, Out.data(), COLOR_RGB));
    for (size_t I = 0; I < In.size(); ++I)
        for (int K = 0; K < 3; ++K) EXPECT_NEAR(In[I].channels[K] >> 8, Out[I].channels[K] >> 8, 1) << I;
    // Records of the wrong kind for these profiles are refused.
    EXPECT_FALSE(TranslateColors(T, In.data(), 1, COLOR_CMYK, Out.data(), COLOR_RGB));
    EXPECT_TRUE(DeleteColorTransform(T));
    EXPECT_TRUE(CloseColorProfile(System));
    EXPECT_TRUE(CloseColorProfile(Made));
}

TEST(ColourManagement, RGBThroughCMYKAndBack) {
    HPROFILE Srgb = OpenSystemSRGB();
    HPROFILE Cmyk = OpenMemory(test::CMYKProfile());
    ASSERT_TRUE(Cmyk);
    HTRANSFORM There = Join(Srgb, Cmyk), Back = Join(Cmyk, Srgb);
    ASSERT_TRUE(There);
    ASSERT_TRUE(Back);
    // The profiles may be closed while their transforms live on.
    CloseColorProfile(Cmyk);
    const auto In = SampleRGB(32);
    std::vector<COLOR> Mid(In.size()), Out(In.size());
    ASSERT_TRUE(TranslateColors(There, In.data(), DWORD(In.size()), COLOR_RGB, Mid.data(), COLOR_CMYK));
    ASSERT_TRUE(TranslateColors(Back, Mid.data(), DWORD(In.size()), COLOR_CMYK, Out.data(), COLOR_RGB));
    int Worst = 0;
    for (size_t I = 0; I < In.size(); ++I)
        for (int K = 0; K < 3; ++K)
            Worst = std::max(Worst, std::abs((In[I].channels[K] >> 8) - (Out[I].channels[K] >> 8)));
    EXPECT_LE(Worst, 8); // the profile's tables are coarse
    COLOR White{}, Ink{};
    White.rgb = {0xFFFF, 0xFFFF, 0xFFFF};
    ASSERT_TRUE(TranslateColors(There, &White, 1, COLOR_RGB, &Ink, COLOR_CMYK));
    for (int K = 0; K < 4; ++K) EXPECT_LE(Ink.channels[K], 0x0300) << K; // no ink on white paper
    DeleteColorTransform(There);
    DeleteColorTransform(Back);
    CloseColorProfile(Srgb);
}

TEST(ColourManagement, FailuresAndMissingService) {
    const std::vector<uint8_t> Junk(300, 0x41);
    EXPECT_EQ(OpenMemory(Junk), nullptr);
    const PROFILE NoFile{PROFILE_FILENAME, "/nonexistent/profile.icc", 25};
    EXPECT_EQ(OpenColorProfileA(&NoFile, PROFILE_READ, CMS_FILE_SHARE_READ, CMS_OPEN_EXISTING), nullptr);
    HPROFILE Srgb = OpenSystemSRGB();
    EXPECT_EQ(Join(Srgb, nullptr), nullptr);
    CloseColorProfile(Srgb);

    CMSSimulateMissing(true);
    EXPECT_FALSE(CMSAvailable());
    EXPECT_EQ(OpenSystemSRGB(), nullptr);
    CMSSimulateMissing(false);
    EXPECT_TRUE(CMSAvailable());
}

} // namespace
} // namespace tess
