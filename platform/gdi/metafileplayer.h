#pragma once
// The drawing state both metafile readers play into. Records arrive in the
// file's logical coordinates; the player keeps the file's world transform,
// mapping mode, objects, path and clip, turns every shape into polygons in
// the target's logical coordinates and draws them with our own calls. The
// target DC is saved on construction and restored on destruction.
//
// Inside a load, a playback's work is bounded by the load's meter: the player
// pays for what it works out (points, regions, text laid out), the drawing
// layer for the calls and the pixels, every shape is worked out only where it
// meets the target, and once the meter refuses nothing more is drawn and
// Stopped() says so (the readers then fail the playback). Outside a load
// nothing is counted. A path holds a bounded number of points: past it the
// playback stops as well.

#include "platform/gdi/gdiprivate.h"

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace tess::gdi {

struct MFXform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    PointF Apply(PointF p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
    // This transform, then Next.
    MFXform Then(const MFXform& Next) const;
    bool Finite() const;
};

// Logical objects as the file describes them; realised for the target at use.
struct MFPen {
    DWORD style = PS_SOLID;
    double width = 0; // logical units; 0 is one pixel whatever the scale
    COLORREF color = 0;
    bool cosmetic = false; // an extended cosmetic pen: always one pixel
};
struct MFBrush {
    UINT style = BS_SOLID;
    COLORREF color = 0xFFFFFF;
    int hatch = 0;
    // BS_DIBPATTERN: a packed DIB (header, table, rows), checked; shared by
    // the copies that selections and saved states make.
    std::shared_ptr<const std::vector<uint8_t>> dib;
};
struct MFFont {
    LOGFONT lf;
    std::string face; // UTF-8
};

struct MFState {
    int mapMode = 1; // MM_TEXT
    PointF winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
    MFXform world;
    MFPen pen;
    MFBrush brush;
    MFFont font;
    COLORREF textColor = 0, bkColor = 0xFFFFFF;
    int bkMode = OPAQUE, rop2 = R2_COPYPEN, polyFill = ALTERNATE, stretchMode = BLACKONWHITE;
    int arcDir = AD_COUNTERCLOCKWISE, charExtra = 0;
    UINT textAlign = 0;
    PointF brushOrg{0, 0};
    PointF pos{0, 0}; // current position, logical
    // The file's clip, target logical coordinates; shared by saved states
    // and handed to the target, so changed in place only while not shared.
    std::shared_ptr<Region> clip;
};

// A pen, brush or font a file created; monostate for the other kinds, which
// take a slot but draw nothing.
using MFObject = std::variant<std::monostate, MFPen, MFBrush, MFFont>;

// Selecting an object replaces the state's pen, brush or font.
inline void SelectMFObject(MFState& S, const MFObject& O) {
    if (auto* pen = std::get_if<MFPen>(&O)) S.pen = *pen;
    else if (auto* brush = std::get_if<MFBrush>(&O)) S.brush = *brush;
    else if (auto* font = std::get_if<MFFont>(&O)) S.font = *font;
}

struct MFFigure {
    std::vector<PointF> pts; // target logical coordinates
    bool closed = false;
};

// A packed DIB checked against the bytes that hold it: header, colour table
// and rows all inside. Info points at an aligned copy of header and table.
struct MFDib {
    std::vector<uint32_t> info; // BITMAPINFO, aligned
    const uint8_t* bits = nullptr;
    size_t rowBytes = 0; // of all rows
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    int Width() const { return Info()->bmiHeader.biWidth; }
    int Height() const { return std::abs(Info()->bmiHeader.biHeight); }
};
// Header and table from Info (InfoSize bytes), rows from Bits (BitsSize
// bytes), or after the table when Bits is null (a packed DIB).
bool MFCheckDib(const uint8_t* Info, size_t InfoSize, const uint8_t* Bits, size_t BitsSize, MFDib& Out);

class MetaPlayer {
public:
    explicit MetaPlayer(HDC hdc);
    ~MetaPlayer();
    MetaPlayer(const MetaPlayer&) = delete;
    MetaPlayer& operator=(const MetaPlayer&) = delete;
    bool Ok() const { return FDC != nullptr; }
    // The load's meter refused the drawing, or a path grew past its bound:
    // some drawing was left out.
    bool Stopped() const { return FPathFull || RDLoadRefused(); }

    MFState st;
    // Reference-device pixels to the target's logical coordinates.
    MFXform playback;
    // Reference-device pixels per millimetre, for the metric mapping modes.
    double pxPerMmX = 96 / 25.4, pxPerMmY = 96 / 25.4;

    // Mapping and transforms.
    void SetMapMode(int Mode);
    void SetWindowOrg(double X, double Y) { st.winOrg = {X, Y}; }
    void SetViewportOrg(double X, double Y) { st.vpOrg = {X, Y}; }
    // Zero extents are refused, as the system refuses them.
    void SetWindowExt(double X, double Y);
    void SetViewportExt(double X, double Y);
    void SetWorldTransform(const MFXform& X);
    // 1 identity, 2 X before the current one, 3 after it, 4 set.
    void ModifyWorldTransform(const MFXform& X, int Mode);
    // Logical to target coordinates, and the linear scale of that mapping.
    MFXform Full() const;
    PointF Map(double X, double Y) const { return Full().Apply({X, Y}); }

    // Saved states are bounded; false when the file nests too deep.
    bool SaveDC();
    void RestoreDC(int Relative);

    // Shapes, logical coordinates.
    void MoveTo(double X, double Y);
    void LineTo(double X, double Y);
    void Polyline(const std::vector<PointF>& Pts);
    void PolylineTo(const std::vector<PointF>& Pts);
    void Polygon(const std::vector<PointF>& Pts);
    void PolyPolygon(const std::vector<std::vector<PointF>>& Polys);
    void PolyPolyline(const std::vector<std::vector<PointF>>& Polys);
    void PolyBezier(const std::vector<PointF>& Pts);
    void PolyBezierTo(const std::vector<PointF>& Pts);
    void Rectangle(double L, double T, double R, double B);
    void RoundRect(double L, double T, double R, double B, double W, double H);
    void Ellipse(double L, double T, double R, double B);
    enum class ArcKind { Arc, ArcTo, Chord, Pie };
    void Arc(ArcKind Kind, double L, double T, double R, double B, double XS, double YS, double XE, double YE);
    void AngleArc(double X, double Y, double Radius, double Start, double Sweep);
    void SetPixel(double X, double Y, COLORREF Color);
    // Text: Utf8 drawn at (X, Y); Dx, when given, one logical advance per code point.
    void Text(double X, double Y, UINT Options, const RECT* Rect, const std::string& Utf8, const std::vector<int>* Dx);
    // A DIB stretched into the logical rectangle; the source rectangle counts
    // from the DIB's bottom row for bottom-up DIBs.
    void StretchDib(double XD, double YD, double WD, double HD, int XS, int YS, int WS, int HS, const MFDib& Dib,
                    UINT Usage, DWORD Rop);
    // A fill of the logical rectangle by a raster operation without source.
    void PatBlt(double X, double Y, double W, double H, DWORD Rop);
    // Rectangles (logical) filled with Brush, or framed.
    void FillRects(const std::vector<RECT>& Rects, const MFBrush& Brush);

    // Paths.
    void BeginPath();
    void EndPath() { FInPath = false; }
    void CloseFigure();
    void AbortPath();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void SelectClipPath(int Mode);

    // Clipping.
    void IntersectClipRect(double L, double T, double R, double B);
    void ExcludeClipRect(double L, double T, double R, double B);
    void OffsetClip(double DX, double DY);
    // Rects in reference-device pixels (null with RGN_COPY: no clip).
    void SelectClipRects(const std::vector<RECT>* Rects, int Mode);

private:
    void AddFigure(std::vector<PointF> Pts, bool Closed);
    void Draw(const std::vector<MFFigure>& Figures, bool Fill, bool Stroke);
    // One figure stroked, and filled when Fill.
    void DrawShape(std::vector<PointF> Pts, bool Closed, bool Fill);
    void FillRegion(Region R, const MFBrush& Brush);
    Region FiguresRegion(const std::vector<MFFigure>& Figures, int FillMode);
    Region RectRegion(double L, double T, double R, double B);
    void CombineClip(Region R, int Mode);
    // The clip changed: the target takes it before the next drawing (SyncClip),
    // so that a run of clip records costs what each changes, not a copy each.
    void ApplyClip() { FClipSent = false; }
    void SyncClip();
    // The clip, to be changed in place: the target's hold on it let go, and
    // a copy made when saved states share it.
    Region& OwnClip();
    // Boxes excluded from the clip are gathered, and taken out together
    // before the clip is used: a run of exclusions costs one pass over it.
    void TakeOutExcluded();
    double Scale() const;
    std::vector<PointF> ArcPoints(double L, double T, double R, double B, double XS, double YS, double XE, double YE,
                                  bool Clockwise);
    void Bezier(PointF P0, PointF P1, PointF P2, PointF P3, std::vector<PointF>& Out);
    // The path, with Adding more points counted against its cap.
    std::vector<MFFigure>& Path(size_t Adding);
    void ClearPath();

    // What a text output of Utf8 in Font costs to lay out (Twice: and to
    // measure again); notes its font and glyphs as recent.
    int64_t TextPrice(const LOGFONT& Font, const std::string& Utf8, bool Twice);
    // Whether text in Font from At (target coordinates) may reach the clip:
    // Starts are its code points' first bytes, DxBytes its advances by byte
    // when the file gives them, Box its rectangle (target coordinates).
    bool TextMayShow(const LOGFONT& Font, PointF At, const std::vector<size_t>& Starts, const std::vector<int>* DxBytes,
                     UINT Options, const RECT* Box) const;
    // What stroking Figures costs the player beyond what the drawing layer charges.
    static int64_t StrokePrice(const std::vector<MFFigure>& Figures);
    // Before a record's curves are flattened to Points points: false, and
    // the load refused, when the pen's stroke of them alone is certain to
    // pass what the load may do. Outside a load always true.
    bool StrokeCouldPass(size_t Points);
    bool Spend(int64_t Units) { return DrawWork(TRDLoadWork::FillPixel, Units); }
    // Text priced in nanoseconds, paid as glyphs.
    static bool SpendText(int64_t Nanoseconds) { return RDLoadNsAllowed(TRDLoadWork::Glyph, double(Nanoseconds)); }
    void SetClip(Region R) { st.clip = std::make_shared<Region>(std::move(R)); }

    HDC FDC;
    std::shared_ptr<DC> FTarget;
    int FSaved = 0;
    POINT FDevOff;                   // target logical to device
    std::optional<Region> FBaseClip; // the target's own clip, device coordinates
    bool FClipSent = true;           // the target has the file's clip
    std::vector<RECT> FExcluded;     // boxes to take out of the clip
    RECT FWindow;                    // the target surface, logical coordinates
    std::vector<MFState> FStack;
    bool FInPath = false;
    std::vector<MFFigure> FPath;
    size_t FPathPoints = 0;
    bool FPathFull = false;
    // What text has laid out: fonts (keyed as the drawing layer keys them),
    // face names matched, and the recent glyphs (font and code point a slot).
    std::vector<std::string> FMadeFonts;
    std::set<std::string> FMatchedFaces;
    std::vector<uint64_t> FRecentGlyphs;
};

} // namespace tess::gdi

namespace tess::gdi {

// Text of the files: 8-bit text in the Western code page, and UTF-16.
std::string MFAnsiToUtf8(const uint8_t* Text, size_t Count);
std::string MFUtf16ToUtf8(const uint8_t* Text, size_t Count);

// The record readers: false when a record is damaged (what came before is drawn).
bool PlayEmfRecords(HDC hdc, const uint8_t* Data, size_t Size, const RECT* Rect);
// Picture null: logical units are the target's; else the window of an
// anisotropic mapping onto Rect.
bool PlayWmfRecords(HDC hdc, const uint8_t* Data, size_t Size, const RECT* Picture, const RECT* Rect);
bool WmfWindow(const uint8_t* Data, size_t Size, RECT* Window);
// Notes how a playback ended, for GetLastMetaPlayFailure; answers Played.
bool EndPlayback(bool Played, const MetaPlayer& Player);

} // namespace tess::gdi
