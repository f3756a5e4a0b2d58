// The GDI+ wrapper classes.

#include "ui/controls/gdipwrappers.h"

#include "platform/sys/sysutils.h"

#include <cmath>
#include <new>
#include <vector>

namespace tess {

namespace {

// One wrapper unit's start-up records.
struct TUnitStartup {
    GdiplusStartupInput Input;
    GdiplusStartupOutput Output;
    uintptr_t Token = 0;
    int Counter = 0;
};
TUnitStartup gKitGDIP, gKitSmoothGDIP;

void UnitStart(TUnitStartup& U) {
    if (U.Counter++ != 0) return;
    U.Input = GdiplusStartupInput{};
    U.Input.SuppressBackgroundThread = 1;
    U.Output = GdiplusStartupOutput{};
    GdiplusStartup(&U.Token, &U.Input, &U.Output); // a failure is covered by the allocation retry
}

void UnitEnd(TUnitStartup& U) {
    if (U.Counter <= 0 || --U.Counter != 0) return;
    GdiplusShutdown(U.Token);
    U.Token = 0;
}

GpPen* NativeOf(TGPPen* P) { return P ? P->GetNativePen() : nullptr; }
GpBrush* NativeOf(TGPBrush* B) { return B ? B->GetNativeBrush() : nullptr; }
GpPath* NativeOf(TGPGraphicsPath* P) { return P ? P->GetNativePath() : nullptr; }
GpRegion* NativeOf(TGPRegion* R) { return R ? R->GetNativeRegion() : nullptr; }
GpFont* NativeOf(TGPFont* F) { return F ? F->GetNativeFont() : nullptr; }
GpStringFormat* NativeOf(TGPStringFormat* F) { return F ? F->GetNativeFormat() : nullptr; }
GpImage* NativeOf(TGPImage* I) { return I ? I->GetNativeImage() : nullptr; }
GpImageAttributes* NativeOf(TGPImageAttributes* A) { return A ? A->GetNativeAttributes() : nullptr; }

// A length within the text: GDI+ would read past its end otherwise.
int Within(int Length, size_t Size) { return Length < 0 || size_t(Length) > Size ? int(Size) : Length; }

} // namespace

void KitGDIPInitialize() { UnitStart(gKitGDIP); }
void KitGDIPFinalize() { UnitEnd(gKitGDIP); }
void KitSmoothGDIPInitialize() { UnitStart(gKitSmoothGDIP); }
void KitSmoothGDIPFinalize() { UnitEnd(gKitSmoothGDIP); }

void* TGdiplusBase::operator new(size_t Size) {
    void* p = GdipAlloc(Size);
    if (!p) {
        TUnitStartup& u = gKitSmoothGDIP;
        u.Input = GdiplusStartupInput{};
        u.Input.SuppressBackgroundThread = 1;
        GdiplusStartup(&u.Token, &u.Input, &u.Output);
        p = GdipAlloc(Size);
    }
    // Never an object on no memory.
    if (!p) throw std::bad_alloc();
    return p;
}

void TGdiplusBase::operator delete(void* Ptr) { GdipFree(Ptr); }

// ---- TGPGraphics -----------------------------------------------------------

TGPGraphics::TGPGraphics(HDC DC) { FLastStatus = GdipCreateFromHDC(DC, &FNative); }
TGPGraphics::TGPGraphics(TGPImage* Image) { FLastStatus = GdipGetImageGraphicsContext(NativeOf(Image), &FNative); }
TGPGraphics::~TGPGraphics() { GdipDeleteGraphics(FNative); }

GpStatus TGPGraphics::SetTextRenderingHint(int Hint) { return Keep(GdipSetTextRenderingHint(FNative, Hint)); }
GpStatus TGPGraphics::SetSmoothingMode(int Mode) { return Keep(GdipSetSmoothingMode(FNative, Mode)); }
int TGPGraphics::GetSmoothingMode() {
    int mode = -1;
    if (Keep(GdipGetSmoothingMode(FNative, &mode)) != Ok) return -1;
    return mode;
}
GpStatus TGPGraphics::SetCompositingMode(int Mode) { return Keep(GdipSetCompositingMode(FNative, Mode)); }
GpStatus TGPGraphics::SetInterpolationMode(int Mode) { return Keep(GdipSetInterpolationMode(FNative, Mode)); }
GpStatus TGPGraphics::SetPixelOffsetMode(int Mode) { return Keep(GdipSetPixelOffsetMode(FNative, Mode)); }
GpStatus TGPGraphics::Clear(ARGB Color) { return Keep(GdipGraphicsClear(FNative, Color)); }

GpStatus TGPGraphics::DrawPath(TGPPen* Pen, TGPGraphicsPath* Path) {
    return Keep(GdipDrawPath(FNative, NativeOf(Pen), NativeOf(Path)));
}
GpStatus TGPGraphics::FillPath(TGPBrush* Brush, TGPGraphicsPath* Path) {
    return Keep(GdipFillPath(FNative, NativeOf(Brush), NativeOf(Path)));
}
GpStatus TGPGraphics::FillRectangle(TGPBrush* Brush, const TGPRectF& R) {
    return Keep(GdipFillRectangle(FNative, NativeOf(Brush), R.X, R.Y, R.Width, R.Height));
}
GpStatus TGPGraphics::FillRectangleXYWH(TGPBrush* Brush, REAL X, REAL Y, REAL Width, REAL Height) {
    // Empty or undefined rectangles and missing objects draw nothing and are no error.
    if (Width == 0 || Height == 0 || std::isnan(Width) || std::isnan(Height) || !NativeOf(Brush) || !FNative) return Ok;
    return Keep(GdipFillRectangle(FNative, NativeOf(Brush), X, Y, Width, Height));
}
GpStatus TGPGraphics::FillEllipse(TGPBrush* Brush, REAL X, REAL Y, REAL Width, REAL Height) {
    return Keep(GdipFillEllipse(FNative, NativeOf(Brush), X, Y, Width, Height));
}
GpStatus TGPGraphics::DrawEllipse(TGPPen* Pen, REAL X, REAL Y, REAL Width, REAL Height) {
    return Keep(GdipDrawEllipse(FNative, NativeOf(Pen), X, Y, Width, Height));
}
GpStatus TGPGraphics::DrawRectangle(TGPPen* Pen, const TGPRectF& R) {
    return DrawRectangle(Pen, R.X, R.Y, R.Width, R.Height);
}
GpStatus TGPGraphics::DrawRectangle(TGPPen* Pen, REAL X, REAL Y, REAL Width, REAL Height) {
    return Keep(GdipDrawRectangle(FNative, NativeOf(Pen), X, Y, Width, Height));
}
GpStatus TGPGraphics::DrawLine(TGPPen* Pen, int X1, int Y1, int X2, int Y2) {
    return Keep(GdipDrawLineI(FNative, NativeOf(Pen), X1, Y1, X2, Y2));
}
GpStatus TGPGraphics::DrawLineF(TGPPen* Pen, REAL X1, REAL Y1, REAL X2, REAL Y2) {
    return Keep(GdipDrawLine(FNative, NativeOf(Pen), X1, Y1, X2, Y2));
}
GpStatus TGPGraphics::DrawString(const std::string& Text, int Length, TGPFont* Font, const TGPRectF& LayoutRect,
                                 TGPStringFormat* Format, TGPBrush* Brush) {
    // One zero-filled conversion buffer per call, room for the text and its end.
    std::wstring w = UTF8Decode(Text);
    std::vector<wchar_t> buffer(Text.size() + 1, L'\0');
    std::copy(w.begin(), w.end(), buffer.begin());
    return Keep(GdipDrawString(FNative, buffer.data(), Within(Length, w.size()), NativeOf(Font), &LayoutRect,
                               NativeOf(Format), NativeOf(Brush)));
}
GpStatus TGPGraphics::DrawString(const std::wstring& Text, int Length, TGPFont* Font, const TGPRectF& LayoutRect,
                                 TGPStringFormat* Format, TGPBrush* Brush) {
    return Keep(GdipDrawString(FNative, Text.c_str(), Within(Length, Text.size()), NativeOf(Font), &LayoutRect,
                               NativeOf(Format), NativeOf(Brush)));
}
GpStatus TGPGraphics::DrawStringAt(const std::wstring& Text, int Length, TGPFont* Font, const TGPPointF& Origin,
                                   TGPBrush* Brush) {
    TGPRectF r{Origin.X, Origin.Y, 0, 0};
    return Keep(GdipDrawString(FNative, Text.c_str(), Within(Length, Text.size()), NativeOf(Font), &r, nullptr,
                               NativeOf(Brush)));
}
GpStatus TGPGraphics::MeasureString(const std::wstring& Text, int Length, TGPFont* Font, const TGPRectF& LayoutRect,
                                    TGPStringFormat* Format, TGPRectF& BoundingBox, int* CodepointsFitted,
                                    int* LinesFilled) {
    return Keep(GdipMeasureString(FNative, Text.c_str(), Within(Length, Text.size()), NativeOf(Font), &LayoutRect,
                                  NativeOf(Format), &BoundingBox, CodepointsFitted, LinesFilled));
}
GpStatus TGPGraphics::MeasureString(const std::wstring& Text, int Length, TGPFont* Font, const TGPRectF& LayoutRect,
                                    TGPRectF& BoundingBox) {
    return Keep(GdipMeasureString(FNative, Text.c_str(), Within(Length, Text.size()), NativeOf(Font), &LayoutRect,
                                  nullptr, &BoundingBox, nullptr, nullptr));
}
GpStatus TGPGraphics::DrawImage(TGPImage* Image, int X, int Y, int Width, int Height) {
    return Keep(GdipDrawImageRect(FNative, NativeOf(Image), REAL(X), REAL(Y), REAL(Width), REAL(Height)));
}
GpStatus TGPGraphics::DrawImageRectRect(TGPImage* Image, const TGPRectF& D, REAL SrcX, REAL SrcY, REAL SrcWidth,
                                        REAL SrcHeight, int SrcUnit, TGPImageAttributes* Attributes, void* Callback,
                                        void* CallbackData) {
    return Keep(GdipDrawImageRectRect(FNative, NativeOf(Image), D.X, D.Y, D.Width, D.Height, SrcX, SrcY, SrcWidth,
                                      SrcHeight, SrcUnit, NativeOf(Attributes), Callback, CallbackData));
}
GpStatus TGPGraphics::SetClip(TGPRegion* Region, int CombineMode) {
    return Keep(GdipSetClipRegion(FNative, NativeOf(Region), CombineMode));
}
GpStatus TGPGraphics::ResetClip() { return Keep(GdipResetClip(FNative)); }
HDC TGPGraphics::GetHDC() {
    HDC dc = nullptr;
    Keep(GdipGetDC(FNative, &dc));
    return dc;
}
void TGPGraphics::ReleaseHDC(HDC DC) { Keep(GdipReleaseDC(FNative, DC)); }

// ---- Pens and brushes ------------------------------------------------------

TGPPen::TGPPen(ARGB Color, REAL Width) { FLastStatus = GdipCreatePen1(Color, Width, UnitWorld, &FNative); }
TGPPen::~TGPPen() { GdipDeletePen(FNative); }
GpStatus TGPPen::SetEndCap(int Cap) { return Keep(GdipSetPenEndCap(FNative, Cap)); }
GpStatus TGPPen::SetDashStyle(int Style) { return Keep(GdipSetPenDashStyle(FNative, Style)); }
GpStatus TGPPen::SetLineJoin(int Join) { return Keep(GdipSetPenLineJoin(FNative, Join)); }
GpStatus TGPPen::SetAlignment(int Alignment) { return Keep(GdipSetPenMode(FNative, Alignment)); }

TGPBrush::~TGPBrush() { GdipDeleteBrush(FNative); }

TGPSolidBrush::TGPSolidBrush(ARGB Color) { FLastStatus = GdipCreateSolidFill(Color, &FNative); }

TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPRectF& Rect, ARGB Color1, ARGB Color2, int Mode) {
    FLastStatus = GdipCreateLineBrushFromRect(&Rect, Color1, Color2, Mode, WrapModeTile, &FNative);
}
TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPPointF& Point1, const TGPPointF& Point2, ARGB Color1,
                                               ARGB Color2) {
    FLastStatus = GdipCreateLineBrush(&Point1, &Point2, Color1, Color2, WrapModeTile, &FNative);
}
TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPRectF& Rect, ARGB Color1, ARGB Color2, REAL Angle,
                                               bool IsAngleScalable) {
    FLastStatus =
        GdipCreateLineBrushFromRectWithAngle(&Rect, Color1, Color2, Angle, IsAngleScalable, WrapModeTile, &FNative);
}
GpStatus TGPLinearGradientBrush::SetGammaCorrection(bool UseGamma) {
    return Keep(GdipSetLineGammaCorrection(FNative, UseGamma));
}

