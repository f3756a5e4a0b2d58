#pragma once
// Device contexts, drawing objects, bitmaps, regions and text, drawn in memory.
//
// Every surface is a block of pixels in memory: device-dependent bitmaps and
// window back buffers are 32-bit (bytes B, G, R, X), DIB sections keep the
// format they were created with (1, 4, 8, 16, 24 or 32 bits). Shapes are
// hard-edged and follow the classic rules (right and bottom edges excluded, a
// line leaves out its end point); text is rendered with greyscale antialiasing.
//
// Handles come from tables with a generation count: a deleted or stale handle
// is refused (the call fails) rather than followed. All functions are safe to
// call from several threads as long as one DC is used by one thread at a time.
//
// Window system interface
// -----------------------
// A window's painting DC is a DC over its back buffer:
//
//   HDC dc = CreateDCForBits(Bits, Width, Height, StrideBytes);
//       Bits: top-down rows of 32-bit pixels (B, G, R, X), StrideBytes apart.
//       The buffer stays the caller's; it must outlive the DC.
//   SetDCOrgEx(dc, X, Y, nullptr);
//       Moves device coordinate (0,0) to buffer pixel (X,Y): a child control's
//       client origin. The control's own SetViewportOrgEx/SetWindowOrgEx stack
//       on top of it, and its SelectClipRgn regions are relative to it, as
//       device coordinates of a child window are.
//   SetDCSystemClip(dc, Rgn);
//       The visible region in buffer coordinates (copied; 0 = whole buffer).
//       Always intersected with the DC's own clip region; SelectClipRgn(dc, 0)
//       and RestoreDC do not lift it, so a child cannot paint over siblings.
//   DeleteDC(dc) when the paint ends.
//
// The plain calls SetViewportOrgEx, IntersectClipRect and SelectClipRgn work
// as well for a simple case, but a control that resets its clip would then
// escape it; use the two calls above for child windows.

#include "platform/gdi/syscolors.h"
#include "platform/sys/sysutils.h" // MulDiv
#include "platform/sys/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tess {

using COLOR16 = uint16_t;
using LPVOID = void*;
using HGLOBAL = void*;
using ULONG = uint32_t;

// ---- Colours ---------------------------------------------------------------

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000u | i; }
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }

// ---- Structures ------------------------------------------------------------

struct RGBQUAD {
    BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0; // positive: bottom-up rows; negative: top-down
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The header is followed by the colour table (or three DWORD masks for
// BI_BITFIELDS); callers allocate room for as many entries as they need.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType = 0x4D42; // "BM"
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    DWORD bfOffBits = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

constexpr DWORD BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;

// Bytes in one row of a DIB: rows are padded to 32 bits.
constexpr int BytesPerScanline(int Width, int BitsPerPixel) {
    return int(((int64_t(Width) * BitsPerPixel + 31) / 32) * 4);
}

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 0;
    LPVOID bmBits = nullptr;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3] = {};
    HANDLE dshSection = nullptr;
    DWORD dsOffset = 0;
};

constexpr int LF_FACESIZE = 32;
struct LOGFONT {
    LONG lfHeight = 0; // < 0: character (em) height in pixels; > 0: cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0; // tenths of a degree, counter-clockwise
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
using LOGFONTA = LOGFONT;
static_assert(sizeof(LOGFONT) == 60);

enum : LONG {
    FW_DONTCARE = 0,
    FW_THIN = 100,
    FW_EXTRALIGHT = 200,
    FW_LIGHT = 300,
    FW_NORMAL = 400,
    FW_MEDIUM = 500,
    FW_SEMIBOLD = 600,
    FW_BOLD = 700,
    FW_EXTRABOLD = 800,
    FW_HEAVY = 900,
};
enum : BYTE {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    GREEK_CHARSET = 161,
    RUSSIAN_CHARSET = 204,
    EASTEUROPE_CHARSET = 238,
    OEM_CHARSET = 255,
};
enum : BYTE {
    DEFAULT_QUALITY = 0,
    DRAFT_QUALITY = 1,
    PROOF_QUALITY = 2,
    NONANTIALIASED_QUALITY = 3,
    ANTIALIASED_QUALITY = 4,
    CLEARTYPE_QUALITY = 5,
    CLEARTYPE_NATURAL_QUALITY = 6,
};
enum : BYTE {
    DEFAULT_PITCH = 0,
    FIXED_PITCH = 1,
    VARIABLE_PITCH = 2,
    FF_DONTCARE = 0,
    FF_ROMAN = 0x10,
    FF_SWISS = 0x20,
    FF_MODERN = 0x30,
    FF_SCRIPT = 0x40,
    FF_DECORATIVE = 0x50,
};

struct TEXTMETRIC {
    LONG tmHeight = 0; // tmAscent + tmDescent
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 96;
    LONG tmDigitizedAspectY = 96;
    BYTE tmFirstChar = 32;
    BYTE tmLastChar = 255;
    BYTE tmDefaultChar = 31;
    BYTE tmBreakChar = 32;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
using TEXTMETRICA = TEXTMETRIC;
// tmPitchAndFamily bits: set for scalable outline fonts as ours are.
constexpr BYTE TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04, TMPF_DEVICE = 0x08;

struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};

struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    uintptr_t lbHatch = 0; // hatch style, or the pattern bitmap for BS_PATTERN
};

