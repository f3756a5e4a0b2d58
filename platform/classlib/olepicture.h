#pragma once
// A stand-in for the system picture loader: decodes an image held in a stream
// (BMP, GIF and icons natively; PNG, JPEG, TIFF and metafiles through the GDI+
// decoder the image library installs; a metafile is drawn once at its own
// size) and renders it on a device context.
//
// Sizes are in HIMETRIC units (0.01 mm): pixels x 2540 / 96. A load that
// fails returns a failure code and no picture; an empty stream succeeds with
// no picture, which the caller tells apart. Render never raises; a negative
// destination or source height still draws the picture upright.

#include "platform/sys/wintypes.h"

#include <cstdint>
#include <memory>

namespace tess {

class TStream;
struct GpImage;

using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT CTL_E_INVALIDPICTURE = HRESULT(0x800A01E1u);
inline bool SUCCEEDED(HRESULT R) { return R >= 0; }
inline bool FAILED(HRESULT R) { return R < 0; }

constexpr int kHimetricPerInch = 2540;
LONG PixelsToHimetric(int Pixels, int PixelsPerInch = 96);
int HimetricToPixels(LONG Himetric, int PixelsPerInch = 96);

class IPicture {
public:
    explicit IPicture(GpImage* Image); // takes the image
    ~IPicture();
    IPicture(const IPicture&) = delete;
    IPicture& operator=(const IPicture&) = delete;

    HRESULT get_Width(OLE_XSIZE_HIMETRIC* Width) const;
    HRESULT get_Height(OLE_YSIZE_HIMETRIC* Height) const;
    int PixelWidth() const { return FWidth; }
    int PixelHeight() const { return FHeight; }
    // Draws the source part (HIMETRIC, from the picture's top-left) into the
    // destination (device pixels). Bounds is not used for raster pictures.
    HRESULT Render(HDC dc, LONG X, LONG Y, LONG CX, LONG CY, OLE_XSIZE_HIMETRIC XSrc, OLE_YSIZE_HIMETRIC YSrc,
                   OLE_XSIZE_HIMETRIC CXSrc, OLE_YSIZE_HIMETRIC CYSrc, const RECT* Bounds) const;

private:
    GpImage* FImage;
    int FWidth = 0, FHeight = 0;
};

// Reads Size bytes from the stream's current position (all of the rest when
// Size is 0 or more than is left) and decodes them.
HRESULT OleLoadPicture(TStream* Stream, LONG Size, BOOL RunMode, std::unique_ptr<IPicture>& Picture);

} // namespace tess
