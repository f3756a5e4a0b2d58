#include "ui/controls/kiteditvalue.h"

#include "platform/sys/sysutils.h"

#include <algorithm>

namespace tess::kitedit {

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsHexDigit(char C) { return IsDigit(C) || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f'); }

// Grouping is valid when no separator leads and fewer than three digits never
// stand between two of them.
bool ThousandsWellPlaced(std::string_view S) {
    const std::string& t = ThousandSeparator;
    if (t.empty()) return true;
    size_t prev = std::string_view::npos;
    for (size_t p = S.find(t); p != std::string_view::npos; p = S.find(t, p + t.size())) {
        if (p == 0) return false;
        if (prev != std::string_view::npos && p - (prev + t.size()) < 3) return false;
        prev = p;
    }
    return true;
}

} // namespace

TNumberKind ClassifyNumber(std::string_view S) {
    if (S.empty()) return TNumberKind::nkOther;
    if (std::count(S.begin(), S.end(), '-') > 1 || std::count(S.begin(), S.end(), DecimalSeparator) > 1)
        return TNumberKind::nkOther;
    if (std::all_of(S.begin(), S.end(), [](char c) { return c == '-' || IsDigit(c); })) return TNumberKind::nkInteger;
    bool floatChars =
        std::all_of(S.begin(), S.end(), [](char c) { return IsDigit(c) || c == ',' || c == '-' || c == '.'; });
    if (floatChars && ThousandsWellPlaced(S)) return TNumberKind::nkFloat;
    if (std::all_of(S.begin(), S.end(), [](char c) { return c == '-' || IsHexDigit(c); })) return TNumberKind::nkHex;
    return TNumberKind::nkOther;
}

std::string StripThousands(std::string_view S) {
    if (ThousandSeparator.empty()) return std::string(S);
    return StringReplace(S, ThousandSeparator, "", rfReplaceAll);
}

double TextToNumber(std::string_view S) {
    double v = 0;
    if (!TryStrToFloat(StripThousands(S), v)) return 0;
    return v;
}

std::string FormatFixed(double Value, int Decimals) {
    return Format("%." + std::to_string(std::max(Decimals, 0)) + "f", Value);
}

std::string FormatGrouped(double Value, int Decimals) {
    return Format("%." + std::to_string(std::max(Decimals, 0)) + "n", Value);
}

std::string FormatShortest(double Value) { return Format("%g", Value); }

bool NeedsTextFormat(std::string_view S) {
    std::string t = StripThousands(S);
    int significant = 0;
    bool leading = true;
    for (char c : t) {
        if (!IsDigit(c)) continue;
        if (leading && c == '0') continue;
        leading = false;
        ++significant;
    }
    return significant > 15;
}

std::string GroupDigits(const std::string& Digits, const std::string& Separator) {
    std::string out;
    out.reserve(Digits.size() + Digits.size() / 3 * Separator.size());
    for (size_t i = 0; i < Digits.size(); ++i) {
        if (i > 0 && (Digits.size() - i) % 3 == 0) out += Separator;
        out += Digits[i];
    }
    return out;
}

std::string FormatNumberText(std::string_view S, int Decimals, bool Grouped) {
    std::string t = StripThousands(S);
    std::string sign;
    if (!t.empty() && t[0] == '-') sign = "-", t.erase(0, 1);
    std::string whole = t, fraction;
    if (size_t d = t.find(DecimalSeparator); d != std::string::npos) whole = t.substr(0, d), fraction = t.substr(d + 1);
    auto digitsOnly = [](std::string& X) {
        X.erase(std::remove_if(X.begin(), X.end(), [](char c) { return !IsDigit(c); }), X.end());
    };
    digitsOnly(whole);
    digitsOnly(fraction);
    Decimals = std::max(Decimals, 0);
    bool carry = fraction.size() > size_t(Decimals) && fraction[size_t(Decimals)] >= '5';
    fraction.resize(size_t(Decimals), '0');
    std::string all = whole + fraction;
    for (size_t i = all.size(); carry && i-- > 0;) {
        if (all[i] == '9') {
            all[i] = '0';
        } else {
            ++all[i];
            carry = false;
        }
    }
    if (carry) all.insert(all.begin(), '1');
    whole = all.substr(0, all.size() - fraction.size());
    fraction = all.substr(whole.size());
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    if (Grouped) whole = GroupDigits(whole, ThousandSeparator);
    if (whole == "0" && fraction.find_first_not_of('0') == std::string::npos) sign.clear();
    return sign + whole + (Decimals > 0 ? std::string(1, DecimalSeparator) + fraction : std::string());
}

std::string MixedCase(std::string_view S) {
    static constexpr std::string_view Separators = " \"$&'()*,-./:[\\]";
    std::string out;
    out.reserve(S.size());
    bool upNext = true;
    const size_t n = S.size();
    for (size_t i = 0; i < n; ++i) {
        char c = S[i];
        if (Separators.find(c) != std::string_view::npos) {
            upNext = true;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            if (upNext) c = char(c & ~0x20);
            else c = char(c | 0x20);
            upNext = false;
        }
        out += c;
        if (out == "Mc" || out == "Mac") upNext = true;
        if (i >= 2 && out.size() >= 3 && out.compare(out.size() - 3, 3, " Mc") == 0 && out.find(" Mc") == i - 2)
            upNext = true;
        if (i + 3 >= n) {
            auto endsWith = [&out](std::string_view T) {
                return out.size() >= T.size() && out.compare(out.size() - T.size(), T.size(), T) == 0;
            };
            if (endsWith(" I") || endsWith(" II")) upNext = true;
        }
    }
    return out;
}

double HexTextValue(std::string_view S) {
    double v = 0;
    for (char c : S) {
        int d = 0;
        if (IsDigit(c)) d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        v = v * 16 + d;
    }
    return v;
}

} // namespace tess::kitedit
