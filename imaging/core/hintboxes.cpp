#include "imaging/core/hintboxes.h"

#include "imaging/core/canvas.h"
#include "imaging/core/drawroutines.h"
#include "platform/classlib/graphics.h"
#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cstdlib>

namespace tess {

void RDDrawMeasureHint(TCanvas* Canvas, int& X, int& Y, const std::string& Text, TFont* Font, TBrush* Brush,
                       std::unique_ptr<TBitmap>& Save, int MaxX, int MaxY, TColor TopLeftColor,
                       TColor BottomRightColor) {
    Canvas->SetFont(Font);
    Canvas->SetBrush(Brush);
    TSize e = Canvas->TextExtent(Text);
    int w = e.cx + 12, h = e.cy + 12;
    X = std::min(std::max(X, 0), MaxX - w - 1);
    Y = std::min(std::max(Y, 0), MaxY - h - 1);
    if (!Save) Save = std::make_unique<TBitmap>();
    Save->SetPixelFormat(pf24bit);
    Save->SetSize(w, h);
    BitBlt(Save->GetCanvas()->GetHandle(), 0, 0, w, h, Canvas->GetHandle(), X, Y, SRCCOPY);
    Canvas->FillRect(TRect{X + 6, Y + 6, X + w, Y + h});
    RDDrawBevel(Canvas, X + 6, Y + 6, X + w - 1, Y + h - 1, TopLeftColor, BottomRightColor);
    Canvas->TextOut(X + 9, Y + 9, Text);
}

void RDDrawHint(TCanvas* Canvas, int& X, int& Y, const std::string& Text, const std::string& WidthText) {
    TRDCanvas c(Canvas, true, true);
    c.GetFont()->SetName("Arial");
    c.GetFont()->SetSize(9);
    c.GetFont()->SetColor(0);
    c.GetBrush()->SetColor(0x60FFFF);
    c.GetBrush()->SetStyle(bsSolid);
    c.GetBrush()->SetTransparency(128);
    int w = std::max(c.TextWidth(Text), c.TextWidth(WidthText)) + 12, h = c.TextHeight(Text) + 12;
    X = std::max(X, 0);
    Y = std::max(Y, 0);
    c.FillRect(TRect{X + 6, Y + 6, X + w, Y + h});
    RDDrawBevelRDCanvas(&c, X + 6, Y + 6, X + w - 1, Y + h - 1, 0xFFFFFF, 0x808080);
    c.GetBrush()->SetStyle(bsClear);
    c.TextOut(X + 9, Y + 9, Text);
}

namespace {
int GDrawDibToken; // what an open handle points at: never dereferenced
}

HDRAWDIB RDDrawDibOpen() { return &GDrawDibToken; }
bool RDDrawDibClose(HDRAWDIB Handle) { return Handle == &GDrawDibToken; }
UINT RDDrawDibRealize(HDRAWDIB, HDC, bool) { return 0; }

bool RDDrawDibDraw(HDRAWDIB Handle, HDC DC, int XDst, int YDst, int DstWidth, int DstHeight,
                   const BITMAPINFOHEADER* Header, const void* Bits, int XSrc, int YSrc, int SrcWidth, int SrcHeight,
                   UINT Flags) {
    (void)Flags;
    if (!Handle || !Header || !Bits) return false;
    int h = std::abs(int(Header->biHeight));
    if (SrcWidth < 0) SrcWidth = Header->biWidth;
    if (SrcHeight < 0) SrcHeight = h;
    if (DstWidth < 0) DstWidth = SrcWidth;
    if (DstHeight < 0) DstHeight = SrcHeight;
    // StretchDIBits counts a bottom-up DIB's rows from the bottom.
    int ys = Header->biHeight > 0 ? h - (YSrc + SrcHeight) : YSrc;
    return StretchDIBits(DC, XDst, YDst, DstWidth, DstHeight, XSrc, ys, SrcWidth, SrcHeight, Bits,
                         reinterpret_cast<const BITMAPINFO*>(Header), DIB_RGB_COLORS, SRCCOPY) != 0;
}

} // namespace tess
