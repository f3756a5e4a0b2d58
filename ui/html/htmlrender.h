#pragma once
// The caption renderer: lays out, draws, measures and hit-tests a text of the
// tag language on a canvas. One call does one of three jobs: paint (measure
// each line, then draw it aligned), measure only, or find the anchor under the
// mouse (measure, then measure again aligned with the hit test).
//
// The canvas's font is the base font and its brush colour the background on
// entry; both are as before when the call returns (the background mode stays
// transparent). Nothing raises for bad text: an unknown tag is ignored, a "<"
// without ">" ends the text, a missing picture takes no room.

#include "platform/classlib/graphics.h"

#include <string>

namespace tess {

class TCustomImageList;
namespace html {
class THTMLPictureCache;
class TPictureContainer;
} // namespace html

struct THTMLRenderOptions {
    TCustomImageList* Images = nullptr; // "IDX:" sources
    int MouseX = -1, MouseY = -1;
    int FocusIndex = -1; // 0-based anchor framed and returned in FocusHref
    int HoverIndex = -1; // 1-based anchor drawn hovered
    int ShadowOffset = 1;
    bool HitTest = false;     // the second pass measures and hit-tests instead of drawing
    bool MeasureOnly = false; // only the measuring pass runs
    bool ForPrinter = false;
    bool KeepColors = false;
    bool BlinkVisible = true;
    bool HoverOnly = false;
    bool WordWrap = true;
    double PrintScale = 1.0;
    TColor URLColor = clBlue;
    TColor HoverColor = clNone;
    TColor HoverFontColor = clNone;
    TColor ShadowColor = clGray;
    html::THTMLPictureCache* PictureCache = nullptr;
    html::TPictureContainer* PictureContainer = nullptr;
    int LineSpacing = 0;
};

struct THTMLRenderOutput {
    std::string AnchorHref; // not cleared by a call: set it empty to learn whether an anchor was hit
    std::string PlainText;  // runs met by every pass, hidden text included
    std::string FocusHref;
    int ExtentX = 0, ExtentY = 0;
    int AnchorCount = 0;
    int HotIndex = -1; // 1-based anchor whose text is under the mouse
    TRect HotRect{};
};

// True when the mouse is over an anchor.
bool HTMLRenderText(TCanvas* Canvas, const std::string& HTML, const TRect& Bounds, const THTMLRenderOptions& Options,
                    THTMLRenderOutput& Output);

// Plain text for hints: "<BR>" and "<HR>" become CR LF, hidden text and tags go.
void HTMLToPlainText(const std::string& HTML, std::string& Plain);

} // namespace tess
