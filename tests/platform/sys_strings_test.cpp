#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"

#include <gtest/gtest.h>

#include <vector>

namespace tess {
namespace {

TEST(SysStrings, TrimAndCase) {
    EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
    EXPECT_EQ(Trim("\x01x\x1f"), "x");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim("   "), "");
    // UpperCase touches ASCII only; the Ansi forms know every letter.
    EXPECT_EQ(UpperCase("äbc-z"), "äBC-Z");
    EXPECT_EQ(AnsiUpperCase("äbc"), "ÄBC");
    EXPECT_EQ(AnsiLowerCase("ÄBÇ"), "äbç");
    // Bytes that are not UTF-8 pass unchanged.
    EXPECT_EQ(AnsiUpperCase(std::string("a\xff"
                                        "b")),
              std::string("A\xff"
                          "B"));
}

TEST(SysStrings, AdjustLineBreaksMakesEveryBreakCrLf) {
    EXPECT_EQ(AdjustLineBreaks("a\nb\rc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\n\r\ne");
    EXPECT_EQ(AdjustLineBreaks(""), "");
    EXPECT_EQ(AdjustLineBreaks("\r"), "\r\n");
}

TEST(SysStrings, WideStringsAndUtf8) {
    EXPECT_EQ(UTF8Encode(L"Grüße €"), "Grüße €");
    EXPECT_EQ(UTF8Decode("Grüße €"), L"Grüße €");
    EXPECT_EQ(UTF8Decode("a\xC3"), L"a\xFFFD"); // cut sequence
    EXPECT_EQ(UTF8Encode(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(UTF8Decode(UTF8Encode(L"\U0001F600")), L"\U0001F600");
    // One spelling per character: overlong forms, encoded surrogates and values
    // beyond U+10FFFF are malformed, one U+FFFD per byte.
    EXPECT_EQ(UTF8Decode("\xC0\xAF/"), L"\xFFFD\xFFFD/");
    EXPECT_EQ(UTF8Decode("\xE0\x80\xAF"), L"\xFFFD\xFFFD\xFFFD");
    EXPECT_EQ(UTF8Decode("\xED\xA0\x80x"), L"\xFFFD\xFFFD\xFFFDx");
    EXPECT_EQ(UTF8Decode("\xF4\x90\x80\x80"), std::wstring(4, L'\xFFFD'));
    EXPECT_EQ(UTF8Decode("\xF4\x8F\xBF\xBF\xEF\xBF\xBF"), L"\U0010FFFF\xFFFF");
    EXPECT_EQ(AnsiUpperCase(std::string("\xC0\xAF"
                                        "a")),
              std::string("\xC0\xAF"
                          "A"));
    EXPECT_EQ(WideUpperCase(L".nef"), L".NEF");
    EXPECT_EQ(WideLowerCase(L"ÉTÉ"), L"été");
    EXPECT_TRUE(WideSameText(L"Ärger", L"äRGER"));
    EXPECT_LT(WideCompareText(L"a", L"B"), 0);
}

TEST(SysStrings, Comparisons) {
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    EXPECT_LT(CompareStr("ABC", "abc"), 0);
    EXPECT_TRUE(SameText("Settings", "SETTINGS"));
    EXPECT_FALSE(SameText("é", "É")); // ASCII folding only
    EXPECT_TRUE(AnsiSameText("é", "É"));
    EXPECT_EQ(AnsiCompareText("Straße", "STRASSE") != 0, true);
    EXPECT_LT(AnsiCompareText("a", "B"), 0);
    EXPECT_GT(AnsiCompareText("b", "A"), 0);
}

TEST(SysStrings, PosAndCopyCountFromOne) {
    EXPECT_EQ(Pos("lo", "hello"), 4);
    EXPECT_EQ(Pos("x", "hello"), 0);
    EXPECT_EQ(Pos("", "hello"), 0);
    EXPECT_EQ(PosEx("l", "hello", 4), 4);
    EXPECT_EQ(PosEx("l", "hello", 5), 0);
    EXPECT_EQ(PosEx("l", "hello", 9), 0);
    EXPECT_EQ(Copy("hello", 2, 3), "ell");
    EXPECT_EQ(Copy("hello", 0, 2), "he");
    EXPECT_EQ(Copy("hello", 4, 100), "lo");
    EXPECT_EQ(Copy("hello", 6, 1), "");
    EXPECT_EQ(Copy("hello", 2, -1), "");
    EXPECT_EQ(LastDelimiter("/.", "a/b.c"), 4);
    EXPECT_EQ(LastDelimiter("/", "abc"), 0);
}

TEST(SysStrings, QuotingAndReplacing) {
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
    EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
    EXPECT_EQ(AnsiDequotedStr("'a' b", '\''), "'a' b");
    EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
    std::string s = "\"ab\"\"c\"rest";
    const char* p = s.data();
    EXPECT_EQ(AnsiExtractQuotedStr(p, s.data() + s.size(), '"'), "ab\"c");
    EXPECT_EQ(std::string(p), "rest");
    EXPECT_EQ(StringReplace("aAa", "a", "b", rfReplaceAll | rfIgnoreCase), "bbb");
    EXPECT_EQ(StringReplace("aAa", "a", "b", rfReplaceAll), "bAb");
    EXPECT_EQ(StringReplace("aAa", "a", "xy", 0), "xyAa");
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
    EXPECT_EQ(StringReplace("Ärger ärger", "ä", "a", rfReplaceAll | rfIgnoreCase), "arger arger");
    // "ı" upper-cases to the shorter "I": the cut must still land on the right bytes.
    EXPECT_EQ(StringReplace("ıx-X", "x", "y", rfReplaceAll | rfIgnoreCase), "ıy-y");
}

TEST(SysStrings, OSErrorsCarryTheirCode) {
    try {
        RaiseLastOSError(2);
        FAIL();
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode, 2);
        EXPECT_NE(e.Message.find("Code: 2."), std::string::npos);
    }
    EXPECT_THROW(Abort(), EAbort);
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(SysRandom, SeededSequencesRepeatAndStayInRange) {
    RandSeed = 12345;
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random(7));
    RandSeed = 12345;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random(7), first[static_cast<size_t>(i)]);
    int seen[7] = {};
    for (int v : first) {
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
        ++seen[v];
    }
    for (int n : seen) EXPECT_GT(n, 0);
    EXPECT_EQ(Random(0), 0);
    for (int i = 0; i < 100; ++i) {
        double d = Random();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    RandSeed = 0;
    EXPECT_EQ(Random(), 1 / 4294967296.0); // the first step from 0 is c = 1
}

} // namespace
} // namespace tess