struct EXTLOGPEN {
    DWORD elpPenStyle = 0;
    DWORD elpWidth = 0;
    UINT elpBrushStyle = 0;
    COLORREF elpColor = 0;
    uintptr_t elpHatch = 0;
    DWORD elpNumEntries = 0;
    DWORD elpStyleEntry[16] = {};
};

struct PALETTEENTRY {
    BYTE peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};
struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[1];
};

struct TRIVERTEX {
    LONG x = 0;
    LONG y = 0;
    COLOR16 Red = 0, Green = 0, Blue = 0, Alpha = 0;
};
struct GRADIENT_RECT {
    ULONG UpperLeft = 0;
    ULONG LowerRight = 0;
};
struct GRADIENT_TRIANGLE {
    ULONG Vertex1 = 0, Vertex2 = 0, Vertex3 = 0;
};
constexpr ULONG GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1, GRADIENT_FILL_TRIANGLE = 2;

struct BLENDFUNCTION {
    BYTE BlendOp = 0; // AC_SRC_OVER
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0; // AC_SRC_ALPHA: the source holds premultiplied alpha
};
constexpr BYTE AC_SRC_OVER = 0, AC_SRC_ALPHA = 1;

struct ICONINFO {
    BOOL fIcon = 1;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;
    HBITMAP hbmColor = nullptr;
};

// ---- Constants -------------------------------------------------------------

// Object types (GetObjectType).
enum : DWORD {
    OBJ_PEN = 1,
    OBJ_BRUSH = 2,
    OBJ_DC = 3,
    OBJ_PAL = 5,
    OBJ_FONT = 6,
    OBJ_BITMAP = 7,
    OBJ_REGION = 8,
    OBJ_MEMDC = 10,
    OBJ_EXTPEN = 11
};

// Stock objects.
enum : int {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    HOLLOW_BRUSH = NULL_BRUSH,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    OEM_FIXED_FONT = 10,
    ANSI_FIXED_FONT = 11,
    ANSI_VAR_FONT = 12,
    SYSTEM_FONT = 13,
    DEVICE_DEFAULT_FONT = 14,
    DEFAULT_PALETTE = 15,
    SYSTEM_FIXED_FONT = 16,
    DEFAULT_GUI_FONT = 17,
    DC_BRUSH = 18,
    DC_PEN = 19,
};

// Pen styles.
enum : DWORD {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
    PS_USERSTYLE = 7,
    PS_ALTERNATE = 8,
    PS_STYLE_MASK = 0x0F,
    PS_ENDCAP_ROUND = 0x000,
    PS_ENDCAP_SQUARE = 0x100,
    PS_ENDCAP_FLAT = 0x200,
    PS_ENDCAP_MASK = 0xF00,
    PS_JOIN_ROUND = 0x0000,
    PS_JOIN_BEVEL = 0x1000,
    PS_JOIN_MITER = 0x2000,
    PS_JOIN_MASK = 0xF000,
    PS_COSMETIC = 0x00000,
    PS_GEOMETRIC = 0x10000,
    PS_TYPE_MASK = 0xF0000,
};

