#pragma once
// The caption tag language's string routines: positions and replacements
// without regard to case, numbers and colours as tags write them, character
// entities, and the kinds of picture source. Pure string work on UTF-8 text;
// nothing here raises, and every read stays inside its string.

#include "platform/classlib/colors.h"

#include <string>
#include <string_view>

namespace tess {

// 1-based position of Sub in S, both compared upper-cased (ASCII); 0 when absent.
int HTMLIPos(std::string_view Sub, std::string_view S);
// 1-based position of Sub in S, case kept; also stored in P.
int HTMLVarPos(std::string_view Sub, std::string_view S, int& P);
// S read as an integer as far as it is one ("12\"" gives 12, no digits 0).
int HTMLValToInt(std::string_view S);
// Replaces the first occurrence of Search (without regard to case); true when one was replaced.
bool HTMLIReplaceFirst(std::string_view Search, std::string_view Replacement, std::string& S);
// The first two characters as a hexadecimal pair; 0 when fewer than two.
int HTMLHexPairToInt(std::string_view S);
// "#RRGGBB" as a class-library colour; pairs missing from a short value read 0.
TColor HTMLHexColorToColor(std::string_view S);
// A colour name of the tag language (lower case); 0 when unknown.
TColor HTMLColorFromName(std::string_view Name);
// A "#" value or a colour name (any case).
TColor HTMLColorValue(std::string_view Value);
// "abc<#xyz>def" -> "abc#xyzdef": the first "<#" loses its "<" and the ">" after it.
void HTMLUnwrapHashTag(const std::string& S, std::string& Result);
// S without CR and LF; with BreakToBR each CR becomes "<BR>".
void HTMLLineBreaksToBR(const std::string& S, bool BreakToBR, std::string& Result);
// True when Path exists and is a folder.
bool HTMLIsDirectory(const std::string& Path);

// The entity rounds of the whole text (each round replaces the first
// occurrence of every entity; rounds repeat until one replaces nothing).
// Entities give UTF-8 characters; "&amp;" gives "&&" for the prefix processing.
void HTMLDecodeEntities(std::string& S);
// The three entities decoded inside one run of text ("&nbsp;", "&lt;", "&gt;").
// True when the run held one.
bool HTMLDecodeRunEntities(std::string& Run);

// A "SIZE" value: 1..5 are the HTML sizes 8..16 points, anything else points.
int HTMLFontSize(int Value);

// What a picture source names, tested in the tag language's order.
enum class THTMLSourceKind { None, ImageIndex, SmallShellIcon, LargeShellIcon, ContainerName, CacheAddress };
struct THTMLSource {
    THTMLSourceKind Kind = THTMLSourceKind::None;
    std::string Rest; // the source without its "IDX:"/"SSYS:"/"LSYS:" prefix, else the whole source
};
THTMLSource HTMLClassifySource(const std::string& Source);

// The value of an attribute inside a tag: the text between the first double
// quote after Name and the next one, searched in Upper (the upper-cased tag)
// from From (0-based). Found false when the name is absent. Values are cut
// from Original (the tag as written) so "SRC" keeps its case.
struct THTMLAttr {
    bool Found = false;
    std::string Value;
};
THTMLAttr HTMLAttrValue(std::string_view Original, std::string_view Upper, std::string_view Name, size_t From);

} // namespace tess
