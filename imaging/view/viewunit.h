#pragma once
// Display values the image views share, set once by the library start-up:
// screen depth and resolution, the remote-session flag, frame and scroll-bar
// metrics, the default image resolution, and the gradient fill binding.
// Also the small system probes the views call (left button, remote session).

#include "imaging/core/defs.h"
#include "imaging/io/ioparams.h" // RDDefaultDPIX, RDDefaultDPIY: the start-up resets them to 300
#include "platform/sys/wintypes.h"

#include <string>

namespace tess {

struct TRDViewUnitValues {
    int ScreenBitsPerPixel = 32;
    bool RemoteSession = false;
    int LogPixelsX = 96, LogPixelsY = 96;
    bool MMX = false;
    int CXEdge = 2, CYEdge = 2, CXBorder = 1, CYBorder = 1, CYHScroll = 17, CXVScroll = 17;
    int PixelGridMinZoom = 400;
    bool GradientFillLoaded = false;
};
extern TRDViewUnitValues RDViewUnit;

void RDViewInitialize();
void RDViewFinalize();

// The left button as the user sees it (swapped buttons honoured), now.
bool RDIsLeftButtonDown();
// Whether the program shows over a remote-desktop session (a local one here).
bool RDIsRemoteSession();

// The gradient fill of the drawing layer is always there: binds and answers true.
bool RDLoadGradientFill();
// A two-colour ramp over R of DC, top to bottom when Vertical, else left to right.
bool RDGradientFillRect(const RECT& R, HDC DC, TColor Color1, TColor Color2, bool Vertical);

// The library's version text, and the text the views draw when asked for
// their version.
std::string RDViewVersion();
std::string RDViewVersionText();

} // namespace tess
