#pragma once
// Internals shared by the drawing units: regions, pixel surfaces, objects,
// device contexts and the handle tables that number them.

#include "platform/gdi/gdi.h"
#include "platform/kernel/handletable.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/rect.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tess::gdi {

// ---- Regions: y-bands of sorted, disjoint x intervals ----------------------

struct Interval {
    int x0, x1; // x1 exclusive
    friend bool operator==(const Interval&, const Interval&) = default;
};
using Row = std::vector<Interval>;
// One row's interval of a shape being built; a region is made of many at once.
struct Span {
    int y, x0, x1; // x1 exclusive
};

struct Band {
    int y0, y1; // y1 exclusive
    Row xs;
};

class Region {
public:
    Region() = default;
    static Region FromRect(int l, int t, int r, int b);
    static Region FromRect(const RECT& R) { return FromRect(R.left, R.top, R.right, R.bottom); }
    // Rows[i] holds the intervals of row Top + i (any order; merged here).
    static Region FromRows(int Top, std::vector<Row> Rows);
    // Spans in any order, of rows Top to Bottom (others are left out): each
    // row's intervals merged, in one pass over them.
    static Region FromSpans(int Top, int Bottom, const std::vector<Span>& Spans);
    static Region Combine(const Region& A, const Region& B, int Mode);
    // The union of boxes, band by band: each band holds the boxes across it,
    // never a span a row. Empty when the meter refuses its work or memory.
    static Region FromBoxes(std::vector<RECT> Boxes);
    // Rows added from the top down, each sorted and disjoint; a row the same
    // as the band above widens it.
    void AddRow(int y, const Row& Xs);
    // The box taken out of the region, or the region cut to it, in place:
    // only the bands the box's rows meet are changed.
    void SubtractBox(const RECT& B);
    void IntersectBox(const RECT& B);
    // The box united with the region or xored into it (RGN_OR, RGN_XOR), in
    // place: only the bands its rows meet are made again. False, the region
    // unchanged, when the load's meter refuses the work.
    bool CombineBox(const RECT& B, int Mode);
    // What the region holds: its intervals and bands, and their bytes.
    int64_t Intervals() const;
    int64_t Bytes() const;

    bool Empty() const { return FBands.empty(); }
    RECT Box() const;
    int Kind() const;
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& R) const;
    void Offset(int dx, int dy);
    bool operator==(const Region& O) const;
    const std::vector<Band>& Bands() const { return FBands; }
    // The band holding row y, or null.
    const Band* BandAt(int y) const;

    Region Intersect(const Region& O) const { return Combine(*this, O, RGN_AND); }

private:
    void Append(int y0, int y1, Row xs);
    // Bands [First, Last) and one on either side made tidy again: empty ones
    // dropped, and one the same as the band above merged into it.
    void Tidy(size_t First, size_t Last);
    static Region ClipToBox(std::vector<Band>::const_iterator First, std::vector<Band>::const_iterator Last,
                            const Band& Box, int Top, int Bottom);
    std::vector<Band> FBands;
};

// ---- Drawing's work ----------------------------------------------------------

// Drawing inside a load pays the load's meter before it works, where pixels
// are written: a call its set-up (DrawCall), hard-edged pixels (FillPixel, a
// unit about a nanosecond of this machine's time), and in FillPixel units too
// what it builds before its pixels (region rows, polygon edges, path points).
// A path that costs several times a unit a pixel charges so many units a
// pixel, one that costs a fraction charges a unit for so many pixels, as
// measured (bench: BM_GdiFillPixel). Outside a load nothing counts. Once the
// meter refuses, a call draws nothing, and so does every later one of the load.
inline bool DrawWork(TRDLoadWork Kind, int64_t Units) { return RDLoadWorkAllowed(Kind, Units); }
// Pixels a FillPixel unit pays for where rows are laid down as block copies:
// solid, pattern and hatch fills of 24-bit rows (0.06 to 0.2 ns a pixel).
inline constexpr int64_t kBlockPixelsPerUnit = 8;
// Pixels a unit pays for where a row is mixed with what it covers, eight
// bytes at a time, or written through a 32-bit row (0.3 to 0.7 ns a pixel).
inline constexpr int64_t kMixedPixelsPerUnit = 2;
// A row of a shape worked out (its edges' crossings found, its interval kept)
// costs about this many units, beside its edges.
inline constexpr int64_t kShapeRowUnits = 8;
// A pass over a path's points that costs a few nanoseconds a point (a copy,
// a clip, a box) reads the load's clock this often: a path may hold millions.
inline constexpr size_t kPointsBetweenCheckpoints = 1 << 16;
// A wide pen's stroke is made of a shape a segment and a shape a join, each
// made into spans and kept: it pays this many units a shape, and a row of
// spans, beside what each shape's scan charges as it goes (bench: a
// poly-bezier of a 50-pixel pen, 4.7 us a point).
inline constexpr int64_t kWideShapeUnits = 300, kWideSpanRowUnits = 20;
// The least a wide pen's stroke of Points points pays, Width pixels wide, within WindowRows rows.
int64_t WideStrokeLeastUnits(double Width, int64_t Points, int64_t WindowRows);

