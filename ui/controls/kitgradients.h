#pragma once
// The panel unit's shared drawing and system tests: the channel-wise colour
// mix, the banded two-colour gradient, the two-half (mirror) gradient, the
// "XP or later" test, the visual-style colour scheme and a point distance.
// Colours are class-library colours; system colours resolve through
// ColorToRGB, so clNone counts as white. Nothing raises.
//
// The direction enumeration is the panel unit's own (other units order theirs
// differently), so it lives in `tess::kitpanel`.

#include "platform/classlib/graphics.h"

namespace tess {

namespace kitpanel {
enum TGradientDirection { gdVertical, gdHorizontal };
}

// The band count FillMirrorGradient passes on.
extern int GradientStepCount;
constexpr int kMaxGradientSteps = 32;

// Percent 100 gives Color1 itself; otherwise each channel is
// rnd(p x c1 + (1 - p) x c2) of the resolved colours.
TColor MixColors(TColor Color1, TColor Color2, int Percent);
// Steps bands (0 counts as 1, more than MaxSteps as MaxSteps), each one pixel
// wider than its share so rounding leaves no gap, never past the rectangle.
// The last band is one step short of ToColor. The HTML label passes no limit.
void FillStepGradient(TCanvas* Canvas, TColor FromColor, TColor ToColor, int Steps, const TRect& Rect, bool Horizontal,
                      int MaxSteps = kMaxGradientSteps);
// Two halves, Color..ColorTo then ColorMirror..ColorMirrorTo, when Fill and
// Color is not clNone; framed in BorderColor unless it is clNone.
void FillMirrorGradient(TCanvas* Canvas, const TRect& Rect, TColor Color, TColor ColorTo, TColor ColorMirror,
                        TColor ColorMirrorTo, kitpanel::TGradientDirection Direction, TColor BorderColor, bool Fill);
bool IsXPOrLater();
// 1 "NormalColor", 2 "HomeStead", 3 "Metallic", else 0 (always 0 without an active visual style).
int GetXPColorScheme();
int PointDistance(int X1, int Y1, int X2, int Y2);

} // namespace tess
