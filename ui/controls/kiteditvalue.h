#pragma once
// The value rules of the typed edits: how a text is classified as a number,
// how it converts, the formats the edit writes and the mixed-case rewrite.
// Every rule reads the class library's DecimalSeparator and ThousandSeparator
// at the time of the call, so a test (or a locale change) can set them.
// Nothing here raises: a text that does not convert reads as 0.

#include <string>
#include <string_view>

namespace tess::kitedit {

enum class TNumberKind { nkInteger, nkFloat, nkHex, nkOther };

// Integer: digits and "-" only. Float: digits, ",", "-", "." with the locale's
// thousand separators at least three digits apart and not in front. Hex: "-",
// digits, A-F, a-f. More than one "-" or decimal separator: other.
TNumberKind ClassifyNumber(std::string_view S);
inline bool IsIntegerOrFloat(std::string_view S) {
    TNumberKind k = ClassifyNumber(S);
    return k == TNumberKind::nkInteger || k == TNumberKind::nkFloat;
}

// Thousand separators removed, then the locale's float conversion; 0 when the
// rest does not convert.
double TextToNumber(std::string_view S);
// The text with every thousand separator taken out.
std::string StripThousands(std::string_view S);

// "%.nf", "%.nn" (grouped) and "%g" through the class library's Format.
std::string FormatFixed(double Value, int Decimals);
std::string FormatGrouped(double Value, int Decimals);
std::string FormatShortest(double Value);

// True when the number text has more significant digits than a double holds
// exactly (15); such texts are formatted as text so that no digit changes.
bool NeedsTextFormat(std::string_view S);
// The number text with Decimals decimals (rounded half up, or padded) and,
// with Grouped, thousand separators; the integer digits are kept as they are.
std::string FormatNumberText(std::string_view S, int Decimals, bool Grouped);
// Integer digits with the thousand separator between groups of three.
std::string GroupDigits(const std::string& Digits, const std::string& Separator);

// Each word's first letter upper case, the rest lower (ASCII letters), with
// the "Mc", "Mac" and roman-numeral ("III") exceptions.
std::string MixedCase(std::string_view S);

// Hexadecimal digits of a text (any other character counts as 0), weights
// 1, 16, 256 ... from the right.
double HexTextValue(std::string_view S);

} // namespace tess::kitedit
