#pragma once
// The component pack's thin object layer over the GDI+ flat interface: one
// class per GDI+ object kind, each owning one native handle and the last
// failing status. Nothing here raises; a failing call leaves its status.
//
// The pack's two wrapper sets share this one implementation. Where they
// differ, both forms are here: FillRectangle(Brush, Rect) passes any rectangle
// on, FillRectangleXYWH skips empty ones; SetCenterPoint takes an integer or a
// float point. Wrappers are made with new: their memory comes from GDI+.

#include "platform/classlib/graphics.h"
#include "platform/gdiplus/gdiplus.h"

#include <cstddef>
#include <string>

namespace tess {

class TStream;

using TGPRectF = GpRectF;
using TGPPointF = GpPointF;
using TGPPoint = GpPoint;

// The start-up of the two wrapper units; each counts its users and starts
// GDI+ once with its own records the first time.
void KitGDIPInitialize();
void KitGDIPFinalize();
void KitSmoothGDIPInitialize();
void KitSmoothGDIPFinalize();

class TGdiplusBase : public TObject {
public:
    // GDI+ memory; when GDI+ refuses, it is started once with the unit's
    // records and asked again; a second refusal throws std::bad_alloc.
    static void* operator new(size_t Size);
    static void operator delete(void* Ptr);
};

// Keeps the status of a call when it failed; returns it.
class TGPStatusKeeper : public TGdiplusBase {
public:
    GpStatus GetLastStatus() const { return FLastStatus; }

protected:
    GpStatus Keep(GpStatus S) {
        if (S != Ok) FLastStatus = S;
        return S;
    }
    GpStatus FLastStatus = Ok;
};

class TGPPen;
class TGPBrush;
class TGPGraphicsPath;
class TGPRegion;
class TGPFont;
class TGPStringFormat;
class TGPImage;
class TGPImageAttributes;

class TGPGraphics : public TGPStatusKeeper {
public:
    explicit TGPGraphics(HDC DC);
    explicit TGPGraphics(TGPImage* Image);
    ~TGPGraphics() override;
    GpGraphics* GetNativeGraphics() const { return FNative; }

    GpStatus SetTextRenderingHint(int Hint);
    GpStatus SetSmoothingMode(int Mode);
    // -1 when the surface gives no mode.
    int GetSmoothingMode();
    GpStatus SetCompositingMode(int Mode);
    GpStatus SetInterpolationMode(int Mode);
    GpStatus SetPixelOffsetMode(int Mode);
    GpStatus Clear(ARGB Color);

