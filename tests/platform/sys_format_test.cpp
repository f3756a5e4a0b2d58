#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tess {
namespace {

// Keeps the library-wide number settings of one test from leaking into the next.
class NumberSettings : public ::testing::Test {
protected:
    void SetUp() override {
        DecimalSeparator = '.';
        ThousandSeparator = ",";
        CurrencyString = "$";
        CurrencyFormat = 0;
        NegCurrFormat = 1;
        CurrencyDecimals = 2;
    }
    void TearDown() override { SetUp(); }
};

using FormatTest = NumberSettings;

TEST_F(FormatTest, SpecifiersTable) {
    struct Row {
        std::string got, want;
    };
    const void* p = nullptr;
    const Row rows[] = {
        {Format("%d", 42), "42"},
        {Format("%5d|", 42), "   42|"},
        {Format("%-5d|", 42), "42   |"},
        {Format("%.4d", 42), "0042"},
        {Format("%.4d", -42), "-0042"},
        {Format("%d", int64_t{-9000000000}), "-9000000000"},
        {Format("%u", -1), "4294967295"},
        {Format("%x", 255), "FF"},
        {Format("%.4x", 255), "00FF"},
        {Format("%x", -1), "FFFFFFFF"},
        {Format("%s", "abc"), "abc"},
        {Format("%.2s", std::string("abc")), "ab"},
        {Format("[%6s]", "ab"), "[    ab]"},
        {Format("[%-6s]", "ab"), "[ab    ]"},
        {Format("%s", 'c'), "c"},
        {Format("%1:s %0:s %s", "a", "b"), "b a b"},
        {Format("%*d", 4, 7), "   7"},
        {Format("%.*f", 1, 2.25), "2.3"},
        {Format("%f", 1.5), "1.50"},
        {Format("%.0f", 2.5), "3"},
        {Format("%g", 1234567.0), "1234567"},
        {Format("%g", 0.1), "0.1"},
        {Format("%e", 1234.5), "1.23450000000000E+003"},
        {Format("%.3e", -0.000123), "-1.23E-004"},
        {Format("%n", 1234567.891), "1,234,567.89"},
        {Format("%.0n", 999.5), "1,000"},
        {Format("%m", 1234.5), "$1,234.50"},
        {Format("%m", -1234.5), "-$1,234.50"},
        {Format("100%%"), "100%"},
        {Format("%s: %s", "a", "b"), "a: b"},
        {Format("Pos: %d", 3), "Pos: 3"},
        {Format("%p", p), "0000000000000000"},
        {Format("%D %S", 1, "x"), "1 x"},
    };
    for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST_F(FormatTest, LocaleSeparatorsAreUsed) {
    DecimalSeparator = ',';
    ThousandSeparator = ".";
    EXPECT_EQ(Format("%.2f", 1.5), "1,50");
    EXPECT_EQ(Format("%n", 1234.5), "1.234,50");
    EXPECT_EQ(Format("%g", 0.25), "0,25");
}

TEST_F(FormatTest, MismatchesRaiseConvertError) {
    EXPECT_THROW(Format("%d", "x"), EConvertError);
    EXPECT_THROW(Format("%s", 1), EConvertError);
    EXPECT_THROW(Format("%f", 1), EConvertError);
    EXPECT_THROW(Format("%q", 1), EConvertError);
    EXPECT_THROW(Format("%d"), EConvertError);
    EXPECT_THROW(Format("50%"), EConvertError);
    try {
        Format("%d %d", 1);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "No argument for format '%d %d'");
    }
}

TEST_F(FormatTest, FloatToStrShortestGeneral) {
    struct Row {
        double v;
        const char* want;
    };
    const Row rows[] = {
        {0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {123456789012345678.0, "1.23456789012346E17"},
        {1234567.0, "1234567"},
        {999999999999999.0, "999999999999999"},
        {9999999999999999.0, "1E16"},
    };
    for (const auto& r : rows) EXPECT_EQ(FloatToStr(r.v), r.want) << r.v;
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST_F(FormatTest, FloatToStrFFormats) {
    struct Row {
        double v;
        TFloatFormat f;
        int prec, digits;
        const char* want;
    };
    const Row rows[] = {
        {12.0, ffFixed, 2, 1, "12.0"},
        {0.2, ffFixed, 2, 1, "0.2"},
        {1.0, ffFixed, 2, 1, "1.0"},
        {1.1, ffFixed, 2, 1, "1.1"},
        {1234567.891, ffFixed, 15, 2, "1234567.89"},
        {123.456, ffFixed, 4, 2, "123.50"}, // rounded to 4 significant digits first
        {0.125, ffFixed, 15, 2, "0.13"},    // halves away from zero on the decimal digits
        {2.675, ffFixed, 15, 2, "2.67"},    // the double just below 2.675
        {-0.001, ffFixed, 15, 2, "0.00"},   // no "-0.00"
        {123.0, ffFixed, 2, 1, "1.2E2"},    // more integer digits than the precision
        {1234.5, ffNumber, 15, 2, "1,234.50"},
        {-1234567.0, ffNumber, 15, 0, "-1,234,567"},
        {1234.5, ffExponent, 4, 2, "1.235E+03"},
        {0.0, ffExponent, 3, 1, "0.00E+0"},
        {1234.5, ffGeneral, 3, 0, "1.23E3"},
        {-5.0, ffCurrency, 15, 2, "-$5.00"},
    };
    for (const auto& r : rows) EXPECT_EQ(FloatToStrF(r.v, r.f, r.prec, r.digits), r.want) << r.v;
}

TEST_F(FormatTest, IntToStrAndHex) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(255, 0), "FF");
    EXPECT_EQ(IntToHex(0, 0), "0");
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(uint32_t{0xABCDu}, 2), "ABCD");
}