TGPPathGradientBrush::TGPPathGradientBrush(TGPGraphicsPath* Path) {
    FLastStatus = GdipCreatePathGradientFromPath(NativeOf(Path), &FNative);
}
GpStatus TGPPathGradientBrush::SetCenterColor(ARGB Color) {
    Keep(GdipSetPathGradientCenterColor(FNative, Color));
    return FLastStatus;
}
int TGPPathGradientBrush::GetPointCount() {
    int n = 0;
    Keep(GdipGetPathGradientPointCount(FNative, &n));
    return n;
}
GpStatus TGPPathGradientBrush::SetSurroundColors(const ARGB* Colors, int& Count) {
    if (Colors) {
        int points = GetPointCount();
        if (points > 0 && points >= Count) {
            int used = Count;
            GpStatus s = Keep(GdipSetPathGradientSurroundColorsWithCount(FNative, Colors, &used));
            if (FLastStatus == Ok) Count = used;
            return s;
        }
    }
    FLastStatus = InvalidParameter;
    return InvalidParameter;
}
GpStatus TGPPathGradientBrush::SetCenterPoint(const TGPPoint& Point) {
    return Keep(GdipSetPathGradientCenterPointI(FNative, &Point));
}
GpStatus TGPPathGradientBrush::SetCenterPoint(const TGPPointF& Point) {
    return Keep(GdipSetPathGradientCenterPoint(FNative, &Point));
}
GpStatus TGPPathGradientBrush::SetWrapMode(int Mode) { return Keep(GdipSetPathGradientWrapMode(FNative, Mode)); }
GpStatus TGPPathGradientBrush::SetInterpolationColors(const ARGB* Colors, const REAL* Positions, int Count) {
    if (Count <= 0 || !Colors) {
        FLastStatus = InvalidParameter;
        return InvalidParameter;
    }
    return Keep(GdipSetPathGradientPresetBlend(FNative, Colors, Positions, Count));
}

