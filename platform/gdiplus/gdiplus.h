#pragma once
// The GDI+ flat interface: anti-aliased drawing on device contexts and on
// images, over cairo image surfaces that share the DC's pixel memory.
//
// Every call takes the object first and returns a status; nothing raises. A
// null object where one is needed gives InvalidParameter; the delete and
// dispose calls accept null. Colours are ARGB (alpha in the top byte, not
// premultiplied); angles are degrees clockwise from +x; y grows downwards.
// Pixel centres lie on integer coordinates, as the default pixel-offset mode
// defines; PixelOffsetModeHalf moves them to the half coordinates.
//
// Objects may be used from any thread, one object by one thread at a time.

#include "platform/sys/wintypes.h"

#include <cstddef>
#include <cstdint>

namespace tess {

class TStream;

// ---- Status and basic records ----------------------------------------------

enum GpStatus : int {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

using ARGB = uint32_t;
using REAL = float;
using GpPixelFormat = int32_t;

struct GpRectF {
    REAL X = 0, Y = 0, Width = 0, Height = 0;
};
struct GpRect {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
};
struct GpPointF {
    REAL X = 0, Y = 0;
};
struct GpPoint {
    int32_t X = 0, Y = 0;
};

struct GdiplusStartupInput {
    uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = 0;
    BOOL SuppressExternalCodecs = 0;
};
struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

// 5 x 5, applied to (R, G, B, A, 1) as a row vector; values 0..1.
struct ColorMatrix {
    REAL m[5][5] = {};
};

// ---- Enumerations ----------------------------------------------------------

enum GpUnit : int {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6
};
enum GpFillMode : int { FillModeAlternate = 0, FillModeWinding = 1 };
enum GpSmoothingMode : int {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
    SmoothingModeAntiAlias8x8 = 5
};
enum GpTextRenderingHint : int {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5
};
enum GpCompositingMode : int { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };
enum GpInterpolationMode : int {
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7
};
enum GpPixelOffsetMode : int {
    PixelOffsetModeDefault = 0,
    PixelOffsetModeHighSpeed = 1,
    PixelOffsetModeHighQuality = 2,
    PixelOffsetModeNone = 3,
    PixelOffsetModeHalf = 4
};
enum GpCombineMode : int {
    CombineModeReplace = 0,
    CombineModeIntersect = 1,
    CombineModeUnion = 2,
    CombineModeXor = 3,
    CombineModeExclude = 4,
    CombineModeComplement = 5
};
enum GpWrapMode : int {
    WrapModeTile = 0,
    WrapModeTileFlipX = 1,
    WrapModeTileFlipY = 2,
    WrapModeTileFlipXY = 3,
    WrapModeClamp = 4
};
enum GpLinearGradientMode : int {
    LinearGradientModeHorizontal = 0,
    LinearGradientModeVertical = 1,
    LinearGradientModeForwardDiagonal = 2,
    LinearGradientModeBackwardDiagonal = 3
};
enum GpDashStyle : int {
    DashStyleSolid = 0,
    DashStyleDash = 1,
    DashStyleDot = 2,
    DashStyleDashDot = 3,
    DashStyleDashDotDot = 4,
    DashStyleCustom = 5
};
enum GpLineCap : int {
    LineCapFlat = 0,
    LineCapSquare = 1,
    LineCapRound = 2,
    LineCapTriangle = 3,
    LineCapNoAnchor = 0x10,
    LineCapSquareAnchor = 0x11,
    LineCapRoundAnchor = 0x12,
    LineCapDiamondAnchor = 0x13,
    LineCapArrowAnchor = 0x14
};
enum GpLineJoin : int { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
enum GpPenAlignment : int { PenAlignmentCenter = 0, PenAlignmentInset = 1 };
enum GpFontStyle : int {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8
};
enum GpStringAlignment : int { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
enum GpStringTrimming : int {
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5
};
enum GpHotkeyPrefix : int { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 };
constexpr int StringFormatFlagsNoWrap = 0x1000;
constexpr int StringFormatFlagsNoClip = 0x4000;
enum GpColorAdjustType : int { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1 };
enum GpColorMatrixFlags : int { ColorMatrixFlagsDefault = 0 };
enum GpRotateFlipType : int {
    RotateNoneFlipNone = 0,
    Rotate90FlipNone = 1,
    Rotate180FlipNone = 2,
    Rotate270FlipNone = 3,
    RotateNoneFlipX = 4,
    Rotate90FlipX = 5,
    RotateNoneFlipY = 6,
    Rotate270FlipX = 7
};

// Hatch styles 0..52, each an 8 x 8 pattern aligned to the device pixels.
enum GpHatchStyle : int {
    HatchStyleHorizontal = 0,
    HatchStyleVertical,
    HatchStyleForwardDiagonal,
    HatchStyleBackwardDiagonal,
    HatchStyleCross,
    HatchStyleDiagonalCross,
    HatchStyle05Percent,
    HatchStyle10Percent,
    HatchStyle20Percent,
    HatchStyle25Percent,
    HatchStyle30Percent,
    HatchStyle40Percent,
    HatchStyle50Percent,
    HatchStyle60Percent,
    HatchStyle70Percent,
    HatchStyle75Percent,
    HatchStyle80Percent,
    HatchStyle90Percent,
    HatchStyleLightDownwardDiagonal,
    HatchStyleLightUpwardDiagonal,
    HatchStyleDarkDownwardDiagonal,
    HatchStyleDarkUpwardDiagonal,
    HatchStyleWideDownwardDiagonal,
    HatchStyleWideUpwardDiagonal,
    HatchStyleLightVertical,
    HatchStyleLightHorizontal,
    HatchStyleNarrowVertical,
    HatchStyleNarrowHorizontal,
    HatchStyleDarkVertical,
    HatchStyleDarkHorizontal,
    HatchStyleDashedDownwardDiagonal,
    HatchStyleDashedUpwardDiagonal,
    HatchStyleDashedHorizontal,
    HatchStyleDashedVertical,
    HatchStyleSmallConfetti,
    HatchStyleLargeConfetti,
    HatchStyleZigZag,
    HatchStyleWave,
    HatchStyleDiagonalBrick,
    HatchStyleHorizontalBrick,
    HatchStyleWeave,
    HatchStylePlaid,
    HatchStyleDivot,
    HatchStyleDottedGrid,
    HatchStyleDottedDiamond,
    HatchStyleShingle,
    HatchStyleTrellis,
    HatchStyleSphere,
    HatchStyleSmallGrid,
    HatchStyleSmallCheckerBoard,
    HatchStyleLargeCheckerBoard,
    HatchStyleOutlinedDiamond,
    HatchStyleSolidDiamond,
    HatchStyleTotal
};
// Row y of a hatch style, bit 7 = leftmost pixel; set bits take the fore colour.
uint8_t GdipHatchRow(int Style, int Y);

// Pixel formats: depth in bits 8..15, 0x10000 indexed, 0x40000 alpha.
constexpr GpPixelFormat PixelFormat1bppIndexed = 0x30101, PixelFormat4bppIndexed = 0x30402,
                        PixelFormat8bppIndexed = 0x30803, PixelFormat24bppRGB = 0x21808, PixelFormat32bppRGB = 0x22009,
                        PixelFormat32bppARGB = 0x26200A, PixelFormat32bppPARGB = 0xE200B;

// The file format an image was decoded from.
enum GpImageFormat : int {
    ImageFormatUndefined = 0,
    ImageFormatMemoryBMP = 1,
    ImageFormatBMP = 2,
    ImageFormatEMF = 3,
    ImageFormatWMF = 4,
    ImageFormatJPEG = 5,
    ImageFormatPNG = 6,
    ImageFormatGIF = 7,
    ImageFormatTIFF = 8,
    ImageFormatEXIF = 9,
    ImageFormatIcon = 10
};

// ---- Objects ---------------------------------------------------------------

struct GpGraphics;
struct GpPen;
struct GpBrush;
struct GpPath;
struct GpRegion;
struct GpFontFamily;
struct GpFontCollection;
struct GpFont;
struct GpStringFormat;
struct GpImage;
struct GpImageAttributes;
using GpBitmap = GpImage;
using GpSolidFill = GpBrush;
using GpLineGradient = GpBrush;
using GpPathGradient = GpBrush;
using GpHatch = GpBrush;
using GpTexture = GpBrush;

// ---- Start-up and memory ---------------------------------------------------

// Counts a user; Token receives a value for the matching shut-down.
GpStatus GdiplusStartup(uintptr_t* Token, const GdiplusStartupInput* Input, GdiplusStartupOutput* Output);
void GdiplusShutdown(uintptr_t Token);
// Null while nobody has started the library.
void* GdipAlloc(size_t Size);
void GdipFree(void* Ptr);
// Test seams: the number of successful start-ups so far, and the next Count
// allocations that fail even while started.
int GdipDebugStartupCount();
void GdipDebugFailAllocations(int Count);
// Whole: every stroke and fill is drawn in one cairo call, never in pieces,
// bands or a thin pen's own coverage (the yardstick of the benchmarks and
// the figures of the tests).
void GdipDebugDrawWhole(bool Whole);
// Within a load, tells its meter drawing work of Ns nanoseconds that the
// file's records ask for, before it is drawn: the clock allows it as far as
// the bytes the load has read past those its budget's floor pays for allow
// (each call tells its own price the same way).
void GdipLoadExpectDrawing(double Ns);

// ---- Graphics --------------------------------------------------------------

// The widest and the highest surface a Graphics draws on (the drawing
// engine's own bound); a DC's bitmap past it gets no Graphics.
constexpr int32_t GdipMaxSurfaceSide = 32767;

// Draws into the DC's pixels at its origin, within its clip as it is now.
// ValueOverflow for a bitmap wider or higher than GdipMaxSurfaceSide.
GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** Graphics);
// Draws into the image's own pixels (a bitmap; not for metafiles).
GpStatus GdipGetImageGraphicsContext(GpImage* Image, GpGraphics** Graphics);
GpStatus GdipDeleteGraphics(GpGraphics* Graphics);
GpStatus GdipGraphicsClear(GpGraphics* Graphics, ARGB Color);
GpStatus GdipSetSmoothingMode(GpGraphics* Graphics, int Mode);
GpStatus GdipGetSmoothingMode(GpGraphics* Graphics, int* Mode);
GpStatus GdipSetTextRenderingHint(GpGraphics* Graphics, int Hint);
GpStatus GdipGetTextRenderingHint(GpGraphics* Graphics, int* Hint);
GpStatus GdipSetCompositingMode(GpGraphics* Graphics, int Mode);
GpStatus GdipGetCompositingMode(GpGraphics* Graphics, int* Mode);
GpStatus GdipSetInterpolationMode(GpGraphics* Graphics, int Mode);
GpStatus GdipGetInterpolationMode(GpGraphics* Graphics, int* Mode);
GpStatus GdipSetPixelOffsetMode(GpGraphics* Graphics, int Mode);
GpStatus GdipGetPixelOffsetMode(GpGraphics* Graphics, int* Mode);
GpStatus GdipTranslateWorldTransform(GpGraphics* Graphics, REAL DX, REAL DY, int Order);
GpStatus GdipScaleWorldTransform(GpGraphics* Graphics, REAL SX, REAL SY, int Order);
GpStatus GdipRotateWorldTransform(GpGraphics* Graphics, REAL Angle, int Order);
GpStatus GdipResetWorldTransform(GpGraphics* Graphics);
GpStatus GdipSetClipRegion(GpGraphics* Graphics, GpRegion* Region, int CombineMode);
GpStatus GdipSetClipRect(GpGraphics* Graphics, REAL X, REAL Y, REAL Width, REAL Height, int CombineMode);
GpStatus GdipResetClip(GpGraphics* Graphics);
// A DC on the same pixels for GDI drawing between GDI+ calls.
GpStatus GdipGetDC(GpGraphics* Graphics, HDC* hdc);
GpStatus GdipReleaseDC(GpGraphics* Graphics, HDC hdc);

GpStatus GdipDrawLine(GpGraphics* Graphics, GpPen* Pen, REAL X1, REAL Y1, REAL X2, REAL Y2);
GpStatus GdipDrawLineI(GpGraphics* Graphics, GpPen* Pen, int X1, int Y1, int X2, int Y2);
GpStatus GdipDrawLines(GpGraphics* Graphics, GpPen* Pen, const GpPointF* Points, int Count);
GpStatus GdipDrawLinesI(GpGraphics* Graphics, GpPen* Pen, const GpPoint* Points, int Count);
GpStatus GdipDrawRectangle(GpGraphics* Graphics, GpPen* Pen, REAL X, REAL Y, REAL Width, REAL Height);
GpStatus GdipDrawRectangleI(GpGraphics* Graphics, GpPen* Pen, int X, int Y, int Width, int Height);
GpStatus GdipFillRectangle(GpGraphics* Graphics, GpBrush* Brush, REAL X, REAL Y, REAL Width, REAL Height);
GpStatus GdipFillRectangleI(GpGraphics* Graphics, GpBrush* Brush, int X, int Y, int Width, int Height);
GpStatus GdipDrawEllipse(GpGraphics* Graphics, GpPen* Pen, REAL X, REAL Y, REAL Width, REAL Height);
GpStatus GdipFillEllipse(GpGraphics* Graphics, GpBrush* Brush, REAL X, REAL Y, REAL Width, REAL Height);
GpStatus GdipDrawArc(GpGraphics* Graphics, GpPen* Pen, REAL X, REAL Y, REAL Width, REAL Height, REAL Start, REAL Sweep);
GpStatus GdipDrawPie(GpGraphics* Graphics, GpPen* Pen, REAL X, REAL Y, REAL Width, REAL Height, REAL Start, REAL Sweep);
GpStatus GdipFillPie(GpGraphics* Graphics, GpBrush* Brush, REAL X, REAL Y, REAL Width, REAL Height, REAL Start,
                     REAL Sweep);
GpStatus GdipDrawBezier(GpGraphics* Graphics, GpPen* Pen, REAL X1, REAL Y1, REAL X2, REAL Y2, REAL X3, REAL Y3, REAL X4,
                        REAL Y4);
GpStatus GdipDrawPolygon(GpGraphics* Graphics, GpPen* Pen, const GpPointF* Points, int Count);
GpStatus GdipDrawPolygonI(GpGraphics* Graphics, GpPen* Pen, const GpPoint* Points, int Count);
GpStatus GdipFillPolygon(GpGraphics* Graphics, GpBrush* Brush, const GpPointF* Points, int Count, int FillMode);
GpStatus GdipFillPolygonI(GpGraphics* Graphics, GpBrush* Brush, const GpPoint* Points, int Count, int FillMode);
GpStatus GdipDrawPath(GpGraphics* Graphics, GpPen* Pen, GpPath* Path);
GpStatus GdipFillPath(GpGraphics* Graphics, GpBrush* Brush, GpPath* Path);
GpStatus GdipFillRegion(GpGraphics* Graphics, GpBrush* Brush, GpRegion* Region);

// ---- Pens ------------------------------------------------------------------

// Width 0 draws one pixel wide.
GpStatus GdipCreatePen1(ARGB Color, REAL Width, int Unit, GpPen** Pen);
GpStatus GdipDeletePen(GpPen* Pen);
GpStatus GdipSetPenWidth(GpPen* Pen, REAL Width);
GpStatus GdipGetPenWidth(GpPen* Pen, REAL* Width);
GpStatus GdipSetPenColor(GpPen* Pen, ARGB Color);
GpStatus GdipGetPenColor(GpPen* Pen, ARGB* Color);
GpStatus GdipSetPenDashStyle(GpPen* Pen, int Style);
GpStatus GdipGetPenDashStyle(GpPen* Pen, int* Style);
// Lengths in pen widths; sets the custom dash style.
GpStatus GdipSetPenDashArray(GpPen* Pen, const REAL* Dashes, int Count);
GpStatus GdipSetPenStartCap(GpPen* Pen, int Cap);
GpStatus GdipSetPenEndCap(GpPen* Pen, int Cap);
GpStatus GdipSetPenLineJoin(GpPen* Pen, int Join);
GpStatus GdipGetPenLineJoin(GpPen* Pen, int* Join);
GpStatus GdipSetPenMode(GpPen* Pen, int Alignment);
GpStatus GdipGetPenMode(GpPen* Pen, int* Alignment);

// ---- Brushes ---------------------------------------------------------------

GpStatus GdipDeleteBrush(GpBrush* Brush);
GpStatus GdipCreateSolidFill(ARGB Color, GpSolidFill** Brush);
GpStatus GdipSetSolidFillColor(GpSolidFill* Brush, ARGB Color);
GpStatus GdipGetSolidFillColor(GpSolidFill* Brush, ARGB* Color);

GpStatus GdipCreateLineBrush(const GpPointF* P1, const GpPointF* P2, ARGB Color1, ARGB Color2, int WrapMode,
                             GpLineGradient** Brush);
GpStatus GdipCreateLineBrushFromRect(const GpRectF* Rect, ARGB Color1, ARGB Color2, int Mode, int WrapMode,
                                     GpLineGradient** Brush);
GpStatus GdipCreateLineBrushFromRectWithAngle(const GpRectF* Rect, ARGB Color1, ARGB Color2, REAL Angle,
                                              BOOL IsAngleScalable, int WrapMode, GpLineGradient** Brush);
GpStatus GdipSetLineGammaCorrection(GpLineGradient* Brush, BOOL UseGamma);
// Factors of Color2 at positions 0..1 along the gradient.
GpStatus GdipSetLineBlend(GpLineGradient* Brush, const REAL* Factors, const REAL* Positions, int Count);
// Colours at positions 0..1 (first 0, last 1), replacing the two end colours.
GpStatus GdipSetLinePresetBlend(GpLineGradient* Brush, const ARGB* Colors, const REAL* Positions, int Count);
GpStatus GdipSetLineWrapMode(GpLineGradient* Brush, int WrapMode);

GpStatus GdipCreatePathGradientFromPath(GpPath* Path, GpPathGradient** Brush);
GpStatus GdipSetPathGradientCenterColor(GpPathGradient* Brush, ARGB Color);
GpStatus GdipGetPathGradientCenterColor(GpPathGradient* Brush, ARGB* Color);
GpStatus GdipSetPathGradientCenterPoint(GpPathGradient* Brush, const GpPointF* Point);
GpStatus GdipSetPathGradientCenterPointI(GpPathGradient* Brush, const GpPoint* Point);
GpStatus GdipGetPathGradientCenterPoint(GpPathGradient* Brush, GpPointF* Point);
GpStatus GdipGetPathGradientPointCount(GpPathGradient* Brush, int* Count);
// Count: in, the colours given (1..point count); out, the colours used.
GpStatus GdipSetPathGradientSurroundColorsWithCount(GpPathGradient* Brush, const ARGB* Colors, int* Count);
GpStatus GdipSetPathGradientWrapMode(GpPathGradient* Brush, int WrapMode);
// Positions run from the boundary (0) to the centre (1).
GpStatus GdipSetPathGradientPresetBlend(GpPathGradient* Brush, const ARGB* Colors, const REAL* Positions, int Count);

GpStatus GdipCreateHatchBrush(int Style, ARGB ForeColor, ARGB BackColor, GpHatch** Brush);

GpStatus GdipCreateTexture(GpImage* Image, int WrapMode, GpTexture** Brush);
GpStatus GdipSetTextureWrapMode(GpTexture* Brush, int WrapMode);
GpStatus GdipTranslateTextureTransform(GpTexture* Brush, REAL DX, REAL DY, int Order);
GpStatus GdipScaleTextureTransform(GpTexture* Brush, REAL SX, REAL SY, int Order);
GpStatus GdipResetTextureTransform(GpTexture* Brush);

// ---- Paths and regions -----------------------------------------------------

GpStatus GdipCreatePath(int FillMode, GpPath** Path);
GpStatus GdipDeletePath(GpPath* Path);
GpStatus GdipResetPath(GpPath* Path);
GpStatus GdipGetPointCount(GpPath* Path, int* Count);
GpStatus GdipStartPathFigure(GpPath* Path);
GpStatus GdipClosePathFigure(GpPath* Path);
GpStatus GdipAddPathLine(GpPath* Path, REAL X1, REAL Y1, REAL X2, REAL Y2);
GpStatus GdipAddPathLineI(GpPath* Path, int X1, int Y1, int X2, int Y2);
GpStatus GdipAddPathBezier(GpPath* Path, REAL X1, REAL Y1, REAL X2, REAL Y2, REAL X3, REAL Y3, REAL X4, REAL Y4);
GpStatus GdipAddPathArc(GpPath* Path, REAL X, REAL Y, REAL Width, REAL Height, REAL Start, REAL Sweep);
GpStatus GdipAddPathRectangle(GpPath* Path, REAL X, REAL Y, REAL Width, REAL Height);
GpStatus GdipAddPathEllipse(GpPath* Path, REAL X, REAL Y, REAL Width, REAL Height);
GpStatus GdipAddPathPolygon(GpPath* Path, const GpPointF* Points, int Count);
GpStatus GdipAddPathPolygonI(GpPath* Path, const GpPoint* Points, int Count);
// A cardinal spline through the points (tension 0.5).
GpStatus GdipAddPathCurveI(GpPath* Path, const GpPoint* Points, int Count);
GpStatus GdipAddPathString(GpPath* Path, const wchar_t* Text, int Length, GpFontFamily* Family, int Style, REAL EmSize,
                           const GpRectF* Layout, GpStringFormat* Format);
GpStatus GdipGetPathWorldBounds(GpPath* Path, GpRectF* Bounds, void* Matrix, GpPen* Pen);

GpStatus GdipCreateRegion(GpRegion** Region); // infinite
GpStatus GdipCreateRegionRect(const GpRectF* Rect, GpRegion** Region);
GpStatus GdipCreateRegionPath(GpPath* Path, GpRegion** Region);
GpStatus GdipDeleteRegion(GpRegion* Region);
GpStatus GdipIsVisibleRegionPoint(GpRegion* Region, REAL X, REAL Y, GpGraphics* Graphics, BOOL* Result);

// ---- Fonts and text --------------------------------------------------------

// FontFamilyNotFound when no installed family has that name (or is its
// metric-compatible stand-in); Collection must be null.
GpStatus GdipCreateFontFamilyFromName(const wchar_t* Name, GpFontCollection* Collection, GpFontFamily** Family);
GpStatus GdipDeleteFontFamily(GpFontFamily* Family);
GpStatus GdipGetFamilyName(GpFontFamily* Family, wchar_t Name[32], int Language);
GpStatus GdipCreateFont(GpFontFamily* Family, REAL EmSize, int Style, int Unit, GpFont** Font);
GpStatus GdipDeleteFont(GpFont* Font);
GpStatus GdipGetFontSize(GpFont* Font, REAL* Size);
GpStatus GdipGetFontStyle(GpFont* Font, int* Style);

GpStatus GdipCreateStringFormat(int Flags, int Language, GpStringFormat** Format);
GpStatus GdipDeleteStringFormat(GpStringFormat* Format);
GpStatus GdipSetStringFormatFlags(GpStringFormat* Format, int Flags);
GpStatus GdipSetStringFormatAlign(GpStringFormat* Format, int Align);
GpStatus GdipSetStringFormatLineAlign(GpStringFormat* Format, int Align);
GpStatus GdipSetStringFormatTrimming(GpStringFormat* Format, int Trimming);
GpStatus GdipSetStringFormatHotkeyPrefix(GpStringFormat* Format, int Prefix);

// Length -1 = up to the terminating zero. A layout rectangle of zero width
// neither wraps nor clips; otherwise lines wrap at word boundaries within it.
// A measured box leaves out trailing spaces and keeps a margin of one sixth of
// the em before and after the text.
GpStatus GdipDrawString(GpGraphics* Graphics, const wchar_t* Text, int Length, GpFont* Font, const GpRectF* Layout,
                        GpStringFormat* Format, GpBrush* Brush);
GpStatus GdipMeasureString(GpGraphics* Graphics, const wchar_t* Text, int Length, GpFont* Font, const GpRectF* Layout,
                           GpStringFormat* Format, GpRectF* Box, int* CodepointsFitted, int* LinesFilled);

// ---- Images ----------------------------------------------------------------

// Decodes the whole stream from its start: BMP, GIF (its first frame) and
// icons natively, other formats through the registered decoder. A decode is a
// load of its own (or part of the load under way): bounded by the load meter,
// OutOfMemory when the meter refused it, UnknownImageFormat when nothing
// decodes it.
GpStatus GdipLoadImageFromStream(TStream* Stream, GpImage** Image);
GpStatus GdipLoadImageFromStreamICM(TStream* Stream, GpImage** Image);
GpStatus GdipCreateBitmapFromStream(TStream* Stream, GpBitmap** Bitmap);
GpStatus GdipCreateBitmapFromStreamICM(TStream* Stream, GpBitmap** Bitmap);
// A transparent bitmap; Stride and Scan0 must be 0 and null (own memory).
GpStatus GdipCreateBitmapFromScan0(int Width, int Height, int Stride, GpPixelFormat Format, uint8_t* Scan0,
                                   GpBitmap** Bitmap);
GpStatus GdipDisposeImage(GpImage* Image);
GpStatus GdipCloneImage(GpImage* Image, GpImage** Clone);
GpStatus GdipGetImageWidth(GpImage* Image, UINT* Width);
GpStatus GdipGetImageHeight(GpImage* Image, UINT* Height);
GpStatus GdipGetImageRawFormat(GpImage* Image, GpImageFormat* Format);
GpStatus GdipGetImagePixelFormat(GpImage* Image, GpPixelFormat* Format);
GpStatus GdipImageRotateFlip(GpImage* Image, int Kind);
GpStatus GdipBitmapGetPixel(GpBitmap* Bitmap, int X, int Y, ARGB* Color);
GpStatus GdipBitmapSetPixel(GpBitmap* Bitmap, int X, int Y, ARGB Color);

GpStatus GdipCreateImageAttributes(GpImageAttributes** Attributes);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* Attributes);
// Pixels whose channels all lie within [Low, High] become transparent.
GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* Attributes, int AdjustType, BOOL Enable, ARGB Low,
                                         ARGB High);
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* Attributes, int AdjustType, BOOL Enable,
                                           const ColorMatrix* Matrix, const ColorMatrix* GrayMatrix, int Flags);