// Brush styles and hatches.
enum : UINT {
    BS_SOLID = 0,
    BS_NULL = 1,
    BS_HOLLOW = BS_NULL,
    BS_HATCHED = 2,
    BS_PATTERN = 3,
    BS_DIBPATTERN = 5,
    BS_DIBPATTERNPT = 6
};
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };

// Mix modes for pens and brushes (SetROP2).
enum : int {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16,
};

// Raster operations: the high byte of the low word is the truth table over
// pattern (bit 2), source (bit 1) and destination (bit 0).
enum : DWORD {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
    SRCERASE = 0x00440328,
    NOTSRCCOPY = 0x00330008,
    NOTSRCERASE = 0x001100A6,
    MERGECOPY = 0x00C000CA,
    MERGEPAINT = 0x00BB0226,
    PATCOPY = 0x00F00021,
    PATPAINT = 0x00FB0A09,
    PATINVERT = 0x005A0049,
    DSTINVERT = 0x00550009,
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062,
};
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000u) | fore; }

enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { ALTERNATE = 1, WINDING = 2 };
enum : int { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };
enum : int {
    BLACKONWHITE = 1,
    WHITEONBLACK = 2,
    COLORONCOLOR = 3,
    HALFTONE = 4,
    STRETCH_ANDSCANS = 1,
    STRETCH_ORSCANS = 2,
    STRETCH_DELETESCANS = 3,
    STRETCH_HALFTONE = 4
};

// Text alignment.
enum : UINT {
    TA_NOUPDATECP = 0,
    TA_UPDATECP = 1,
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
    TA_RTLREADING = 256,
};
// ExtTextOut options.
enum : UINT { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10 };

// DrawText formats.
enum : UINT {
    DT_TOP = 0,
    DT_LEFT = 0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_TABSTOP = 0x80,
    DT_NOCLIP = 0x100,
    DT_EXTERNALLEADING = 0x200,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_INTERNAL = 0x1000,
    DT_EDITCONTROL = 0x2000,
    DT_PATH_ELLIPSIS = 0x4000,
    DT_END_ELLIPSIS = 0x8000,
    DT_MODIFYSTRING = 0x10000,
    DT_RTLREADING = 0x20000,
    DT_WORD_ELLIPSIS = 0x40000,
    DT_HIDEPREFIX = 0x100000,
    DT_PREFIXONLY = 0x200000,
};

// Region results and combine modes.
enum : int { ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3, RGN_ERROR = ERROR };
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

// Device capabilities.
enum : int {
    DRIVERVERSION = 0,
    TECHNOLOGY = 2,
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    PLANES = 14,
    NUMCOLORS = 24,
    RASTERCAPS = 38,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    SIZEPALETTE = 104,
};
constexpr int DT_RASDISPLAY = 1;
constexpr int RC_PALETTE = 0x0100;

// DrawEdge.
enum : UINT {
    BDR_RAISEDOUTER = 0x1,
    BDR_SUNKENOUTER = 0x2,
    BDR_RAISEDINNER = 0x4,
    BDR_SUNKENINNER = 0x8,
    BDR_OUTER = 0x3,
    BDR_INNER = 0xC,
    BDR_RAISED = 0x5,
    BDR_SUNKEN = 0xA,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
    EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
    BF_LEFT = 0x1,
    BF_TOP = 0x2,
    BF_RIGHT = 0x4,
    BF_BOTTOM = 0x8,
    BF_TOPLEFT = 0x3,
    BF_BOTTOMRIGHT = 0xC,
    BF_RECT = 0xF,
    BF_DIAGONAL = 0x10,
    BF_MIDDLE = 0x800,
    BF_SOFT = 0x1000,
    BF_ADJUST = 0x2000,
    BF_FLAT = 0x4000,
    BF_MONO = 0x8000,
};
// DrawFrameControl.
enum : UINT { DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4 };
enum : UINT {
    DFCS_CAPTIONCLOSE = 0x0,
    DFCS_CAPTIONMIN = 0x1,
    DFCS_CAPTIONMAX = 0x2,
    DFCS_CAPTIONRESTORE = 0x3,
    DFCS_MENUARROW = 0x0,
    DFCS_MENUCHECK = 0x1,
    DFCS_MENUBULLET = 0x2,
    DFCS_SCROLLUP = 0x0,
    DFCS_SCROLLDOWN = 0x1,
    DFCS_SCROLLLEFT = 0x2,
    DFCS_SCROLLRIGHT = 0x3,
    DFCS_SCROLLCOMBOBOX = 0x5,
    DFCS_SCROLLSIZEGRIP = 0x8,
    DFCS_BUTTONCHECK = 0x0,
    DFCS_BUTTONRADIOIMAGE = 0x1,
    DFCS_BUTTONRADIOMASK = 0x2,
    DFCS_BUTTONRADIO = 0x4,
    DFCS_BUTTON3STATE = 0x8,
    DFCS_BUTTONPUSH = 0x10,
    DFCS_INACTIVE = 0x100,
    DFCS_PUSHED = 0x200,
    DFCS_CHECKED = 0x400,
    DFCS_TRANSPARENT = 0x800,
    DFCS_HOT = 0x1000,
    DFCS_ADJUSTRECT = 0x2000,
    DFCS_FLAT = 0x4000,
    DFCS_MONO = 0x8000,
};
// DrawIconEx.
enum : UINT { DI_MASK = 1, DI_IMAGE = 2, DI_NORMAL = 3 };

