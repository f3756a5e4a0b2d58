#include "platform/sys/datetime.h"
#include "platform/sys/exception.h"
#include "platform/sys/inifiles.h"
#include "platform/sys/lists.h"
#include "platform/sys/sysutils.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

// Short strings over an alphabet rich in the characters the parsers care about.
std::string Garbage(uint32_t seed, size_t len) {
    static const char kAlphabet[] = "%-.*:0123456789dsxfgnmpue \"',=\r\n\t[];#$/\\Ee+AMP\xC3\xA9\x00";
    auto bytes = test::PatternBytes(len, seed);
    std::string s;
    for (uint8_t b : bytes) s += kAlphabet[b % (sizeof kAlphabet - 1)];
    return s;
}

// Random text through every parser: each either answers or raises its own
// error; none crashes, hangs or raises anything else.
TEST(SysBadInput, ParsersSurviveGarbage) {
    test::TempDir t;
    TIniFile ini(t / "g.ini");
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        std::string g = Garbage(seed, seed % 40);
        try {
            Format(g, 1, "s", 2.5);
        } catch (const EConvertError&) {
        }
        double d;
        int32_t i;
        TDateTime dt;
        TryStrToFloat(g, d);
        TryStrToInt(g, i);
        TryStrToDate(g, dt);
        TryStrToTime(g, dt);
        TryStrToDateTime(g, dt);
        FormatDateTime(g, 41204.5);
        TStringList l;
        l.SetCommaText(g);
        TStringList back;
        back.SetCommaText(l.GetCommaText());
        EXPECT_EQ(back.GetText(), l.GetText()) << seed;
        l.SetText(g);
        test::WriteFile(t / "g.ini", g);
        ini.ReadString(g, g, "");
        ini.WriteString("S", "K", g);
        EXPECT_EQ(ini.ReadString("S", "K", "\n").find_first_of("\r\n"), std::string::npos) << seed;
        ExpandFileName(g);
        MatchesMask(g, g);
    }
}

} // namespace
} // namespace tess
