#pragma once
// The background of a panel caption bar whose shade type is not the plain
// fill: the caption's picture (placed, or stretched by an edge strip) for the
// bitmap types, else the prebuilt shade texture inside the caption's shape
// (square with a bevel line unless flat, or with rounded ends). The themed
// caption is not drawn here: without an active visual style the caller falls
// back to the plain fill. The clip is restored before returning.

#include "ui/controls/kitpanelparts.h"

namespace tess {

// Bar: the caption bar's rectangle on C; Panel: the panel's size.
void DrawCaptionShade(TCanvas* C, const TRect& Bar, const TPanelCaption& Caption, TBitmap* Texture, const TSize& Panel);

} // namespace tess
