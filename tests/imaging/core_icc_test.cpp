#include "imaging/core/bitmap.h"
#include "imaging/core/icc.h"
#include "platform/colour/colourmanagement.h"
#include "platform/sys/stream.h"
#include "tests/platform/colour_testprofiles.h"
#include "tests/support/bytewriter.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tess {
namespace {

// Raw bytes with a tag table of one "desc" and one "cprt" tag, not a usable profile.
std::vector<uint8_t> TextProfile(uint32_t DescSize, uint32_t CprtSize, uint32_t TagCount = 2) {
    test::ByteWriter W(true);
    W.PadTo(132 + 24 + 2000);
    W.Set32(128, TagCount);
    W.Set32(136, 200);
    W.Set32(140, DescSize);
    W.Set32(148, 1000);
    W.Set32(152, CprtSize);
    std::vector<uint8_t>& B = W.Bytes;
    std::memcpy(&B[132], "desc", 4);
    std::memcpy(&B[144], "cprt", 4);
    std::memcpy(&B[200],
                "desc\0\0\0\0\0\0\0\x05"
                "Hello",
                17);
    std::memcpy(&B[1000],
                "text\0\0\0\0"
                "Free to use",
                19);
    return W.Bytes;
}

TEST(ICCProfile, DescriptionAndNoticeTexts) {
    struct Case {
        uint32_t Desc, Cprt, Count;
        const char* Description;
        const char* Notice;
    };
    for (const Case& C : {Case{999, 999, 2, "Hello", "Free to use"}, Case{1000, 1000, 2, "", ""},
                          Case{20, 20, 1001, "", ""}, Case{5000, 20, 2, "", ""}}) {
        TRDICC P;
        const auto B = TextProfile(C.Desc, C.Cprt, C.Count);
        P.LoadFromBuffer(B.data(), int(B.size()));
        EXPECT_FALSE(P.IsValid()); // no profile the system can open
        EXPECT_EQ(P.Description, C.Description) << C.Desc;
        EXPECT_EQ(P.Notice, C.Notice) << C.Cprt;
    }
    TRDICC Short;
    const auto B = TextProfile(20, 20);
    Short.LoadFromBuffer(B.data(), 128);
    EXPECT_EQ(Short.Description, "");
    // A tag table that claims more tags than the bytes hold.
    TRDICC Cut;
    Cut.LoadFromBuffer(B.data(), 140);
    EXPECT_EQ(Cut.Description, "");

    // The tag count itself cut short.
    for (int Length : {129, 131}) {
        TRDICC C;
        C.LoadFromBuffer(B.data(), Length);
        EXPECT_EQ(C.Description, "") << Length;
    }
    // A tag whose data runs past the profile ends the reading; a text never runs
    // on past its own tag.
    const auto Long = TextProfile(999, 20);
    TRDICC Past;
    Past.LoadFromBuffer(Long.data(), 1100);
    EXPECT_EQ(Past.Description, "");
    EXPECT_EQ(Past.Notice, "");
    const auto Tight = TextProfile(14, 20);
    TRDICC Cropped;
    Cropped.LoadFromBuffer(Tight.data(), int(Tight.size()));
    EXPECT_EQ(Cropped.Description, "He");
    EXPECT_EQ(Cropped.Notice, "Free to use");

    const auto Made = test::SRGBProfileV2("Test sRGB profile", "No rights reserved");
    TRDICC M;
    M.LoadFromBuffer(Made.data(), int(Made.size()));
    EXPECT_TRUE(M.IsValid());
    EXPECT_EQ(M.Description, "Test sRGB profile");
    EXPECT_EQ(M.Notice, "No rights reserved");
    TRDICC Copy;
    Copy.Assign(&M);
    EXPECT_TRUE(Copy.IsValid());
    EXPECT_EQ(Copy.Description, "Test sRGB profile");
    EXPECT_EQ(Copy.GetRaw(), Made);

    TMemoryStream S;
    M.SaveToStream(&S, false);
    EXPECT_EQ(S.GetSize(), 4 + int64_t(Made.size()));
    M.SaveToStream(&S, true);
    EXPECT_EQ(S.GetSize(), 4 + 2 * int64_t(Made.size()));
}

TEST(ICCProfile, SRGBToSRGBWithinOneLevel) {
    TRDICC System, Made;
    System.LoadSystemSRGB();
    ASSERT_TRUE(System.IsValid());
    EXPECT_EQ(System.GetRawLength(), 0);
    const auto Bytes = test::SRGBProfileV2("x", "y");
    Made.LoadFromBuffer(Bytes.data(), int(Bytes.size()));
    const auto In = test::PatternBytes(3 * 500, 3);
    std::vector<uint8_t> Out(In.size());
    for (int Layout : {rdiccRGB, rdiccBGR}) {
        ASSERT_TRUE(System.Transform(&Made, Layout, Layout, 0, 0, In.data(), Out.data(), 500));
        for (size_t I = 0; I < In.size(); ++I) EXPECT_NEAR(In[I], Out[I], 1) << I;
    }
    // Blue, green, red in; red, green, blue out.
    const uint8_t Bgr[3] = {10, 128, 250};
    uint8_t Rgb[3];
    ASSERT_TRUE(System.Transform(&Made, rdiccBGR, rdiccRGB, 0, 0, Bgr, Rgb, 1));
    EXPECT_NEAR(Rgb[0], 250, 1);
    EXPECT_NEAR(Rgb[2], 10, 1);
    // 16-bit layouts in both byte orders.
    const uint8_t Le[6] = {0x34, 0x12, 0x00, 0x80, 0xFF, 0xFF};
    uint8_t Be[6];
    ASSERT_TRUE(System.Transform(&Made, rdiccRGB16LE, rdiccRGB16BE, 0, 0, Le, Be, 1));
    EXPECT_NEAR(Be[0] << 8 | Be[1], 0x1234, 0x100);
    EXPECT_NEAR(Be[2] << 8 | Be[3], 0x8000, 0x100);
    EXPECT_NEAR(Be[4] << 8 | Be[5], 0xFFFF, 0x100);
}

TEST(ICCProfile, TransformIsKeptPerLayouts) {
    TRDICC Src, Dst;
    Src.LoadSystemSRGB();
    Dst.LoadSystemSRGB();
    const uint8_t Px[3] = {1, 2, 3};
    uint8_t Out[4];
    ASSERT_TRUE(Src.Transform(&Dst, rdiccRGB, rdiccRGB, 0, 0, Px, Out, 1));
    ASSERT_TRUE(Src.Transform(&Dst, rdiccRGB, rdiccRGB, 0, 0, Px, Out, 1));
    EXPECT_TRUE(Src.IsTransforming());
    EXPECT_FALSE(Src.Applied); // one transform served both calls
    ASSERT_TRUE(Src.Transform(&Dst, rdiccRGB, rdiccBGR, 0, 0, Px, Out, 1));
    EXPECT_TRUE(Src.Applied);
    EXPECT_TRUE(Src.IsTransforming());
    // Spaces that do not join write nothing and say so.
    std::memset(Out, 0xAA, 4);
    EXPECT_FALSE(Src.Transform(&Dst, rdiccRGB, rdiccCMYKInv, 0, 0, Px, Out, 1));
    EXPECT_EQ(Out[0], 0xAA);
    Src.FreeTransform();
    EXPECT_FALSE(Src.IsTransforming());
    Src.Clear();
    EXPECT_FALSE(Src.Applied);
    EXPECT_FALSE(Src.IsValid());
}

TEST(ICCProfile, RGBThroughCMYKAndBack) {
    TRDICC Rgb, Cmyk;
    Rgb.LoadSystemSRGB();
    const auto Bytes = test::CMYKProfile();
    Cmyk.LoadFromBuffer(Bytes.data(), int(Bytes.size()));
    ASSERT_TRUE(Cmyk.IsValid());
    std::vector<uint8_t> In = test::PatternBytes(3 * 300, 11);
    for (auto& V : In) V = uint8_t(32 + V * 191 / 255); // away from the gamut's edges
    std::vector<uint8_t> Mid(4 * 300), Out(In.size());
    ASSERT_TRUE(Rgb.Transform(&Cmyk, rdiccBGR, rdiccCMYKInv, 0, 0, In.data(), Mid.data(), 300));
    ASSERT_TRUE(Cmyk.Transform(&Rgb, rdiccCMYKInv, rdiccBGR, 0, 0, Mid.data(), Out.data(), 300));
    for (size_t I = 0; I < In.size(); ++I) EXPECT_NEAR(In[I], Out[I], 8) << I;
    // White paper takes no ink: every inverted byte is 255.
    const uint8_t White[3] = {255, 255, 255};
    uint8_t Ink[4];
    ASSERT_TRUE(Rgb.Transform(&Cmyk, rdiccRGB, rdiccCMYKInv, 0, 0, White, Ink, 1));
    for (uint8_t V : Ink) EXPECT_GE(V, 253);
}

TEST(ICCProfile, LabAndGreyLayouts) {
    TRDICC Rgb, Lab, Grey;
    Rgb.LoadSystemSRGB();
    const auto LabBytes = test::SaveProfile(cmsCreateLab4Profile(nullptr));
    Lab.LoadFromBuffer(LabBytes.data(), int(LabBytes.size()));
    ASSERT_TRUE(Lab.IsValid());
    const uint8_t Px[6] = {255, 255, 255, 255, 0, 0}; // white, red
    uint8_t L[6];
    ASSERT_TRUE(Rgb.Transform(&Lab, rdiccRGB, rdiccLab, 0, 0, Px, L, 2));
    EXPECT_NEAR(L[0], 255, 1);
    EXPECT_NEAR(int8_t(L[1]), 0, 1);
    EXPECT_NEAR(int8_t(L[2]), 0, 1);
    EXPECT_GT(int8_t(L[4]), 40); // red: a well above zero
    uint8_t Back[6];
    ASSERT_TRUE(Lab.Transform(&Rgb, rdiccLab, rdiccRGB, 0, 0, L, Back, 2));
    for (int I = 0; I < 6; ++I) EXPECT_NEAR(Back[I], Px[I], 6) << I; // 8-bit Lab steps are coarse

    cmsToneCurve* Gamma = cmsBuildGamma(nullptr, 2.2);
    const auto GreyBytes = test::SaveProfile(cmsCreateGrayProfile(cmsD50_xyY(), Gamma));
    cmsFreeToneCurve(Gamma);
    Grey.LoadFromBuffer(GreyBytes.data(), int(GreyBytes.size()));
    uint8_t G[2];
    ASSERT_TRUE(Rgb.Transform(&Grey, rdiccRGB, rdiccGray, 0, 0, Px, G, 2));
    EXPECT_GE(G[0], 250);
    EXPECT_LT(G[1], G[0]);
}

TEST(ICCProfile, ConvertBitmapInPlaceLikeImageMagick) {
    if (!test::HaveProgram("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
    test::TempDir Dir;
    TRDICC Rgb, Cmyk;
    const auto RgbBytes = test::SaveProfile(cmsCreate_sRGBProfile());
    const auto CmykBytes = test::CMYKProfile();
    Rgb.LoadFromBuffer(RgbBytes.data(), int(RgbBytes.size()));
    Cmyk.LoadFromBuffer(CmykBytes.data(), int(CmykBytes.size()));
    ASSERT_TRUE(Rgb.IsValid() && Cmyk.IsValid());
    test::WriteFile(Dir / "rgb.icc", std::string(RgbBytes.begin(), RgbBytes.end()));
    test::WriteFile(Dir / "cmyk.icc", std::string(CmykBytes.begin(), CmykBytes.end()));
    const int W = 24, H = 16;
    TRDBitmap Image(W, H, rd24RGB);
    const auto Noise = test::PatternBytes(size_t(W) * H * 3, 4);
    std::string Ppm = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const uint8_t* N = &Noise[(size_t(Y) * W + X) * 3];
            Image.SetPixel24(X, Y, TRGB{N[0], N[1], N[2]}); // blue, green, red
            Ppm += {char(N[2]), char(N[1]), char(N[0])};
        }
    test::WriteFile(Dir / "in.ppm", Ppm);
    const auto Oracle = test::RunCommand("/usr/bin/convert " + test::ShellQuote(Dir / "in.ppm") + " -profile " +
                                         test::ShellQuote(Dir / "rgb.icc") + " -profile " +
                                         test::ShellQuote(Dir / "cmyk.icc") + " -depth 8 cmyk:-");
    ASSERT_EQ(Oracle.Output.size(), size_t(W) * H * 4);

    TRDBitmap Converted;
    Converted.Assign(&Image);
    ASSERT_TRUE(Rgb.ConvertBitmap(&Converted, rdCMYK, &Cmyk));
    ASSERT_EQ(Converted.GetPixelFormat(), rdCMYK);
    EXPECT_FALSE(Rgb.IsTransforming());
    EXPECT_TRUE(Rgb.Applied);
    int Worst = 0;
    double Sum = 0;
    for (int Y = 0; Y < H; ++Y)
        for (int I = 0; I < W * 4; ++I) {
            const int Ink = 255 - Converted.GetScanline(Y)[I]; // the container keeps CMYK inverted
            const int D = std::abs(Ink - int(uint8_t(Oracle.Output[size_t(Y) * W * 4 + I])));
            Worst = std::max(Worst, D);
            Sum += D;
        }
    // The two sides interpolate the separation table differently: close on average.
    EXPECT_LE(Sum / (W * H * 4), 1.5);
    EXPECT_LE(Worst, 20);
    // And back, near where it started.
    ASSERT_TRUE(Cmyk.ConvertBitmap(&Converted, rd24RGB, &Rgb));
    ASSERT_EQ(Converted.GetPixelFormat(), rd24RGB);
    Worst = 0;
    for (int Y = 0; Y < H; ++Y)
        for (int I = 0; I < W * 3; ++I)
            Worst = std::max(Worst, std::abs(int(Converted.GetScanline(Y)[I]) - int(Image.GetScanline(Y)[I])));
    EXPECT_LE(Worst, 40); // the naive CMYK gamut clips the strongest colours

    // Formats without a layout, and profiles that do not join, change nothing.
    struct Case {
        const char* Name;
        TRDPixelFormat From, To;
        TRDICC* Dest;
    };
    TRDICC None;
    const Case Refused[] = {{"1-bit source", rd1g, rd24RGB, &Cmyk},
                            {"palette source", rd8p, rd24RGB, &Cmyk},
                            {"palette target", rd24RGB, rd8p, &Cmyk},
                            {"no target profile", rd24RGB, rdCMYK, &None}};
    for (const Case& C : Refused) {
        SCOPED_TRACE(C.Name);
        TRDBitmap B(W, H, C.From);
        for (int Y = 0; Y < H; ++Y) std::memset(B.GetScanline(Y), 0x5A, size_t(B.GetRowLen()));
        EXPECT_FALSE(Rgb.ConvertBitmap(&B, C.To, C.Dest));
        EXPECT_EQ(B.GetPixelFormat(), C.From);
        EXPECT_EQ(B.GetScanline(H - 1)[0], 0x5A);
    }
}

TEST(ICCProfile, WithoutColourManagement) {
    const auto Bytes = test::SRGBProfileV2("Still read", "Notice");
    CMSSimulateMissing(true);
    EXPECT_FALSE(RDICCAvailable());
    TRDICC P, System;
    P.LoadFromBuffer(Bytes.data(), int(Bytes.size()));
    System.LoadSystemSRGB();
    CMSSimulateMissing(false);
    EXPECT_FALSE(P.IsValid());
    EXPECT_FALSE(System.IsValid());
    EXPECT_EQ(P.Description, "Still read");
    uint8_t Px[3] = {1, 2, 3}, Out[3] = {9, 9, 9};
    EXPECT_FALSE(P.Transform(&System, rdiccRGB, rdiccRGB, 0, 0, Px, Out, 1));
    EXPECT_EQ(Out[0], 9);
}

} // namespace
} // namespace tess
