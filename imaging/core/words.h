#pragma once
// The library's multilingual word table: the captions of its own dialogs in
// twenty languages, plus a row an application fills with its own words.

#include "imaging/core/constanttext.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tess {

enum TMsgLanguage : uint8_t {
    msSystem,
    msEnglish,
    msItalian,
    msGerman,
    msSpanish,
    msFrench,
    msPortuguese,
    msGreek,
    msRussian,
    msDutch,
    msSwedish,
    msPolish,
    msJapanese,
    msCzech,
    msFinnish,
    msFarsi,
    msChinese,
    msChineseTraditional,
    msDanish,
    msTurkish,
    msKorean,
    msUser,
};

inline constexpr int RDWordCount = 146;
inline constexpr int RDLanguageCount = msUser + 1;

// Word Index of language L at L * RDWordCount + Index; UTF-8. Row msSystem is
// never filled; row msUser is left for the application. Created on first use.
using TRDMessageTable = std::array<std::string, RDLanguageCount * RDWordCount>;
TRDMessageTable& RDMessageTable();

// Character set and preferred font of a language's script, as a dialog would
// pick them.
struct TRDLANGUAGECHARINFO {
    int32_t Charset;
    TRDFixedText<12> FontName;
};
extern const TRDLANGUAGECHARINFO RDLanguageCharInfo[RDLanguageCount];

// Stores Text (UTF-8) as word Index of Language. Out-of-range arguments are
// ignored.
void RDSetLanguageWord(TMsgLanguage Language, uint8_t Index, const std::string& Text);

// The word Index of Language; msSystem follows the system locale, an empty
// entry gives the English word, an index past the table gives "".
std::wstring RDGetLanguageWord(uint8_t Index, TMsgLanguage Language);
// The same word as UTF-8, for captions.
std::string RDGetLanguageWordUTF8(uint8_t Index, TMsgLanguage Language);

// The built-in text of a word for msEnglish .. msKorean; "" when that language
// has none (or the arguments are out of range).
std::string_view RDBuiltinWord(TMsgLanguage Language, int Index);

// Stores the built-in words of one language (msEnglish .. msKorean).
void RDFillLanguageWords(TMsgLanguage Language);
// Reads the system language and stores the built-in words of all twenty
// languages; called by the library's start-up.
void RDInitializeWords();
// Empties the whole table, msUser included; for the end of the process.
void RDFinalizeWords();

// Language identifiers as the table's system look-up knows them: primary
// language in the low 10 bits, sub-language in the upper 6 bits of 16.
constexpr uint16_t RDMakeLangId(uint16_t Primary, uint16_t Sub) { return static_cast<uint16_t>((Sub << 10) | Primary); }

// The language identifier of a POSIX locale name such as "de_DE.UTF-8",
// "zh_TW" or "sr_RS@latin"; 0 for "C", "POSIX", "" and unknown languages.
uint16_t RDLangIdFromLocaleName(std::string_view Name);
// The row a language identifier reads; English for 0 and languages without a row.
TMsgLanguage RDLanguageFromLangId(uint16_t LangId);
// The identifier of the locale messages follow, read from the environment now:
// LC_ALL, else LC_MESSAGES, else LANG (the first one set and not empty).
uint16_t RDReadSystemLangId();
// The identifier msSystem stands for: read once, at the library's start-up (or
// at the first look-up before it), and kept; a later change of the
// environment has no effect until it is set again.
uint16_t RDSystemLangId();
void RDSetSystemLangId(uint16_t LangId);
// What msSystem stands for.
TMsgLanguage RDSystemLanguage();

} // namespace tess