TGPHatchBrush::TGPHatchBrush(int Style, ARGB ForeColor, ARGB BackColor) {
    FLastStatus = GdipCreateHatchBrush(Style, ForeColor, BackColor, &FNative);
}

TGPTextureBrush::TGPTextureBrush(TGPImage* Image, int WrapMode) {
    FLastStatus = GdipCreateTexture(NativeOf(Image), WrapMode, &FNative);
}

// ---- Formats, paths, regions, fonts ----------------------------------------

TGPStringFormat::TGPStringFormat(int FormatFlags, int Language) {
    FLastStatus = GdipCreateStringFormat(FormatFlags, Language & 0xFFFF, &FNative);
}
TGPStringFormat::~TGPStringFormat() { GdipDeleteStringFormat(FNative); }
GpStatus TGPStringFormat::SetAlignment(int Align) { return Keep(GdipSetStringFormatAlign(FNative, Align)); }
GpStatus TGPStringFormat::SetLineAlignment(int Align) { return Keep(GdipSetStringFormatLineAlign(FNative, Align)); }
GpStatus TGPStringFormat::SetTrimming(int Trimming) { return Keep(GdipSetStringFormatTrimming(FNative, Trimming)); }
GpStatus TGPStringFormat::SetHotkeyPrefix(int Prefix) { return Keep(GdipSetStringFormatHotkeyPrefix(FNative, Prefix)); }

