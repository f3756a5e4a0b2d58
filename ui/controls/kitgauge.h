#pragma once
// The levelled progress bar's drawing: a snapshot of the bar's settings and
// the routine that paints it on a canvas (border, level zones, a smooth,
// block-wise or stacked fill with an optional two-half gradient across the
// bar, the endless-animation window and the text, edged in the background
// colour so that it reads over the fill). Nothing raises: a bad
// Format string shows as plain text, and the percentage is kept in 0..100.

#include "platform/classlib/graphics.h"

#include <string>

namespace tess::kitgauge {

enum class TGaugeOrientation { goHorizontal, goVertical };

struct TGaugeSettings {
    TColor Level0Color = clLime, Level0ColorTo = 0xE1FFE1;
    TColor Level1Color = clYellow, Level1ColorTo = 0xCAFFFF;
    TColor Level2Color = 0x53A9FF, Level2ColorTo = 0xA8D3FF;
    TColor Level3Color = clRed, Level3ColorTo = 0xCACAFF;
    int Level1Perc = 70, Level2Perc = 90;
    TColor BorderColor = 0x808080;
    TColor Level0BkColor = clNone, Level1BkColor = clNone, Level2BkColor = clNone;
    bool ShowBorder = true, Stacked = false, ShowPercentage = true, ShowPosition = true;
    TFont* Font = nullptr; // borrowed; null keeps the canvas font
    bool CompletionSmooth = false, ShowGradient = true;
    int Steps = 8;
    int Percentage = 0;
    // The exact share of the range done (0..1), when the caller knows it: the
    // fill follows it rather than the whole per cent, and any progress at all
    // shows. Below 0: unknown, the fill follows Percentage.
    double Fraction = -1;
    int Position = 0, Max = 100;
    TColor BackgroundColor = clWhite;
    TGaugeOrientation Orientation = TGaugeOrientation::goHorizontal;
    bool Rounded = true;
    std::string Format;
    bool Infinite = false;
    int AnimationPosition = 0;
};

// The text the bar shows: Format of Position and Max when Format is set (a
// format that does not fit two integers shows as it stands), else the
// percentage with "%" or the position.
std::string GaugeText(const TGaugeSettings& S);
// Paints the bar into Rect (0, 0, W, H) of Canvas.
void DrawGauge(TCanvas* Canvas, const TRect& Rect, const TGaugeSettings& S);
// Colour A to B in Steps bands (0 counts as 1) across the rectangle, no upper
// limit; bands vary along y when Horizontal (a horizontal bar's thickness).
void FillGaugeGradient(TCanvas* Canvas, TColor A, TColor B, int Steps, const TRect& R, bool HorizontalBar);

} // namespace tess::kitgauge