    GpStatus DrawPath(TGPPen* Pen, TGPGraphicsPath* Path);
    GpStatus FillPath(TGPBrush* Brush, TGPGraphicsPath* Path);
    GpStatus FillRectangle(TGPBrush* Brush, const TGPRectF& Rect);
    GpStatus FillRectangleXYWH(TGPBrush* Brush, REAL X, REAL Y, REAL Width, REAL Height);
    GpStatus FillEllipse(TGPBrush* Brush, REAL X, REAL Y, REAL Width, REAL Height);
    GpStatus DrawEllipse(TGPPen* Pen, REAL X, REAL Y, REAL Width, REAL Height);
    GpStatus DrawRectangle(TGPPen* Pen, const TGPRectF& Rect);
    GpStatus DrawRectangle(TGPPen* Pen, REAL X, REAL Y, REAL Width, REAL Height);
    GpStatus DrawLine(TGPPen* Pen, int X1, int Y1, int X2, int Y2);
    GpStatus DrawLineF(TGPPen* Pen, REAL X1, REAL Y1, REAL X2, REAL Y2);
    GpStatus DrawString(const std::string& Text, int Length, TGPFont* Font, const TGPRectF& LayoutRect,
                        TGPStringFormat* Format, TGPBrush* Brush);
    GpStatus DrawString(const std::wstring& Text, int Length, TGPFont* Font, const TGPRectF& LayoutRect,
                        TGPStringFormat* Format, TGPBrush* Brush);
    GpStatus DrawStringAt(const std::wstring& Text, int Length, TGPFont* Font, const TGPPointF& Origin,
                          TGPBrush* Brush);
    GpStatus MeasureString(const std::wstring& Text, int Length, TGPFont* Font, const TGPRectF& LayoutRect,
                           TGPStringFormat* Format, TGPRectF& BoundingBox, int* CodepointsFitted, int* LinesFilled);
    GpStatus MeasureString(const std::wstring& Text, int Length, TGPFont* Font, const TGPRectF& LayoutRect,
                           TGPRectF& BoundingBox);
    GpStatus DrawImage(TGPImage* Image, int X, int Y, int Width, int Height);
    GpStatus DrawImageRectRect(TGPImage* Image, const TGPRectF& DestRect, REAL SrcX, REAL SrcY, REAL SrcWidth,
                               REAL SrcHeight, int SrcUnit, TGPImageAttributes* Attributes, void* Callback = nullptr,
                               void* CallbackData = nullptr);
    GpStatus SetClip(TGPRegion* Region, int CombineMode = CombineModeReplace);
    GpStatus ResetClip();
    HDC GetHDC();
    void ReleaseHDC(HDC DC);
    // The text routines' measure: height in pixels of Text in Font.
    int MeasureTextHeight(const std::string& Text, TFont* Font);

private:
    GpGraphics* FNative = nullptr;
};

class TGPPen : public TGPStatusKeeper {
public:
    TGPPen(ARGB Color, REAL Width = 1);
    ~TGPPen() override;
    GpPen* GetNativePen() const { return FNative; }
    GpStatus SetEndCap(int Cap);
    GpStatus SetDashStyle(int Style);
    GpStatus SetLineJoin(int Join);
    GpStatus SetAlignment(int Alignment);

private:
    GpPen* FNative = nullptr;
};

class TGPBrush : public TGPStatusKeeper {
public:
    ~TGPBrush() override;
    GpBrush* GetNativeBrush() const { return FNative; }

protected:
    TGPBrush() = default;
    GpBrush* FNative = nullptr;
};

class TGPSolidBrush : public TGPBrush {
public:
    explicit TGPSolidBrush(ARGB Color);
};

class TGPLinearGradientBrush : public TGPBrush {
public:
    TGPLinearGradientBrush(const TGPRectF& Rect, ARGB Color1, ARGB Color2, int Mode);
    TGPLinearGradientBrush(const TGPPointF& Point1, const TGPPointF& Point2, ARGB Color1, ARGB Color2);
    TGPLinearGradientBrush(const TGPRectF& Rect, ARGB Color1, ARGB Color2, REAL Angle, bool IsAngleScalable);
    GpStatus SetGammaCorrection(bool UseGamma);
};

class TGPPathGradientBrush : public TGPBrush {
public:
    explicit TGPPathGradientBrush(TGPGraphicsPath* Path);
    GpStatus SetCenterColor(ARGB Color);
    int GetPointCount();
    // Count: in, the colours given; out, the colours used.
    GpStatus SetSurroundColors(const ARGB* Colors, int& Count);
    GpStatus SetCenterPoint(const TGPPoint& Point);
    GpStatus SetCenterPoint(const TGPPointF& Point);
    GpStatus SetWrapMode(int Mode);
    GpStatus SetInterpolationColors(const ARGB* Colors, const REAL* Positions, int Count);
};

class TGPHatchBrush : public TGPBrush {
public:
    TGPHatchBrush(int Style, ARGB ForeColor, ARGB BackColor = 0xFF000000);
};

class TGPTextureBrush : public TGPBrush {
public:
    TGPTextureBrush(TGPImage* Image, int WrapMode = WrapModeTile);
};

class TGPStringFormat : public TGPStatusKeeper {
public:
    explicit TGPStringFormat(int FormatFlags = 0, int Language = 0);
    ~TGPStringFormat() override;
    GpStringFormat* GetNativeFormat() const { return FNative; }
    GpStatus SetAlignment(int Align);
    GpStatus SetLineAlignment(int Align);
    GpStatus SetTrimming(int Trimming);
    GpStatus SetHotkeyPrefix(int Prefix);

private:
    GpStringFormat* FNative = nullptr;
};

class TGPGraphicsPath : public TGPStatusKeeper {
public:
    explicit TGPGraphicsPath(int FillMode = FillModeAlternate);
    ~TGPGraphicsPath() override;
    GpPath* GetNativePath() const { return FNative; }
    GpStatus CloseFigure();
    GpStatus AddLine(REAL X1, REAL Y1, REAL X2, REAL Y2);
    GpStatus AddArc(REAL X, REAL Y, REAL Width, REAL Height, REAL StartAngle, REAL SweepAngle);
    GpStatus AddEllipse(REAL X, REAL Y, REAL Width, REAL Height);
    GpStatus AddEllipse(const TGPRectF& Rect);
    GpStatus AddPolygon(const TGPPoint* Points, int Count);
    GpStatus AddCurve(const TGPPoint* Points, int Count);

private:
    GpPath* FNative = nullptr;
};

class TGPRegion : public TGPStatusKeeper {
public:
    explicit TGPRegion(TGPGraphicsPath* Path);
    ~TGPRegion() override;
    GpRegion* GetNativeRegion() const { return FNative; }

private:
    GpRegion* FNative = nullptr;
};

class TGPFontFamily : public TGPStatusKeeper {
public:
    TGPFontFamily(const std::wstring& Name, GpFontCollection* Collection = nullptr);
    ~TGPFontFamily() override;
    GpFontFamily* GetNativeFamily() const { return FNative; }

private:
    GpFontFamily* FNative = nullptr;
};

class TGPFont : public TGPStatusKeeper {
public:
    TGPFont(TGPFontFamily* Family, REAL EmSize, int Style = FontStyleRegular, int Unit = UnitPoint);
    ~TGPFont() override;
    GpFont* GetNativeFont() const { return FNative; }

private:
    GpFont* FNative = nullptr;
};

class TGPImage : public TGPStatusKeeper {
public:
    TGPImage(TStream* Stream, bool UseEmbeddedColorManagement = false);
    ~TGPImage() override;
    GpImage* GetNativeImage() const { return FNative; }
    UINT GetWidth();
    UINT GetHeight();
    // 1 memory bitmap, 2 BMP, 3 EMF, 4 WMF, 5 JPEG, 6 PNG, 7 GIF, 8 TIFF, 9 EXIF, 10 icon, 0 other.
    int GetRawFormat();
    GpStatus RotateFlip(int Kind);
    GpPixelFormat GetPixelFormat();
    int GetPixelDepth();
    bool IsAlphaPixelFormat();
    bool IsIndexedPixelFormat();

protected:
    TGPImage() = default;
    GpImage* FNative = nullptr;
};

class TGPBitmap : public TGPImage {
public:
    TGPBitmap(TStream* Stream, bool UseEmbeddedColorManagement = false);
    TGPBitmap(int Width, int Height, GpPixelFormat Format = PixelFormat32bppARGB);
    GpStatus GetPixel(int X, int Y, ARGB& Color);
    GpStatus SetPixel(int X, int Y, ARGB Color);
};

class TGPImageAttributes : public TGPStatusKeeper {
public:
    TGPImageAttributes();
    ~TGPImageAttributes() override;
    GpImageAttributes* GetNativeAttributes() const { return FNative; }
    GpStatus SetColorKey(ARGB ColorLow, ARGB ColorHigh, int AdjustType = ColorAdjustTypeDefault);
    GpStatus SetColorMatrix(const ColorMatrix& Matrix, int AdjustType = ColorAdjustTypeDefault);

private:
    GpImageAttributes* FNative = nullptr;
};

TGPPoint MakePoint(int X, int Y);
TGPPointF MakePointF(REAL X, REAL Y);
TGPRectF MakeRect(REAL X, REAL Y, REAL Width, REAL Height);
ARGB MakeColor(uint8_t A, uint8_t R, uint8_t G, uint8_t B);
inline uint8_t GetAlpha(ARGB C) { return uint8_t(C >> 24); }
inline uint8_t GetRed(ARGB C) { return uint8_t(C >> 16); }
inline uint8_t GetGreen(ARGB C) { return uint8_t(C >> 8); }
inline uint8_t GetBlue(ARGB C) { return uint8_t(C); }
// A class-library colour (system colours resolved) made opaque.
ARGB ColorToARGB(TColor Color);
ARGB AlphaColorToARGB(uint8_t Alpha, TColor Color);

} // namespace tess
