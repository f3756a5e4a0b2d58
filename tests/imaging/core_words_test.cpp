#include "imaging/core/defaults.h"
#include "imaging/core/words.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tess {

// Shows languages as numbers in failure messages.
static void PrintTo(TMsgLanguage l, std::ostream* os) { *os << int(l); }

namespace {

// Strict UTF-8 check, written independently of the look-up's decoder.
bool IsValidUTF8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = s[i];
        int len;
        if (b < 0x80) len = 1;
        else if (b >= 0xC2 && b <= 0xDF) len = 2;
        else if (b >= 0xE0 && b <= 0xEF) len = 3;
        else if (b >= 0xF0 && b <= 0xF4) len = 4;
        else return false;
        if (i + len > s.size()) return false;
        for (int k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        const unsigned char b1 = len > 1 ? s[i + 1] : 0;
        if (b == 0xE0 && b1 < 0xA0) return false;  // overlong
        if (b == 0xED && b1 >= 0xA0) return false; // surrogate
        if (b == 0xF0 && b1 < 0x90) return false;  // overlong
        if (b == 0xF4 && b1 >= 0x90) return false; // past U+10FFFF
        i += len;
    }
    return true;
}

class Words : public ::testing::Test {
protected:
    void SetUp() override {
        RDFinalizeWords();
        RDInitializeWords();
    }
};

// Sets one environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(WordTable, EveryRowHoldsValidWordsInEachSlot) {
    for (int l = msEnglish; l <= msKorean; ++l) {
        const auto lang = static_cast<TMsgLanguage>(l);
        int stored = 0, differing = 0;
        for (int i = 0; i < RDWordCount; ++i) {
            const std::string_view w = RDBuiltinWord(lang, i);
            SCOPED_TRACE(testing::Message() << "language " << l << " word " << i);
            EXPECT_TRUE(IsValidUTF8(w));
            if (w.empty()) continue;
            ++stored;
            EXPECT_NE(w.front(), ' ');
            EXPECT_NE(w.back(), ' ');
            if (w != RDBuiltinWord(msEnglish, i)) ++differing;
        }
        // Only Polish lacks a word (123).
        EXPECT_EQ(stored, lang == msPolish ? RDWordCount - 1 : RDWordCount) << "language " << l;
        if (lang != msEnglish) {
            EXPECT_GT(differing, 100) << "language " << l << " is mostly English";
        }
    }
    EXPECT_TRUE(RDBuiltinWord(msPolish, 123).empty());
    EXPECT_TRUE(RDBuiltinWord(msSystem, 0).empty());
    EXPECT_TRUE(RDBuiltinWord(msUser, 0).empty());
    EXPECT_TRUE(RDBuiltinWord(msEnglish, RDWordCount).empty());
}

TEST(WordTable, FirstWordOfEachLanguage) {
    const struct {
        TMsgLanguage lang;
        const char* word;
    } cases[] = {
        {msEnglish, "Preview"},      {msItalian, "Anteprima"},       {msGerman, "Vorschau"},
        {msSpanish, "Vista Previa"}, {msFrench, "Prévisualisation"}, {msPortuguese, "Visualizar"},
        {msGreek, "Προεπισκόπηση"},  {msRussian, "Просмотр"},        {msDutch, "Voorbeeld"},
        {msSwedish, "Granska"},      {msPolish, "Podgląd"},          {msJapanese, "プレビュー"},
        {msCzech, "Náhled"},         {msFinnish, "Esikatselu"},      {msFarsi, "پيش نمايش"},
        {msChinese, "预览"},         {msChineseTraditional, "預覽"}, {msDanish, "Visning"},
        {msTurkish, "Önizleme"},     {msKorean, "미리보기"},
    };
    for (const auto& c : cases) EXPECT_EQ(RDBuiltinWord(c.lang, 0), c.word) << int(c.lang);
}

TEST(WordTable, EnglishKeyList) {
    const struct {
        int index;
        const char* word;
    } cases[] = {
        {0, "Preview"},
        {6, "Copy Result to Original"},
        {11, "Value"},
        {37, "Parameters Preview"},
        {55, "of"},
        {56, "Horiz. Position (inch)"},
        {103, "Value"},
        {109, "Location/size"},
        {123, "Rate"},
        {125, "Video for Windows"},
        {128, "Automatically updates your preview with the changes you have selected"},
        {144, "KB"},
        {145, "Fit"},
    };
    for (const auto& c : cases) EXPECT_EQ(RDBuiltinWord(msEnglish, c.index), c.word) << c.index;
}