TGPGraphicsPath::TGPGraphicsPath(int FillMode) { FLastStatus = GdipCreatePath(FillMode, &FNative); }
TGPGraphicsPath::~TGPGraphicsPath() { GdipDeletePath(FNative); }
GpStatus TGPGraphicsPath::CloseFigure() { return Keep(GdipClosePathFigure(FNative)); }
GpStatus TGPGraphicsPath::AddLine(REAL X1, REAL Y1, REAL X2, REAL Y2) {
    return Keep(GdipAddPathLine(FNative, X1, Y1, X2, Y2));
}
GpStatus TGPGraphicsPath::AddArc(REAL X, REAL Y, REAL Width, REAL Height, REAL StartAngle, REAL SweepAngle) {
    return Keep(GdipAddPathArc(FNative, X, Y, Width, Height, StartAngle, SweepAngle));
}
GpStatus TGPGraphicsPath::AddEllipse(REAL X, REAL Y, REAL Width, REAL Height) {
    return Keep(GdipAddPathEllipse(FNative, X, Y, Width, Height));
}
GpStatus TGPGraphicsPath::AddEllipse(const TGPRectF& R) { return AddEllipse(R.X, R.Y, R.Width, R.Height); }
GpStatus TGPGraphicsPath::AddPolygon(const TGPPoint* Points, int Count) {
    return Keep(GdipAddPathPolygonI(FNative, Points, Count));
}
GpStatus TGPGraphicsPath::AddCurve(const TGPPoint* Points, int Count) {
    return Keep(GdipAddPathCurveI(FNative, Points, Count));
}

TGPRegion::TGPRegion(TGPGraphicsPath* Path) { FLastStatus = GdipCreateRegionPath(NativeOf(Path), &FNative); }
TGPRegion::~TGPRegion() { GdipDeleteRegion(FNative); }

TGPFontFamily::TGPFontFamily(const std::wstring& Name, GpFontCollection* Collection) {
    FLastStatus = GdipCreateFontFamilyFromName(Name.c_str(), Collection, &FNative);
}
TGPFontFamily::~TGPFontFamily() { GdipDeleteFontFamily(FNative); }

