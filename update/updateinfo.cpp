#include "update/updateinfo.h"

#include <cctype>
#include <climits>
#include <cstdint>

#include "platform/shell/shellopen.h"

namespace tess {
namespace {

char Lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

std::string LowerCase(std::string s) {
    for (char& c : s) c = Lower(c);
    return s;
}

// Position of Key in Text without regard to ASCII letter case.
size_t FindText(const std::string& Text, const std::string& Key) {
    if (Key.empty() || Key.size() > Text.size()) return std::string::npos;
    for (size_t i = 0; i + Key.size() <= Text.size(); ++i) {
        size_t k = 0;
        while (k < Key.size() && Lower(Text[i + k]) == Lower(Key[k])) ++k;
        if (k == Key.size()) return i;
    }
    return std::string::npos;
}

bool StartsWithText(const std::string& Text, const std::string& Prefix) {
    return Text.size() >= Prefix.size() && LowerCase(Text.substr(0, Prefix.size())) == Prefix;
}

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string TwoDigits(const std::string& s) { return s.size() == 1 ? "0" + s : s; }

constexpr int kDaysInMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

// The characters an address may hold unencoded (RFC 3986): unreserved,
// reserved and the percent sign. Blanks, quotes and controls are not among them.
constexpr const char* kAddressCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                           "-._~:/?#[]@!$&'()*+,;=%";
constexpr const char* kWebSchemes[] = {"http://", "https://"};

bool Fail(std::string* Reason, const std::string& Text) {
    if (Reason) *Reason = Text;
    return false;
}

} // namespace

TSplitURL SplitURL(const std::string& URL) {
    TSplitURL r;
    std::string rest = URL;
    if (StartsWithText(rest, "http://")) {
        r.Scheme = "http";
        rest = rest.substr(7);
    } else if (StartsWithText(rest, "https://")) {
        r.Scheme = "https";
        rest = rest.substr(8);
    } else {
        r.Scheme = "http";
    }
    size_t slash = rest.find('/');
    if (slash == std::string::npos) {
        r.Path = rest;
    } else {
        r.Host = rest.substr(0, slash);
        r.Path = rest.substr(slash);
    }
    return r;
}

std::string GetInfoValue(const std::string& Key, const std::string& Text, char Terminator) {
    size_t at = FindText(Text, Key);
    if (at == std::string::npos) return {};
    size_t start = at + Key.size();
    if (Terminator != '\r') {
        size_t end = Text.find(Terminator, start);
        return end == std::string::npos ? std::string() : Text.substr(start, end - start);
    }
    size_t cr = Text.find('\r', start), lf = Text.find('\n', start);
    if (lf == std::string::npos) return {}; // a CR alone, or no line end at all
    size_t end = (cr == std::string::npos || lf < cr) ? lf : cr;
    return Text.substr(start, end - start);
}

bool IsInfoMessageUnclosed(const std::string& Text) {
    const size_t at = FindText(Text, kInfoMessage);
    return at != std::string::npos && Text.find(']', at) == std::string::npos;
}

std::string DateToSortable(const std::string& Date) {
    size_t first = Date.find('/');
    if (first == std::string::npos) return {};
    size_t second = Date.find('/', first + 1);
    if (second == std::string::npos) return {};
    std::string month = Date.substr(0, first), day = Date.substr(first + 1, second - first - 1),
                year = Date.substr(second + 1);
    // Text comparison orders dates only when every part is a number of fixed width.
    if (!AllDigits(month) || !AllDigits(day) || !AllDigits(year)) return {};
    if (month.size() > 2 || day.size() > 2 || year.size() != 4) return {};
    int m = std::stoi(month), d = std::stoi(day), y = std::stoi(year);
    if (m < 1 || m > 12 || d < 1 || d > kDaysInMonth[m - 1]) return {};
    if (m == 2 && d == 29 && !IsLeapYear(y)) return {};
    return year + TwoDigits(month) + TwoDigits(day);
}

bool IsNewerVersion(TAUVersionControl Control, const std::string& InfoText, const std::string& VersionNumber,
                    const std::string& VersionDate) {
    // The information file names the current release: any other version, an
    // older or an empty one too, is one to move to.
    if (Control == byNumber) return GetInfoValue(kInfoVersion, InfoText, '\r') != VersionNumber;
    std::string offered = DateToSortable(GetInfoValue(kInfoDate, InfoText, '\r'));
    std::string running = DateToSortable(VersionDate);
    if (offered.empty() || running.empty()) return false;
    return offered > running;
}

int StrToIntDef(const std::string& Text, int Default) {
    size_t i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) negative = Text[i++] == '-';
    std::string digits = Text.substr(i);
    if (!AllDigits(digits) || digits.size() > 10) return Default;
    int64_t v = std::stoll(digits);
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return Default;
    return int(v);
}

std::string DownloadFileName(const std::string& URL) {
    std::string s = URL.substr(0, URL.find_first_of("?#"));
    size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    s.erase(0, std::min(s.find_first_not_of("-."), s.size()));
    return s.empty() ? "download" : s;
}

std::string GetAssociatedProgram(const std::string& Extension) {
    if (Extension.empty() || Extension == ".") return {};
    std::string type = MimeTypeOf("file" + Extension);
    if (type == "application/octet-stream") return {};
    return GetDefaultProgram(type);
}

bool IsWebAddress(const std::string& Address, std::string* Reason) {
    size_t host = 0;
    for (const char* scheme : kWebSchemes)
        if (StartsWithText(Address, scheme)) host = std::string(scheme).size();
    if (host == 0) return Fail(Reason, "Not an http or https address: \"" + Address + "\"");
    if (host == Address.size() || Address[host] == '/')
        return Fail(Reason, "No host in the address \"" + Address + "\"");
    size_t bad = Address.find_first_not_of(kAddressCharacters);
    if (bad != std::string::npos)
        return Fail(Reason, "The address \"" + Address + "\" holds a character no address may hold (code " +
                                std::to_string(static_cast<unsigned char>(Address[bad])) + ")");
    return true;
}

bool OpenURL(const std::string& Address, bool UseHtmlProgram) {
    if (!IsWebAddress(Address)) return false;
    if (UseHtmlProgram) {
        std::string program = GetAssociatedProgram(".html");
        if (!program.empty() && ShellExecuteProgram(program, {Address})) return true;
    }
    return ShellOpen(Address);
}

} // namespace tess
