#pragma once
// The state of one rendering call and the values one line exchanges with the
// entry routine. Private to the renderer's units.

#include "ui/html/htmldraw.h"
#include "ui/html/htmlrender.h"

#include <string>

namespace tess::html {

struct THTMLRenderState {
    THTMLRenderState(const TRect& ABounds, const THTMLRenderOptions& AOptions, THTMLRenderOutput& AOutput)
        : Bounds(ABounds), Opt(AOptions), Out(AOutput) {}

    TRect Bounds;
    const THTMLRenderOptions& Opt;
    THTMLRenderOutput& Out;
    TFont BaseFont;
    UINT Flags = 0;
    TColor EntryBackground = clNone;

    bool InAnchor = false;
    std::string AnchorTarget;
    bool HitPending = false;
    int AnchorStartX = 0, AnchorTop = 0;
    TRect FocusRect{};

    TColor SavedPen = clBlack;
    TColor SavedHoverBrush = clNone, SavedHoverFont = clBlack;
    TColor SavedBackgroundBrush = clNone; // before a font or body background
    TColor SavedHiFont = clBlack, SavedHiBrush = clNone;
    TColor SavedParaBrush = clNone;

    bool ParaBackground = false, Sub = false, Sup = false, Hidden = false, Shadow = false, Error = false;
    int ListLevel = 0, PictureCount = 0, PictureUnderMouse = -1;
    THTMLRotation Rotation;
};

// What one line takes and gives back; see HTMLRenderLine.
struct THTMLLine {
    TRect LineRect{};
    bool Measuring = true;
    int LineWidth = 0, LineHeight = 0, SubDepth = 0, SupHeight = 0, BaselineRaise = 0;
    int LineAlign = 0, LineIndent = 0;
    bool TextAnchorHit = false, ImageAnchorHit = false;
    int StartOffset = 0, LineOffset = 0;
    std::string LineText; // the consumed text, tags included
};

// Takes one line from Text at Pos (advancing Pos), measuring or drawing it.
void HTMLRenderLine(TCanvas* Canvas, THTMLRenderState& State, const std::string& Text, size_t& Pos, THTMLLine& Line);

} // namespace tess::html
