#include "imaging/view/viewunit.h"

#include "imaging/core/annotations.h"
#include "imaging/core/defaults.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/startcode.h"
#include "imaging/view/viewcursors.h"
#include "platform/classlib/colors.h"
#include "platform/gdi/gdi.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace tess {

TRDViewUnitValues RDViewUnit;

bool RDIsRemoteSession() { return GetSystemMetrics(SM_REMOTESESSION) != 0; }

bool RDIsLeftButtonDown() {
    int vk = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

RD_START_CODE void RDViewInitialize() {
    TRDViewUnitValues v;
    // A memory DC answers the screen's capabilities.
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        v.ScreenBitsPerPixel = GetDeviceCaps(dc, BITSPIXEL);
        v.LogPixelsX = GetDeviceCaps(dc, LOGPIXELSX);
        v.LogPixelsY = GetDeviceCaps(dc, LOGPIXELSY);
        DeleteDC(dc);
    }
    v.RemoteSession = RDIsRemoteSession();
    v.MMX = RDMMXSupported();
    v.CXEdge = GetSystemMetrics(SM_CXEDGE);
    v.CYEdge = GetSystemMetrics(SM_CYEDGE);
    v.CXBorder = GetSystemMetrics(SM_CXBORDER);
    v.CYBorder = GetSystemMetrics(SM_CYBORDER);
    v.CYHScroll = GetSystemMetrics(SM_CYHSCROLL);
    v.CXVScroll = GetSystemMetrics(SM_CXVSCROLL);
    RDViewUnit = v;
    RDScreenDPIX = v.LogPixelsX;
    RDScreenDPIY = v.LogPixelsY;
    RDDefaultDPIX = RDDefaultDPIY = 300;
}

void RDViewFinalize() { RDViewUnit.GradientFillLoaded = false; }

bool RDLoadGradientFill() {
    RDViewUnit.GradientFillLoaded = true;
    return true;
}

bool RDGradientFillRect(const RECT& R, HDC DC, TColor Color1, TColor Color2, bool Vertical) {
    if (!RDLoadGradientFill()) return false;
    TColor c1 = ColorToRGB(Color1), c2 = ColorToRGB(Color2);
    auto vertex = [](LONG X, LONG Y, TColor C) {
        TRIVERTEX t;
        t.x = X, t.y = Y;
        t.Red = COLOR16((C & 0xFF) << 8);
        t.Green = COLOR16(((C >> 8) & 0xFF) << 8);
        t.Blue = COLOR16(((C >> 16) & 0xFF) << 8);
        return t;
    };
    TRIVERTEX v[2] = {vertex(R.left, R.top, c1), vertex(R.right, R.bottom, c2)};
    GRADIENT_RECT g{0, 1};
    return GradientFill(DC, v, 2, &g, 1, Vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

std::string RDViewVersion() { return RDLibraryVersion; }

std::string RDViewVersionText() {
    return "RododUz Version " + RDViewVersion() + " - " + std::to_string(21) + "/" + std::to_string(3) + "/" +
           std::to_string(2009);
}

} // namespace tess
