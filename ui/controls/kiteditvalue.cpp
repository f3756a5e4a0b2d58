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
    bool floatChars = std::all_of(S.begin(), S.end(), [](char c) {
        return IsDigit(c) || c == ',' || c == '-' || c == '.';
    });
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
