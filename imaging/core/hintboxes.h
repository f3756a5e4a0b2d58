#pragma once
// Small framed text boxes drawn over an image (the vector layer's measuring
// hint, which saves what it covers first, and the view's half-transparent
// hint), and the fast DIB drawing calls the views use: here they go straight
// to StretchDIBits, and opening, closing and palette realizing do nothing.

#include "imaging/core/defs.h"
#include "platform/sys/wintypes.h"

#include <memory>
#include <string>

namespace tess {

class TCanvas;
class TFont;
class TBrush;
class TBitmap;
struct BITMAPINFOHEADER;

// X and Y are clamped (0 .. Max - box - 1) and returned; Save receives the
// covered area (W x H, 24-bit) before the box is drawn.
void RDDrawMeasureHint(TCanvas* Canvas, int& X, int& Y, const std::string& Text, TFont* Font, TBrush* Brush,
                       std::unique_ptr<TBitmap>& Save, int MaxX, int MaxY, TColor TopLeftColor,
                       TColor BottomRightColor);
// The box is as wide as the wider of Text and WidthText; X and Y are raised to 0.
void RDDrawHint(TCanvas* Canvas, int& X, int& Y, const std::string& Text, const std::string& WidthText);

using HDRAWDIB = void*;
HDRAWDIB RDDrawDibOpen();
bool RDDrawDibClose(HDRAWDIB Handle);
// Nothing to realize with a 32-bit screen: no palette entries changed.
UINT RDDrawDibRealize(HDRAWDIB Handle, HDC DC, bool Background);
// Source coordinates count from the DIB's top row; -1 widths mean "as the source".
bool RDDrawDibDraw(HDRAWDIB Handle, HDC DC, int XDst, int YDst, int DstWidth, int DstHeight,
                   const BITMAPINFOHEADER* Header, const void* Bits, int XSrc, int YSrc, int SrcWidth, int SrcHeight,
                   UINT Flags);

} // namespace tess
