#include "imaging/core/words.h"

#include "imaging/core/startcode.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <mutex>

namespace tess {

namespace {

// The start-up only marks the built-in rows as due; they are copied in at the
// first look at the table, so a program that never shows a word never builds
// its three thousand strings.
std::atomic<bool> gBuiltinDue{false};
std::atomic<bool> gTableMade{false};
std::mutex gBuiltinLock;

TRDMessageTable& Table() {
    static TRDMessageTable table;
    gTableMade.store(true, std::memory_order_relaxed);
    return table;
}

void StoreBuiltinWords(TRDMessageTable& Table) {
    for (int l = msEnglish; l <= msKorean; ++l)
        for (int i = 0; i < RDWordCount; ++i) {
            const std::string_view word = RDBuiltinWord(static_cast<TMsgLanguage>(l), i);
            if (!word.empty()) Table[l * RDWordCount + i] = word;
        }
}

} // namespace

TRDMessageTable& RDMessageTable() {
    TRDMessageTable& table = Table();
    if (gBuiltinDue.load(std::memory_order_acquire)) {
        std::lock_guard lock(gBuiltinLock);
        if (gBuiltinDue.load(std::memory_order_relaxed)) {
            StoreBuiltinWords(table);
            gBuiltinDue.store(false, std::memory_order_release);
        }
    }
    return table;
}

// Greek, Cyrillic and Arabic script need their own character sets; Farsi reads
// best in Tahoma.
constexpr TRDLANGUAGECHARINFO RDLanguageCharInfo[RDLanguageCount] = {
    {1, ""},         // msSystem
    {1, ""},         // msEnglish
    {1, ""},         // msItalian
    {1, ""},         // msGerman
    {1, ""},         // msSpanish
    {1, ""},         // msFrench
    {1, ""},         // msPortuguese
    {161, ""},       // msGreek
    {204, ""},       // msRussian
    {1, ""},         // msDutch
    {1, ""},         // msSwedish
    {1, ""},         // msPolish
    {1, ""},         // msJapanese
    {1, ""},         // msCzech
    {1, ""},         // msFinnish
    {178, "Tahoma"}, // msFarsi
    {1, ""},         // msChinese
    {1, ""},         // msChineseTraditional
    {1, ""},         // msDanish
    {1, ""},         // msTurkish
    {1, ""},         // msKorean
    {1, ""},         // msUser
};

namespace {

// Primary language identifiers of ISO 639 language codes.
struct LanguageCode {
    TRDFixedText<3> Code;
    uint16_t Primary;
};
constexpr LanguageCode kLanguageCodes[] = {
    {"af", 0x36}, {"ar", 0x01}, {"az", 0x2C}, {"be", 0x23}, {"bg", 0x02}, {"bs", 0x1A}, {"ca", 0x03}, {"cs", 0x05},
    {"da", 0x06}, {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"et", 0x25}, {"eu", 0x2D}, {"fa", 0x29},
    {"fi", 0x0B}, {"fo", 0x38}, {"fr", 0x0C}, {"he", 0x0D}, {"hi", 0x39}, {"hr", 0x1A}, {"hu", 0x0E}, {"hy", 0x2B},
    {"id", 0x21}, {"is", 0x0F}, {"it", 0x10}, {"iw", 0x0D}, {"ja", 0x11}, {"ka", 0x37}, {"kk", 0x3F}, {"ko", 0x12},
    {"lt", 0x27}, {"lv", 0x26}, {"mk", 0x2F}, {"ms", 0x3E}, {"nb", 0x14}, {"nl", 0x13}, {"nn", 0x14}, {"no", 0x14},
    {"pl", 0x15}, {"pt", 0x16}, {"rm", 0x17}, {"ro", 0x18}, {"ru", 0x19}, {"sk", 0x1B}, {"sl", 0x24}, {"sq", 0x1C},
    {"sr", 0x1A}, {"sv", 0x1D}, {"tg", 0x28}, {"th", 0x1E}, {"tr", 0x1F}, {"uk", 0x22}, {"ur", 0x20}, {"vi", 0x2A},
    {"zh", 0x04},
};

constexpr uint16_t kChinese = 0x04;

// Chinese sub-languages by territory: traditional (Taiwan), simplified (PRC),
// Hong Kong, Singapore, Macau.
struct Territory {
    TRDFixedText<3> Code;
    uint16_t Sub;
};
constexpr Territory kChineseTerritories[] = {
    {"TW", 1}, {"CN", 2}, {"HK", 3}, {"SG", 4}, {"MO", 5},
};

struct LanguageRow {
    uint16_t Primary;
    TMsgLanguage Row;
};
constexpr LanguageRow kLanguageRows[] = {
    {0x05, msCzech},   {0x06, msDanish},  {0x07, msGerman}, {0x08, msGreek},      {0x09, msEnglish},
    {0x0A, msSpanish}, {0x0B, msFinnish}, {0x0C, msFrench}, {0x10, msItalian},    {0x11, msJapanese},
    {0x12, msKorean},  {0x13, msDutch},   {0x15, msPolish}, {0x16, msPortuguese}, {0x19, msRussian},
    {0x1D, msSwedish}, {0x1F, msTurkish}, {0x29, msFarsi},
};

std::string_view StoredWord(uint8_t Index, TMsgLanguage Language) {
    if (Index >= RDWordCount) return {};
    if (Language == msSystem) Language = RDSystemLanguage();
    if (Language >= RDLanguageCount) Language = msEnglish;
    const TRDMessageTable& table = RDMessageTable();
    const std::string& word = table[Language * RDWordCount + Index];
    if (!word.empty()) return word;
    return table[msEnglish * RDWordCount + Index];
}

} // namespace

void RDSetLanguageWord(TMsgLanguage Language, uint8_t Index, const std::string& Text) {
    if (Language >= RDLanguageCount || Index >= RDWordCount) return;
    RDMessageTable()[Language * RDWordCount + Index] = Text;
}

std::wstring RDGetLanguageWord(uint8_t Index, TMsgLanguage Language) {
    // Every malformed byte reads as U+FFFD, so an application's own bytes can
    // never make the look-up fail.
    return UTF8Decode(StoredWord(Index, Language));
}

std::string RDGetLanguageWordUTF8(uint8_t Index, TMsgLanguage Language) {
    return std::string(StoredWord(Index, Language));
}

void RDFillLanguageWords(TMsgLanguage Language) {
    if (Language < msEnglish || Language > msKorean) return;
    for (int i = 0; i < RDWordCount; ++i) {
        const std::string_view word = RDBuiltinWord(Language, i);
        if (!word.empty()) RDSetLanguageWord(Language, static_cast<uint8_t>(i), std::string(word));
    }
}

RD_START_CODE void RDInitializeWords() {
    RDSetSystemLangId(RDReadSystemLangId());
    std::lock_guard lock(gBuiltinLock);
    gBuiltinDue.store(true, std::memory_order_release);
}

void RDFinalizeWords() {
    {
        std::lock_guard lock(gBuiltinLock);
        gBuiltinDue.store(false, std::memory_order_release);
    }
    if (!gTableMade.load(std::memory_order_relaxed)) return; // nothing to empty, nothing to build
    for (std::string& word : Table()) std::string().swap(word);
}

uint16_t RDLangIdFromLocaleName(std::string_view Name) {
    // language[_territory][.codeset][@modifier]
    const size_t langEnd = std::min(Name.find_first_of("_.@"), Name.size());
    const std::string lang = LowerCase(Name.substr(0, langEnd));

    std::string territory;
    if (langEnd < Name.size() && Name[langEnd] == '_') {
        const std::string_view rest = Name.substr(langEnd + 1);
        territory = UpperCase(rest.substr(0, std::min(rest.find_first_of(".@"), rest.size())));
    }

    const auto code = std::find_if(std::begin(kLanguageCodes), std::end(kLanguageCodes),
                                   [&](const LanguageCode& e) { return e.Code.View() == lang; });
    if (code == std::end(kLanguageCodes)) return 0;

    uint16_t sub = 1;
    if (code->Primary == kChinese) {
        sub = 0;
        for (const Territory& t : kChineseTerritories)
            if (t.Code.View() == territory) sub = t.Sub;
    }
    return RDMakeLangId(code->Primary, sub);
}

TMsgLanguage RDLanguageFromLangId(uint16_t LangId) {
    if (LangId == 0) LangId = RDMakeLangId(0x09, 1);
    const uint16_t primary = LangId & 0x3FF;
    const uint16_t sub = LangId >> 10;
    if (primary == kChinese) {
        if (sub == 1) return msChineseTraditional;
        if (sub == 2) return msChinese;
        return msEnglish;
    }
    for (const LanguageRow& r : kLanguageRows)
        if (r.Primary == primary) return r.Row;
    return msEnglish;
}

uint16_t RDReadSystemLangId() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) return RDLangIdFromLocaleName(value);
    }
    return 0;
}

namespace {

// The locale the program started under, read once: the environment is not
// safe to read while another thread may set it, and a look-up must not change
// language in the middle of a dialog. -1: not read yet.
std::atomic<int32_t> SystemLangId{-1};

} // namespace

void RDSetSystemLangId(uint16_t LangId) { SystemLangId.store(LangId); }

uint16_t RDSystemLangId() {
    int32_t id = SystemLangId.load();
    if (id < 0) {
        int32_t expected = -1;
        id = RDReadSystemLangId();
        if (!SystemLangId.compare_exchange_strong(expected, id)) id = expected;
    }
    return static_cast<uint16_t>(id);
}

TMsgLanguage RDSystemLanguage() { return RDLanguageFromLangId(RDSystemLangId()); }

} // namespace tess
