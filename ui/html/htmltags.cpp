// The tag language's string routines, colour names and entities.

#include "ui/html/htmltags.h"

#include "platform/sys/sysutils.h"

#include <algorithm>
#include <climits>

namespace tess {
namespace {

char Up(char C) { return (C >= 'a' && C <= 'z') ? char(C - 32) : C; }

// Position (0-based) of Sub in S from From, without regard to ASCII case.
size_t IFind(std::string_view S, std::string_view Sub, size_t From = 0) {
    if (Sub.empty()) return From <= S.size() ? From : std::string_view::npos;
    auto it = std::search(S.begin() + std::min(From, S.size()), S.end(), Sub.begin(), Sub.end(),
                          [](char A, char B) { return Up(A) == Up(B); });
    return it == S.end() ? std::string_view::npos : size_t(it - S.begin());
}

struct TNamedColor {
    std::string_view Name;
    TColor Value;
};
constexpr TNamedColor kColorNames[] = {
    {"clred", 0x0000FF},
    {"clblack", 0x000000},
    {"clblue", 0xFF0000},
    {"clgreen", 0x008000},
    {"claqua", 0xFFFF00},
    {"clyellow", 0x00FFFF},
    {"clfuchsia", 0xFF00FF},
    {"clwhite", 0xFFFFFF},
    {"cllime", 0x00FF00},
    {"clsilver", 0xC0C0C0},
    {"clgray", 0x808080},
    {"clolive", 0x008080},
    {"clnavy", 0x800000},
    {"clpurple", 0x800080},
    {"clteal", 0x808000},
    {"clmaroon", 0x000080},
    {"clbackground", clBackground},
    {"clactivecaption", clActiveCaption},
    {"clinactivecaption", clInactiveCaption},
    {"clmenu", clMenu},
    {"clwindow", clWindow},
    {"clwindowframe", clWindowFrame},
    {"clmenutext", clMenuText},
    {"clwindowtext", clWindowText},
    {"clcaptiontext", clCaptionText},
    {"clactiveborder", clActiveBorder},
    {"clinactiveborder", clInactiveBorder},
    {"clappworkspace", clAppWorkSpace},
    {"clhighlight", clHighlight},
    {"clhighlighttext", clHighlightText},
    {"clbtnface", clBtnFace},
    {"clbtnshadow", clBtnShadow},
    {"clgraytext", clGrayText},
    {"clbtntext", clBtnText},
    {"clinactivecaptiontext", clInactiveCaptionText},
    {"clbtnhighlight", clBtnHighlight},
    {"cl3ddkshadow", cl3DDkShadow},
    {"cl3dlight", cl3DLight},
    {"clinfotext", clInfoText},
    {"clinfobk", clInfoBk},
};

struct TEntity {
    std::string_view Name;
    std::string_view Text;
};
// The whole-text entities, in the order each round tries them.
constexpr TEntity kEntities[] = {
    {"&amp;", "&&"},
    {"&quot;", "\""},
    {"&sect;", "\xC2\xA7"},
    {"&permil;", "\xE2\x80\xB0"},
    {"&reg;", "\xC2\xAE"},
    {"&copy;", "\xC2\xA9"},
    {"&para;", "\xC2\xB6"},
    {"&trade;", "\xE2\x84\xA2"},
    {"&euro;", "\xE2\x82\xAC"},
};
// Decoded inside a run, so that they never start a tag.
constexpr TEntity kRunEntities[] = {{"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}};

// The entity of Table that S holds at At (an "&"), or null; at most one can match.
template <size_t N>
const TEntity* EntityAt(const TEntity (&Table)[N], std::string_view S, size_t At, bool AnyCase) {
    std::string_view rest = S.substr(At);
    for (const auto& e : Table) {
        if (rest.size() < e.Name.size() || Up(rest[1]) != Up(e.Name[1])) continue;
        std::string_view head = rest.substr(0, e.Name.size());
        bool same = AnyCase ? std::equal(head.begin(), head.end(), e.Name.begin(),
                                         [](char A, char B) { return Up(A) == Up(B); })
                            : head == e.Name;
        if (same) return &e;
    }
    return nullptr;
}

// Replaces the entities of Table in S from the left, writing over S behind the
// reading point: every replacement is shorter than its entity. A replacement
// that ends in "&" leaves that "&" to be read again with the text after it.
// True when anything was replaced.
template <size_t N>
bool DecodeInPlace(const TEntity (&Table)[N], std::string& S, bool AnyCase) {
    size_t w = 0, r = 0;
    bool any = false;
    for (size_t amp = S.find('&'); amp != std::string::npos; amp = S.find('&', r)) {
        if (w != r) std::copy(S.begin() + r, S.begin() + amp, S.begin() + w);
        w += amp - r;
        r = amp;
        const TEntity* e = EntityAt(Table, S, r, AnyCase);
        if (e == nullptr) {
            S[w++] = S[r++];
            continue;
        }
        any = true;
        bool again = e->Text.back() == '&';
        std::string_view text = again ? e->Text.substr(0, e->Text.size() - 1) : e->Text;
        w = size_t(std::copy(text.begin(), text.end(), S.begin() + w) - S.begin());
        r += e->Name.size();
        if (again) S[--r] = '&';
    }
    if (w != r) {
        std::copy(S.begin() + r, S.end(), S.begin() + w);
        S.resize(w + (S.size() - r));
    }
    return any;
}

} // namespace

int HTMLIPos(std::string_view Sub, std::string_view S) {
    size_t p = IFind(S, Sub);
    return p == std::string_view::npos ? 0 : int(p) + 1;
}

int HTMLVarPos(std::string_view Sub, std::string_view S, int& P) {
    size_t p = S.find(Sub);
    P = p == std::string_view::npos ? 0 : int(p) + 1;
    return P;
}

int HTMLValToInt(std::string_view S) {
    size_t i = 0;
    while (i < S.size() && S[i] == ' ') ++i;
    bool neg = false;
    if (i < S.size() && (S[i] == '-' || S[i] == '+')) neg = S[i++] == '-';
    long long v = 0;
    for (; i < S.size() && S[i] >= '0' && S[i] <= '9'; ++i) v = std::min<long long>(v * 10 + (S[i] - '0'), INT_MAX);
    return int(neg ? -v : v);
}

bool HTMLIReplaceFirst(std::string_view Search, std::string_view Replacement, std::string& S) {
    size_t p = IFind(S, Search);
    if (p == std::string_view::npos || Search.empty()) return false;
    S.replace(p, Search.size(), Replacement);
    return true;
}

int HTMLHexPairToInt(std::string_view S) {
    if (S.size() < 2) return 0;
    auto digit = [](char C) { return C >= 'A' ? C - 'A' + 10 : C - '0'; };
    return digit(S[0]) * 16 + digit(S[1]);
}

TColor HTMLHexColorToColor(std::string_view S) {
    // A short value ("#F00") has no pair past its end: those read as 0.
    auto pair = [&](size_t At) { return At < S.size() ? HTMLHexPairToInt(S.substr(At, 2)) : 0; };
    return TColor(pair(1) + pair(3) * 256 + pair(5) * 65536);
}

TColor HTMLColorFromName(std::string_view Name) {
    for (const auto& c : kColorNames)
        if (c.Name == Name) return c.Value;
    return 0;
}

TColor HTMLColorValue(std::string_view Value) {
    if (!Value.empty() && Value[0] == '#') return HTMLHexColorToColor(UpperCase(Value));
    return HTMLColorFromName(LowerCase(Value));
}

void HTMLUnwrapHashTag(const std::string& S, std::string& Result) {
    Result = S;
    size_t p = Result.find("<#");
    if (p == std::string::npos) return;
    Result.erase(p, 1);
    size_t q = Result.find('>', p);
    if (q != std::string::npos) Result.erase(q, 1);
}

void HTMLLineBreaksToBR(const std::string& S, bool BreakToBR, std::string& Result) {
    std::string out;
    out.reserve(S.size());
    for (char c : S) {
        if (c == '\r') {
            if (BreakToBR) out += "<BR>";
        } else if (c != '\n') {
            out += c;
        }
    }
    Result = std::move(out);
}

bool HTMLIsDirectory(const std::string& Path) { return !Path.empty() && DirectoryExists(Path); }

// The rounds end when no entity is left, and that text does not depend on the
// order of the replacements: entities never overlap, and only the "&" that ends
// "&&" can start a new one, with the text after it. So one pass from the left
// gives the same text, reading that "&" again in place of the entity's ";".
void HTMLDecodeEntities(std::string& S) { DecodeInPlace(kEntities, S, true); }

// Replacements hold no "&": one pass finds what the passes entity by entity did.
bool HTMLDecodeRunEntities(std::string& Run) { return DecodeInPlace(kRunEntities, Run, false); }

int HTMLFontSize(int Value) {
    constexpr int kSizes[] = {8, 10, 12, 14, 16};
    return Value >= 1 && Value <= 5 ? kSizes[Value - 1] : Value;
}

THTMLSource HTMLClassifySource(const std::string& Source) {
    std::string up = UpperCase(Source);
    auto drop = [&](size_t N) { return Source.size() > N ? Source.substr(N) : std::string(); };
    if (up.find("IDX:") != std::string::npos) return {THTMLSourceKind::ImageIndex, drop(4)};
    if (up.find("SSYS:") != std::string::npos) return {THTMLSourceKind::SmallShellIcon, drop(5)};
    if (up.find("LSYS:") != std::string::npos) return {THTMLSourceKind::LargeShellIcon, drop(5)};
    if (Source.empty()) return {THTMLSourceKind::None, {}};
    if (Source.find(':') == std::string::npos) return {THTMLSourceKind::ContainerName, Source};
    if (Source.find("://") != std::string::npos) return {THTMLSourceKind::CacheAddress, Source};
    return {THTMLSourceKind::None, Source};
}

THTMLAttr HTMLAttrValue(std::string_view Original, std::string_view Upper, std::string_view Name, size_t From) {
    if (From > Upper.size()) return {};
    size_t n = Upper.find(Name, From);
    if (n == std::string_view::npos) return {};
    THTMLAttr a;
    a.Found = true;
    size_t q1 = Upper.find('"', n + Name.size());
    if (q1 == std::string_view::npos) return a;
    size_t q2 = Upper.find('"', q1 + 1);
    if (q2 == std::string_view::npos) q2 = Upper.size();
    a.Value = std::string(Original.substr(q1 + 1, q2 - q1 - 1));
    return a;
}

} // namespace tess
