#pragma once
// What the memo layout needs of a drawing surface: the current font, brush and
// pen, measuring one character, the font's metrics, and drawing text on a
// baseline and a framed box. TRDCanvasTextSurface adapts a TRDCanvas; tests
// pass a surface with fixed metrics so that every position is exact.
// The surface borrows the canvas; it never owns it.

#include "platform/classlib/graphics.h"

#include <string>

namespace tess {

class TRDCanvas;

class TRDTextSurface {
public:
    virtual ~TRDTextSurface() = default;
    virtual TFont* GetFont() = 0;
    virtual TColor GetBrushColor() = 0;
    virtual TBrushStyle GetBrushStyle() = 0;
    virtual void SetBrush(TColor Color, TBrushStyle Style) = 0;
    virtual void SetPen(TColor Color, TPenStyle Style, int Width) = 0;
    virtual int TextWidth(const std::string& Text) = 0;
    // Height, and the magnitudes of internal leading and descent, of the font.
    virtual void TextMetrics(int& Height, int& InternalLeading, int& Descent) = 0;
    // Text on a baseline at Y (the layout sets baseline alignment first).
    virtual void TextOut(int X, int Y, const std::string& Text) = 0;
    virtual void Rectangle(int X1, int Y1, int X2, int Y2) = 0;
    // Returns the previous alignment.
    virtual unsigned SetTextAlign(unsigned Align) = 0;
};

class TRDCanvasTextSurface : public TRDTextSurface {
public:
    explicit TRDCanvasTextSurface(TRDCanvas* Canvas) : FCanvas(Canvas) {}
    TFont* GetFont() override;
    TColor GetBrushColor() override;
    TBrushStyle GetBrushStyle() override;
    void SetBrush(TColor Color, TBrushStyle Style) override;
    void SetPen(TColor Color, TPenStyle Style, int Width) override;
    int TextWidth(const std::string& Text) override;
    void TextMetrics(int& Height, int& InternalLeading, int& Descent) override;
    void TextOut(int X, int Y, const std::string& Text) override;
    void Rectangle(int X1, int Y1, int X2, int Y2) override;
    unsigned SetTextAlign(unsigned Align) override;

private:
    TRDCanvas* FCanvas; // borrowed
};

} // namespace tess
