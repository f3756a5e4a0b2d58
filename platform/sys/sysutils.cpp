#include "platform/sys/sysutils.h"

#include "platform/sys/datetime.h"
#include "platform/sys/exception.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits>
#include <memory>
#include <stdio.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tess {

std::string ThousandSeparator = ",";
std::string CurrencyString = "$";

// ---- Text

namespace {
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

void EncodeUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Maps every character through Fn; bytes that are not valid UTF-8 pass unchanged.
template <class Fn>
std::string MapUtf8(std::string_view s, Fn fn) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        size_t start = i;
        char32_t cp = DecodeUtf8(s, i);
        if (i - start == 1 && cp >= 0x80) {
            out += s[start];
            continue;
        }
        EncodeUtf8(static_cast<char32_t>(fn(static_cast<wint_t>(cp))), out);
    }
    return out;
}

// towupper/towlower need a UTF-8 character type whatever the process locale is.
locale_t Utf8Locale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return l ? l : newlocale(LC_CTYPE_MASK, "C", nullptr);
    }();
    return loc;
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Upper-cases S into Out; false when a character's encoded length changes.
bool UpperSameLength(std::string_view s, std::string& out) {
    locale_t loc = Utf8Locale();
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        size_t start = i;
        char32_t cp = DecodeUtf8(s, i);
        if (i - start == 1 && cp >= 0x80) {
            out += s[start];
            continue;
        }
        size_t before = out.size();
        EncodeUtf8(static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), loc)), out);
        if (out.size() - before != i - start) return false;
    }
    return true;
}
} // namespace

// Overlong forms, surrogates and values beyond U+10FFFF are malformed: they would
// let one character be spelt several ways.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    int len = 0;
    char32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        min = 0x10000;
    }
    if (len == 0 || i + len > s.size()) {
        ++i;
        return c;
    }
    char32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return c;
    }
    i += len;
    return cp;
}

std::string AdjustLineBreaks(std::string_view S) {
    std::string r;
    r.reserve(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] == '\r' || S[i] == '\n') {
            if (S[i] == '\r' && i + 1 < S.size() && S[i + 1] == '\n') ++i;
            r += "\r\n";
        } else {
            r += S[i];
        }
    }
    return r;
}

std::string Trim(std::string_view S) {
    size_t b = 0, e = S.size();
    while (b < e && IsBlank(S[b])) ++b;
    while (e > b && IsBlank(S[e - 1])) --e;
    return std::string(S.substr(b, e - b));
}

std::string TrimLeft(std::string_view S) {
    size_t b = 0;
    while (b < S.size() && IsBlank(S[b])) ++b;
    return std::string(S.substr(b));
}

std::string TrimRight(std::string_view S) {
    size_t e = S.size();
    while (e > 0 && IsBlank(S[e - 1])) --e;
    return std::string(S.substr(0, e));
}

std::string UpperCase(std::string_view S) {
    std::string r(S);
    for (char& c : r) c = AsciiUpper(c);
    return r;
}

std::string LowerCase(std::string_view S) {
    std::string r(S);
    for (char& c : r) c = AsciiLower(c);
    return r;
}

std::string AnsiUpperCase(std::string_view S) {
    locale_t loc = Utf8Locale();
    return MapUtf8(S, [loc](wint_t c) { return towupper_l(c, loc); });
}

std::string AnsiLowerCase(std::string_view S) {
    locale_t loc = Utf8Locale();
    return MapUtf8(S, [loc](wint_t c) { return towlower_l(c, loc); });
}

int CompareStr(std::string_view S1, std::string_view S2) { return Sign(S1.compare(S2)); }

