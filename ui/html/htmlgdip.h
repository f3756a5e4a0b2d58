#pragma once
// The caption renderer on a GDI+ surface. The tags, layout, anchors and hit
// tests are the canvas renderer's; what differs: text is measured and drawn by
// GDI+ at the pen's top (so sub- and superscripts keep their level and only
// make the line taller), paragraph and body colours paint no area, "<R>" does
// not rotate, focus rectangles are computed but not drawn, pictures come from
// a GDI+ picture container and are never scaled to the device, and sources
// with "://" show nothing. LineSpacing goes only between lines, and ExtentY
// gets 2 more pixels.
//
// Font is the base font; the renderer works on copies and never changes it.
// Options.PictureCache and Options.PictureContainer are not used. Nothing
// raises for bad text, as with the canvas renderer.

#include "ui/html/htmlrender.h"

#include <string>

namespace tess {

class TGPGraphics;
class TGDIPPictureContainer;

// True when the mouse is over an anchor. Pictures (may be null) answers
// "<IMG>" sources without ":".
bool HTMLRenderText(TGPGraphics* Graphics, TFont* Font, const std::string& HTML, const TRect& Bounds,
                    const THTMLRenderOptions& Options, THTMLRenderOutput& Output,
                    TGDIPPictureContainer* Pictures = nullptr);

} // namespace tess