TEST_F(Words, LookUpReturnsWideText) {
    EXPECT_EQ(RDGetLanguageWord(37, msEnglish), L"Parameters Preview");
    EXPECT_EQ(RDGetLanguageWord(0, msGreek), L"Προεπισκόπηση");
    EXPECT_EQ(RDGetLanguageWord(0, msKorean), L"미리보기");
    EXPECT_EQ(RDGetLanguageWordUTF8(0, msRussian), "Просмотр");
    // Every stored word decodes without a replacement character.
    for (int l = msEnglish; l <= msKorean; ++l)
        for (int i = 0; i < RDWordCount; ++i)
            EXPECT_EQ(RDGetLanguageWord(static_cast<uint8_t>(i), static_cast<TMsgLanguage>(l)).find(L'\uFFFD'),
                      std::wstring::npos);
}

TEST_F(Words, MissingOrEmptyWordFallsBackToEnglish) {
    EXPECT_TRUE(RDMessageTable()[msPolish * RDWordCount + 123].empty());
    EXPECT_EQ(RDGetLanguageWord(123, msPolish), L"Rate");

    RDSetLanguageWord(msGerman, 5, "");
    EXPECT_EQ(RDGetLanguageWord(5, msGerman), L"Lock preview");
    EXPECT_EQ(RDGetLanguageWord(6, msGerman), L"Ergebnis ins Original kopieren");
}

TEST_F(Words, UserRowStartsEmptyAndHoldsTheApplicationsWords) {
    EXPECT_EQ(RDGetLanguageWord(0, msUser), L"Preview");
    RDSetLanguageWord(msUser, 0, "Vista");
    EXPECT_EQ(RDGetLanguageWord(0, msUser), L"Vista");
    EXPECT_EQ(RDGetLanguageWord(1, msUser), L"Original");
    RDSetLanguageWord(msUser, 0, "");
    EXPECT_EQ(RDGetLanguageWord(0, msUser), L"Preview");

    // A later refill of the built-in rows leaves the user's words alone.
    RDSetLanguageWord(msUser, 3, "Ja");
    RDInitializeWords();
    EXPECT_EQ(RDGetLanguageWord(3, msUser), L"Ja");
}

TEST_F(Words, IndexPastTheTableIsRejected) {
    const std::string before = RDMessageTable()[msEnglish * RDWordCount + 200 - RDWordCount];
    RDSetLanguageWord(msSystem, 200, "overrun");
    RDSetLanguageWord(static_cast<TMsgLanguage>(RDLanguageCount), 0, "overrun");
    EXPECT_EQ(RDMessageTable()[msEnglish * RDWordCount + 200 - RDWordCount], before);
    EXPECT_EQ(RDGetLanguageWord(146, msEnglish), L"");
    EXPECT_EQ(RDGetLanguageWord(255, msKorean), L"");
    // An unknown language value reads as English.
    EXPECT_EQ(RDGetLanguageWord(0, static_cast<TMsgLanguage>(200)), L"Preview");
}

TEST_F(Words, BadBytesFromTheApplicationDecodeAsReplacement) {
    RDSetLanguageWord(msUser, 7, std::string("A\xC3(B\xE2\x82", 6));
    EXPECT_EQ(RDGetLanguageWord(7, msUser), L"A\uFFFD(B\uFFFD\uFFFD");
    RDSetLanguageWord(msUser, 8, "\xED\xA0\x80\xC0\xAF"); // surrogate, overlong
    EXPECT_EQ(RDGetLanguageWord(8, msUser), std::wstring(5, L'\uFFFD'));
}

TEST_F(Words, FinalizeEmptiesEveryRow) {
    RDSetLanguageWord(msUser, 0, "Mine");
    RDFinalizeWords();
    EXPECT_EQ(RDGetLanguageWord(0, msUser), L"");
    EXPECT_EQ(RDGetLanguageWord(0, msEnglish), L"");
    RDInitializeWords();
    EXPECT_EQ(RDGetLanguageWord(0, msUser), L"Preview");
}