int CompareText(std::string_view S1, std::string_view S2) {
    size_t n = std::min(S1.size(), S2.size());
    for (size_t i = 0; i < n; ++i) {
        auto a = static_cast<unsigned char>(AsciiUpper(S1[i]));
        auto b = static_cast<unsigned char>(AsciiUpper(S2[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

int AnsiCompareStr(std::string_view S1, std::string_view S2) { return CompareStr(S1, S2); }

int AnsiCompareText(std::string_view S1, std::string_view S2) {
    // Compare code point by code point after folding, so "é" and "É" are equal
    // and the order stays that of the characters.
    locale_t loc = Utf8Locale();
    size_t i = 0, j = 0;
    while (i < S1.size() && j < S2.size()) {
        wint_t a = towlower_l(static_cast<wint_t>(DecodeUtf8(S1, i)), loc);
        wint_t b = towlower_l(static_cast<wint_t>(DecodeUtf8(S2, j)), loc);
        if (a != b) return a < b ? -1 : 1;
    }
    bool end1 = i >= S1.size(), end2 = j >= S2.size();
    return end1 && end2 ? 0 : end1 ? -1 : 1;
}

bool SameText(std::string_view S1, std::string_view S2) { return CompareText(S1, S2) == 0; }
bool AnsiSameText(std::string_view S1, std::string_view S2) { return AnsiCompareText(S1, S2) == 0; }
bool AnsiSameStr(std::string_view S1, std::string_view S2) { return S1 == S2; }

int Pos(std::string_view Substr, std::string_view S) { return PosEx(Substr, S, 1); }

int PosEx(std::string_view Substr, std::string_view S, int Offset) {
    if (Substr.empty() || Offset < 1 || static_cast<size_t>(Offset) > S.size()) return 0;
    size_t p = S.find(Substr, static_cast<size_t>(Offset - 1));
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string Copy(std::string_view S, int Index, int Count) {
    if (Index < 1) Index = 1;
    if (Count <= 0 || static_cast<size_t>(Index) > S.size()) return {};
    return std::string(S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count)));
}

int LastDelimiter(std::string_view Delimiters, std::string_view S) {
    size_t p = S.find_last_of(Delimiters);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          unsigned Flags) {
    if (OldPattern.empty()) return std::string(S);
    std::string hay(S), needle(OldPattern);
    if (Flags & rfIgnoreCase) {
        // Matches are cut from S by the offsets found in the folded copy, so the
        // folding must keep every character's length; ASCII folding always does.
        if (!UpperSameLength(S, hay) || !UpperSameLength(OldPattern, needle)) {
            hay = UpperCase(S);
            needle = UpperCase(OldPattern);
        }
    }
    std::string out;
    size_t from = 0;
    while (true) {
        size_t p = hay.find(needle, from);
        if (p == std::string::npos) break;
        out.append(S.substr(from, p - from));
        out.append(NewPattern);
        from = p + needle.size();
        if (!(Flags & rfReplaceAll)) break;
    }
    out.append(S.substr(from));
    return out;
}

std::string QuotedStr(std::string_view S) { return AnsiQuotedStr(S, '\''); }

std::string AnsiQuotedStr(std::string_view S, char Quote) {
    std::string r(1, Quote);
    for (char c : S) {
        r += c;
        if (c == Quote) r += c;
    }
    r += Quote;
    return r;
}

std::string AnsiExtractQuotedStr(const char*& P, const char* End, char Quote) {
    if (P >= End || *P != Quote) return {};
    std::string r;
    ++P;
    while (P < End) {
        if (*P == Quote) {
            ++P;
            if (P < End && *P == Quote) {
                r += Quote;
                ++P;
                continue;
            }
            return r;
        }
        r += *P++;
    }
    return r;
}

std::string AnsiDequotedStr(std::string_view S, char Quote) {
    if (S.size() < 2 || S.front() != Quote) return std::string(S);
    const char* p = S.data();
    const char* end = S.data() + S.size();
    std::string r = AnsiExtractQuotedStr(p, end, Quote);
    // Only a string that is exactly one quoted item is dequoted.
    return p == end && S.back() == Quote ? r : std::string(S);
}

std::string UTF8Encode(std::wstring_view S) {
    std::string out;
    out.reserve(S.size());
    for (wchar_t c : S) {
        auto cp = static_cast<char32_t>(c);
        // Surrogates and values beyond Unicode have no UTF-8 form.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
        EncodeUtf8(cp, out);
    }
    return out;
}

std::wstring UTF8Decode(std::string_view S) {
    std::wstring out;
    out.reserve(S.size());
    size_t i = 0;
    while (i < S.size()) {
        size_t start = i;
        char32_t cp = DecodeUtf8(S, i);
        if (i - start == 1 && cp >= 0x80) cp = 0xFFFD;
        out += static_cast<wchar_t>(cp);
    }
    return out;
}

std::u16string UTF8ToUTF16(std::string_view S) {
    std::u16string out;
    for (wchar_t c : UTF8Decode(S)) {
        auto cp = uint32_t(c);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::wstring WideUpperCase(std::wstring_view S) {
    locale_t loc = Utf8Locale();
    std::wstring r(S);
    for (wchar_t& c : r) c = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), loc));
    return r;
}

std::wstring WideLowerCase(std::wstring_view S) {
    locale_t loc = Utf8Locale();
    std::wstring r(S);
    for (wchar_t& c : r) c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), loc));
    return r;
}