TGPFont::TGPFont(TGPFontFamily* Family, REAL EmSize, int Style, int Unit) {
    FLastStatus = GdipCreateFont(Family ? Family->GetNativeFamily() : nullptr, EmSize, Style, Unit, &FNative);
}
TGPFont::~TGPFont() { GdipDeleteFont(FNative); }

// ---- Images ----------------------------------------------------------------

TGPImage::TGPImage(TStream* Stream, bool UseEmbeddedColorManagement) {
    FLastStatus = UseEmbeddedColorManagement ? GdipLoadImageFromStreamICM(Stream, &FNative)
                                             : GdipLoadImageFromStream(Stream, &FNative);
}
TGPImage::~TGPImage() { GdipDisposeImage(FNative); }
UINT TGPImage::GetWidth() {
    UINT w = 0;
    return Keep(GdipGetImageWidth(FNative, &w)) == Ok ? w : 0;
}
UINT TGPImage::GetHeight() {
    UINT h = 0;
    return Keep(GdipGetImageHeight(FNative, &h)) == Ok ? h : 0;
}
int TGPImage::GetRawFormat() {
    GpImageFormat f = ImageFormatUndefined;
    if (Keep(GdipGetImageRawFormat(FNative, &f)) != Ok) return 0;
    return f >= ImageFormatMemoryBMP && f <= ImageFormatIcon ? int(f) : 0;
}
GpStatus TGPImage::RotateFlip(int Kind) { return Keep(GdipImageRotateFlip(FNative, Kind)); }
GpPixelFormat TGPImage::GetPixelFormat() {
    GpPixelFormat f = 0;
    Keep(GdipGetImagePixelFormat(FNative, &f));
    return f;
}
int TGPImage::GetPixelDepth() { return (GetPixelFormat() >> 8) & 0xFF; }
bool TGPImage::IsAlphaPixelFormat() { return (GetPixelFormat() & 0x40000) != 0; }
bool TGPImage::IsIndexedPixelFormat() { return (GetPixelFormat() & 0x10000) != 0; }

TGPBitmap::TGPBitmap(TStream* Stream, bool UseEmbeddedColorManagement) {
    FLastStatus = UseEmbeddedColorManagement ? GdipCreateBitmapFromStreamICM(Stream, &FNative)
                                             : GdipCreateBitmapFromStream(Stream, &FNative);
}
TGPBitmap::TGPBitmap(int Width, int Height, GpPixelFormat Format) {
    FLastStatus = GdipCreateBitmapFromScan0(Width, Height, 0, Format, nullptr, &FNative);
}
GpStatus TGPBitmap::GetPixel(int X, int Y, ARGB& Color) { return Keep(GdipBitmapGetPixel(FNative, X, Y, &Color)); }
GpStatus TGPBitmap::SetPixel(int X, int Y, ARGB Color) { return Keep(GdipBitmapSetPixel(FNative, X, Y, Color)); }

TGPImageAttributes::TGPImageAttributes() { FLastStatus = GdipCreateImageAttributes(&FNative); }
TGPImageAttributes::~TGPImageAttributes() { GdipDisposeImageAttributes(FNative); }
GpStatus TGPImageAttributes::SetColorKey(ARGB ColorLow, ARGB ColorHigh, int AdjustType) {
    return Keep(GdipSetImageAttributesColorKeys(FNative, AdjustType, 1, ColorLow, ColorHigh));
}
GpStatus TGPImageAttributes::SetColorMatrix(const ColorMatrix& Matrix, int AdjustType) {
    return Keep(GdipSetImageAttributesColorMatrix(FNative, AdjustType, 1, &Matrix, nullptr, 0));
}

// ---- Records and colours ---------------------------------------------------

TGPPoint MakePoint(int X, int Y) { return {X, Y}; }
TGPPointF MakePointF(REAL X, REAL Y) { return {X, Y}; }
TGPRectF MakeRect(REAL X, REAL Y, REAL Width, REAL Height) { return {X, Y, Width, Height}; }
ARGB MakeColor(uint8_t A, uint8_t R, uint8_t G, uint8_t B) {
    return ARGB(B) | (ARGB(G) << 8) | (ARGB(R) << 16) | (ARGB(A) << 24);
}
ARGB AlphaColorToARGB(uint8_t Alpha, TColor Color) {
    uint32_t c = uint32_t(ColorToRGB(Color));
    return MakeColor(Alpha, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
}
ARGB ColorToARGB(TColor Color) { return AlphaColorToARGB(255, Color); }

} // namespace tess
