// Where the window system asks the drawing layer for a device context over a
// window's back buffer.

#include "platform/window/windowinternal.h"

namespace tess::wnd {

// MERGE POINT with the GDI layer: create the DC with
//   HDC dc = CreateDCForBits(Bits, Width, Height, StrideBytes);
//   SetViewportOrgEx(dc, Origin.x, Origin.y, nullptr);
//   IntersectClipRect(dc, Clip.left - Origin.x, Clip.top - Origin.y, Clip.right - Origin.x, Clip.bottom - Origin.y);
// and free it in DeleteWindowDC with DeleteDC(dc). Until then painting gets a null
// DC, and everything else (regions, WM_PAINT, presentation) works the same.
HDC CreateWindowDC(uint32_t* Bits, int Width, int Height, int StrideBytes, POINT Origin, const RECT& Clip) {
    (void)Bits;
    (void)Width;
    (void)Height;
    (void)StrideBytes;
    (void)Origin;
    (void)Clip;
    return nullptr;
}

void DeleteWindowDC(HDC Dc) { (void)Dc; }

} // namespace tess::wnd
