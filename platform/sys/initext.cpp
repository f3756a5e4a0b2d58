#include "platform/sys/initext.h"

#include "platform/sys/lists.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace tess {

namespace {

bool IsBlankText(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

bool IsAscii(char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Names compare as AnsiSameText compares them. Nearly all are ASCII, so the bytes
// are folded here; the first byte outside ASCII hands the pair to AnsiSameText.
bool SameName(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (!IsAscii(a[i]) || !IsAscii(b[i])) return AnsiSameText(a, b);
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return a.size() == b.size();
}

// Look-ups compare a hash of the folded name first. A name outside ASCII may
// still equal an ASCII one (a Kelvin sign folds to "k"), so it always goes to
// SameName.
constexpr uint32_t kNoName = 0;
constexpr uint32_t kOutsideAscii = 1;

uint32_t NameHash(std::string_view name) {
    uint32_t h = 2166136261u; // FNV-1a
    for (char c : name) {
        if (!IsAscii(c)) return kOutsideAscii;
        h = (h ^ static_cast<unsigned char>(AsciiLower(c))) * 16777619u;
    }
    return h <= kOutsideAscii ? h + 2 : h;
}

uint32_t LineHash(const TIniLine& l) { return l.Kind == TIniLine::Other ? kNoName : NameHash(l.Name()); }

bool MayBeSame(uint32_t stored, uint32_t wanted) {
    return stored != kNoName && (stored == wanted || stored == kOutsideAscii || wanted == kOutsideAscii);
}

// Index of the first name equal to Name, the names given by NameAt in the order
// of their Hashes; npos when there is none.
template <class NameAt>
size_t FindName(const std::vector<uint32_t>& hashes, std::string_view name, NameAt nameAt) {
    uint32_t wanted = NameHash(name);
    for (size_t i = 0; i < hashes.size(); ++i)
        if (MayBeSame(hashes[i], wanted) && SameName(nameAt(i), name)) return i;
    return std::string_view::npos;
}

TIniLine Classify(std::string_view t) {
    TIniLine l;
    l.Text = t;
    // Places are 32-bit; a line of 4 GiB is kept as it stands and read as nothing.
    if (t.size() > UINT32_MAX) return l;
    size_t b = 0, e = t.size();
    while (b < e && static_cast<unsigned char>(t[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(t[e - 1]) <= ' ') --e;
    if (b == e || t[b] == ';' || t[b] == '#') return l;
    size_t nameEnd;
    if (t[b] == '[') {
        l.Kind = TIniLine::Header;
        size_t close = t.find(']', b + 1);
        ++b;
        nameEnd = close == std::string_view::npos ? e : close;
    } else {
        size_t eq = t.find('=', b);
        if (eq == std::string_view::npos) return l;
        l.Kind = TIniLine::Key;
        l.ValueAt = static_cast<uint32_t>(eq + 1);
        nameEnd = eq;
    }
    while (b < nameEnd && static_cast<unsigned char>(t[b]) <= ' ') ++b;
    while (nameEnd > b && static_cast<unsigned char>(t[nameEnd - 1]) <= ' ') --nameEnd;
    l.NameAt = static_cast<uint32_t>(b);
    l.NameLength = static_cast<uint32_t>(nameEnd - b);
    return l;
}

// Value text as read: trimmed, one pair of matching quotes removed.
std::string Unquote(std::string_view raw) {
    std::string v = Trim(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// A line break would split the file's line and start a key or section of its own.
std::string OneLine(const std::string& s) {
    std::string r = s;
    std::replace_if(
        r.begin(), r.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return r;
}

// Body edits that keep the section's key hashes in step once they exist.
void InsertLine(TIniText::TSection& s, size_t at, const TIniLine& l) {
    s.Body.insert(s.Body.begin() + static_cast<std::ptrdiff_t>(at), l);
    if (s.Indexed) s.Hashes.insert(s.Hashes.begin() + static_cast<std::ptrdiff_t>(at), LineHash(l));
}

void EraseLine(TIniText::TSection& s, size_t at) {
    s.Body.erase(s.Body.begin() + static_cast<std::ptrdiff_t>(at));
    if (s.Indexed) s.Hashes.erase(s.Hashes.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace

void TIniText::Parse() {
    std::string_view bytes = Bytes;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    size_t i = 0;
    while (i < bytes.size()) {
        size_t e = bytes.find('\n', i);
        std::string_view line = bytes.substr(i, e == std::string_view::npos ? std::string_view::npos : e - i);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            Crlf = true;
        }
        TIniLine l = Classify(line);
        if (l.Kind == TIniLine::Header) Sections.push_back({l, {}, {}, false});
        else (Sections.empty() ? Preamble : Sections.back().Body).push_back(l);
        if (e == std::string_view::npos) break;
        i = e + 1;
    }
}

bool TIniText::Render(const std::function<bool(std::string_view)>& Put) const {
    constexpr size_t kPiece = 256 * 1024;
    std::string_view eol = Crlf ? "\r\n" : "\n";
    std::string piece;
    piece.reserve(kPiece);
    auto add = [&](const TIniLine& l) {
        piece += l.Text;
        piece += eol;
        if (piece.size() < kPiece) return true;
        bool more = Put(piece);
        piece.clear();
        return more;
    };
    for (const auto& l : Preamble)
        if (!add(l)) return false;
    for (const auto& s : Sections) {
        if (!add(s.Header)) return false;
        for (const auto& l : s.Body)
            if (!add(l)) return false;
    }
    return piece.empty() || Put(piece);
}

TIniLine TIniText::MakeLine(std::string Text) {
    FEdited.push_back(std::move(Text));
    return Classify(FEdited.back());
}

TIniText::TSection* TIniText::FindSection(std::string_view Section) {
    if (!FSectionsIndexed) {
        FSectionHashes.clear();
        for (const auto& s : Sections) FSectionHashes.push_back(LineHash(s.Header));
        FSectionsIndexed = true;
    }
    size_t i = FindName(FSectionHashes, Trim(Section), [&](size_t k) { return Sections[k].Header.Name(); });
    return i == std::string_view::npos ? nullptr : &Sections[i];
}

TIniLine* TIniText::FindKey(TSection& S, std::string_view Ident) {
    if (!S.Indexed) {
        S.Hashes.resize(S.Body.size());
        std::transform(S.Body.begin(), S.Body.end(), S.Hashes.begin(), LineHash);
        S.Indexed = true;
    }
    size_t i = FindName(S.Hashes, Trim(Ident), [&](size_t k) { return S.Body[k].Name(); });
    return i == std::string_view::npos ? nullptr : &S.Body[i];
}

const TIniLine* TIniText::LastLine() const {
    if (!Sections.empty()) return Sections.back().Body.empty() ? &Sections.back().Header : &Sections.back().Body.back();
    return Preamble.empty() ? nullptr : &Preamble.back();
}

std::string TIniText::Read(std::string_view Section, std::string_view Ident, const std::string& Default) {
    TSection* s = FindSection(Section);
    TIniLine* k = s ? FindKey(*s, Ident) : nullptr;
    return k ? Unquote(k->RawValue()) : Default;
}

void TIniText::Write(const std::string& Section, const std::string& Ident, const std::string& Value) {
    std::string sec = Trim(OneLine(Section));
    std::string key = Trim(OneLine(Ident));
    std::string value = OneLine(Value);
    if (TSection* s = FindSection(sec)) {
        if (TIniLine* k = FindKey(*s, key)) {
            *k = MakeLine(std::string(k->Name()) + "=" + value);
            return;
        }
        // After the section's last non-blank line, so blank separators stay between sections.
        size_t at = s->Body.size();
        while (at > 0 && IsBlankText(s->Body[at - 1].Text)) --at;
        InsertLine(*s, at, MakeLine(key + "=" + value));
        return;
    }
    if (const TIniLine* last = LastLine(); last && !IsBlankText(last->Text)) {
        if (Sections.empty()) Preamble.push_back(Classify(""));
        else InsertLine(Sections.back(), Sections.back().Body.size(), Classify(""));
    }
    TIniLine header = MakeLine("[" + sec + "]");
    Sections.push_back({header, {}, {}, false});
    if (FSectionsIndexed) FSectionHashes.push_back(LineHash(header));
    InsertLine(Sections.back(), 0, MakeLine(key + "=" + value));
}

bool TIniText::EraseSection(std::string_view Section) {
    std::string name = Trim(Section);
    auto gone = std::remove_if(Sections.begin(), Sections.end(),
                               [&](const TSection& s) { return SameName(s.Header.Name(), name); });
    if (gone == Sections.end()) return false;
    Sections.erase(gone, Sections.end());
    FSectionsIndexed = false;
    return true;
}

bool TIniText::DeleteKey(std::string_view Section, std::string_view Ident) {
    TSection* s = FindSection(Section);
    TIniLine* k = s ? FindKey(*s, Ident) : nullptr;
    if (!k) return false;
    EraseLine(*s, static_cast<size_t>(k - s->Body.data()));
    return true;
}

void TIniText::KeyNames(std::string_view Section, TStrings* Strings) {
    if (TSection* s = FindSection(Section))
        for (const auto& l : s->Body)
            if (l.Kind == TIniLine::Key) Strings->Add(std::string(l.Name()));
}

void TIniText::SectionNames(TStrings* Strings) const {
    // Names given so far by hash; a name outside ASCII is checked against all.
    std::unordered_map<uint32_t, std::vector<std::string_view>> given;
    for (const auto& s : Sections) {
        std::string_view name = s.Header.Name();
        uint32_t h = NameHash(name);
        auto givenAs = [&](const std::vector<std::string_view>& names) {
            return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return SameName(n, name); });
        };
        auto givenUnder = [&](uint32_t hash) {
            auto it = given.find(hash);
            return it != given.end() && givenAs(it->second);
        };
        bool seen = h == kOutsideAscii
                        ? std::any_of(given.begin(), given.end(), [&](const auto& g) { return givenAs(g.second); })
                        : givenUnder(h) || givenUnder(kOutsideAscii);
        if (seen) continue;
        given[h].push_back(name);
        Strings->Add(std::string(name));
    }
}

} // namespace tess