// ---- Device contexts -------------------------------------------------------

// A memory DC; it starts with a 1x1 monochrome bitmap selected, as a fresh one
// does. The DC argument is only checked (0 = the screen).
HDC CreateCompatibleDC(HDC hdc);
// A DC over caller-owned top-down 32-bit pixels (B, G, R, X); see the top of this file.
HDC CreateDCForBits(void* Bits, int Width, int Height, int StrideBytes);
BOOL DeleteDC(HDC hdc);
BOOL SetDCOrgEx(HDC hdc, int X, int Y, POINT* Old);
BOOL GetDCOrgEx(HDC hdc, POINT* Org);
// Rgn in buffer coordinates, copied; 0 lifts the system clip.
BOOL SetDCSystemClip(HDC hdc, HRGN Rgn);

// For drawing engines layered on a DC (the GDI+ layer): the pixels the DC
// draws into, and where logical (0,0) lies in them. Row y (0 = top) starts at
// Bits + (BottomUp ? Height - 1 - y : y) * Stride. False without pixels.
struct DCSURFACE {
    void* Bits = nullptr;
    int Width = 0, Height = 0, Stride = 0, BitCount = 0;
    BOOL BottomUp = 0;
    POINT Origin;
};
BOOL GetDCSurface(HDC hdc, DCSURFACE* Out);
// Copies the area the DC may draw in (surface coordinates: clip, system clip
// and surface bounds together) into Rgn; returns the region result.
int GetDCDrawableRgn(HDC hdc, HRGN Rgn);

int SaveDC(HDC hdc);
// Negative Saved counts back from the newest (-1 = the last saved state).
BOOL RestoreDC(HDC hdc, int Saved);

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h); // a region is copied as the clip: returns the region result
HGDIOBJ GetCurrentObject(HDC hdc, UINT Type);
HGDIOBJ GetStockObject(int Index);
BOOL DeleteObject(HGDIOBJ h);
DWORD GetObjectType(HGDIOBJ h);
// Fills Buffer with a LOGPEN, EXTLOGPEN, LOGBRUSH, LOGFONT, BITMAP, DIBSECTION or a
// WORD palette entry count; returns the bytes written (or needed when Buffer is 0).
int GetObject(HGDIOBJ h, int Size, void* Buffer);

int GetDeviceCaps(HDC hdc, int Index);

COLORREF SetTextColor(HDC hdc, COLORREF Color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF Color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int Mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int Mode);
int GetROP2(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT Align);
UINT GetTextAlign(HDC hdc);
int SetStretchBltMode(HDC hdc, int Mode);
int GetStretchBltMode(HDC hdc);
int SetPolyFillMode(HDC hdc, int Mode);
int GetPolyFillMode(HDC hdc);
int SetArcDirection(HDC hdc, int Dir);
int GetArcDirection(HDC hdc);
BOOL SetBrushOrgEx(HDC hdc, int X, int Y, POINT* Old);
BOOL GetBrushOrgEx(HDC hdc, POINT* Org);
COLORREF SetDCBrushColor(HDC hdc, COLORREF Color);
COLORREF SetDCPenColor(HDC hdc, COLORREF Color);
int SetTextCharacterExtra(HDC hdc, int Extra);

