#include "imaging/io/pixelrowconvert.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/colorspace.h"
#include "imaging/core/defaults.h"
#include "imaging/core/icc.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/iostartup.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/scopeguard.h"
#include "tests/platform/colour_testprofiles.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tess {
namespace {

// Starts without a CMYK profile (the arithmetic) and puts the library-wide
// switches and the built-in profile back however a test ends.
struct TSwitches {
    TSwitches() { RDSetBuiltInCMYKProfile({}); }
    ~TSwitches() {
        RDEnableCMS = false;
        RDUseDefaultCMYKProfile = true;
        RDRestoreBuiltInCMYKProfile();
    }
};

// lcms2's own answer for one 8-bit pixel, narrowed as the library narrows.
std::vector<uint8_t> Reference(cmsHPROFILE In, cmsUInt32Number InType, cmsHPROFILE Out, cmsUInt32Number OutType,
                               const std::vector<cmsUInt16Number>& Pixel, int OutChannels) {
    cmsHTRANSFORM t = cmsCreateTransform(In, InType, Out, OutType, INTENT_PERCEPTUAL, 0);
    cmsUInt16Number out[4] = {};
    cmsDoTransform(t, Pixel.data(), out, 1);
    cmsDeleteTransform(t);
    std::vector<uint8_t> r;
    for (int i = 0; i < OutChannels; ++i) r.push_back(uint8_t((uint32_t(out[i]) * 255 + 32767) / 65535));
    return r;
}

void ExpectNear(const uint8_t* Got, const std::vector<uint8_t>& Want, int Tolerance) {
    for (size_t i = 0; i < Want.size(); ++i) EXPECT_NEAR(Got[i], Want[i], Tolerance) << "channel " << i;
}

TEST(PixelRowConvert, CMYKPixelsByArithmeticWithoutAProfile) {
    TSwitches guard;
    EXPECT_FALSE(RDInitDefaultCMYKTransforms());
    EXPECT_EQ(uint32_t(RDConvertRGBPixelToCMYK(0xFFFFFF)), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(RDConvertRGBPixelToCMYK(0xFF0000)), 0xFF0000FFu); // 255, 0, 0, 255
    EXPECT_EQ(uint32_t(RDConvertRGBPixelToCMYK(0)), 0x01000000u);        // black: 0, 0, 0, 1
    TRGB c;
    const uint8_t noInk[4] = {255, 255, 255, 255}, allInk[4] = {255, 255, 255, 0};
    RDConvertCMYKPixelToRGB(noInk, c);
    EXPECT_EQ(c, (TRGB{255, 255, 255}));
    RDConvertCMYKPixelToRGB(allInk, c);
    EXPECT_EQ(c, (TRGB{0, 0, 0}));
}

TEST(PixelRowConvert, FixedConversionsByLayout) {
    TSwitches guard;
    struct Case {
        const char* Name;
        int From, To;
        std::vector<uint8_t> Source, Dest;
    };
    TRGB ycc;
    RDYCbCrToBGR(ycc, 76, 85, 255);
    TRGB lab;
    RDCIELab2RGB(lab, TCIELab{200, 20, -30});
    uint16_t rgb16[3] = {0x1234, 0xABCD, 0xFF00};
    std::vector<uint8_t> machine(6);
    std::memcpy(machine.data(), rgb16, 6);
    const Case cases[] = {
        {"RGB to BGR", rdrowRGB, rdrowBGR, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {"BGR copy", rdrowBGR, rdrowBGR, {1, 2, 3}, {1, 2, 3}},
        {"BGR to grey", rdrowBGR, rdrowGray, {0, 0, 200, 100, 100, 100}, {42, 100}},
        {"BGR to inverted CMYK", rdrowBGR, rdrowCMYKInv, {0, 0, 255}, {255, 0, 0, 255}},
        {"inverted CMYK to BGR", rdrowCMYKInv, rdrowBGR, {255, 255, 255, 0, 255, 0, 0, 255}, {0, 0, 0, 0, 0, 255}},
        {"ink CMYK to BGR", rdrowCMYK6, rdrowBGR, {0, 255, 255, 0, 9, 9}, {0, 0, 255}},
        {"machine-order 16-bit", rdrowRGB16, rdrowBGR, machine, {0xFF, 0xAB, 0x12}},
        {"big-endian 16-bit", rdrowRGB16BE, rdrowBGR, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}, {0xFF, 0xAB, 0x12}},
        {"YCbCr", rdrowYCbCr, rdrowBGR, {76, 85, 255}, {ycc.B, ycc.G, ycc.R}},
        {"CIELab", rdrowLab, rdrowBGR, {200, 20, uint8_t(-30)}, {lab.B, lab.G, lab.R}},
        {"BGR to ink CMYK writes nothing", rdrowBGR, rdrowCMYK6, {1, 2, 3}, {7, 7, 7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> source = c.Source, dest(c.Dest.size(), 7);
        const int bytes[] = {3, 3, 4, 6, 3, 1, 6, 6, 3};
        RDConvertPixelRow(source.data(), c.From, dest.data(), c.To, int(source.size()) / bytes[c.From], nullptr);
        EXPECT_EQ(dest, c.Dest);
        EXPECT_EQ(source, c.Source); // the caller's row stays as read, ink CMYK included
    }
    // In place, as a reader converts a row inside its own buffer.
    std::vector<uint8_t> row = {1, 2, 3, 4, 5, 6};
    RDConvertPixelRow(row.data(), rdrowRGB, row.data(), rdrowBGR, 2, nullptr);
    EXPECT_EQ(row, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    // Lab out and back lands within a step of the colour.
    std::vector<uint8_t> bgr = {40, 180, 220}, labRow(3), back(3);
    RDConvertPixelRow(bgr.data(), rdrowBGR, labRow.data(), rdrowLab, 1, nullptr);
    RDConvertPixelRow(labRow.data(), rdrowLab, back.data(), rdrowBGR, 1, nullptr);
    ExpectNear(back.data(), bgr, 3);
}

// The row conversions one byte at a time, as the fast forms must come out.
void ByteLoop(const uint8_t* S, int From, uint8_t* D, int To, size_t N) {
    for (size_t i = 0; i < N; ++i) {
        if (From == rdrowRGB) D[3 * i] = S[3 * i + 2], D[3 * i + 1] = S[3 * i + 1], D[3 * i + 2] = S[3 * i];
        else if (From == rdrowRGB16) {
            uint16_t v[3];
            std::memcpy(v, S + 6 * i, 6);
            D[3 * i] = uint8_t(v[2] >> 8), D[3 * i + 1] = uint8_t(v[1] >> 8), D[3 * i + 2] = uint8_t(v[0] >> 8);
        } else if (From == rdrowRGB16BE) D[3 * i] = S[6 * i + 4], D[3 * i + 1] = S[6 * i + 2], D[3 * i + 2] = S[6 * i];
        else if (To == rdrowGray)
            D[i] = uint8_t((S[3 * i + 2] * RDGrayWeights.Red + S[3 * i + 1] * RDGrayWeights.Green +
                            S[3 * i] * RDGrayWeights.Blue) /
                           100);
        else std::memcpy(D + 3 * i, S + 3 * i, 3);
    }
}

TEST(PixelRowConvert, WholeRowsMatchTheByteLoopAtEveryLengthAndOffset) {
    TSwitches guard;
    struct Case {
        const char* Name;
        int From, To, InBytes, OutBytes;
    };
    const Case cases[] = {
        {"RGB to BGR", rdrowRGB, rdrowBGR, 3, 3},
        {"BGR copy", rdrowBGR, rdrowBGR, 3, 3},
        {"machine-order 16-bit", rdrowRGB16, rdrowBGR, 6, 3},
        {"big-endian 16-bit", rdrowRGB16BE, rdrowBGR, 6, 3},
        {"BGR to grey", rdrowBGR, rdrowGray, 3, 1},
    };
    const std::vector<uint8_t> bytes = test::PatternBytes(6 * 200 + 16, 7);
    // Lengths around the 16-byte steps and their tails, at odd alignments; the
    // guard bytes past Count pixels must stay as they were.
    const int lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 16, 17, 31, 64, 199};
    for (const Case& c : cases)
        for (int n : lengths)
            for (size_t at : {size_t(0), size_t(1), size_t(5)}) {
                SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(n) + " pixels at +" + std::to_string(at));
                const uint8_t* source = bytes.data() + at;
                std::vector<uint8_t> want(size_t(n) * size_t(c.OutBytes) + 16 + at, 0xA5), got = want;
                ByteLoop(source, c.From, want.data() + at, c.To, size_t(n));
                RDConvertPixelRow(source, c.From, got.data() + at, c.To, n, nullptr);
                ASSERT_EQ(got, want);
                if (c.InBytes != c.OutBytes) continue;
                // In place, as a reader converts inside its own buffer.
                std::vector<uint8_t> row(source, source + n * c.InBytes + 16);
                RDConvertPixelRow(row.data(), c.From, row.data(), c.To, n, nullptr);
                ASSERT_TRUE(std::equal(row.begin(), row.begin() + n * c.OutBytes, want.begin() + long(at)));
                ASSERT_TRUE(std::equal(row.begin() + n * c.InBytes, row.end(), source + n * c.InBytes));
            }
    // Other grey weights are read at the call, as the per-pixel routine read
    // them, those past 100 in all wrapping as the byte loop wraps.
    const TRDGrayWeights weights[] = {{30, 59, 11}, {0, 0, 100},     {100, 0, 0},
                                      {0, 0, 128},  {300, 500, 200}, {-5, 100, 5}};
    for (const TRDGrayWeights& w : weights) {
        SCOPED_TRACE(std::to_string(w.Red) + " " + std::to_string(w.Green) + " " + std::to_string(w.Blue));
        RDGrayWeights = w;
        std::vector<uint8_t> want(40), got(40);
        ByteLoop(bytes.data(), rdrowBGR, want.data(), rdrowGray, 40);
        RDConvertPixelRow(bytes.data(), rdrowBGR, got.data(), rdrowGray, 40, nullptr);
        RDGrayWeights = {21, 71, 8};
        EXPECT_EQ(got, want);
    }
    // The red-blue swap the writer takes is the same swap.
    std::vector<uint8_t> swapped(30 * 3), rgb(30 * 3);
    RDSwapRedBlueRow(bytes.data(), swapped.data(), 30);
    ByteLoop(bytes.data(), rdrowRGB, rgb.data(), rdrowBGR, 30);
    EXPECT_EQ(swapped, rgb);
}

TEST(PixelRowConvert, BuiltInCMYKProfileDrivesThePixelRoutines) {
    TSwitches guard;
    const std::vector<uint8_t> profile = test::CMYKProfile();
    RDSetBuiltInCMYKProfile(profile);
    ASSERT_TRUE(RDInitDefaultCMYKTransforms());
    cmsHPROFILE cmyk = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Stored bytes (255 minus the ink) against lcms2 fed with the ink values.
    const uint8_t stored[][4] = {{255, 255, 255, 255}, {0, 255, 255, 255}, {200, 100, 50, 180}, {255, 255, 255, 0}};
    for (const auto& s : stored) {
        SCOPED_TRACE(int(s[0]));
        TRGB c;
        RDConvertCMYKPixelToRGB(s, c);
        std::vector<cmsUInt16Number> ink;
        for (int i = 0; i < 4; ++i) ink.push_back(cmsUInt16Number((255 - s[i]) * 257));
        const auto want = Reference(cmyk, TYPE_CMYK_16, srgb, TYPE_RGB_16, ink, 3);
        const uint8_t got[3] = {c.R, c.G, c.B};
        ExpectNear(got, want, 2);
    }
    const int32_t red = RDConvertRGBPixelToCMYK(0xFF0000);
    const auto want = Reference(srgb, TYPE_RGB_16, cmyk, TYPE_CMYK_16, {65535, 0, 0}, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(255 - ((uint32_t(red) >> (8 * i)) & 255), want[size_t(i)], 2) << i;
    // Switched off, the arithmetic answers again.
    RDUseDefaultCMYKProfile = false;
    EXPECT_EQ(uint32_t(RDConvertRGBPixelToCMYK(0xFF0000)), 0xFF0000FFu);
    RDUseDefaultCMYKProfile = true;
    // Threads racing to the first conversion all get the profile's answer.
    RDFreeDefaultCMYKTransforms();
    std::vector<TRGB> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] { RDConvertCMYKPixelToRGB(stored[2], results[t]); });
    for (auto& t : threads) t.join();
    TRGB once;
    RDConvertCMYKPixelToRGB(stored[2], once);
    for (const TRGB& r : results) EXPECT_EQ(r, once);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(srgb);
    // A profile that does not open leaves the arithmetic for good.
    RDSetBuiltInCMYKProfile({1, 2, 3});
    EXPECT_FALSE(RDInitDefaultCMYKTransforms());
}

// The program carries a CMYK press profile, inflated on first use: CMYK files
// without a profile of their own read as a colour-managed viewer shows them.
TEST(PixelRowConvert, BuiltInCMYKProfileShipsAndIsInflatedOnFirstUse) {
    TSwitches guard;
    RDRestoreBuiltInCMYKProfile();
    ASSERT_TRUE(RDInitDefaultCMYKTransforms());
    const std::vector<uint8_t> profile = RDBuiltInCMYKProfile();
    ASSERT_GT(profile.size(), 128u);
    EXPECT_EQ(std::string(profile.begin() + 12, profile.begin() + 24), "prtrCMYKLab ") << "an output CMYK profile";
    EXPECT_EQ(std::string(profile.begin() + 36, profile.begin() + 40), "acsp");
    cmsHPROFILE cmyk = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    ASSERT_NE(cmyk, nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const uint8_t stored[4] = {0, 255, 255, 255}; // full cyan
    TRGB c;
    RDConvertCMYKPixelToRGB(stored, c);
    const auto want = Reference(cmyk, TYPE_CMYK_16, srgb, TYPE_RGB_16, {65535, 0, 0, 0}, 3);
    const uint8_t got[3] = {c.R, c.G, c.B};
    ExpectNear(got, want, 2);
    EXPECT_LT(c.R, 60) << "press cyan is no arithmetic (0, 255, 255)";
    EXPECT_LT(c.G, 250);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(srgb);
    // The pixel container's conversions take the same road once the library is wired.
    RDConnectUnits();
    TRDBitmap b;
    ASSERT_TRUE(b.Allocate(2, 1, rdCMYK));
    std::memcpy(b.GetScanline(0), stored, 4);
    std::memcpy(b.GetScanline(0) + 4, stored, 4);
    EXPECT_EQ(b.GetPixelRGB(1, 0), c);
    b.SetPixelFormat(rd24RGB);
    EXPECT_EQ(b.GetPixel24(0, 0), c);
}

// How far a picture lies from red-green-blue bytes: the largest channel
// difference, the mean one, and the share of channels more than 3 apart.
struct TDifference {
    int Worst = 0;
    double Mean = 0, Over3 = 0;
};
TDifference Compare(TRDBitmap& B, const std::string& RGB) {
    TDifference d;
    size_t n = 0, over = 0;
    for (int y = 0; y < B.GetHeight(); ++y)
        for (int x = 0; x < B.GetWidth(); ++x) {
            const TRGB c = B.GetPixel24(x, y);
            const auto* w = reinterpret_cast<const uint8_t*>(&RGB[(size_t(y) * size_t(B.GetWidth()) + size_t(x)) * 3]);
            for (int k : {std::abs(c.R - w[0]), std::abs(c.G - w[1]), std::abs(c.B - w[2])}) {
                d.Worst = std::max(d.Worst, k);
                d.Mean += k;
                over += k > 3;
                ++n;
            }
        }
    if (n) d.Mean /= double(n), d.Over3 = double(over) / double(n);
    return d;
}

// CMYK TIFF and JPEG files without a profile, read here and by ImageMagick
// told to use the same profile towards sRGB.
TEST(PixelRowConvert, CMYKFilesMatchImageMagickWithTheSameProfile) {
    if (!test::HaveProgram("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick is needed";
    TSwitches guard;
    RDRestoreBuiltInCMYKProfile();
    RDInitialize();
    TScopeGuard finish([] { RDFinalize(); });
    test::TempDir dir;
    test::WriteFile(dir / "press.icc", RDBuiltInCMYKProfile());
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_TRUE(cmsSaveProfileToFile(srgb, (dir / "srgb.icc").c_str()));
    cmsCloseProfile(srgb);
    const auto q = [](const std::string& S) { return test::ShellQuote(S); };
    for (const char* name : {"cmyk.tif", "cmyk.jpg"}) {
        SCOPED_TRACE(name);
        const std::string file = dir / name;
        ASSERT_EQ(
            test::RunCommand("/usr/bin/convert hald:4 -colorspace CMYK -depth 8 -quality 100 " + q(file)).ExitCode, 0);
        const test::CommandResult want =
            test::RunCommand("/usr/bin/convert " + q(file) + " -profile " + q(dir / "press.icc") + " -profile " +
                             q(dir / "srgb.icc") + " -depth 8 rgb:-");
        ASSERT_EQ(want.ExitCode, 0);
        TRododUzIO io(nullptr);
        io.LoadFromFile(std::filesystem::path(file).wstring());
        ASSERT_FALSE(io.Aborting);
        TRDBitmap* b = io.GetRDBitmap();
        ASSERT_EQ(b->GetPixelFormat(), rd24RGB);
        ASSERT_EQ(want.Output.size(), size_t(b->GetWidth()) * size_t(b->GetHeight()) * 3);
        // The two colour engines sample the CMYK-to-sRGB path on grids of different
        // density: nearly every value agrees within 3; near black, where sRGB is
        // steep, a few differ by up to about 20.
        const TDifference ours = Compare(*b, want.Output);
        EXPECT_LE(ours.Mean, 1.0);
        EXPECT_LE(ours.Over3, 0.02);
        EXPECT_LE(ours.Worst, 24);
        // The arithmetic, which these files used to get, is far from it.
        test::ScopedValue<bool> off(RDUseDefaultCMYKProfile, false);
        TRododUzIO plain(nullptr);
        plain.LoadFromFile(std::filesystem::path(file).wstring());
        const TDifference arithmetic = Compare(*plain.GetRDBitmap(), want.Output);
        EXPECT_GT(arithmetic.Mean, 10);
    }
}

TEST(PixelRowConvert, EmbeddedProfileConvertsRowsWhenColourManagementIsOn) {
    TSwitches guard;
    // A wide-gamut RGB profile: its pure green is not sRGB's.
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE wide = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(wide, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(wide, bytes.data(), &size);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const auto want = Reference(wide, TYPE_RGB_16, srgb, TYPE_RGB_16, {20 * 257, 200 * 257, 60 * 257}, 3);
    cmsCloseProfile(wide);
    cmsCloseProfile(srgb);

    TIOParamsVals params(nullptr);
    params.GetEmbeddedICCProfile()->LoadFromBuffer(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(params.EmbeddedICC->IsValid());
    const uint8_t rgb[3] = {20, 200, 60};
    uint8_t bgr[3];
    RDConvertPixelRow(rgb, rdrowRGB, bgr, rdrowBGR, 1, &params);
    EXPECT_EQ(bgr[1], 200) << "colour management is off: the samples pass unchanged";
    RDEnableCMS = true;
    RDConvertPixelRowHook(rgb, rdrowRGB, bgr, rdrowBGR, 1, &params);
    const uint8_t got[3] = {bgr[2], bgr[1], bgr[0]};
    ExpectNear(got, want, 2);
    EXPECT_NE(bgr[2], 20);
    // Once applied, the profile is not applied again.
    params.EmbeddedICC->FreeTransform();
    RDConvertPixelRow(rgb, rdrowRGB, bgr, rdrowBGR, 1, &params);
    EXPECT_EQ(bgr[2], 20);
    // A profile that cannot take the layout falls back to the fixed table.
    TIOParamsVals other(nullptr);
    other.GetEmbeddedICCProfile()->LoadFromBuffer(bytes.data(), int(bytes.size()));
    const uint8_t ycc[3] = {255, 128, 128};
    uint8_t white[3] = {};
    RDConvertPixelRow(ycc, rdrowYCbCr, white, rdrowBGR, 1, &other);
    EXPECT_EQ(std::vector<uint8_t>(white, white + 3), std::vector<uint8_t>(3, 255));
}

} // namespace
} // namespace tess