// The built-in rows arrive at the first look at the table, whichever thread
// looks first, and a word stored before that look is not overwritten by them.
TEST_F(Words, BuiltinRowsArriveAtTheFirstLookFromAnyThread) {
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] { seen[t] = RDGetLanguageWordUTF8(0, t % 2 ? msGerman : msEnglish); });
    for (std::thread& t : threads) t.join();
    for (size_t t = 0; t < seen.size(); ++t)
        EXPECT_EQ(seen[t], std::string(RDBuiltinWord(t % 2 ? msGerman : msEnglish, 0)));

    RDFinalizeWords();
    RDInitializeWords();
    RDSetLanguageWord(msGerman, 0, "Vorschau, eigene");
    EXPECT_EQ(RDGetLanguageWordUTF8(0, msGerman), "Vorschau, eigene");
    EXPECT_EQ(RDGetLanguageWordUTF8(1, msGerman), std::string(RDBuiltinWord(msGerman, 1)));
}

TEST(WordLocale, LocaleNamesMapToRows) {
    const struct {
        const char* locale;
        TMsgLanguage row;
    } cases[] = {
        {"de_DE.UTF-8", msGerman},
        {"de_AT", msGerman},
        {"en_GB.UTF-8", msEnglish},
        {"it_IT.UTF-8", msItalian},
        {"es_MX.UTF-8", msSpanish},
        {"fr_CA.UTF-8", msFrench},
        {"pt_BR.UTF-8", msPortuguese},
        {"el_GR.UTF-8", msGreek},
        {"ru_RU.KOI8-R", msRussian},
        {"nl_BE.UTF-8@euro", msDutch},
        {"sv_FI", msSwedish},
        {"pl_PL.UTF-8", msPolish},
        {"ja_JP.eucJP", msJapanese},
        {"cs_CZ.UTF-8", msCzech},
        {"fi_FI@euro", msFinnish},
        {"fa_IR.UTF-8", msFarsi},
        {"zh_CN.UTF-8", msChinese},
        {"zh_TW.UTF-8", msChineseTraditional},
        {"zh_HK.UTF-8", msEnglish}, // sub-language 3: no row of its own
        {"zh_SG", msEnglish},
        {"zh", msEnglish},
        {"da_DK.UTF-8", msDanish},
        {"tr_TR.UTF-8", msTurkish},
        {"ko_KR.UTF-8", msKorean},
        {"DE_de", msGerman},
        {"hu_HU.UTF-8", msEnglish}, // a language without a row
        {"sr_RS@latin", msEnglish},
        {"C", msEnglish},
        {"C.UTF-8", msEnglish},
        {"POSIX", msEnglish},
        {"", msEnglish},
        {"xx_YY", msEnglish},
    };
    for (const auto& c : cases) EXPECT_EQ(RDLanguageFromLangId(RDLangIdFromLocaleName(c.locale)), c.row) << c.locale;
}

TEST(WordLocale, LanguageIdentifiers) {
    EXPECT_EQ(RDLangIdFromLocaleName("zh_TW"), RDMakeLangId(4, 1));
    EXPECT_EQ(RDLangIdFromLocaleName("zh_CN.GB18030"), RDMakeLangId(4, 2));
    EXPECT_EQ(RDLangIdFromLocaleName("hu_HU"), RDMakeLangId(14, 1));
    EXPECT_EQ(RDLangIdFromLocaleName("C"), 0);

    EXPECT_EQ(RDLanguageFromLangId(0), msEnglish);
    EXPECT_EQ(RDLanguageFromLangId(RDMakeLangId(4, 1)), msChineseTraditional);
    EXPECT_EQ(RDLanguageFromLangId(RDMakeLangId(4, 2)), msChinese);
    EXPECT_EQ(RDLanguageFromLangId(RDMakeLangId(4, 3)), msEnglish);
    EXPECT_EQ(RDLanguageFromLangId(RDMakeLangId(41, 1)), msFarsi);
    EXPECT_EQ(RDLanguageFromLangId(RDMakeLangId(14, 1)), msEnglish);
    // The sub-language only matters for Chinese.
    EXPECT_EQ(RDLanguageFromLangId(RDMakeLangId(7, 5)), msGerman);
}

// The language msSystem stands for once the library has started under the
// environment as it is now.
TMsgLanguage StartedUnder() {
    RDInitializeWords();
    return RDSystemLanguage();
}