// Only the pixel mapping (MM_TEXT) is supported; other modes are refused (0).
enum : int { MM_TEXT = 1 };
int SetMapMode(HDC hdc, int Mode);
int GetMapMode(HDC hdc);
enum : int { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };
// Stored only: text and shapes draw the same in both modes.
int SetGraphicsMode(HDC hdc, int Mode);
int GetGraphicsMode(HDC hdc);
// Brush origins are applied at every fill: nothing to reset.
BOOL UnrealizeObject(HGDIOBJ h);

BOOL SetViewportOrgEx(HDC hdc, int X, int Y, POINT* Old);
BOOL GetViewportOrgEx(HDC hdc, POINT* Org);
BOOL OffsetViewportOrgEx(HDC hdc, int DX, int DY, POINT* Old);
BOOL SetWindowOrgEx(HDC hdc, int X, int Y, POINT* Old);
BOOL GetWindowOrgEx(HDC hdc, POINT* Org);
BOOL OffsetWindowOrgEx(HDC hdc, int DX, int DY, POINT* Old);
BOOL LPtoDP(HDC hdc, POINT* Points, int Count);
BOOL DPtoLP(HDC hdc, POINT* Points, int Count);

// Clipping. Clip regions are in device coordinates; the rectangle calls take
// logical ones.
int SelectClipRgn(HDC hdc, HRGN Rgn);
int ExtSelectClipRgn(HDC hdc, HRGN Rgn, int Mode);
int IntersectClipRect(HDC hdc, int Left, int Top, int Right, int Bottom);
int ExcludeClipRect(HDC hdc, int Left, int Top, int Right, int Bottom);
int OffsetClipRgn(HDC hdc, int DX, int DY);
// 1 with a copy in Rgn, 0 when the DC has no clip region, -1 on error.
int GetClipRgn(HDC hdc, HRGN Rgn);
// The logical bounds of what can be drawn.
int GetClipBox(HDC hdc, RECT* Rect);
BOOL PtVisible(HDC hdc, int X, int Y);
BOOL RectVisible(HDC hdc, const RECT* Rect);

// ---- Objects ---------------------------------------------------------------

HPEN CreatePen(int Style, int Width, COLORREF Color);
HPEN CreatePenIndirect(const LOGPEN* LogPen);
HPEN ExtCreatePen(DWORD Style, DWORD Width, const LOGBRUSH* Brush, DWORD StyleCount, const DWORD* StyleEntries);
HBRUSH CreateSolidBrush(COLORREF Color);
HBRUSH CreateHatchBrush(int Hatch, COLORREF Color);
// The bitmap is copied; a monochrome pattern draws with the text and background colours.
HBRUSH CreatePatternBrush(HBITMAP Bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* LogBrush);
HFONT CreateFontIndirect(const LOGFONT* LogFont);
HFONT CreateFont(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic, DWORD Underline,
                 DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision, DWORD Quality,
                 DWORD PitchAndFamily, const char* FaceName);

HPALETTE CreatePalette(const LOGPALETTE* Palette);
HPALETTE CreateHalftonePalette(HDC hdc);
UINT GetPaletteEntries(HPALETTE Pal, UINT Start, UINT Count, PALETTEENTRY* Entries);
UINT SetPaletteEntries(HPALETTE Pal, UINT Start, UINT Count, const PALETTEENTRY* Entries);
UINT GetNearestPaletteIndex(HPALETTE Pal, COLORREF Color);
COLORREF GetNearestColor(HDC hdc, COLORREF Color);
HPALETTE SelectPalette(HDC hdc, HPALETTE Pal, BOOL ForceBackground);
// A true-colour surface needs no realisation: 0 entries change.
UINT RealizePalette(HDC hdc);
UINT GetSystemPaletteEntries(HDC hdc, UINT Start, UINT Count, PALETTEENTRY* Entries);

// ---- Bitmaps ---------------------------------------------------------------