int WideCompareText(std::wstring_view S1, std::wstring_view S2) {
    locale_t loc = Utf8Locale();
    size_t n = std::min(S1.size(), S2.size());
    for (size_t i = 0; i < n; ++i) {
        wint_t a = towlower_l(static_cast<wint_t>(S1[i]), loc);
        wint_t b = towlower_l(static_cast<wint_t>(S2[i]), loc);
        if (a != b) return a < b ? -1 : 1;
    }
    return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

bool WideSameText(std::wstring_view S1, std::wstring_view S2) { return WideCompareText(S1, S2) == 0; }

// ---- Numbers to text

namespace {

// A decimal form of a value: 0.Digits x 10^Exponent; Digits has no trailing zeros.
struct TFloatRec {
    int Exponent = 0;
    bool Negative = false;
    std::string Digits;
};

// Rounds |Value| to at most Precision significant digits and, when Decimals >= 0, to
// at most Decimals digits after the point, halves away from zero on the decimal
// digits (17 significant digits are exact enough to stand for a double).
TFloatRec FloatToDecimal(double Value, int Precision, int Decimals) {
    TFloatRec r;
    r.Negative = std::signbit(Value);
    if (Value == 0) return r;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.16e", std::fabs(Value));
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exp10 = std::atoi(p + 1);
    r.Exponent = exp10 + 1;
    int keep = std::min<int>(Precision, static_cast<int>(digits.size()));
    if (Decimals >= 0) keep = std::min(keep, r.Exponent + Decimals);
    if (keep < 0) {
        r.Exponent = 0;
        return r;
    }
    bool up = static_cast<size_t>(keep) < digits.size() && digits[keep] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            if (digits.empty()) digits = "1";
            ++r.Exponent;
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) r.Exponent = 0;
    r.Digits = digits;
    return r;
}

std::string ExponentText(int Exp, bool ForceSign, int MinDigits) {
    std::string s = "E";
    if (Exp < 0) s += '-';
    else if (ForceSign) s += '+';
    std::string d = std::to_string(std::abs(Exp));
    if (static_cast<int>(d.size()) < MinDigits) d.insert(0, static_cast<size_t>(MinDigits) - d.size(), '0');
    return s + d;
}

// Digits of the integer part and of Decimals fraction digits of R.
void SplitFixed(const TFloatRec& R, int Decimals, std::string& Int, std::string& Frac) {
    const std::string& d = R.Digits;
    Int.clear();
    Frac.clear();
    for (int i = 0; i < R.Exponent; ++i) Int += i < static_cast<int>(d.size()) ? d[i] : '0';
    if (Int.empty()) Int = "0";
    for (int i = 0; i < Decimals; ++i) {
        int k = R.Exponent + i;
        Frac += k >= 0 && k < static_cast<int>(d.size()) ? d[k] : '0';
    }
}

std::string Group(const std::string& Int) {
    if (ThousandSeparator.empty()) return Int;
    std::string r;
    int n = static_cast<int>(Int.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) r += ThousandSeparator;
        r += Int[i];
    }
    return r;
}

std::string GeneralText(const TFloatRec& R, int Precision, int Digits) {
    if (R.Digits.empty()) return "0";
    std::string s = R.Negative ? "-" : "";
    const std::string& d = R.Digits;
    int n = static_cast<int>(d.size());
    if (R.Exponent > Precision || R.Exponent < -4) {
        s += d[0];
        if (n > 1) s += DecimalSeparator + d.substr(1);
        return s + ExponentText(R.Exponent - 1, false, Digits);
    }
    if (R.Exponent <= 0) {
        s += '0';
        s += DecimalSeparator;
        s.append(static_cast<size_t>(-R.Exponent), '0');
        return s + d;
    }
    for (int i = 0; i < R.Exponent; ++i) s += i < n ? d[i] : '0';
    if (n > R.Exponent) s += DecimalSeparator + d.substr(static_cast<size_t>(R.Exponent));
    return s;
}

std::string CurrencyText(bool Negative, const std::string& Num) {
    static constexpr const char* kPositive[] = {"$1", "1$", "$ 1", "1 $"};
    static constexpr const char* kNegative[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                                                "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    const char* pattern =
        Negative ? kNegative[std::clamp(NegCurrFormat, 0, 15)] : kPositive[std::clamp(CurrencyFormat, 0, 3)];
    std::string r;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '$') r += CurrencyString;
        else if (*p == '1') r += Num;
        else r += *p;
    }
    return r;
}
} // namespace

std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
    Precision = std::clamp(Precision, 1, 18);
    switch (Format) {
    case ffGeneral: return GeneralText(FloatToDecimal(Value, Precision, -1), Precision, std::clamp(Digits, 0, 4));
    case ffExponent: {
        TFloatRec r = FloatToDecimal(Value, Precision, -1);
        std::string s = r.Negative && !r.Digits.empty() ? "-" : "";
        std::string d = r.Digits;
        d.resize(static_cast<size_t>(Precision), '0');
        s += d[0];
        if (Precision > 1) s += DecimalSeparator + d.substr(1);
        return s + ExponentText(r.Digits.empty() ? 0 : r.Exponent - 1, true, std::clamp(Digits, 0, 4));
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        Digits = std::clamp(Digits, 0, 18);
        TFloatRec r = FloatToDecimal(Value, Precision, Digits);
        // More integer digits than the precision holds: scientific, as the class library does.
        if (r.Exponent > Precision) return GeneralText(FloatToDecimal(Value, Precision, -1), Precision, 0);
        std::string ip, fp;
        SplitFixed(r, Digits, ip, fp);
        if (Format != ffFixed) ip = Group(ip);
        std::string num = fp.empty() ? ip : ip + DecimalSeparator + fp;
        bool negative = r.Negative && !r.Digits.empty();
        if (Format == ffCurrency) return CurrencyText(negative, num);
        return negative ? "-" + num : num;
    }
    }
    return {};
}

