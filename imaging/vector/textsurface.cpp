#include "imaging/vector/textsurface.h"

#include "imaging/core/canvas.h"
#include "platform/gdi/gdi.h"

#include <cstdlib>

namespace tess {

TFont* TRDCanvasTextSurface::GetFont() { return FCanvas->GetFont(); }
TColor TRDCanvasTextSurface::GetBrushColor() { return FCanvas->GetBrush()->GetColor(); }
TBrushStyle TRDCanvasTextSurface::GetBrushStyle() { return FCanvas->GetBrush()->GetStyle(); }

void TRDCanvasTextSurface::SetBrush(TColor Color, TBrushStyle Style) {
    if (FCanvas->GetBrush()->GetColor() != Color) FCanvas->GetBrush()->SetColor(Color);
    if (FCanvas->GetBrush()->GetStyle() != Style) FCanvas->GetBrush()->SetStyle(Style);
}

void TRDCanvasTextSurface::SetPen(TColor Color, TPenStyle Style, int Width) {
    TRDPen* pen = FCanvas->GetPen();
    pen->SetWidth(static_cast<float>(Width));
    pen->SetColor(Color);
    pen->SetStyle(Style);
    pen->SetMode(pmCopy);
}

int TRDCanvasTextSurface::TextWidth(const std::string& Text) { return FCanvas->TextWidth(Text); }

void TRDCanvasTextSurface::TextMetrics(int& Height, int& InternalLeading, int& Descent) {
    FCanvas->TextWidth(" "); // selects the current font into the device context
    TEXTMETRIC tm;
    GetTextMetrics(FCanvas->GetHandle(), &tm);
    Height = tm.tmHeight;
    InternalLeading = std::abs(static_cast<int>(tm.tmInternalLeading));
    Descent = std::abs(static_cast<int>(tm.tmDescent));
}

void TRDCanvasTextSurface::TextOut(int X, int Y, const std::string& Text) { FCanvas->TextOut(X, Y, Text); }
void TRDCanvasTextSurface::Rectangle(int X1, int Y1, int X2, int Y2) { FCanvas->Rectangle(X1, Y1, X2, Y2); }
unsigned TRDCanvasTextSurface::SetTextAlign(unsigned Align) { return tess::SetTextAlign(FCanvas->GetHandle(), Align); }

} // namespace tess