// Bits: rows top-down, padded to 16 bits as the call defines (may be null).
HBITMAP CreateBitmap(int Width, int Height, UINT Planes, UINT BitCount, const void* Bits);
HBITMAP CreateBitmapIndirect(const BITMAP* Bm);
// Monochrome when the DC holds a monochrome bitmap, else 32 bits per pixel.
HBITMAP CreateCompatibleBitmap(HDC hdc, int Width, int Height);
// A DIB section: Bits receives the pixel memory (zero-filled, rows padded to 32
// bits, bottom-up for a positive height). Section and Offset are ignored.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE Section, DWORD Offset);
// Our own: a DIB section whose pixels are the caller's Bits, laid out as
// CreateDIBSection's would be (left as they are; they must outlive the bitmap).
HBITMAP CreateDIBSectionOver(HDC hdc, const BITMAPINFO* Info, UINT Usage, void* Bits);
// Our own: from now on every pixel a drawing call writes into Bitmap also
// sets its bit in Plane (one bit a pixel, the first in a byte's top bit;
// top-down rows Stride bytes apart; the caller's, outliving the use), so that
// one playback tells what a picture covered. A null Plane stops it. False for
// a bad handle or a stride too short for a row.
BOOL SetBitmapCoverage(HBITMAP Bitmap, BYTE* Plane, int Stride);
constexpr DWORD CBM_INIT = 4;
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* Header, DWORD Init, const void* Bits, const BITMAPINFO* Info,
                       UINT Usage);
// Reads rows of Bitmap into Bits in the format of Info (Start counts from the
// bottom for a bottom-up Info). Bits null fills in Info's header (and colour
// table for <= 8 bits). Returns the rows copied.
int GetDIBits(HDC hdc, HBITMAP Bitmap, UINT Start, UINT Lines, void* Bits, BITMAPINFO* Info, UINT Usage);
int SetDIBits(HDC hdc, HBITMAP Bitmap, UINT Start, UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage);
int SetDIBitsToDevice(HDC hdc, int XDest, int YDest, DWORD Width, DWORD Height, int XSrc, int YSrc, UINT StartScan,
                      UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage);
// YSrc counts from the bottom row of a bottom-up DIB. Negative extents mirror.
int StretchDIBits(HDC hdc, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc, int SrcWidth,
                  int SrcHeight, const void* Bits, const BITMAPINFO* Info, UINT Usage, DWORD Rop);
UINT GetDIBColorTable(HDC hdc, UINT Start, UINT Count, RGBQUAD* Colors);
UINT SetDIBColorTable(HDC hdc, UINT Start, UINT Count, const RGBQUAD* Colors);
// The colour table a DIB of that depth (1, 4 or 8) gets by default; returns
// the entries written (Colors must hold 1 << BitCount).
UINT GetStandardColorTable(int BitCount, RGBQUAD* Colors);
LONG GetBitmapBits(HBITMAP Bitmap, LONG Count, void* Bits);
LONG SetBitmapBits(HBITMAP Bitmap, DWORD Count, const void* Bits);
BOOL GetBitmapDimensionEx(HBITMAP Bitmap, SIZE* Size);
BOOL GdiFlush();

// ---- Drawing ---------------------------------------------------------------

COLORREF SetPixel(HDC hdc, int X, int Y, COLORREF Color);
BOOL SetPixelV(HDC hdc, int X, int Y, COLORREF Color);
COLORREF GetPixel(HDC hdc, int X, int Y); // CLR_INVALID outside the clip or surface

BOOL MoveToEx(HDC hdc, int X, int Y, POINT* Old);
BOOL GetCurrentPositionEx(HDC hdc, POINT* Pos);
BOOL LineTo(HDC hdc, int X, int Y);
BOOL Polyline(HDC hdc, const POINT* Points, int Count);
BOOL PolylineTo(HDC hdc, const POINT* Points, DWORD Count);
BOOL PolyPolyline(HDC hdc, const POINT* Points, const DWORD* Counts, DWORD Polys);
BOOL PolyBezier(HDC hdc, const POINT* Points, DWORD Count);
BOOL PolyBezierTo(HDC hdc, const POINT* Points, DWORD Count);
using LINEDDAPROC = void (*)(int X, int Y, LPARAM Data);
// Calls Proc for every point of the line from (X1,Y1) up to, not including, (X2,Y2).
BOOL LineDDA(int X1, int Y1, int X2, int Y2, LINEDDAPROC Proc, LPARAM Data);

