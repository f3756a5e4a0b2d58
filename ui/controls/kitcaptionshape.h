#pragma once
// The background of a panel caption bar whose shade type is not the plain
// fill: the caption's picture (placed, or stretched by an edge strip) for the
// bitmap types, else the prebuilt shade texture inside the caption's shape
// (square with a bevel line unless flat, or with rounded ends), or the
// visual style's window caption. The clip is restored before returning.

#include "ui/controls/kitpanelparts.h"

namespace tess {

// Bar: the caption bar's rectangle on C; Panel: the panel's size. ThemeWindow
// is the panel's window when the visual style draws its caption (a themed
// stXPCaption), else null. False when nothing could stand for the caption's
// background: a themed caption whose style has no window parts, or a type
// that leaves the plain fill.
bool DrawCaptionShade(TCanvas* C, const TRect& Bar, const TPanelCaption& Caption, TBitmap* Texture, const TSize& Panel,
                      HWND ThemeWindow = nullptr);

// Draws a part of the visual style's "window" class into R on C; false (and
// nothing drawn) when the style has no such class.
bool DrawWindowThemePart(HWND Window, TCanvas* C, int Part, int State, const TRect& R);

// Parts of the "window" class the caption uses; every one in state 1 (active).
constexpr int kThemeCaption = 1, kThemeMinButton = 15, kThemeMaxButton = 17, kThemeCloseButton = 18;

} // namespace tess
