#pragma once
// The office check box's and radio button's glyphs and the pieces of painting
// they share: the twelve named glyphs ("KITOFCC" .. "KITOFRUH") drawn by code
// in their 13 x 13 and 12 x 12 boxes, the alternate-pixel focus frame, and
// the caption drawn by the HTML renderer with the options both controls pass.

#include "platform/classlib/graphics.h"
#include "ui/html/htmlrender.h"

#include <string>

namespace tess::kitoffice {

enum class TGlyphKind { CheckBox, Radio };
enum class TButtonVertAlign { tlTop, tlCenter, tlBottom };
enum class TLeftRight { taLeftJustify, taRightJustify };

struct TGlyphState {
    bool Checked = false;
    bool Down = false; // takes precedence over Hot
    bool Hot = false;
};

// The resource name the state draws: "KITOF" + C/R + C/U + ""/D/H.
std::string GlyphName(TGlyphKind Kind, TGlyphState State);
TSize GlyphSize(TGlyphKind Kind);
void DrawGlyph(TCanvas* Canvas, TGlyphKind Kind, TGlyphState State, int X, int Y);
// The glyph's top for a control of ClientHeight (radio glyphs sit 2 higher at the bottom).
int GlyphTop(TGlyphKind Kind, TButtonVertAlign Align, int ClientHeight);
// The file version's high 32 bits (major in the upper 16) from the file's
// version resource, or -1 when the file has none.
int GetFileVersion(const std::string& FileName);
// Alternate pixels along the rectangle's four edges, ends included.
void DrawDottedFocusFrame(TCanvas* Canvas, const TRect& Rect, TColor Color);

} // namespace tess::kitoffice