std::string FloatToStr(double Value) { return FloatToStrF(Value, ffGeneral, 15, 0); }

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

namespace {
std::string Hex(uint64_t v, int Digits) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
    std::string s = buf;
    if (static_cast<int>(s.size()) < Digits) s.insert(0, static_cast<size_t>(std::min(Digits, 32)) - s.size(), '0');
    return s;
}
} // namespace

std::string IntToHex(int32_t Value, int Digits) { return Hex(static_cast<uint32_t>(Value), Digits); }
std::string IntToHex(int64_t Value, int Digits) { return Hex(static_cast<uint64_t>(Value), Digits); }
std::string IntToHex(uint32_t Value, int Digits) { return Hex(Value, Digits); }
std::string IntToHex(uint64_t Value, int Digits) { return Hex(Value, Digits); }

// ---- Text to numbers

namespace {
// Parses an integer the way the class library's Val does; false on any fault or
// when the value is outside [Min, Max] (hexadecimal may use the full unsigned width).
bool ParseInt(std::string_view S, int64_t Min, int64_t Max, uint64_t HexMax, int64_t& Out) {
    size_t i = 0;
    while (i < S.size() && S[i] == ' ') ++i;
    bool neg = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) neg = S[i++] == '-';
    bool hex = false;
    if (i < S.size() && S[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= S.size()) return false;
    uint64_t v = 0;
    const char* b = S.data() + i;
    const char* e = S.data() + S.size();
    auto res = std::from_chars(b, e, v, hex ? 16 : 10);
    if (res.ec != std::errc() || res.ptr != e) return false;
    if (hex) {
        if (v > HexMax) return false;
        // Hexadecimal text names the bit pattern: $FFFFFFFF is -1 for a 32-bit integer.
        int64_t sv = HexMax == 0xFFFFFFFFull ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v)))
                                             : static_cast<int64_t>(v);
        Out = neg ? -sv : sv;
        return true;
    }
    if (neg) {
        if (v > static_cast<uint64_t>(-(Min + 1)) + 1) return false;
        Out = v == 0 ? 0 : -static_cast<int64_t>(v - 1) - 1;
    } else {
        if (v > static_cast<uint64_t>(Max)) return false;
        Out = static_cast<int64_t>(v);
    }
    return true;
}

[[noreturn]] void BadInteger(std::string_view S) {
    throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
}
} // namespace

bool TryStrToInt(std::string_view S, int32_t& Value) {
    int64_t v;
    if (!ParseInt(S, INT32_MIN, INT32_MAX, 0xFFFFFFFFull, v)) return false;
    Value = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(std::string_view S) {
    int32_t v;
    if (!TryStrToInt(S, v)) BadInteger(S);
    return v;
}

int32_t StrToIntDef(std::string_view S, int32_t Default) {
    int32_t v;
    return TryStrToInt(S, v) ? v : Default;
}

bool TryStrToInt64(std::string_view S, int64_t& Value) { return ParseInt(S, INT64_MIN, INT64_MAX, UINT64_MAX, Value); }

int64_t StrToInt64(std::string_view S) {
    int64_t v;
    if (!TryStrToInt64(S, v)) BadInteger(S);
    return v;
}

int64_t StrToInt64Def(std::string_view S, int64_t Default) {
    int64_t v;
    return TryStrToInt64(S, v) ? v : Default;
}

bool TryStrToFloat(std::string_view S, double& Value) {
    std::string t = Trim(S);
    // Rewrite to the C form: only the locale's separator is a decimal point.
    std::string c;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) c += t[i++];
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        char ch = t[i];
        if (ch >= '0' && ch <= '9') {
            digits = true;
            c += ch;
        } else if (ch == DecimalSeparator && !point) {
            point = true;
            c += '.';
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        c += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) c += t[i++];
        bool expDigits = false;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            c += t[i];
            expDigits = true;
        }
        if (!expDigits) return false;
    }
    if (i != t.size()) return false;
    const char* b = c.data();
    if (*b == '+') ++b;
    double v = 0;
    auto res = std::from_chars(b, c.data() + c.size(), v);
    if (res.ec != std::errc() || res.ptr != c.data() + c.size()) return false;
    Value = v;
    return true;
}

double StrToFloat(std::string_view S) {
    double v;
    if (!TryStrToFloat(S, v)) throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
    return v;
}

double StrToFloatDef(std::string_view S, double Default) {
    double v;
    return TryStrToFloat(S, v) ? v : Default;
}

