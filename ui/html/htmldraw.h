#pragma once
// The caption renderer's drawing routines: banded gradients, stretched copies
// of bitmaps, system shell icons and rotated text. All draw on a canvas
// through its device context; none raises.

#include "platform/classlib/graphics.h"

#include <string>

namespace tess {

// Steps bands from FromColor to ToColor (Steps 0 counts as 1); frames Rect in
// BorderColor unless it is clNone. Band offsets are 16-bit, as they always were.
void HTMLDrawGradient(TCanvas* Canvas, TColor FromColor, TColor ToColor, TColor BorderColor, int Steps,
                      const TRect& Rect, bool Horizontal);
// Rectangle(Left, Top, Right, Bottom) of a band whose pen and brush share one
// colour: the same pixels as Canvas->Rectangle, through a plain fill where the
// pen and brush allow it (a region per band cost more than the whole band).
void HTMLDrawBand(TCanvas* Canvas, int Left, int Top, int Right, int Bottom);
// The bitmap's pixels stretched into Rect.
void HTMLStretchDrawBitmap(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap);
// A system shell icon at (X, Y): Source is an icon index, an existing file or
// folder, or a name whose type gives the icon. Size receives the icon's size;
// nothing is drawn unless Draw. ForPrinter draws it stretched by Scale.
void HTMLDrawShellIcon(TCanvas* Canvas, int X, int Y, const std::string& Source, bool Large, bool Draw, bool ForPrinter,
                       double Scale, TSize& Size);
// The font a rotation replaced, and the rotated font it selected.
struct THTMLRotation {
    HFONT Kept = nullptr;
    HFONT Rotated = nullptr;
};
// Selects a copy of the canvas font rotated by Angle degrees (counter-clockwise),
// keeping the replaced font. Rotations do not nest: a second one replaces the first.
void HTMLSelectRotatedFont(TCanvas* Canvas, int Angle, THTMLRotation& Rotation);
// Selects the kept font back and deletes the rotated one.
void HTMLRestoreFont(TCanvas* Canvas, THTMLRotation& Rotation);

} // namespace tess
