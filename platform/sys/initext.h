#pragma once
// The text of an ini file as the ini file classes read and edit it: lines grouped
// by section, in file order, with comments, blank lines, unknown keys and repeated
// sections kept as they are. Lines read from the file point into its bytes, lines
// made by edits into texts the object keeps, so a large file costs one copy of
// its bytes and a small record per line. The object is neither copied nor moved,
// so those texts stay where the lines point. Nothing here fails but allocation.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

class TStrings;

// One line without its line end, and what it is; names and the value are places
// in Text. Kept small: a large file has a million of them.
struct TIniLine {
    enum TKind : uint8_t { Other, Header, Key };
    std::string_view Text;
    uint32_t NameAt = 0, NameLength = 0; // section or key name, trimmed
    uint32_t ValueAt = 0;                // keys: just after the "="
    TKind Kind = Other;

    std::string_view Name() const { return Text.substr(NameAt, NameLength); }
    std::string_view RawValue() const { return Text.substr(ValueAt); }
};
static_assert(sizeof(TIniLine) <= 32);

struct TIniText {
    struct TSection {
        TIniLine Header;
        std::vector<TIniLine> Body; // up to the next header, blank lines included
        // Folded-name hashes of Body's lines for the key look-up, made by the first
        // look-up in the section and kept in step with Body from then on.
        std::vector<uint32_t> Hashes;
        bool Indexed = false;
    };

    std::string Bytes;              // the file as read
    std::vector<TIniLine> Preamble; // before the first header
    std::vector<TSection> Sections;
    bool Crlf = false;   // a line ended in CR LF: all are written so
    bool Exists = false; // the file was there when read

    TIniText() = default;
    TIniText(const TIniText&) = delete;
    TIniText& operator=(const TIniText&) = delete;

    // Splits Bytes into lines (a UTF-8 byte order mark is dropped).
    void Parse();
    // Hands the whole text to Put in pieces of some hundred KiB, so a large file
    // is never held twice; stops when Put returns false.
    bool Render(const std::function<bool(std::string_view)>& Put) const;

    // Names compare without regard to case, blanks around them ignored; the first
    // section of a name is the one read and written by key.
    std::string Read(std::string_view Section, std::string_view Ident, const std::string& Default);
    // Replaces the key's line (keeping the stored spelling of its name), adds it
    // after the section's last non-blank line, or adds the section at the end.
    // Line breaks in any part become blanks.
    void Write(const std::string& Section, const std::string& Ident, const std::string& Value);
    // Removes every section of that name; true when one went.
    bool EraseSection(std::string_view Section);
    // True when the key was there.
    bool DeleteKey(std::string_view Section, std::string_view Ident);
    // The key names of the section, in file order.
    void KeyNames(std::string_view Section, TStrings* Strings);
    // Each section name once, in file order.
    void SectionNames(TStrings* Strings) const;

private:
    std::deque<std::string> FEdited;      // texts of lines made by edits; a deque never moves them
    std::vector<uint32_t> FSectionHashes; // as TSection::Hashes, for the headers
    bool FSectionsIndexed = false;

    TIniLine MakeLine(std::string Text);
    TSection* FindSection(std::string_view Section);
    static TIniLine* FindKey(TSection& S, std::string_view Ident);
    const TIniLine* LastLine() const;
};

} // namespace tess
