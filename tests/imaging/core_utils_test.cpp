#include "imaging/core/colorspace.h"
#include "imaging/core/geometry.h"
#include "imaging/core/utils.h"

#include "platform/classlib/controls.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tess {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(Utils, ByteOrderAndBits) {
    EXPECT_EQ(RDSwapWord(0xABCD1234u), 0xABCD3412u);
    EXPECT_EQ(RDSwapWordIf(0xABCD1234u, true), 0x3412u);
    EXPECT_EQ(RDSwapWordIf(0xABCD1234u, false), 0xABCD1234u);
    EXPECT_EQ(RDSwapDWord(0x11223344u), 0x44332211u);
    EXPECT_EQ(RDSwapDWordIf(0x11223344u, true), 0x44332211u);
    EXPECT_EQ(RDSwapDWordIf(0x11223344u, false), 0x11223344u);
    uint8_t b = 0x01;
    RDReverseByteBits(b);
    EXPECT_EQ(b, 0x80);
    b = 0xCA;
    RDReverseByteBits(b);
    EXPECT_EQ(b, 0x53);
    uint32_t d = 0x00000001;
    RDReverseDWordBits(d);
    EXPECT_EQ(d, 0x80000000u);
    d = 0x12345678;
    RDReverseDWordBits(d);
    EXPECT_EQ(d, 0x1E6A2C48u);

    struct Case {
        uint32_t v;
        int32_t width, shift;
    };
    for (Case c : {Case{0x00F0, 4, 8}, Case{0, 0, -1}, Case{0xFFFFFFFF, 32, 32}, Case{1, 1, 0}, Case{16, 1, 4},
                   Case{3, 2, 2}, Case{17, 1, 5}, Case{0x80000000u, 1, 31}, Case{0x0F0F, 4, 12}}) {
        EXPECT_EQ(RDBitFieldWidth(c.v), c.width) << c.v;
        EXPECT_EQ(RDBitFieldShift(c.v), c.shift) << c.v;
    }
    EXPECT_EQ(RDIntPowerOfTwo(8, 3), 1 << 24);
    EXPECT_EQ(RDIntPowerOfTwo(1, 0), 1);
    EXPECT_EQ(RDIntPowerOfTwo(4, -2), 1);
    EXPECT_EQ(RDIntPowerOfTwo(33, 2), 4); // Bits modulo 32
}

TEST(Utils, RowLengths) {
    struct Case {
        int32_t w, bpp, align;
        int64_t len;
    };
    for (Case c : {Case{1, 1, 32, 4}, Case{3, 24, 32, 12}, Case{3, 24, 8, 9}, Case{0, 24, 32, 0}, Case{33, 1, 32, 8},
                   Case{5, 4, 16, 4}, Case{100000, 48, 32, 600000}, Case{2000000000, 32, 32, 8000000000}}) {
        EXPECT_EQ(RDBitmapRowLen(c.w, c.bpp, c.align), c.len) << c.w << "x" << c.bpp << "/" << c.align;
    }
    int32_t bits[] = {0, 1, 4, 8, 15, 16, 24, 32, 0};
    for (int32_t f = 0; f < 9; ++f) EXPECT_EQ(RDPixelFormatToBitCount(f), bits[f]) << f;
    EXPECT_EQ(RDPixelFormatToBitCount(0x80 | 6), 24); // low 7 bits
    EXPECT_EQ(RDPixelFormatRowLen(3, 6), 12);
}

TEST(Utils, Numbers) {
    EXPECT_EQ(RDPower(2, 10), 1024);
    EXPECT_NEAR(double(RDPower(2, 0.5)), std::sqrt(2.0), 1e-15);
    EXPECT_EQ(RDPower(0, 3), 0);
    EXPECT_EQ(RDPower(5, 0), 1);
    EXPECT_EQ(RDPower(2, -2), 0.25);
    EXPECT_EQ(RDPower(-2, 3), -8);
    EXPECT_EQ(RDIfThen(true, 1, 2), 1);
    EXPECT_EQ(RDIfThenFloat(false, 1.5, 2.5), 2.5);
}