BOOL Rectangle(HDC hdc, int Left, int Top, int Right, int Bottom);
BOOL RoundRect(HDC hdc, int Left, int Top, int Right, int Bottom, int Width, int Height);
BOOL Ellipse(HDC hdc, int Left, int Top, int Right, int Bottom);
BOOL Arc(HDC hdc, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
BOOL ArcTo(HDC hdc, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
BOOL Pie(HDC hdc, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
BOOL Chord(HDC hdc, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
BOOL Polygon(HDC hdc, const POINT* Points, int Count);
BOOL PolyPolygon(HDC hdc, const POINT* Points, const int* Counts, int Polys);

int FillRect(HDC hdc, const RECT* Rect, HBRUSH Brush);
int FrameRect(HDC hdc, const RECT* Rect, HBRUSH Brush);
BOOL InvertRect(HDC hdc, const RECT* Rect);
// An XOR frame of alternate pixels: drawing it twice removes it.
BOOL DrawFocusRect(HDC hdc, const RECT* Rect);
BOOL DrawEdge(HDC hdc, RECT* Rect, UINT Edge, UINT Flags);
BOOL DrawFrameControl(HDC hdc, RECT* Rect, UINT Type, UINT State);
constexpr DWORD FLOODFILLBORDER = 0, FLOODFILLSURFACE = 1;
BOOL ExtFloodFill(HDC hdc, int X, int Y, COLORREF Color, UINT Type);
BOOL FloodFill(HDC hdc, int X, int Y, COLORREF Color);
// Fills rectangles or triangles with colours interpolated between vertices.
BOOL GradientFill(HDC hdc, const TRIVERTEX* Vertices, ULONG VertexCount, const void* Mesh, ULONG MeshCount, ULONG Mode);

// Moves the pixels of Scroll (the whole surface when null) by (DX, DY),
// within Clip (when given); Update receives the area uncovered (in the
// region, logical coordinates, and/or as its bounding box).
BOOL ScrollDC(HDC hdc, int DX, int DY, const RECT* Scroll, const RECT* Clip, HRGN Update, RECT* UpdateBox);
BOOL PatBlt(HDC hdc, int X, int Y, int Width, int Height, DWORD Rop);
BOOL BitBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, DWORD Rop);
// Negative widths or heights mirror. HALFTONE averages when shrinking; the
// other modes pick the nearest source pixel.
BOOL StretchBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth, int SrcHeight,
                DWORD Rop);
// Copies all but the pixels of colour Transparent.
BOOL TransparentBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth,
                    int SrcHeight, UINT Transparent);
BOOL AlphaBlend(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth, int SrcHeight,
                BLENDFUNCTION Blend);

// ---- Icons -----------------------------------------------------------------

// Copies the bitmaps. A 32-bit colour bitmap with any non-zero alpha draws by
// its alpha; otherwise the mask's white pixels are transparent.
HICON CreateIconIndirect(const ICONINFO* Info);
HICON CopyIcon(HICON Icon);
BOOL DestroyIcon(HICON Icon);
// Fills Info with new bitmaps the caller deletes.
BOOL GetIconInfo(HICON Icon, ICONINFO* Info);
BOOL DrawIconEx(HDC hdc, int X, int Y, HICON Icon, int Width, int Height, UINT Step, HBRUSH FlickerFree, UINT Flags);
BOOL DrawIcon(HDC hdc, int X, int Y, HICON Icon);

// ---- Regions ---------------------------------------------------------------

HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom);
HRGN CreateRectRgnIndirect(const RECT* Rect);
HRGN CreateRoundRectRgn(int Left, int Top, int Right, int Bottom, int WidthEllipse, int HeightEllipse);
HRGN CreateEllipticRgn(int Left, int Top, int Right, int Bottom);
HRGN CreateEllipticRgnIndirect(const RECT* Rect);
HRGN CreatePolygonRgn(const POINT* Points, int Count, int FillMode);
HRGN CreatePolyPolygonRgn(const POINT* Points, const int* Counts, int Polys, int FillMode);
// Dest must exist already; it may be one of the sources.
int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode);
BOOL EqualRgn(HRGN A, HRGN B);
int OffsetRgn(HRGN Rgn, int DX, int DY);
int GetRgnBox(HRGN Rgn, RECT* Rect);
BOOL PtInRegion(HRGN Rgn, int X, int Y);
BOOL RectInRegion(HRGN Rgn, const RECT* Rect);
BOOL SetRectRgn(HRGN Rgn, int Left, int Top, int Right, int Bottom);
// The rectangles making up the region, top to bottom, left to right.
int GetRegionRects(HRGN Rgn, RECT* Rects, int MaxCount);
BOOL FillRgn(HDC hdc, HRGN Rgn, HBRUSH Brush);
BOOL FrameRgn(HDC hdc, HRGN Rgn, HBRUSH Brush, int Width, int Height);
BOOL InvertRgn(HDC hdc, HRGN Rgn);
BOOL PaintRgn(HDC hdc, HRGN Rgn);