TEST_F(Words, SystemLanguageFollowsTheMessagesLocale) {
    EnvVar all("LC_ALL", nullptr);
    EnvVar messages("LC_MESSAGES", nullptr);
    EnvVar lang("LANG", "ru_RU.UTF-8");
    EXPECT_EQ(StartedUnder(), msRussian);
    EXPECT_EQ(RDGetLanguageWord(0, msSystem), L"Просмотр");
    {
        EnvVar m("LC_MESSAGES", "zh_TW.UTF-8");
        EXPECT_EQ(StartedUnder(), msChineseTraditional);
        EXPECT_EQ(RDGetLanguageWord(0, msSystem), L"預覽");
        EnvVar a("LC_ALL", "zh_CN.UTF-8");
        EXPECT_EQ(StartedUnder(), msChinese);
        EXPECT_EQ(RDGetLanguageWord(0, msSystem), L"预览");
        EnvVar a2("LC_ALL", ""); // empty means unset
        EXPECT_EQ(StartedUnder(), msChineseTraditional);
    }
    {
        EnvVar p("LANG", "pl_PL.UTF-8");
        EXPECT_EQ(StartedUnder(), msPolish);
        EXPECT_EQ(RDGetLanguageWord(123, msSystem), L"Rate");
        EnvVar h("LANG", "hu_HU.UTF-8");
        EXPECT_EQ(StartedUnder(), msEnglish);
        EXPECT_EQ(RDGetLanguageWord(0, msSystem), L"Preview");
    }
    EnvVar none("LANG", nullptr);
    EXPECT_EQ(RDReadSystemLangId(), 0);
    EXPECT_EQ(StartedUnder(), msEnglish);
}

TEST_F(Words, SystemLanguageIsReadOnceAtStartUp) {
    EnvVar all("LC_ALL", nullptr);
    EnvVar messages("LC_MESSAGES", nullptr);
    EnvVar lang("LANG", "de_DE.UTF-8");
    RDInitializeWords();
    // A locale changed while the program runs has no effect on look-ups.
    EnvVar later("LC_ALL", "fr_FR.UTF-8");
    EXPECT_EQ(RDReadSystemLangId(), RDMakeLangId(0x0C, 1));
    EXPECT_EQ(RDSystemLangId(), RDMakeLangId(0x07, 1));
    EXPECT_EQ(RDSystemLanguage(), msGerman);
    EXPECT_EQ(RDGetLanguageWord(0, msSystem), L"Vorschau");
    // Setting it is the one way to change it.
    RDSetSystemLangId(RDMakeLangId(0x19, 1));
    EXPECT_EQ(RDGetLanguageWord(0, msSystem), L"Просмотр");
    RDInitializeWords();
    EXPECT_EQ(RDGetLanguageWord(0, msSystem), L"Prévisualisation");
}

TEST(WordCharInfo, ScriptsWithTheirOwnCharacterSet) {
    for (int l = 0; l < RDLanguageCount; ++l) {
        const TRDLANGUAGECHARINFO& info = RDLanguageCharInfo[l];
        switch (l) {
        case msGreek: EXPECT_EQ(info.Charset, 161); break;
        case msRussian: EXPECT_EQ(info.Charset, 204); break;
        case msFarsi: EXPECT_EQ(info.Charset, 178); break;
        default: EXPECT_EQ(info.Charset, 1) << l;
        }
        EXPECT_STREQ(info.FontName, l == msFarsi ? "Tahoma" : "") << l;
    }
}

TEST(LibraryDefaults, StartHookSetsTheDefaults) {
    RDGrayWeights = {30, 59, 11};
    RDDialogsBackground = rdbNoise;
    RDDefsInitialize();
    EXPECT_EQ(RDGrayWeights.Red, 21);
    EXPECT_EQ(RDGrayWeights.Green, 71);
    EXPECT_EQ(RDGrayWeights.Blue, 8);
    EXPECT_EQ(RDGrayWeights.Red + RDGrayWeights.Green + RDGrayWeights.Blue, 100);
    EXPECT_EQ(RDDialogsBackground, rdbNone);
    RDDefsFinalize();
    EXPECT_EQ(RDGrayWeights.Green, 71);
    EXPECT_STREQ(RDLibraryVersion, "3.0.3");
}

} // namespace
} // namespace tess