TEST(Utils, FloatTextsUseADotWhateverTheLocale) {
    struct Case {
        const char* text;
        char sep;
        double want;
    };
    for (Case c : {Case{"1,5", '.', 1.5}, Case{"1.5", ',', 1.5}, Case{"1.5", '.', 1.5}, Case{"1,5", ',', 1.5},
                   Case{" -2.25E2 ", '.', -225}, Case{"abc", '.', 7}, Case{"", '.', 7}, Case{"1.2.3", '.', 7},
                   Case{"1e", '.', 7}, Case{"+3", '.', 3}, Case{".5", '.', 0.5}}) {
        EXPECT_EQ(RDStrToFloatDef(c.text, 7, c.sep), c.want) << c.text << " sep " << c.sep;
    }
    EXPECT_EQ(RDStrToFloatDef("1,5", 0), 1.5);
    EXPECT_EQ(RDWideStrToFloatDef(L"2,5", 0), 2.5);

    struct Out {
        double v;
        const char* text;
    };
    for (Out c :
         {Out{1.5, "1.5"}, Out{0, "0"}, Out{-0.0, "0"}, Out{100, "100"}, Out{0.1, "0.1"}, Out{1e20, "1E20"},
          Out{1.5e-7, "1.5E-7"}, Out{0.0001, "0.0001"}, Out{0.00001, "1E-5"}, Out{123456789012345.0, "123456789012345"},
          Out{1e15, "1E15"}, Out{-3.25, "-3.25"}, Out{1.0 / 3, "0.333333333333333"}}) {
        EXPECT_EQ(RDFloatToStrDot(c.v), c.text);
    }
    EXPECT_EQ(RDFloatToWideStrDot(2.5), L"2.5");
    // A C locale with a comma separator must not leak into the text.
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* l : locales) {
        if (std::setlocale(LC_NUMERIC, l) && std::localeconv()->decimal_point[0] == ',') {
            EXPECT_EQ(RDFloatToStrDot(1.5), "1.5");
            EXPECT_EQ(RDStrToFloatDef("1.5", 0), 1.5);
            EXPECT_EQ(RDStrToFloatDef("1,5", 0), 1.5);
            break;
        }
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Utils, FloatTextsFollowTheClassLibrarySettings) {
    EXPECT_EQ(RDFloatToStrF(1234.5, ffFixed, 15, 2), "1234.50");
    EXPECT_EQ(RDFloatToStrF(1234.5, ffNumber, 15, 1), "1,234.5");
    EXPECT_EQ(RDFloatToStrF(-0.5, ffGeneral, 15, 0), "-0.5");
    const char saved = DecimalSeparator;
    DecimalSeparator = ',';
    EXPECT_EQ(RDFloatToStrF(2.5, ffFixed, 15, 1), "2,5");
    EXPECT_EQ(RDFloatToStrDot(2.5), "2.5");
    for (const char* t : {"2,5", "2.5", " 2,5 "}) EXPECT_EQ(RDStrToFloatDef(t, 0), 2.5) << t;
    EXPECT_EQ(RDStrToFloatDef("2.5", 0, ','), 2.5);
    EXPECT_EQ(RDStrToFloatDef("1.234,5", 7), 7);
    DecimalSeparator = saved;
}

