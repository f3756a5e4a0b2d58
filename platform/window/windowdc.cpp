// Where the window system asks the drawing layer for a device context over a
// window's back buffer.

#include "platform/gdi/gdi.h"
#include "platform/window/windowinternal.h"

namespace tess::wnd {

// The DC's origin is the window's place in the buffer; its system clip is the
// window's visible part, which the painting code may narrow but never lift, so
// a child cannot draw over its parent's other children.
HDC CreateWindowDC(uint32_t* Bits, int Width, int Height, int StrideBytes, POINT Origin, const RECT& Clip) {
    HDC dc = CreateDCForBits(Bits, Width, Height, StrideBytes);
    if (dc == nullptr) return nullptr;
    SetDCOrgEx(dc, Origin.x, Origin.y, nullptr);
    RECT c = Clip;
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    HRGN rgn = CreateRectRgn(c.left, c.top, c.right, c.bottom);
    SetDCSystemClip(dc, rgn);
    DeleteObject(rgn);
    return dc;
}

void DeleteWindowDC(HDC Dc) {
    if (Dc != nullptr) DeleteDC(Dc);
}

} // namespace tess::wnd