// Scan conversion shared by filled shapes and regions. Pixel (x, y) is taken as
// the point (x, y); an edge's left and top sides are inside, right and bottom out.
struct PointF {
    double x, y;
};
// Window, when given, limits the rows and columns worked out (a clip box);
// without one a shape taller than 1 << 22 rows gives an empty region. The work
// is the edges' rows inside the window, paid first (an empty region when the
// meter refuses it).
Region PolygonRegion(const std::vector<std::vector<PointF>>& Polys, int FillMode, const RECT* Window = nullptr);
// The same as spans added to Out, row by row; false when the meter refuses.
bool PolygonSpans(const std::vector<std::vector<PointF>>& Polys, int FillMode, const RECT* Window,
                  std::vector<Span>& Out);
// The ellipse or rounded rectangle filling the box [l, r) x [t, b) with corner
// ellipse ew x eh (ew >= r - l and eh >= b - t gives an ellipse; 0 a rectangle);
// its rows are paid first, as a polygon's are.
Region RoundBoxRegion(double l, double t, double r, double b, double ew, double eh, const RECT* Window = nullptr);
// The same as spans added to Out; false when the meter refuses.
bool RoundBoxSpans(double l, double t, double r, double b, double ew, double eh, const RECT* Window,
                   std::vector<Span>& Out);

// ---- Pixel surfaces ---------------------------------------------------------

