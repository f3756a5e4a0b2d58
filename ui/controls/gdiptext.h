#pragma once
// Measuring and drawing one run of text with GDI+ from a class-library font
// and an integer rectangle.

#include "platform/classlib/graphics.h"
#include "ui/controls/gdipwrappers.h"

#include <string>

namespace tess {

// A new font (the caller's) of the font's family, size in points and style;
// a family that is not installed becomes "Arial". Strike-out is not carried.
TGPFont* GDIPFontFromFont(TGPGraphics* Graphics, TFont* Font);

// Draws (or, with DT_CALCRECT, only measures) Length characters of Text at
// R's top-left; a measure sets R.Right and R.Bottom; BackColor other than
// clNone fills the text's box first. Returns R's height after the call.
int DrawGDIPText(TGPGraphics* Graphics, const std::string& Text, int Length, RECT& R, TFont* Font, int Flags,
                 TColor BackColor);

// The width correction of a measured run: 2, plus (size - 8) / 1.5 above 8 points.
int GDIPTextWidthCorrection(int FontSize);

} // namespace tess