TEST_F(FormatTest, StrToIntTable) {
    struct Row {
        const char* s;
        bool ok;
        int32_t v;
    };
    const Row rows[] = {
        {"42", true, 42},
        {"  42", true, 42},
        {"-42", true, -42},
        {"+7", true, 7},
        {"$FF", true, 255},
        {"0x10", true, 16},
        {"0X1f", true, 31},
        {"$FFFFFFFF", true, -1},
        {"-2147483648", true, INT32_MIN},
        {"2147483647", true, INT32_MAX},
        {"2147483648", false, 0},
        {"42 ", false, 0},
        {"", false, 0},
        {"4a", false, 0},
        {"$", false, 0},
        {"--1", false, 0},
        {"1.5", false, 0},
        {"$100000000", false, 0},
    };
    for (const auto& r : rows) {
        int32_t v = 0;
        EXPECT_EQ(TryStrToInt(r.s, v), r.ok) << r.s;
        if (r.ok) {
            EXPECT_EQ(v, r.v) << r.s;
        }
        EXPECT_EQ(StrToIntDef(r.s, -99), r.ok ? r.v : -99) << r.s;
    }
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "'abc' is not a valid integer value");
    }
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64Def("9223372036854775808", 5), 5);
}

TEST_F(FormatTest, StrToFloatFollowsDecimalSeparator) {
    EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat(" -2.5e3 "), -2500);
    EXPECT_DOUBLE_EQ(StrToFloat(".5"), 0.5);
    EXPECT_DOUBLE_EQ(StrToFloat("7"), 7);
    double v;
    for (const char* bad : {"", "abc", "1.2.3", "1e", "1,5", "e5", "1 5", "-", "0x10"})
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    DecimalSeparator = ',';
    EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
    EXPECT_FALSE(TryStrToFloat("1.5", v));
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 3.25), 3.25);
    try {
        StrToFloat("1.5");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "'1.5' is not a valid floating point value");
    }
}

TEST_F(FormatTest, RoundHalvesToEvenTruncTowardZero) {
    struct Row {
        double x;
        int64_t round, trunc;
    };
    const Row rows[] = {
        {0.5, 0, 0},
        {1.5, 2, 1},
        {2.5, 2, 2},
        {3.5, 4, 3},
        {-0.5, 0, 0},
        {-1.5, -2, -1},
        {-2.5, -2, -2},
        {2.6, 3, 2},
        {-2.6, -3, -2},
        {2.4999999, 2, 2},
        {4503599627370497.0, 4503599627370497, 4503599627370497},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Round(r.x), r.round) << r.x;
        EXPECT_EQ(Trunc(r.x), r.trunc) << r.x;
    }
    EXPECT_THROW(Round(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
    EXPECT_THROW(Trunc(1e300), EInvalidOp);
    EXPECT_THROW(Round(9223372036854775808.0), EInvalidOp);
}

TEST_F(FormatTest, MulDivRoundsAndReportsOverflow) {
    EXPECT_EQ(MulDiv(10, 3, 4), 8);   // 7.5
    EXPECT_EQ(MulDiv(-10, 3, 4), -8); // -7.5
    EXPECT_EQ(MulDiv(10, 3, -4), -8);
    EXPECT_EQ(MulDiv(100, 96, 72), 133);
    EXPECT_EQ(MulDiv(INT32_MAX, INT32_MAX, INT32_MAX), INT32_MAX); // no overflow in the product
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv(INT32_MAX, 2, 1), -1);
}

} // namespace
} // namespace tess