// Pixels inside are handled as 0x00RRGGBB.
inline uint32_t PixelFromColorRef(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ColorRefFromPixel(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

// Pixel memory arrives zeroed, so nothing writes the zeros a second time.
// Camera-size blocks come from the large-block mappings (huge pages, reuse):
// the first touch of a fresh 4 KB page costs more than the copy into it.
// Blocks of a few hundred kilobytes to a few megabytes are kept when freed
// (at most 16 MB of them) and handed out again, cleared.
void* AllocatePixels(size_t Bytes);
void FreePixels(void* P, size_t Bytes);
// The bytes of freed blocks kept for reuse now.
size_t KeptPixelBytes();

template <typename T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocatePixels(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { FreePixels(p, n * sizeof(T)); }
    // Default construction leaves the zeros; copies construct as usual.
    template <typename U>
    void construct(U*) noexcept {}
    template <typename U, typename... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <typename U>
    bool operator==(const ZeroedAllocator<U>&) const {
        return true;
    }
};
using PixelStore = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

struct Surface {
    uint8_t* bits = nullptr;
    int width = 0, height = 0;
    int bpp = 32;
    int stride = 0; // bytes per row
    bool bottomUp = false;
    bool monoDDB = false;          // a monochrome device bitmap: maps to text/background colours
    std::vector<RGBQUAD> colors;   // colour table for <= 8 bits
    uint32_t masks[3] = {0, 0, 0}; // 16 and 32 bits; all 0 = the default layout
    PixelStore storage;            // the pixels when owned
    // A caller's plane of one bit a pixel (the first pixel in the top bit;
    // top-down rows coverStride bytes apart): every pixel drawing writes gets
    // its bit set there. Not owned.
    uint8_t* cover = nullptr;
    int coverStride = 0;
    void Cover(int y, int x, int n) const {
        if (!cover || n <= 0) return;
        uint8_t* row = cover + ptrdiff_t(y) * coverStride;
        const int end = x + n;
        for (; x < end && (x & 7); ++x) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        if (const int whole = (end - x) >> 3; whole > 0) {
            std::fill_n(row + (x >> 3), whole, uint8_t(0xFF));
            x += whole << 3;
        }
        for (; x < end; ++x) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }

    uint8_t* RowPtr(int y) const { return bits + ptrdiff_t(bottomUp ? height - 1 - y : y) * stride; }
    // Pixel (x, y) of a 24-bit surface made Color, its coverage bit set.
    void Put24(int x, int y, uint32_t Color) {
        Cover(y, x, 1);
        uint8_t* p = RowPtr(y) + 3 * ptrdiff_t(x);
        p[0] = uint8_t(Color);
        p[1] = uint8_t(Color >> 8);
        p[2] = uint8_t(Color >> 16);
    }
    bool Is32() const { return bpp == 32 && (masks[0] == 0 || masks[0] == 0xFF0000); }
    // Reads or writes n pixels of row y from x (all inside the surface).
    void ReadRow(int y, int x, int n, uint32_t* out) const;
    void WriteRow(int y, int x, int n, const uint32_t* in);
    uint32_t Get(int x, int y) const;
    void Set(int x, int y, uint32_t p);
    int NearestIndex(uint32_t p) const;
    // Allocates zeroed, owned pixels; false when out of memory.
    bool Allocate(int w, int h, int bitCount, bool bottomUpRows);
};

// A small cache for nearest-colour look-ups into one colour table.
class NearestCache {
public:
    explicit NearestCache(const Surface& S) : FS(S) {}
    int Index(uint32_t p);

private:
    const Surface& FS;
    uint32_t FKeys[64] = {};
    int FVals[64] = {};
    bool FUsed[64] = {};
};

uint32_t Rop2(int Code, uint32_t P, uint32_t D);
uint32_t Rop3(uint8_t Code, uint32_t P, uint32_t S, uint32_t D);

// ---- Objects -----------------------------------------------------------------

enum class Kind { Pen, Brush, Font, Bitmap, Region, Palette, Icon };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
};

struct PenObj : Object {
    PenObj() : Object(Kind::Pen) {}
    DWORD style = PS_SOLID; // the full style word
    int width = 1;
    COLORREF color = 0;
    bool ext = false;
    bool dcPen = false; // stock DC_PEN: takes the DC's pen colour
    std::vector<DWORD> user;
    int Style() const { return int(style & PS_STYLE_MASK); }
    bool Geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC || width > 1; }
};