GpStatus GdipDrawImage(GpGraphics* Graphics, GpImage* Image, REAL X, REAL Y);
GpStatus GdipDrawImageRect(GpGraphics* Graphics, GpImage* Image, REAL X, REAL Y, REAL Width, REAL Height);
GpStatus GdipDrawImageRectI(GpGraphics* Graphics, GpImage* Image, int X, int Y, int Width, int Height);
// Source in SrcUnit (pixels only); Callback and CallbackData are not called.
GpStatus GdipDrawImageRectRect(GpGraphics* Graphics, GpImage* Image, REAL DX, REAL DY, REAL DW, REAL DH, REAL SX,
                               REAL SY, REAL SW, REAL SH, int SrcUnit, GpImageAttributes* Attributes, void* Callback,
                               void* CallbackData);

// ---- Decoders ----------------------------------------------------------------

// Where a decoder puts its picture: the image's own pixels, made once its
// size is known, so that a picture is held once beside the decoder's.
struct GdipPixelSink {
    void* Host = nullptr;
    // Makes the Width x Height picture; false when it cannot be made (the
    // load's meter refused it).
    bool (*Begin)(void* Host, int Width, int Height) = nullptr;
    // Row Y of the picture made, for Width ARGB values (not premultiplied).
    uint32_t* (*Row)(void* Host, int Y) = nullptr;
};

// A decoder for formats beyond BMP, installed by a higher layer at its start-up.
// Decode fills the picture it begins in Sink with top-down ARGB values, Format
// with the source's pixel format and Kind with its file format, and returns
// true; false when the bytes are not an image it reads, or it could not.
struct GdipImageDecoder {
    bool (*Decode)(const uint8_t* Bytes, size_t Size, const GdipPixelSink& Sink, GpPixelFormat* Format,
                   GpImageFormat* Kind);
};
// Installs (or with null removes) the decoder; returns the one it replaces.
const GdipImageDecoder* GdipSetImageDecoder(const GdipImageDecoder* Decoder);

} // namespace tess
