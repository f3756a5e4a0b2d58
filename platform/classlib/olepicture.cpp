// The picture loader stand-in over the GDI+ decoders.

#include "platform/classlib/olepicture.h"

#include "platform/gdiplus/gdiplus.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <vector>

namespace tess {

LONG PixelsToHimetric(int Pixels, int PixelsPerInch) { return MulDiv(Pixels, kHimetricPerInch, PixelsPerInch); }
int HimetricToPixels(LONG Himetric, int PixelsPerInch) { return MulDiv(Himetric, PixelsPerInch, kHimetricPerInch); }

IPicture::IPicture(GpImage* Image) : FImage(Image) {
    UINT w = 0, h = 0;
    GdipGetImageWidth(FImage, &w);
    GdipGetImageHeight(FImage, &h);
    FWidth = int(w), FHeight = int(h);
}

IPicture::~IPicture() { GdipDisposeImage(FImage); }

HRESULT IPicture::get_Width(OLE_XSIZE_HIMETRIC* Width) const {
    if (!Width) return E_POINTER;
    *Width = PixelsToHimetric(FWidth);
    return S_OK;
}

HRESULT IPicture::get_Height(OLE_YSIZE_HIMETRIC* Height) const {
    if (!Height) return E_POINTER;
    *Height = PixelsToHimetric(FHeight);
    return S_OK;
}

HRESULT IPicture::Render(HDC dc, LONG X, LONG Y, LONG CX, LONG CY, OLE_XSIZE_HIMETRIC XSrc, OLE_YSIZE_HIMETRIC YSrc,
                         OLE_XSIZE_HIMETRIC CXSrc, OLE_YSIZE_HIMETRIC CYSrc, const RECT*) const {
    if (!dc) return E_POINTER;
    // Callers pass bottom-up heights (y at the bottom, a negative height); the
    // picture is drawn upright whichever way the rectangles run.
    if (CX < 0) X += CX, CX = -CX;
    if (CY < 0) Y += CY, CY = -CY;
    if (CXSrc < 0) XSrc += CXSrc, CXSrc = -CXSrc;
    if (CYSrc < 0) YSrc += CYSrc, CYSrc = -CYSrc;
    if (CX == 0 || CY == 0 || CXSrc == 0 || CYSrc == 0) return S_OK;
    GpGraphics* g = nullptr;
    if (GdipCreateFromHDC(dc, &g) != Ok) return E_FAIL;
    // Source rectangles are converted from HIMETRIC at the picture's own 96 dpi.
    REAL sx = REAL(XSrc) * 96 / kHimetricPerInch, sy = REAL(YSrc) * 96 / kHimetricPerInch;
    REAL sw = REAL(CXSrc) * 96 / kHimetricPerInch, sh = REAL(CYSrc) * 96 / kHimetricPerInch;
    GpStatus st = GdipDrawImageRectRect(g, FImage, REAL(X), REAL(Y), REAL(CX), REAL(CY), sx, sy, sw, sh, UnitPixel,
                                        nullptr, nullptr, nullptr);
    GdipDeleteGraphics(g);
    return st == Ok ? S_OK : E_FAIL;
}

HRESULT OleLoadPicture(TStream* Stream, LONG Size, BOOL, std::unique_ptr<IPicture>& Picture) {
    Picture.reset();
    if (!Stream) return E_POINTER;
    int64_t left = std::max<int64_t>(Stream->GetSize() - Stream->GetPosition(), 0);
    int64_t count = (Size <= 0 || Size > left) ? left : Size;
    if (count == 0) return S_OK; // nothing to decode: no picture, and no failure
    TMemoryStream bytes;
    bytes.SetSize(count);
    if (Stream->Read(bytes.GetMemory(), count) != count) return CTL_E_INVALIDPICTURE;
    bytes.SetPosition(0);
    GpImage* img = nullptr;
    if (GdipLoadImageFromStream(&bytes, &img) != Ok || !img) return CTL_E_INVALIDPICTURE;
    Picture = std::make_unique<IPicture>(img);
    return S_OK;
}

} // namespace tess