namespace {
void CheckIntRange(double X) {
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (std::isnan(X) || X >= 9223372036854775808.0 || X < -9223372036854775808.0)
        throw EInvalidOp("Invalid floating point operation");
}
} // namespace

int64_t Round(double X) {
    double r = std::nearbyint(X); // the default rounding mode takes halves to even
    CheckIntRange(r);
    return static_cast<int64_t>(r);
}

int64_t Trunc(double X) {
    double r = std::trunc(X);
    CheckIntRange(r);
    return static_cast<int64_t>(r);
}

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) {
    if (Denominator == 0) return -1;
    int64_t p = static_cast<int64_t>(Number) * Numerator;
    int64_t q = p / Denominator;
    int64_t rem = p % Denominator;
    // Round half away from zero.
    if (rem != 0 && 2 * (rem < 0 ? -rem : rem) >= (Denominator < 0 ? -static_cast<int64_t>(Denominator) : Denominator))
        q += ((p < 0) != (Denominator < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int32_t>(q);
}

namespace {
uint32_t NextRandom() {
    RandSeed = RandSeed * 134775813u + 1u;
    return RandSeed;
}
} // namespace

void Randomize() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    RandSeed = static_cast<uint32_t>(ts.tv_sec) * 1000003u ^ static_cast<uint32_t>(ts.tv_nsec);
}

int32_t Random(int32_t Range) {
    uint32_t r = NextRandom();
    if (Range <= 0) return 0;
    return static_cast<int32_t>((static_cast<uint64_t>(r) * static_cast<uint32_t>(Range)) >> 32);
}

double Random() { return NextRandom() / 4294967296.0; }

void Abort() { throw EAbort("Operation aborted"); }

std::string SysErrorMessage(int ErrorCode) {
    char buf[256];
    return strerror_r(ErrorCode, buf, sizeof buf);
}

void RaiseLastOSError() { RaiseLastOSError(errno); }

void RaiseLastOSError(int ErrorCode) {
    if (ErrorCode != 0)
        throw EOSError("System Error.  Code: " + std::to_string(ErrorCode) + ".\n" + SysErrorMessage(ErrorCode),
                       ErrorCode);
    throw EOSError("A call to an OS function failed", 0);
}

// ---- Format

namespace {
[[noreturn]] void FormatError(std::string_view Fmt) {
    throw EConvertError("Format '" + std::string(Fmt) + "' invalid or incompatible with argument");
}

[[noreturn]] void NoArgument(std::string_view Fmt) {
    throw EConvertError("No argument for format '" + std::string(Fmt) + "'");
}
} // namespace

std::string FormatArgs(std::string_view Fmt, std::span<const TVarRec> Args) {
    std::string out;
    size_t argIndex = 0;
    size_t i = 0;
    const size_t n = Fmt.size();
    auto next = [&]() -> const TVarRec& {
        if (argIndex >= Args.size()) NoArgument(Fmt);
        return Args[argIndex++];
    };
    // A number in the format specifier, or "*" taking an integer argument; -1 when absent.
    auto number = [&]() -> int {
        if (i < n && Fmt[i] == '*') {
            ++i;
            const TVarRec& a = next();
            if (a.Kind != TVarRec::vtInteger && a.Kind != TVarRec::vtInt64) FormatError(Fmt);
            return static_cast<int>(a.VInteger);
        }
        if (i >= n || Fmt[i] < '0' || Fmt[i] > '9') return -1;
        int v = 0;
        while (i < n && Fmt[i] >= '0' && Fmt[i] <= '9') {
            v = std::min(v * 10 + (Fmt[i] - '0'), 1 << 20);
            ++i;
        }
        return v;
    };

    while (i < n) {
        char c = Fmt[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i >= n) FormatError(Fmt);
        if (Fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        int width = number();
        if (i < n && Fmt[i] == ':') {
            ++i;
            if (width < 0) width = 0;
            argIndex = static_cast<size_t>(width);
            width = number();
        }
        bool left = false;
        if (i < n && Fmt[i] == '-') {
            left = true;
            ++i;
            width = number();
        }
        if (width < 0 && i < n && Fmt[i] >= '0' && Fmt[i] <= '9') width = number();
        int prec = -1;
        if (i < n && Fmt[i] == '.') {
            ++i;
            prec = number();
            if (prec < 0) prec = 0;
        }
        if (i >= n) FormatError(Fmt);
        char type = AsciiLower(Fmt[i++]);
        const TVarRec& a = next();
        bool isInt = a.Kind == TVarRec::vtInteger || a.Kind == TVarRec::vtInt64;
        std::string s;
        switch (type) {
        case 'd':
        case 'u': {
            if (!isInt) FormatError(Fmt);
            bool neg = false;
            uint64_t mag;
            if (type == 'u') {
                mag = a.Kind == TVarRec::vtInteger ? static_cast<uint32_t>(a.VInteger)
                                                   : static_cast<uint64_t>(a.VInteger);
            } else {
                neg = a.VInteger < 0;
                mag = neg ? 0 - static_cast<uint64_t>(a.VInteger) : static_cast<uint64_t>(a.VInteger);
            }
            s = std::to_string(mag);
            if (prec > static_cast<int>(s.size())) s.insert(0, static_cast<size_t>(prec) - s.size(), '0');
            if (neg) s.insert(0, 1, '-');
            break;
        }
        case 'x': {
            if (!isInt) FormatError(Fmt);
            uint64_t v =
                a.Kind == TVarRec::vtInteger ? static_cast<uint32_t>(a.VInteger) : static_cast<uint64_t>(a.VInteger);
            s = Hex(v, prec);
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            if (a.Kind != TVarRec::vtExtended) FormatError(Fmt);
            double v = a.VExtended;
            switch (type) {
            case 'e': s = FloatToStrF(v, ffExponent, prec < 0 ? 15 : prec, 3); break;
            case 'f': s = FloatToStrF(v, ffFixed, 18, prec < 0 ? 2 : prec); break;
            case 'g': s = FloatToStrF(v, ffGeneral, prec < 0 ? 15 : prec, 3); break;
            case 'n': s = FloatToStrF(v, ffNumber, 18, prec < 0 ? 2 : prec); break;
            default: s = FloatToStrF(v, ffCurrency, 18, prec < 0 ? CurrencyDecimals : prec); break;
            }
            break;
        }
        case 'p': {
            if (a.Kind != TVarRec::vtPointer) FormatError(Fmt);
            s = Hex(reinterpret_cast<uintptr_t>(a.VPointer), 2 * static_cast<int>(sizeof(void*)));
            break;
        }
        case 's': {
            if (a.Kind == TVarRec::vtString) s = std::string(a.VString);
            else if (a.Kind == TVarRec::vtChar) s = std::string(1, static_cast<char>(a.VInteger));
            else FormatError(Fmt);
            if (prec >= 0 && static_cast<size_t>(prec) < s.size()) s.resize(static_cast<size_t>(prec));
            break;
        }
        default: FormatError(Fmt);
        }
        if (width > static_cast<int>(s.size())) {
            size_t pad = static_cast<size_t>(width) - s.size();
            if (left) s.append(pad, ' ');
            else s.insert(0, pad, ' ');
        }
        out += s;
    }
    return out;
}

// ---- Files and folders

namespace {
bool StatOk(const std::string& name, struct stat& st) { return !name.empty() && ::stat(name.c_str(), &st) == 0; }

} // namespace

// The class library's texts for the I/O errors it names; others are numbered.
void RaiseInOutError(int err) {
    int code;
    std::string text;
    switch (err) {
    case ENOENT:
        code = 2;
        text = "File not found";
        break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        code = 3;
        text = "Invalid filename";
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        code = 5;
        text = "File access denied";
        break;
    case EMFILE:
    case ENFILE:
        code = 4;
        text = "Too many open files";
        break;
    case ENOSPC:
    case EDQUOT:
        code = 101;
        text = "Disk full";
        break;
    case EEXIST:
        code = 183;
        text = "I/O error 183";
        break;
    default:
        code = err;
        text = "I/O error " + std::to_string(err);
        break;
    }
    throw EInOutError(text, code);
}

namespace {
// Folder calls: a missing part of the path is a bad name, not a missing file.
[[noreturn]] void RaiseInOut(int err) { RaiseInOutError(err == ENOENT ? ENOTDIR : err); }
} // namespace

bool FileExists(const std::string& FileName) {
    struct stat st;
    return StatOk(FileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& Directory) {
    struct stat st;
    return StatOk(Directory, st) && S_ISDIR(st.st_mode);
}

bool IsRunnableProgram(const std::string& Path) {
    struct stat st;
    return !Path.empty() && StatOk(Path, st) && S_ISREG(st.st_mode) && ::access(Path.c_str(), X_OK) == 0;
}

std::string FindProgramOnPath(const std::string& Name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        size_t p = rest.find(':');
        std::string dir(rest.substr(0, p));
        if (!dir.empty()) {
            std::string candidate = IncludeTrailingPathDelimiter(dir) + Name;
            if (IsRunnableProgram(candidate)) return candidate;
        }
        if (p == std::string_view::npos) return {};
        rest.remove_prefix(p + 1);
    }
}

bool CreateDir(const std::string& Dir) { return !Dir.empty() && ::mkdir(Dir.c_str(), 0777) == 0; }

bool RemoveDir(const std::string& Dir) { return !Dir.empty() && ::rmdir(Dir.c_str()) == 0; }

void MkDir(const std::string& Dir) {
    if (Dir.empty()) RaiseInOut(ENOENT);
    if (::mkdir(Dir.c_str(), 0777) != 0) RaiseInOut(errno);
}

bool ForceDirectories(const std::string& Dir) {
    if (Dir.empty()) throw EInOutError("Unable to create directory", 3);
    std::string d = ExcludeTrailingPathDelimiter(ExpandFileName(Dir));
    if (DirectoryExists(d)) return true;
    std::string parent = ExtractFileDir(d);
    if (parent.empty() || parent == d) return false;
    if (!ForceDirectories(parent)) return false;
    // Another process may create it between the test and the call.
    return CreateDir(d) || DirectoryExists(d);
}

bool DeleteFile(const std::string& FileName) {
    struct stat st;
    if (FileName.empty() || ::lstat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(FileName.c_str()) == 0;
}

bool RenameFile(const std::string& OldName, const std::string& NewName) {
    if (OldName.empty() || NewName.empty()) return false;
    if (::renameat2(AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace flag: test, then move.
    struct stat st;
    if (::lstat(NewName.c_str(), &st) == 0) return false;
    return ::rename(OldName.c_str(), NewName.c_str()) == 0;
}

std::string GetCurrentDir() {
    std::unique_ptr<char, void (*)(void*)> p(::getcwd(nullptr, 0), std::free);
    return p ? std::string(p.get()) : std::string();
}

bool SetCurrentDir(const std::string& Dir) { return !Dir.empty() && ::chdir(Dir.c_str()) == 0; }

void ChDir(const std::string& Dir) {
    if (Dir.empty()) RaiseInOut(ENOENT);
    if (::chdir(Dir.c_str()) != 0) RaiseInOut(errno);
}

std::string ExtractFilePath(std::string_view FileName) {
    size_t p = FileName.rfind('/');
    return p == std::string_view::npos ? std::string() : std::string(FileName.substr(0, p + 1));
}

std::string ExtractFileDir(std::string_view FileName) {
    size_t p = FileName.rfind('/');
    if (p == std::string_view::npos) return {};
    if (p == 0) return "/";
    return std::string(FileName.substr(0, p));
}

std::string ExtractFileName(std::string_view FileName) {
    size_t p = FileName.rfind('/');
    return std::string(p == std::string_view::npos ? FileName : FileName.substr(p + 1));
}

std::string ExtractFileExt(std::string_view FileName) {
    size_t p = FileName.find_last_of("./");
    if (p == std::string_view::npos || FileName[p] != '.') return {};
    return std::string(FileName.substr(p));
}

std::string ChangeFileExt(std::string_view FileName, std::string_view Extension) {
    size_t p = FileName.find_last_of("./");
    size_t cut = p == std::string_view::npos || FileName[p] != '.' ? FileName.size() : p;
    return std::string(FileName.substr(0, cut)) + std::string(Extension);
}

std::string ExpandFileName(std::string_view FileName) {
    if (FileName.empty()) return {};
    std::string full = FileName.front() == '/' ? std::string(FileName)
                                               : IncludeTrailingPathDelimiter(GetCurrentDir()) + std::string(FileName);
    std::vector<std::string_view> parts;
    std::string_view rest = full;
    while (!rest.empty()) {
        size_t p = rest.find('/');
        std::string_view part = rest.substr(0, p);
        rest = p == std::string_view::npos ? std::string_view() : rest.substr(p + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string r;
    for (auto part : parts) {
        r += '/';
        r += part;
    }
    if (r.empty()) r = "/";
    // A name that ended with a separator keeps it: it names a folder.
    if (full.back() == '/' && r != "/") r += '/';
    return r;
}

std::string IncludeTrailingPathDelimiter(std::string_view S) {
    std::string r(S);
    if (r.empty() || r.back() != '/') r += '/';
    return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view S) {
    std::string r(S);
    if (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

namespace {
int AttrOf(const std::string& path, std::string_view name, const struct stat& st, bool isLink) {
    int a = 0;
    if (S_ISDIR(st.st_mode)) a |= faDirectory;
    if (!name.empty() && name.front() == '.' && name != "." && name != "..") a |= faHidden;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) a |= faSysFile;
    if (::access(path.c_str(), W_OK) != 0) a |= faReadOnly;
    if (isLink) a |= faSymLink;
    if (a == 0 || a == faSymLink) a |= faArchive;
    return a;
}

double StatTime(const struct stat& st) {
    struct tm lt;
    time_t t = st.st_mtim.tv_sec;
    localtime_r(&t, &lt);
    return EncodeDate(static_cast<uint16_t>(lt.tm_year + 1900), static_cast<uint16_t>(lt.tm_mon + 1),
                      static_cast<uint16_t>(lt.tm_mday)) +
           EncodeTime(static_cast<uint16_t>(lt.tm_hour), static_cast<uint16_t>(lt.tm_min),
                      static_cast<uint16_t>(std::min(lt.tm_sec, 59)),
                      static_cast<uint16_t>(st.st_mtim.tv_nsec / 1000000));
}

struct FindState {
    std::string Folder; // with trailing separator, "" for the current folder
    int Exclude = 0;
    std::vector<std::string> Names;
    size_t Next = 0;
};

// Fills F from the next matching entry; 18 ("no more files") when none is left.
int FindMatching(TSearchRec& F) {
    auto* st = static_cast<FindState*>(F.FindHandle);
    while (st->Next < st->Names.size()) {
        const std::string& name = st->Names[st->Next++];
        std::string path = (st->Folder.empty() ? std::string("./") : st->Folder) + name;
        struct stat lst, s;
        if (::lstat(path.c_str(), &lst) != 0) continue;
        bool link = S_ISLNK(lst.st_mode);
        if (!link || ::stat(path.c_str(), &s) != 0) s = lst;
        int attr = AttrOf(path, name, s, link);
        if (attr & st->Exclude) continue;
        F.Name = name;
        F.Attr = attr;
        F.Size = S_ISDIR(s.st_mode) ? 0 : static_cast<int64_t>(s.st_size);
        F.TimeStamp = StatTime(s);
        F.Time = DateTimeToFileDate(F.TimeStamp);
        return 0;
    }
    return 18;
}
} // namespace

int FileGetAttr(const std::string& FileName) {
    struct stat lst, s;
    if (FileName.empty() || ::lstat(FileName.c_str(), &lst) != 0) return -1;
    bool link = S_ISLNK(lst.st_mode);
    if (!link || ::stat(FileName.c_str(), &s) != 0) s = lst;
    return AttrOf(FileName, ExtractFileName(ExcludeTrailingPathDelimiter(FileName)), s, link);
}

bool FileAge(const std::string& FileName, double& FileDateTime) {
    struct stat st;
    if (!StatOk(FileName, st)) return false;
    FileDateTime = StatTime(st);
    return true;
}

int FileAge(const std::string& FileName) {
    double dt;
    if (!FileAge(FileName, dt) || DirectoryExists(FileName)) return -1;
    return DateTimeToFileDate(dt);
}

int DateTimeToFileDate(double DateTime) {
    uint16_t y, m, d, h, n, s, ms;
    DecodeDate(DateTime, y, m, d);
    DecodeTime(DateTime, h, n, s, ms);
    if (y < 1980 || y > 2107) return 0;
    uint32_t date = static_cast<uint32_t>(((y - 1980) << 9) | (m << 5) | d);
    uint32_t time = static_cast<uint32_t>((h << 11) | (n << 5) | (s / 2));
    return static_cast<int>((date << 16) | time);
}

double FileDateToDateTime(int FileDate) {
    auto v = static_cast<uint32_t>(FileDate);
    uint32_t date = v >> 16, time = v & 0xFFFF;
    return EncodeDate(static_cast<uint16_t>((date >> 9) + 1980), static_cast<uint16_t>((date >> 5) & 15),
                      static_cast<uint16_t>(date & 31)) +
           EncodeTime(static_cast<uint16_t>(time >> 11), static_cast<uint16_t>((time >> 5) & 63),
                      static_cast<uint16_t>((time & 31) * 2), 0);
}

bool MatchesMask(std::string_view FileName, std::string_view Mask) {
    std::string m(Mask);
    // "*.*" names every file, also those without a dot.
    if (m == "*.*") m = "*";
    // A mask ending in "." matches names without an extension.
    if (m.size() > 1 && m.back() == '.') {
        if (FileName.find('.') != std::string_view::npos) return false;
        m.pop_back();
    }
    // Only "*" and "?" are wildcards; brackets and backslashes match themselves.
    std::string pattern;
    for (char c : m) {
        if (c == '[' || c == '\\' || c == ']') pattern += '\\';
        pattern += c;
    }
    std::string name(FileName);
    return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

int FindFirst(const std::string& Path, int Attr, TSearchRec& F) {
    F.FindHandle = nullptr;
    auto state = std::make_unique<FindState>();
    state->Folder = ExtractFilePath(Path);
    std::string mask = ExtractFileName(Path);
    if (mask.empty()) return 2;
    state->Exclude = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    F.ExcludeAttr = state->Exclude;
    DIR* dir = ::opendir(state->Folder.empty() ? "." : state->Folder.c_str());
    if (dir == nullptr) return 3;
    while (dirent* e = ::readdir(dir))
        if (MatchesMask(e->d_name, mask)) state->Names.emplace_back(e->d_name);
    ::closedir(dir);
    // Folders list in name order here, whatever order the file system keeps.
    std::sort(state->Names.begin(), state->Names.end());
    F.FindHandle = state.release();
    int r = FindMatching(F);
    if (r != 0) {
        FindClose(F);
        return 2;
    }
    return 0;
}

int FindNext(TSearchRec& F) {
    if (F.FindHandle == nullptr) return 18;
    return FindMatching(F);
}

void FindClose(TSearchRec& F) {
    delete static_cast<FindState*>(F.FindHandle);
    F.FindHandle = nullptr;
}

} // namespace tess