TEST(Utils, TextRoutines) {
    EXPECT_EQ(RDRemoveControlChars(L"a\tb\x7F"
                                   L"c\x1F"
                                   L"d\x80"),
              L"abcd\x80");
    EXPECT_EQ(RDColorToRGBText(0x00102030), "16,32,48");
    TRGB c{1, 2, 3}; // b, g, r
    RDRGBTextToColor(" 10 , x", c);
    EXPECT_EQ(c.R, 10);
    EXPECT_EQ(c.G, 0);
    EXPECT_EQ(c.B, 1); // missing field: unchanged
    RDRGBTextToColor("1,2,259,9", c);
    EXPECT_EQ(c, (TRGB{3, 2, 1}));
    EXPECT_EQ(RDBoolToWideStr(true), L"1");
    EXPECT_EQ(RDBoolToWideStr(false), L"0");
    for (const wchar_t* t : {L"1", L"TRUE", L"true", L"t", L"T"}) EXPECT_TRUE(RDWideStrToBool(t)) << t;
    for (const wchar_t* t : {L"0", L"yes", L"", L"2", L" 1"}) EXPECT_FALSE(RDWideStrToBool(t)) << t;

    EXPECT_EQ(RDTrim("\t a b \n"), "a b");
    EXPECT_EQ(RDUpperCase("abZ9"), "ABZ9");
    EXPECT_EQ(RDLowerCase("ABz9"), "abz9");
    EXPECT_EQ(RDIntToStr(-42), "-42");
    struct IntCase {
        const char* text;
        int32_t want;
    };
    for (IntCase k : {IntCase{"12", 12}, IntCase{" -7", -7}, IntCase{"$FF", 255}, IntCase{"0x10", 16},
                      IntCase{"$FFFFFFFF", -1}, IntCase{"2147483648", 99}, IntCase{"-2147483648", INT32_MIN},
                      IntCase{"12a", 99}, IntCase{"", 99}, IntCase{"-", 99}}) {
        EXPECT_EQ(RDStrToIntDef(k.text, 99), k.want) << k.text;
    }
    EXPECT_EQ(RDCopy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(RDCopy("abcdef", 0, 2), "ab");
    EXPECT_EQ(RDCopy("abcdef", 5, 100), "ef");
    EXPECT_EQ(RDCopy("abcdef", 7, 1), "");
    EXPECT_EQ(RDIntToHex(255, 4), "00FF");
    EXPECT_EQ(RDIntToHex(0x12345, 2), "12345");
    EXPECT_EQ(RDIntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(RDIntToHex(int64_t(-1), 2), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(RDPos("cd", "abcdcd"), 3);
    EXPECT_EQ(RDPos("x", "abc"), 0);
    EXPECT_EQ(RDExtractFileExt("/a.b/PHOTO.JPG", true), ".jpg");
    EXPECT_EQ(RDExtractFileExt("/a.b/PHOTO.JPG", false), "jpg");
    EXPECT_EQ(RDExtractFileExt("/a.b/noext", true), "");
    EXPECT_EQ(RDExtractFileExtW(L"x/Y.TiF", true), L".tif");
    char* copy = RDStrNew("text");
    EXPECT_STREQ(copy, "text");
    std::free(copy);
    EXPECT_EQ(RDStrNew(nullptr), nullptr);
    EXPECT_EQ(RDStrNew(""), nullptr);
}

TEST(Utils, FilesAndFolders) {
    test::TempDir dir;
    test::WriteFile(dir / "f.txt", "x");
    EXPECT_TRUE(RDFileExists(dir / "f.txt"));
    EXPECT_FALSE(RDFileExists(dir.Path()));
    EXPECT_FALSE(RDFileExists(dir / "missing"));
    EXPECT_TRUE(RDDirectoryExists(dir.Path()));
    EXPECT_FALSE(RDDirectoryExists(dir / "f.txt"));

    EXPECT_TRUE(RDForceDirectories(dir / "one/two/"));
    EXPECT_TRUE(RDDirectoryExists(dir / "one"));
    EXPECT_TRUE(RDDirectoryExists(dir / "one/two"));
    EXPECT_TRUE(RDForceDirectories(dir / "one/two")); // already there
    EXPECT_TRUE(RDForceDirectories("/"));
    EXPECT_THROW(RDForceDirectories(""), Exception);
    // A folder the system refuses is reported, not taken for success.
    EXPECT_FALSE(RDForceDirectories(dir / "f.txt/sub"));
    ::chmod((dir / "one").c_str(), 0500);
    if (::geteuid() != 0) {
        EXPECT_FALSE(RDForceDirectories(dir / "one/locked"));
    }
    ::chmod((dir / "one").c_str(), 0700);

    EXPECT_EQ(RDGetURLType("HTTPS://example.org"), 2);
    EXPECT_EQ(RDGetURLType("http://x"), 1);
    EXPECT_EQ(RDGetURLType("Ftp://x"), 3);
    EXPECT_EQ(RDGetURLType("file:///x"), 0);
    uint8_t g1[16] = {1, 2, 3}, g2[16] = {1, 2, 3}, g3[16] = {1, 2, 4};
    EXPECT_TRUE(RDEqualGUID(g1, g2));
    EXPECT_FALSE(RDEqualGUID(g1, g3));
}

TEST(Utils, WholeImageBlockIsZeroFilledAgainAfterReuse) {
    constexpr int64_t kSize = int64_t(18) << 20;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        void* p = RDAllocLarge(kSize);
        ASSERT_NE(p, nullptr);
        auto* b = static_cast<uint8_t*>(p);
        EXPECT_EQ(b[-1], 1);
        EXPECT_EQ(b[0], 0);
        EXPECT_EQ(b[kSize / 2], 0);
        EXPECT_EQ(b[kSize - 1], 0);
        std::memset(p, 0xFF, size_t(kSize)); // left behind for the next round's block
        RDFreeLarge(p);
    }
}

TEST(Utils, Memory) {
    int64_t total = RDGetMemory(false), avail = RDGetMemory(true);
    EXPECT_GT(total, int64_t(64) << 20);
    EXPECT_GT(avail, 0);
    EXPECT_LE(avail, total);

    for (int64_t size : {int64_t(0), int64_t(1), RDLargeBlockThreshold - 1, RDLargeBlockThreshold, int64_t(24) << 20}) {
        void* p = RDAllocLarge(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(static_cast<uint8_t*>(p)[-1], size < RDLargeBlockThreshold ? 0 : 1) << size;
        if (size >= RDLargeBlockThreshold) {
            EXPECT_EQ(static_cast<uint8_t*>(p)[size - 1], 0); // zero-filled
        }
        RDFreeLarge(p);
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(RDAllocLarge(-1), nullptr);
    void* p = nullptr;
    RDGetMemNil(p, 100);
    EXPECT_NE(p, nullptr);
    std::free(p);
    RDGetMemNil(p, INT64_MAX);
    EXPECT_EQ(p, nullptr);
    void* z = RDGlobalAllocZero(64);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(z)[63], 0);
    RDGlobalFreeNil(z);
    EXPECT_EQ(z, nullptr);
    EXPECT_EQ(RDGlobalAllocZero(0), nullptr);
}

std::string Base64Of(const std::vector<uint8_t>& data, int32_t lineLength, int64_t start = 0) {
    TMemoryStream s;
    if (!data.empty()) s.WriteBuffer(data.data(), int64_t(data.size()));
    s.SetPosition(start);
    std::ostringstream out;
    RDEncodeBase64ToText(&s, out, lineLength);
    return out.str();
}

TEST(Utils, Base64Text) {
    EXPECT_EQ(Base64Of({'M', 'a', 'n'}, 76), "TWFu\n");
    EXPECT_EQ(Base64Of({'M', 'a'}, 76), "TWE=\n");
    EXPECT_EQ(Base64Of({'M'}, 76), "TQ==\n");
    EXPECT_EQ(Base64Of({}, 76), "");
    EXPECT_EQ(Base64Of({'M', 'a', 'n'}, 76, 3), "");
    EXPECT_EQ(Base64Of({1, 2, 3, 4, 5, 6}, 1), "AQID\nBAUG\n"); // at least one group per line
    std::string s57 = Base64Of(std::vector<uint8_t>(57, 'x'), 76);
    EXPECT_EQ(s57.size(), 77u);
    EXPECT_EQ(std::count(s57.begin(), s57.end(), '\n'), 1);
    std::string s58 = Base64Of(std::vector<uint8_t>(58, 'x'), 76);
    EXPECT_EQ(s58.substr(77), "eA==\n");

    // Cross-check with coreutils for lengths around the block and line sizes.
    test::TempDir dir;
    for (size_t n : {size_t(2), size_t(57), size_t(1000), size_t(3073), size_t(5000)}) {
        auto data = test::PatternBytes(n, uint32_t(n));
        test::WriteFile(dir / "in.bin", data);
        auto r = test::RunCommand("base64 -w 76 " + test::ShellQuote(dir / "in.bin"));
        EXPECT_EQ(Base64Of(data, 76), r.Output) << n;
    }
}

TEST(ColorSpace, CIELab) {
    TCIELab lab;
    RDRGB2CIELab(lab, TRGB{0, 0, 0});
    EXPECT_EQ(lab, (TCIELab{0, 0, 0}));
    TRGB back{9, 9, 9};
    RDCIELab2RGB(back, lab);
    EXPECT_EQ(back, (TRGB{0, 0, 0}));
    for (int v = 0; v < 256; v += 5) {
        RDRGB2CIELab(lab, TRGB{uint8_t(v), uint8_t(v), uint8_t(v)});
        EXPECT_EQ(lab.a, 0) << v;
        EXPECT_EQ(lab.b, 0) << v;
    }
    RDRGB2CIELab(lab, TRGB{255, 255, 255});
    EXPECT_EQ(lab.L, 255);
    // Red: L 53, a 80, b 67 in the usual tables (L scaled to a byte here).
    RDRGB2CIELab(lab, TRGB{0, 0, 255});
    EXPECT_EQ(lab.L, 135);
    EXPECT_NEAR(lab.a, 80, 1);
    EXPECT_NEAR(lab.b, 67, 1);
    // Blue has a strongly negative b, stored as a signed byte.
    RDRGB2CIELab(lab, TRGB{255, 0, 0});
    EXPECT_LT(lab.b, -100);
    // Round trips land within a step or two of the same Lab bytes: the bytes are
    // truncated and the two directions' constants are not exact inverses, so
    // dark saturated colours move visibly in RGB while staying put in Lab.
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 51) {
                TRGB c{uint8_t(b), uint8_t(g), uint8_t(r)};
                TCIELab again;
                RDRGB2CIELab(lab, c);
                RDCIELab2RGB(back, lab);
                RDRGB2CIELab(again, back);
                EXPECT_NEAR(again.L, lab.L, 3) << r << "," << g << "," << b;
                EXPECT_NEAR(again.a, lab.a, 3) << r << "," << g << "," << b;
                EXPECT_NEAR(again.b, lab.b, 3) << r << "," << g << "," << b;
            }
}

TEST(ColorSpace, YCbCr) {
    TRGB c;
    RDYCbCrToBGR(c, 128, 128, 128);
    EXPECT_EQ(c, (TRGB{128, 128, 128}));
    RDYCbCrToBGR(c, 76, 85, 255); // pure red
    EXPECT_EQ(c.R, 254);
    EXPECT_EQ(c.G, 0);
    EXPECT_EQ(c.B, 0);
    RDYCbCrToBGR(c, 255, 0, 255);
    EXPECT_EQ(c.R, 255); // limited
    EXPECT_EQ(c.B, 28);
}

TEST(Geometry, AnglesAndOrientation) {
    EXPECT_DOUBLE_EQ(RDLineAngle(0, 0, 10, -10), kPi / 4);
    EXPECT_EQ(RDLineAngle(0, 0, 0, -5), kPi / 2);
    EXPECT_EQ(RDLineAngle(0, 0, -5, 0), kPi);
    EXPECT_EQ(RDLineAngle(0, 0, 0, 5), 3 * kPi / 2);
    EXPECT_EQ(RDLineAngle(0, 0, 5, 0), 0);
    EXPECT_EQ(RDLineAngle(3, 3, 3, 3), 0);
    EXPECT_DOUBLE_EQ(RDLineAngle(0, 0, 10, 10), 7 * kPi / 4);

    EXPECT_DOUBLE_EQ(RDAngleAtVertex(1, 0, 0, 0, 0, -1), kPi / 2);
    EXPECT_DOUBLE_EQ(RDAngleAtVertex(1, 0, 0, 0, 0, 1), 3 * kPi / 2);
    // A straight angle measures pi, and so do opposite directions.
    EXPECT_DOUBLE_EQ(RDAngleAtVertex(1, 0, 0, 0, -1, 0), kPi);
    EXPECT_DOUBLE_EQ(RDAngleBetweenVectors(0, 0, 1, 0, 0, 0), kPi);
    EXPECT_DOUBLE_EQ(RDAngleBetweenVectors(0, 0, 1, 0, 2, 0), 0);
    EXPECT_DOUBLE_EQ(RDAngleBetweenVectors(0, 0, 1, 0, 1, 5), kPi / 2);
    EXPECT_EQ(RDAngleBetweenVectors(0, 0, 0, 0, 1, 1), 0);
    EXPECT_EQ(RDArcCos(1), 0);
    EXPECT_DOUBLE_EQ(RDArcCos(-1), kPi);
    EXPECT_DOUBLE_EQ(RDArcCos(0), kPi / 2);
    EXPECT_DOUBLE_EQ(RDArcCos(1.0000000001), 0);
    EXPECT_DOUBLE_EQ(RDArcTan2(1, 0), kPi / 2);

    EXPECT_EQ(RDOrientation(0, 0, 10, 0, 10, 10), 1);
    EXPECT_EQ(RDOrientation(0, 0, 10, 0, 10, -10), -1);
    EXPECT_EQ(RDOrientation(0, 0, 10, 0, -5, 0), -1);
    EXPECT_EQ(RDOrientation(0, 0, 10, 0, 20, 0), 1);
    EXPECT_EQ(RDOrientation(0, 0, 10, 0, 5, 0), 0);
}

TEST(Geometry, ConstrainTo45Degrees) {
    struct Case {
        int32_t x, y, wantX, wantY;
    };
    for (Case c : {Case{100, 5, 100, 0}, Case{5, 100, 0, 100}, Case{10, 0, 10, 0}, Case{20, 10, 20, 20},
                   Case{10, 20, 20, 20}, Case{-20, -10, -10, -10}, Case{-20, 10, -20, 20}, Case{20, -10, 20, -20},
                   // On an axis a short line stays, to the left and upward as to the right.
                   Case{-10, 0, -10, 0}, Case{0, -5, 0, -5}, Case{0, 5, 0, 5}}) {
        int32_t x = c.x, y = c.y;
        RDConstrainTo45Degrees(0, 0, x, y);
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    }
}

TEST(Geometry, Distances) {
    EXPECT_EQ(RDDistance(0, 0, 3, 4), 5);
    EXPECT_EQ(RDDistancePointToLine(5, 3, 0, 0, 10, 0), 3);
    EXPECT_EQ(RDDistancePointToLine(20, 3, 0, 0, 10, 0), 3); // the line, not the segment
    EXPECT_EQ(RDDistancePointToSegment(100000, 0, 0, 0, 1, 0), 1000000);
    EXPECT_EQ(RDDistancePointToSegment(5, 3, 0, 0, 10, 0), 3);
    EXPECT_EQ(RDDistancePointToSegment(13, 4, 0, 0, 10, 0), 5);
    EXPECT_EQ(RDDistancePointToSegment(-3, -4, 0, 0, 10, 0), 5);
    EXPECT_EQ(RDDistancePointToSegment(3, 4, 0, 0, 0, 0), 5);

    TPoint pts[] = {{0, 0}, {10, 0}, {10, 10}};
    EXPECT_EQ(RDDistancePointToPolyline(5, 5, pts, 0, 0, 0, 0, 0, 1, 1, 1, true), 1000000);
    EXPECT_EQ(RDDistancePointToPolyline(5, 5, pts, 1, 0, 0, 0, 0, 1, 1, 1, false), 1000000);
    EXPECT_EQ(RDDistancePointToPolyline(3, 4, pts, 1, 0, 0, 0, 0, 1, 1, 1, true), 5);
    EXPECT_EQ(RDDistancePointToPolyline(5, 2, pts, 3, 0, 0, 0, 0, 1, 1, 1, false), 2);
    EXPECT_EQ(RDDistancePointToPolyline(2, 5, pts, 3, 0, 0, 0, 0, 1, 1, 1, false), 5);
    EXPECT_DOUBLE_EQ(RDDistancePointToPolyline(2, 5, pts, 3, 0, 0, 0, 0, 1, 1, 1, true),
                     3 / std::sqrt(2.0)); // closing edge
    // Scaled: image (10, 0) maps to view (120, 100) with scale 2 and offset 100.
    EXPECT_EQ(RDDistancePointToPolyline(120, 97, pts, 2, 0, 0, 100, 100, 2, 2, 1, false), 3);
    // A wide pen also measures shifted copies: 2 below the line is on the pen.
    EXPECT_EQ(RDDistancePointToPolyline(5, 2, pts, 2, 0, 0, 0, 0, 1, 1, 5, false), 0);

    EXPECT_EQ(RDDistanceToRectangle(5, 5, 0, 0, 10, 10, true, 1), 0);
    EXPECT_EQ(RDDistanceToRectangle(5, 4, 0, 0, 10, 10, false, 1), 4);
    EXPECT_EQ(RDDistanceToRectangle(13, 5, 0, 0, 10, 10, false, 1), 3);
    EXPECT_EQ(RDDistanceToRectangle(13, 5, 0, 0, 10, 10, true, 1), 3);

    EXPECT_NEAR(RDDistanceToEllipse(150, 100, 0, 0, 200, 200, false, 1), 50, 1.5);
    EXPECT_NEAR(RDDistanceToEllipse(200, 100, 0, 0, 200, 200, false, 1), 0, 1.5);
    EXPECT_EQ(RDDistanceToEllipse(150, 100, 0, 0, 200, 200, true, 1), 0);
    EXPECT_NEAR(RDDistanceToEllipse(250, 100, 0, 0, 200, 200, true, 1), 50, 1);
}

TEST(Geometry, HitTestsAndRotation) {
    EXPECT_TRUE(RDPointInRect(0, 0, 0, 0, 10, 10));
    EXPECT_TRUE(RDPointInRect(10, 10, 0, 0, 10, 10));
    EXPECT_FALSE(RDPointInRect(11, 5, 0, 0, 10, 10));
    EXPECT_TRUE(RDPointInRectUnordered(5, 5, 10, 10, 0, 0));
    EXPECT_TRUE(RDRectsIntersect(20, 20, 10, 10, 0, 0, 10, 10)); // corner touch
    EXPECT_FALSE(RDRectsIntersect(20, 20, 11, 11, 0, 0, 10, 10));
    EXPECT_TRUE(RDRectsIntersect(-5, 5, 15, 6, 0, 0, 10, 10));
    TRect r{0, 0, 10, 10};
    EXPECT_EQ(RDExtendRect(r, -3, 12), (TRect{-3, 0, 10, 12}));

    TPoint sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(RDPointInPolygon(5, 5, sq, 3));
    EXPECT_TRUE(RDPointInPolygon(0, 5, sq, 3));   // left edge: inside
    EXPECT_FALSE(RDPointInPolygon(10, 5, sq, 3)); // right edge: outside
    EXPECT_FALSE(RDPointInPolygon(15, 5, sq, 3));
    EXPECT_FALSE(RDPointInPolygon(5, 5, sq, -1));
    EXPECT_TRUE(RDPointInScaledPolygon(15, 15, sq, 4, 0, 0, 10, 10, 1, 1));
    EXPECT_FALSE(RDPointInScaledPolygon(5, 5, sq, 4, 0, 0, 10, 10, 1, 1));
    EXPECT_TRUE(RDPointInScaledPolygon(19, 19, sq, 4, 0, 0, 0, 0, 2, 2));

    TPoint p[] = {{110, 100}, {100, 100}};
    RDRotatePoints(p, 1, 100, 90, 100);
    EXPECT_EQ(p[0], (TPoint{100, 90})); // counter-clockwise on the screen: right goes up
    EXPECT_EQ(p[1], (TPoint{100, 100}));
    RDRotatePoints(p, 0, 100, -90, 100);
    EXPECT_EQ(p[0], (TPoint{110, 100}));
}

using UtilsFindHandle = test::ControlsTest;

TEST_F(UtilsFindHandle, WalksUpTheOwnersToTheFirstWindowedControl) {
    TForm* form = ShownForm();
    auto* middle = new TComponent(form);
    auto* leaf = new TComponent(middle);
    EXPECT_EQ(RDFindHandle(leaf), form->GetHandle());
    EXPECT_EQ(RDFindHandle(form), form->GetHandle());
    EXPECT_EQ(RDFindHandle(nullptr), nullptr);

    // The first windowed control counts, even before its window exists: no
    // window is made for the question, and the walk does not go past it.
    auto* hidden = new TWinControl(middle);
    auto* below = new TComponent(hidden);
    EXPECT_EQ(RDFindHandle(below), nullptr);
    EXPECT_FALSE(hidden->HandleAllocated());

    TComponent lone(nullptr);
    EXPECT_EQ(RDFindHandle(&lone), nullptr);
}

} // namespace
} // namespace tess