// ---- Text ------------------------------------------------------------------
// Text is UTF-8; bytes that are not valid UTF-8 are read as Windows-1252.

BOOL TextOut(HDC hdc, int X, int Y, const char* Text, int Count);
BOOL TextOut(HDC hdc, int X, int Y, const std::string& Text);
// Dx, when given, holds the advance of every character.
BOOL ExtTextOut(HDC hdc, int X, int Y, UINT Options, const RECT* Rect, const char* Text, UINT Count, const int* Dx);
// Count -1 = up to the terminating zero. Returns the text height (for DT_VCENTER
// and DT_BOTTOM the offset of its bottom from the rectangle's top).
int DrawText(HDC hdc, const char* Text, int Count, RECT* Rect, UINT Format);
int DrawText(HDC hdc, const std::string& Text, RECT* Rect, UINT Format);
struct DRAWTEXTPARAMS {
    UINT cbSize = sizeof(DRAWTEXTPARAMS);
    int iTabLength = 0; // in average character widths (0 = 8)
    int iLeftMargin = 0;
    int iRightMargin = 0;
    UINT uiLengthDrawn = 0;
};
// DrawText with margins inside the rectangle and a tab length.
int DrawTextEx(HDC hdc, const char* Text, int Count, RECT* Rect, UINT Format, DRAWTEXTPARAMS* Params);
BOOL GetTextExtentPoint32(HDC hdc, const char* Text, int Count, SIZE* Size);
inline BOOL GetTextExtentPoint(HDC hdc, const char* Text, int Count, SIZE* Size) {
    return GetTextExtentPoint32(hdc, Text, Count, Size);
}
// Fit (optional) receives how many characters fit in MaxExtent; Dx (optional,
// Count entries) the extent up to each character.
BOOL GetTextExtentExPoint(HDC hdc, const char* Text, int Count, int MaxExtent, int* Fit, int* Dx, SIZE* Size);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* Metrics);
int GetTextFace(HDC hdc, int Count, char* FaceName);
BOOL GetCharWidth32(HDC hdc, UINT First, UINT Last, int* Widths);

// Wide forms (std::wstring text, as WideString holds it).
BOOL TextOutW(HDC hdc, int X, int Y, const wchar_t* Text, int Count);
int DrawTextW(HDC hdc, const wchar_t* Text, int Count, RECT* Rect, UINT Format);
BOOL GetTextExtentPoint32W(HDC hdc, const wchar_t* Text, int Count, SIZE* Size);
std::string WideToUtf8(const wchar_t* Text, int Count);

// The installed family a face name resolves to ("Tahoma" gives its nearest
// installed match); empty when nothing is installed at all.
std::string ResolveFontFamily(const std::string& FaceName);
// The installed font families, sorted (what a font list shows).
std::vector<std::string> GetInstalledFontFamilies();
// The family of the first font of fontconfig's fallback list for a face that
// has the character; empty when no installed font has it.
std::string FallbackFontFamily(const std::string& FaceName, int Weight, bool Italic, char32_t Char);

// ---- Helpers ---------------------------------------------------------------

BOOL SetRect(RECT* R, int Left, int Top, int Right, int Bottom);
BOOL SetRectEmpty(RECT* R);
BOOL CopyRect(RECT* Dest, const RECT* Src);
BOOL InflateRect(RECT* R, int DX, int DY);
BOOL OffsetRect(RECT* R, int DX, int DY);
BOOL IsRectEmpty(const RECT* R);
BOOL PtInRect(const RECT* R, POINT P);
BOOL IntersectRect(RECT* Dest, const RECT* A, const RECT* B);
BOOL UnionRect(RECT* Dest, const RECT* A, const RECT* B);
BOOL SubtractRect(RECT* Dest, const RECT* A, const RECT* B);
BOOL EqualRect(const RECT* A, const RECT* B);

} // namespace tess
