#pragma once
// Object records of the GDI+ layer, shared by its source files only.

#include "platform/gdiplus/gdiplus.h"

#include "platform/gdi/drawlibs.h"

#include <memory>
#include <string>
#include <vector>

namespace tess {

struct GpGraphics {
    cairo_surface_t* Surface = nullptr; // drawn into; shares the target's memory when Direct
    HDC Dc = nullptr;                   // the DC drawn on, or null for an image target
    GpImage* Image = nullptr;           // the image drawn on, or null
    bool Direct = true;                 // false: a shadow copy synchronised around each call
    // The shadow's memory, never cleared: each call copies in what it reaches.
    std::unique_ptr<uint8_t[]> ShadowBits;
    size_t ShadowBytes = 0;
    RECT ShadowReach{};        // what the call under way copied into the shadow
    POINT Origin;              // surface pixel of logical (0,0)
    int Width = 0, Height = 0; // of the surface
    std::vector<RECT> DcClip;  // the DC's drawable area in surface pixels (empty: none)
    bool DcClipAll = true;
    int Smoothing = SmoothingModeDefault;
    int TextHint = TextRenderingHintSystemDefault;
    int Compositing = CompositingModeSourceOver;
    int Interpolation = InterpolationModeDefault;
    int PixelOffset = PixelOffsetModeDefault;
    cairo_matrix_t World;           // world transform
    std::unique_ptr<GpRegion> Clip; // null: no clip of its own
    HDC LentDc = nullptr;
};

struct GpPen {
    ARGB Color = 0;
    REAL Width = 1;
    int Dash = DashStyleSolid;
    std::vector<REAL> DashArray;
    int StartCap = LineCapFlat, EndCap = LineCapFlat;
    int Join = LineJoinMiter;
    int Alignment = PenAlignmentCenter;
};

enum class BrushKind { Solid, Linear, PathGradient, Hatch, Texture };

struct GpBrush {
    BrushKind Kind = BrushKind::Solid;
    ARGB Color = 0; // solid; hatch fore colour
    ARGB Back = 0;  // hatch back colour
    int Hatch = 0;
    // Linear: start and end points with the colour stops between them.
    GpPointF P1, P2;
    std::vector<std::pair<REAL, ARGB>> Stops;
    ARGB Color1 = 0, Color2 = 0;
    std::vector<std::pair<REAL, REAL>> Blend; // positions and factors
    bool Gamma = false;
    int Wrap = WrapModeTile;
    // Path gradient: the outline (flattened), centre and colours.
    std::vector<GpPointF> Outline;
    int PointCount = 0; // of the path it was made from
    GpPointF Centre;
    ARGB CentreColor = 0xFFFFFFFF;
    std::vector<ARGB> Surround;
    std::vector<std::pair<REAL, ARGB>> Preset;
    // Texture: its own copy of the image's pixels.
    cairo_surface_t* Texture = nullptr;
    cairo_matrix_t TextureMatrix;
    ~GpBrush();
};

struct PathPoint {
    REAL X, Y;
    uint8_t Type; // 0 start, 1 line, 3 bezier; 0x80 closes the figure after this point
};

struct GpPath {
    int FillMode = FillModeAlternate;
    std::vector<PathPoint> Points;
    bool StartNew = true;
};

struct GpRegion {
    bool Infinite = false;
    std::unique_ptr<GpPath> Path;
};

struct GpFontFamily {
    std::string Name; // the installed family drawn with
    std::wstring Asked;
};

struct GpFont {
    std::string Family;
    REAL EmSize = 0;
    int Style = 0;
    int Unit = UnitPoint;
    REAL PixelSize() const;
};

struct GpStringFormat {
    int Flags = 0;
    int Align = StringAlignmentNear;
    int LineAlign = StringAlignmentNear;
    int Trimming = StringTrimmingCharacter;
    int Hotkey = HotkeyPrefixNone;
};

struct GpImage {
    cairo_surface_t* Surface = nullptr; // ARGB32, premultiplied
    int Width = 0, Height = 0;
    GpPixelFormat Format = PixelFormat32bppARGB;
    GpImageFormat Kind = ImageFormatMemoryBMP;
    ~GpImage();
};

struct GpImageAttributes {
    bool KeyOn = false;
    ARGB KeyLow = 0, KeyHigh = 0;
    bool MatrixOn = false;
    ColorMatrix Matrix;
};

// Drawing helpers shared between the source files.
namespace gdip {

// Starts a drawing call: a context on the target with the clip, the world
// transform and the pixel-offset shift set (Shift: the call draws shapes).
// Reach, in surface pixels, holds every pixel the call may change: a shadow
// copies only that much of the DC. Null: the whole surface.
cairo_t* Begin(GpGraphics* G, bool Shift, const RECT* Reach = nullptr);
// Ends it: writes a shadow copy back to the DC.
void End(GpGraphics* G, cairo_t* Cr);
// Makes the brush the context's source, aligned to the device pixels.
void SetBrush(cairo_t* Cr, GpBrush* Brush);
// Fills the current path with a path gradient brush.
void FillPathGradient(cairo_t* Cr, GpBrush* Brush);
void SetColor(cairo_t* Cr, ARGB Color);
void AddPath(cairo_t* Cr, const GpPath& Path);
bool Started();
std::string Utf8(const wchar_t* Text, int Length);

// A pen's dashes and gaps in widths; empty for a solid pen.
std::vector<double> DashPattern(const GpPen* Pen);

// Within a load, a call pays the load's meter (platform/sys/loadmeter.h) before
// it writes a pixel: its setup, and the rasterizer's work on G's surface
// within the clip (drawwork.cpp). False once the meter refuses: the call then
// draws nothing and returns Aborted. Outside a load they cost nothing, but a
// stroke of a long path is priced all the same, so that it is drawn in the
// pieces its load drew it in. The stroke of the current path with Pen as the
// context has it (Ns: its price, in nanoseconds):
bool PayStroke(cairo_t* Cr, const GpGraphics* G, const GpPen* Pen, double* Ns = nullptr);
// Whether a stroke of that price is drawn in pieces (strokepieces.cpp), in a
// load or not: the current path stroked piece by piece into a coverage mask,
// the meter's clock read between them, and the context's source composed
// through the mask once.
// False, with nothing drawn, when the meter refuses the load on the way; the
// path is consumed either way.
// Style: the pen as the context has it (its width in user units, the
// dashes' lengths).
struct TStrokeStyle {
    double Width = 1;
    cairo_line_join_t Join = CAIRO_LINE_JOIN_MITER;
    cairo_line_cap_t Cap = CAIRO_LINE_CAP_BUTT;
    std::vector<double> Dashes;
    cairo_antialias_t Antialias = CAIRO_ANTIALIAS_DEFAULT;
};
bool StrokeWorthPieces(double Ns);
// A pen of a device pixel or so over a path of many segments, drawn by our
// own coverage (thinstroke.cpp): cairo's stroker costs about a microsecond a
// segment, most of it for pixels such a pen never reaches. False when the
// stroke is not of that kind (the path then stays for cairo); else Drawn
// says whether it was drawn (false: the meter refused on the way), and the
// path is consumed.
bool StrokeThin(cairo_t* Cr, const GpGraphics* G, const TStrokeStyle& Style, bool& Drawn);
bool StrokeInPieces(cairo_t* Cr, const GpGraphics* G, const TStrokeStyle& Style, double Ns);
// The fill of the current path with Brush (Ns: its price, in nanoseconds):
bool PayFill(cairo_t* Cr, const GpGraphics* G, const GpBrush* Brush, double* Ns = nullptr);
// Whether a fill of that price is drawn in bands of rows (fillbands.cpp):
// the current path filled with the context's source band by band, the
// meter's clock read between them. False, with the bands after the refusal
// not drawn, when the meter refuses the load on the way; the path is
// consumed either way.
bool FillWorthBands(double Ns);
bool FillInBands(cairo_t* Cr, const GpGraphics* G, double Ns, cairo_fill_rule_t Rule, cairo_antialias_t Antialias);
// A rectangle of user space (an image, a text's box) at PixelNs a pixel:
bool PayArea(cairo_t* Cr, const GpGraphics* G, double X, double Y, double Width, double Height, double PixelNs);
// What a pixel costs: of a brush, of an image drawn (Filtered: through a filter).
double PixelNs(const GpBrush* Brush);
double ImagePixelNs(bool Filtered);
// Glyphs shaped and placed, or only measured.
bool PayGlyphs(const std::string& Utf8Text);

// Image decoding: a transparent image of that size, its row Y, and the decoders.
GpImage* NewImage(int Width, int Height);
uint32_t* ImageRow(GpImage* Image, int Y);
// Alpha32: a 32-bit image keeps its fourth byte as alpha (icons).
GpImage* DecodeBmp(const std::vector<uint8_t>& Bytes, bool Alpha32);
GpImage* DecodeGif(const std::vector<uint8_t>& Bytes);
GpImage* DecodeIcon(const std::vector<uint8_t>& Bytes);
// Through the installed decoder; null without one or when it fails.
GpImage* DecodeWithHook(const std::vector<uint8_t>& Bytes);

} // namespace gdip
} // namespace tess
