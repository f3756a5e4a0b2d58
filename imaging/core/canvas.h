#pragma once
// An anti-aliased drawing surface over a class-library canvas: shapes go
// through GDI+ when it is loaded and the caller asks for it, through the
// canvas otherwise; text always through the canvas. The pen and brush wrappers
// mirror the canvas's pen and brush and add a transparency.

#include "platform/classlib/graphics.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tess {

struct GpGraphics;
struct GpPen;
struct GpBrush;

// Loading counts users; the first load (while enabled) binds the entry points
// and starts GDI+, the last unload shuts it down.
void RDGDIPLoad();
void RDGDIPUnload();
bool RDGDIPLoaded();
bool RDGDIPEnabled();
// Start and end hooks of the library start-up. The start hook also lets the
// GDI+ layer decode PNG and JPEG through the library's readers: it hands it
// RDGDIPImageDecoder.
void RDGDIPInitialize();
void RDGDIPFinalize();
struct GdipImageDecoder;
// The library's readers stand above the canvas, so the library's start-up
// installs their decoder here (RDConnectUnits). Null: GDI+ gets none.
extern const GdipImageDecoder* RDGDIPImageDecoder;
// Test seam: false makes the next load find no GDI+ library.
extern bool RDGDIPLibraryPresent;

enum TRDSmoothingMode : uint8_t { rdsmInvalid, rdsmDefault, rdsmHighSpeed, rdsmHighQuality, rdsmNone, rdsmAntiAlias };

class TRDPen : public TObject {
public:
    explicit TRDPen(TPen* Pen);
    ~TRDPen() override;
    void CreateGDIPPen();
    uint32_t GetARGB() const;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    int GetTransparency() const { return FTransparency; }
    void SetTransparency(int Value);
    float GetWidth() const { return FWidth; }
    void SetWidth(float Value);
    TPenStyle GetStyle() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    TPenMode GetMode() const { return FMode; }
    void SetMode(TPenMode Value);
    uint8_t GetLineJoin() const { return FLineJoin; }
    void SetLineJoin(uint8_t Value);
    void SetHandle(HPEN Value);
    GpPen* GetGDIPPen() const { return FGPPen; }

private:
    void ApplyStyle();
    GpPen* FGPPen = nullptr;
    TPen* FPen;
    TColor FColor;
    int FTransparency = 255;
    float FWidth;
    TPenStyle FStyle;
    TPenMode FMode;
    uint8_t FLineJoin = 2;
};

class TRDBrush : public TObject {
public:
    explicit TRDBrush(TBrush* Brush);
    ~TRDBrush() override;
    void CreateGDIPBrush();
    uint32_t GetARGB() const;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    int GetTransparency() const { return FTransparency; }
    void SetTransparency(int Value);
    TBrushStyle GetStyle() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    GpBrush* GetGDIPBrush() const { return FGPBrush; }

private:
    GpBrush* FGPBrush = nullptr;
    TBrush* FBrush;
    TColor FColor;
    int FTransparency = 255;
    TColor FHatchBackColor = clBlack;
    int FHatchBackTransparency = 0;
    TBrushStyle FStyle;
};

class TRDCanvas : public TObject {
public:
    TRDCanvas(TCanvas* Canvas, bool AntiAlias, bool UseGDIPlus);
    ~TRDCanvas() override;
    void SetSmoothingMode(TRDSmoothingMode Mode);
    HDC GetHandle() { return FCanvas->GetHandle(); }
    TRDPen* GetPen() const { return FPen.get(); }
    TRDBrush* GetBrush() const { return FBrush.get(); }
    TFont* GetFont() { return FCanvas->GetFont(); }
    bool UsesGDIPlus() const { return FUseGDIPlus; }

    void TextOut(int X, int Y, const std::string& Text);
    void TextRect(const TRect& Rect, int X, int Y, const std::string& Text);
    int TextWidth(const std::string& Text);
    int TextHeight(const std::string& Text);
    TSize TextExtent(const std::string& Text);

    void MoveTo(int X, int Y);
    void SetPenPos(TPoint Point);
    void LineTo(int X, int Y);
    void DrawLine(int X1, int Y1, int X2, int Y2);
    void FillRect(const TRect& Rect);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void RectangleRect(const TRect& Rect) { Rectangle(Rect.left, Rect.top, Rect.right, Rect.bottom); }
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void EllipseRect(const TRect& Rect);
    void Polygon(const std::vector<TPoint>& Points);
    void Polyline(const std::vector<TPoint>& Points);
    void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);

    // The box GDI+ fills and outlines for an ellipse in Rect with a pen of
    // width W: (x1, y1, x2 - x1 - 1, y2 - y1 - 1) after the pen adjustment.
    static void EllipseBox(TRect Rect, float W, float& X, float& Y, float& Width, float& Height);

private:
    // A clear brush fills with alpha 0, which changes nothing: the fill is skipped.
    bool Filled() const { return FBrush->GetStyle() != bsClear; }
    GpGraphics* FGraphics = nullptr;
    TCanvas* FCanvas;
    std::unique_ptr<TRDPen> FPen;
    int FPosX = 0, FPosY = 0;
    std::unique_ptr<TRDBrush> FBrush;
    bool FUseGDIPlus = false;
};

} // namespace tess