struct BrushObj : Object {
    BrushObj() : Object(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    bool dcBrush = false; // stock DC_BRUSH: takes the DC's brush colour
    std::shared_ptr<Surface> pattern;
};

struct FontImpl; // the resolved face and scaled font, made on first use
struct FontObj : Object {
    FontObj() : Object(Kind::Font) {}
    LOGFONT lf;
    std::mutex lock;
    std::shared_ptr<FontImpl> impl;
};

struct BitmapObj : Object {
    BitmapObj() : Object(Kind::Bitmap) {}
    Surface surf;
    bool dib = false;
    BITMAPINFOHEADER header; // for DIB sections
};

struct RegionObj : Object {
    RegionObj() : Object(Kind::Region) {}
    Region rgn;
};

struct PaletteObj : Object {
    PaletteObj() : Object(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct IconObj : Object {
    IconObj() : Object(Kind::Icon) {}
    bool isIcon = true;
    POINT hotspot;
    Surface color; // 32-bit top-down; alpha in the X byte when hasAlpha
    Surface mask;  // 32-bit top-down, white = transparent; empty when hasAlpha
    bool hasAlpha = false;
};

// ---- Handle tables -----------------------------------------------------------

// DCs, objects and icons: one table each (tags 5, 6, 7).
THandleTable<Object>& Objects();
std::shared_ptr<Object> GetObj(HGDIOBJ h);
template <class T>
std::shared_ptr<T> GetAs(HGDIOBJ h, Kind k) {
    auto o = GetObj(h);
    if (!o || o->kind != k) return nullptr;
    return std::static_pointer_cast<T>(o);
}
HGDIOBJ AddObj(std::shared_ptr<Object> Obj);

// ---- Device contexts -----------------------------------------------------------

struct DCState {
    HGDIOBJ hPen = nullptr, hBrush = nullptr, hFont = nullptr, hBitmap = nullptr, hPalette = nullptr;
    std::shared_ptr<PenObj> pen;
    std::shared_ptr<BrushObj> brush;
    std::shared_ptr<FontObj> font;
    std::shared_ptr<BitmapObj> bitmap;
    std::shared_ptr<PaletteObj> palette;
    COLORREF textColor = 0, bkColor = 0xFFFFFF, dcBrushColor = 0xFFFFFF, dcPenColor = 0;
    int bkMode = OPAQUE, rop2 = R2_COPYPEN, stretchMode = BLACKONWHITE, polyFill = ALTERNATE;
    int arcDir = AD_COUNTERCLOCKWISE, charExtra = 0, graphicsMode = GM_COMPATIBLE;
    UINT textAlign = 0;
    POINT vpOrg, winOrg, brushOrg, pos;
    // Device coordinates. Never changed in place: shared by saved states and
    // by a metafile's player, whose clip may hold a great many intervals.
    std::shared_ptr<const Region> clip;
};

struct DC {
    DCState st;
    std::vector<DCState> saved;
    bool memory = true;
    Surface external; // CreateDCForBits
    POINT dcOrg;
    std::optional<Region> sysClip; // surface coordinates
    int dashPhase = 0;             // carries a styled line's pattern across LineTo calls

    Surface* Target() { return memory ? (st.bitmap ? &st.bitmap->surf : nullptr) : &external; }
    // Logical to surface coordinates.
    // Far-off results are held within +-2^30 so sums of them cannot overflow.
    static int Clamp(int64_t v) { return int(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); }
    int SX(int x) const { return Clamp(int64_t(x) - st.winOrg.x + st.vpOrg.x + dcOrg.x); }
    int SY(int y) const { return Clamp(int64_t(y) - st.winOrg.y + st.vpOrg.y + dcOrg.y); }
    int OffX() const { return Clamp(-int64_t(st.winOrg.x) + st.vpOrg.x + dcOrg.x); }
    int OffY() const { return Clamp(-int64_t(st.winOrg.y) + st.vpOrg.y + dcOrg.y); }
    // The region drawing may touch, in surface coordinates.
    const Region& Clip();
    void ClipChanged() {
        FClipValid = false;
        FClip.reset();
    }
    uint32_t Resolve(COLORREF c) const; // colour (incl. palette forms) to a pixel

private:
    // The clip itself when it lies inside the surface: no copy of it.
    std::shared_ptr<const Region> FClip;
    bool FClipValid = false;
};

std::shared_ptr<DC> GetDC(HDC h);

// ---- Painting --------------------------------------------------------------------

// What a fill paints: a solid colour, a hatch or a pattern, with the DC's mix.
struct Paint {
    enum Type { None, Solid, Hatch, Pattern } type = None;
    uint32_t fg = 0, bg = 0;
    bool bgTransparent = false;
    int hatch = 0;
    const Surface* pattern = nullptr;
    bool monoPattern = false;
    int orgX = 0, orgY = 0; // brush origin in surface coordinates
    int rop2 = R2_COPYPEN;
    // The pattern colour at a surface pixel; false where a transparent hatch leaves it.
    bool At(int x, int y, uint32_t& out) const;
};
Paint BrushPaint(DC& dc, const BrushObj* Brush);
// Paints Shape (surface coordinates) clipped by the DC's clip: a drawing
// call, paid with the pixels it writes.
void FillShape(DC& dc, const Region& Shape, const Paint& P);
// Plots one pixel through the clip with a mix mode.
void PlotPixel(DC& dc, int x, int y, uint32_t Color, int Rop);
// The same at a pixel inside the surface, the clip already checked.
void PutPixel(Surface& s, int x, int y, uint32_t Color, int Rop);

// A surface view over caller DIB memory described by Info (not owned). Rows
// gives the number of rows the memory holds (0 = the header's height).
// DIB_PAL_COLORS tables are resolved through the DC's palette.
bool DibView(const BITMAPINFO* Info, UINT Usage, DC* dc, const void* Bits, int Rows, Surface& Out);
// The colour table a new bitmap of that depth gets.
std::vector<RGBQUAD> DefaultColorTable(int Bpp);

// Text rendering helpers used by the drawing units (text.cpp).
std::shared_ptr<FontImpl> FontOf(DC& dc);

} // namespace tess::gdi
