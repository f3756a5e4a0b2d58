// Metafile handles, and the enhanced metafile's records played through the
// shared player.

#include "platform/gdi/metafile.h"

#include "platform/gdi/metafileplayer.h"
#include "platform/kernel/handletable.h"
#include "platform/sys/byteorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>

namespace tess {

namespace {

struct MetaBits {
    std::vector<uint8_t> bytes;
    bool enhanced = false;
};

THandleTable<MetaBits>& Metafiles() {
    static THandleTable<MetaBits> t(0x8);
    return t;
}

std::shared_ptr<MetaBits> Find(void* h, bool Enhanced) {
    auto m = Metafiles().Get(reinterpret_cast<uintptr_t>(h));
    return m && m->enhanced == Enhanced ? m : nullptr;
}

template <class H>
H AddBits(const BYTE* Data, UINT Size, bool Enhanced) {
    auto m = std::make_shared<MetaBits>();
    m->bytes.assign(Data, Data + Size);
    m->enhanced = Enhanced;
    return reinterpret_cast<H>(Metafiles().Add(std::move(m)));
}

bool ValidEnhHeader(const BYTE* Data, UINT Size) {
    if (!Data || Size < 88) return false;
    const uint32_t size = LoadLE32(Data + 4);
    return LoadLE32(Data) == EMR_HEADER && LoadLE32(Data + 40) == ENHMETA_SIGNATURE && size >= 88 && size <= Size &&
           size % 4 == 0;
}

} // namespace

HENHMETAFILE SetEnhMetaFileBits(UINT Size, const BYTE* Data) {
    return ValidEnhHeader(Data, Size) ? AddBits<HENHMETAFILE>(Data, Size, true) : nullptr;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE Handle, UINT Size, ENHMETAHEADER* Header) {
    auto m = Find(Handle, true);
    if (!m) return 0;
    if (!Header) return sizeof(ENHMETAHEADER);
    const UINT n = std::min<UINT>(Size, sizeof(ENHMETAHEADER));
    std::memcpy(Header, m->bytes.data(), n);
    return n;
}

UINT GetEnhMetaFileBits(HENHMETAFILE Handle, UINT Size, BYTE* Data) {
    auto m = Find(Handle, true);
    if (!m) return 0;
    if (!Data) return UINT(m->bytes.size());
    const UINT n = std::min<UINT>(Size, UINT(m->bytes.size()));
    std::memcpy(Data, m->bytes.data(), n);
    return n;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE Handle) {
    if (!Find(Handle, true)) return false;
    return Metafiles().Remove(reinterpret_cast<uintptr_t>(Handle)) != nullptr;
}

namespace {
thread_local TMetaPlayFailure LastFailure = TMetaPlayFailure::None;
} // namespace

TMetaPlayFailure GetLastMetaPlayFailure() { return LastFailure; }

namespace gdi {
bool EndPlayback(bool Played, const MetaPlayer& Player) {
    LastFailure = Played             ? TMetaPlayFailure::None
                  : Player.Stopped() ? TMetaPlayFailure::TooMuchWork
                                     : TMetaPlayFailure::Damaged;
    return Played;
}
} // namespace gdi

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE Handle, const RECT* Rect) {
    LastFailure = TMetaPlayFailure::Damaged; // until a playback says otherwise
    auto m = Find(Handle, true);
    if (!m || !Rect) return false;
    return gdi::PlayEmfRecords(hdc, m->bytes.data(), m->bytes.size(), Rect);
}

HMETAFILE SetMetaFileBitsEx(UINT Size, const BYTE* Data) {
    if (!Data || Size < sizeof(METAHEADER)) return nullptr;
    const WORD type = LoadLE16(Data), words = LoadLE16(Data + 2);
    if ((type != 1 && type != 2) || words != 9) return nullptr;
    return AddBits<HMETAFILE>(Data, Size, false);
}

UINT GetMetaFileBitsEx(HMETAFILE Handle, UINT Size, void* Data) {
    auto m = Find(Handle, false);
    if (!m) return 0;
    if (!Data) return UINT(m->bytes.size());
    const UINT n = std::min<UINT>(Size, UINT(m->bytes.size()));
    std::memcpy(Data, m->bytes.data(), n);
    return n;
}

BOOL DeleteMetaFile(HMETAFILE Handle) {
    if (!Find(Handle, false)) return false;
    return Metafiles().Remove(reinterpret_cast<uintptr_t>(Handle)) != nullptr;
}

BOOL PlayMetaFile(HDC hdc, HMETAFILE Handle) {
    LastFailure = TMetaPlayFailure::Damaged;
    auto m = Find(Handle, false);
    return m && gdi::PlayWmfRecords(hdc, m->bytes.data(), m->bytes.size(), nullptr, nullptr);
}

BOOL PlayMetaFileInRect(HDC hdc, HMETAFILE Handle, const RECT* Picture, const RECT* Rect) {
    LastFailure = TMetaPlayFailure::Damaged;
    auto m = Find(Handle, false);
    return m && Picture && Rect && gdi::PlayWmfRecords(hdc, m->bytes.data(), m->bytes.size(), Picture, Rect);
}

BOOL GetMetaFileWindow(HMETAFILE Handle, RECT* Window) {
    auto m = Find(Handle, false);
    return m && Window && gdi::WmfWindow(m->bytes.data(), m->bytes.size(), Window);
}

WORD MetaPlaceableChecksum(const METAPLACEABLEHEADER& Header) {
    uint8_t raw[sizeof Header];
    std::memcpy(raw, &Header, sizeof Header);
    WORD sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= LoadLE16(raw + 2 * i);
    return sum;
}

} // namespace tess

namespace tess::gdi {

namespace {

constexpr uint32_t kStockObject = 0x80000000;
constexpr size_t kMaxObjects = 1 << 16;
constexpr UINT kETOGlyphIndex = 0x10, kETOPdy = 0x2000;

int32_t S32(const uint8_t* P) { return int32_t(LoadLE32(P)); }

// One record: bounds-checked little-endian fields from its start.
struct Rec {
    const uint8_t* p;
    uint32_t size;
    bool Has(size_t Offset, size_t Bytes) const { return Offset <= size && Bytes <= size - Offset; }
    int32_t I(size_t At) const { return int32_t(LoadLE32(p + At)); }
    uint32_t U(size_t At) const { return LoadLE32(p + At); }
    float F(size_t At) const {
        const uint32_t u = LoadLE32(p + At);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
};

struct Emf {
    MetaPlayer& pl;
    std::vector<std::optional<MFObject>> objects;

    bool Store(uint32_t Index, MFObject Obj) {
        if (Index == 0 || Index >= kMaxObjects) return false;
        if (Index >= objects.size()) objects.resize(Index + 1);
        objects[Index] = std::move(Obj);
        return true;
    }
};

using Handler = bool (*)(Emf&, const Rec&);

MFBrush StockBrush(uint32_t Index) {
    constexpr COLORREF greys[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
    MFBrush b;
    if (Index < 5) b.color = greys[Index];
    else b.style = BS_NULL;
    return b;
}

bool SelectStock(Emf& E, uint32_t Index) {
    switch (Index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH: E.pl.st.brush = StockBrush(Index); break;
    case DC_BRUSH: E.pl.st.brush = MFBrush{}; break;
    case WHITE_PEN: E.pl.st.pen = MFPen{PS_SOLID, 0, 0xFFFFFF}; break;
    case BLACK_PEN:
    case DC_PEN: E.pl.st.pen = MFPen{}; break;
    case NULL_PEN: E.pl.st.pen = MFPen{PS_NULL, 0, 0}; break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT: E.pl.st.font = MFFont{}; break;
    default: break; // the stock palette
    }
    return true;
}

bool SelectObj(Emf& E, const Rec& R) {
    if (!R.Has(8, 4)) return false;
    const uint32_t index = R.U(8);
    if (index & kStockObject) return SelectStock(E, index & ~kStockObject);
    if (index >= E.objects.size() || !E.objects[index]) return false;
    SelectMFObject(E.pl.st, *E.objects[index]);
    return true;
}

bool DeleteObj(Emf& E, const Rec& R) {
    if (!R.Has(8, 4)) return false;
    const uint32_t index = R.U(8);
    if (index < E.objects.size()) E.objects[index].reset();
    return true;
}

// Points of a poly record: 32-bit pairs, or 16-bit ones.
bool ReadPoints(const Rec& R, size_t At, uint32_t Count, bool Short, std::vector<PointF>& Out) {
    const size_t each = Short ? 4 : 8;
    if (!R.Has(At, size_t(Count) * each)) return false;
    Out.resize(Count);
    for (uint32_t i = 0; i < Count; ++i) {
        const uint8_t* q = R.p + At + i * each;
        Out[i] = Short ? PointF{double(int16_t(LoadLE16(q))), double(int16_t(LoadLE16(q + 2)))}
                       : PointF{double(int32_t(LoadLE32(q))), double(int32_t(LoadLE32(q + 4)))};
    }
    return true;
}

template <bool Short>
bool Poly(Emf& E, const Rec& R, void (MetaPlayer::*Draw)(const std::vector<PointF>&)) {
    if (!R.Has(24, 4)) return false;
    std::vector<PointF> pts;
    if (!ReadPoints(R, 28, R.U(24), Short, pts)) return false;
    (E.pl.*Draw)(pts);
    return true;
}

template <bool Short>
bool PolyPoly(Emf& E, const Rec& R, bool Polygons) {
    if (!R.Has(24, 8)) return false;
    const uint32_t polys = R.U(24), total = R.U(28);
    if (!R.Has(32, size_t(polys) * 4)) return false;
    std::vector<PointF> pts;
    if (!ReadPoints(R, 32 + size_t(polys) * 4, total, Short, pts)) return false;
    std::vector<std::vector<PointF>> list;
    size_t at = 0;
    for (uint32_t i = 0; i < polys; ++i) {
        const uint32_t n = R.U(32 + size_t(i) * 4);
        if (n > pts.size() - at) return false;
        list.emplace_back(pts.begin() + ptrdiff_t(at), pts.begin() + ptrdiff_t(at + n));
        at += n;
    }
    if (Polygons) E.pl.PolyPolygon(list);
    else E.pl.PolyPolyline(list);
    return true;
}

bool Pair(const Rec& R, double& X, double& Y) {
    if (!R.Has(8, 8)) return false;
    X = R.I(8);
    Y = R.I(12);
    return true;
}

bool Box(const Rec& R, double (&B)[4]) {
    if (!R.Has(8, 16)) return false;
    for (int i = 0; i < 4; ++i) B[i] = R.I(8 + 4 * i);
    return true;
}

bool Value(const Rec& R, uint32_t& V) {
    if (!R.Has(8, 4)) return false;
    V = R.U(8);
    return true;
}

bool Xform(const Rec& R, MFXform& X) {
    if (!R.Has(8, 24)) return false;
    X = {R.F(8), R.F(12), R.F(16), R.F(20), R.F(24), R.F(28)};
    return true;
}

// Rectangles of region data at At (Bytes long).
bool RegionRects(const Rec& R, size_t At, uint32_t Bytes, std::vector<RECT>& Out) {
    if (!R.Has(At, Bytes) || Bytes < 32) return false;
    const uint32_t count = R.U(At + 8);
    if (count > (Bytes - 32) / 16) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t q = At + 32 + size_t(i) * 16;
        Out.push_back({R.I(q), R.I(q + 4), R.I(q + 8), R.I(q + 12)});
    }
    return true;
}

// The DIB of a blit record: header at OffBmi (CbBmi bytes), rows at OffBits.
bool RecordDib(const Rec& R, uint32_t OffBmi, uint32_t CbBmi, uint32_t OffBits, uint32_t CbBits, MFDib& Out) {
    if (!R.Has(OffBmi, CbBmi) || !R.Has(OffBits, CbBits)) return false;
    return MFCheckDib(R.p + OffBmi, CbBmi, R.p + OffBits, CbBits, Out);
}

bool Blit(Emf& E, const Rec& R, bool Stretch) {
    if (!R.Has(8, Stretch ? 100 : 92)) return false;
    const int x = R.I(24), y = R.I(28), cx = R.I(32), cy = R.I(36);
    const DWORD rop = R.U(40);
    const int xs = R.I(44), ys = R.I(48);
    const uint32_t usage = R.U(80), offBmi = R.U(84), cbBmi = R.U(88), offBits = R.U(92), cbBits = R.U(96);
    const int cxs = Stretch ? R.I(100) : cx, cys = Stretch ? R.I(104) : cy;
    if (cbBmi == 0) {
        E.pl.PatBlt(x, y, cx, cy, rop);
        return true;
    }
    MFDib dib;
    if (!RecordDib(R, offBmi, cbBmi, offBits, cbBits, dib)) return false;
    // The source rectangle counts from the top; the DIB call counts from the bottom row.
    const int bottomUpY = dib.Info()->bmiHeader.biHeight > 0 ? dib.Height() - (ys + cys) : ys;
    E.pl.StretchDib(x, y, cx, cy, xs, bottomUpY, cxs, cys, dib, usage, rop);
    return true;
}

bool StretchDIBitsRec(Emf& E, const Rec& R) {
    if (!R.Has(8, 72)) return false;
    MFDib dib;
    if (R.U(52) == 0) return true;
    if (!RecordDib(R, R.U(48), R.U(52), R.U(56), R.U(60), dib)) return false;
    E.pl.StretchDib(R.I(24), R.I(28), R.I(72), R.I(76), R.I(32), R.I(36), R.I(40), R.I(44), dib, R.U(64), R.U(68));
    return true;
}

bool SetDIBitsRec(Emf& E, const Rec& R) {
    if (!R.Has(8, 68)) return false;
    if (R.U(52) == 0) return true;
    MFDib dib;
    if (!RecordDib(R, R.U(48), R.U(52), R.U(56), R.U(60), dib)) return false;
    const int w = R.I(40), h = R.I(44);
    E.pl.StretchDib(R.I(24), R.I(28), w, h, R.I(32), R.I(36), w, h, dib, R.U(64), SRCCOPY);
    return true;
}

bool CreatePenRec(Emf& E, const Rec& R) {
    if (!R.Has(8, 20)) return false;
    return E.Store(R.U(8), MFPen{R.U(12), double(R.I(16)), R.U(24)});
}

bool ExtCreatePenRec(Emf& E, const Rec& R) {
    if (!R.Has(8, 40)) return false;
    MFPen pen{R.U(28), double(R.U(32)), R.U(40)};
    pen.cosmetic = (pen.style & PS_TYPE_MASK) == PS_COSMETIC;
    if (R.U(36) == BS_NULL) pen.style = PS_NULL;
    return E.Store(R.U(8), pen);
}

bool CreateBrushRec(Emf& E, const Rec& R) {
    if (!R.Has(8, 16)) return false;
    MFBrush b;
    b.style = R.U(12);
    b.color = R.U(16);
    b.hatch = int(R.U(20));
    if (b.style != BS_SOLID && b.style != BS_NULL && b.style != BS_HATCHED) b.style = BS_SOLID;
    return E.Store(R.U(8), b);
}

bool PatternBrushRec(Emf& E, const Rec& R) {
    if (!R.Has(8, 24)) return false;
    const uint32_t offBmi = R.U(16), cbBmi = R.U(20), offBits = R.U(24), cbBits = R.U(28);
    MFDib check;
    if (!RecordDib(R, offBmi, cbBmi, offBits, cbBits, check)) return false;
    MFBrush b;
    b.style = BS_DIBPATTERN;
    std::vector<uint8_t> packed(R.p + offBmi, R.p + offBmi + cbBmi);
    packed.insert(packed.end(), R.p + offBits, R.p + offBits + cbBits);
    b.dib = std::make_shared<const std::vector<uint8_t>>(std::move(packed));
    return E.Store(R.U(8), std::move(b));
}

bool FontRec(Emf& E, const Rec& R) {
    if (!R.Has(8, 96)) return false;
    MFFont f;
    f.lf.lfHeight = R.I(12);
    f.lf.lfWidth = R.I(16);
    f.lf.lfEscapement = R.I(20);
    f.lf.lfOrientation = R.I(24);
    f.lf.lfWeight = R.I(28);
    std::memcpy(&f.lf.lfItalic, R.p + 32, 8);
    size_t n = 0;
    while (n < 32 && (R.p[40 + 2 * n] | R.p[41 + 2 * n])) ++n;
    f.face = MFUtf16ToUtf8(R.p + 40, n);
    return E.Store(R.U(8), std::move(f));
}

bool TextRec(Emf& E, const Rec& R, bool Wide) {
    if (!R.Has(8, 68)) return false;
    const double x = R.I(36), y = R.I(40);
    const uint32_t chars = R.U(44), offString = R.U(48), options = R.U(52), offDx = R.U(72);
    const RECT rect{R.I(56), R.I(60), R.I(64), R.I(68)};
    if (!R.Has(offString, size_t(chars) * (Wide ? 2 : 1))) return false;
    if (options & kETOGlyphIndex) return true; // glyph numbers of a font we do not have
    const std::string text = Wide ? MFUtf16ToUtf8(R.p + offString, chars) : MFAnsiToUtf8(R.p + offString, chars);
    std::vector<int> dx;
    const size_t step = options & kETOPdy ? 8 : 4;
    if (offDx && R.Has(offDx, size_t(chars) * step))
        for (uint32_t i = 0; i < chars; ++i) dx.push_back(R.I(offDx + i * step));
    // Dx counts UTF-16 units; a pair for one character gives one advance,
    // their sum held within the range of an int.
    if (Wide && !dx.empty()) {
        std::vector<int> merged;
        for (uint32_t i = 0; i < chars; ++i) {
            const uint16_t u = LoadLE16(R.p + offString + 2 * i);
            if (u >= 0xDC00 && u < 0xE000 && !merged.empty())
                merged.back() = int(std::clamp<int64_t>(int64_t(merged.back()) + dx[i], INT32_MIN, INT32_MAX));
            else merged.push_back(dx[i]);
        }
        dx = std::move(merged);
    }
    const bool hasRect = rect.right > rect.left && rect.bottom > rect.top;
    E.pl.Text(x, y, options, hasRect ? &rect : nullptr, text, dx.empty() ? nullptr : &dx);
    return true;
}

bool FillRgnRec(Emf& E, const Rec& R, bool WithBrush) {
    const size_t at = WithBrush ? 32 : 28;
    if (!R.Has(8, at - 8)) return false;
    std::vector<RECT> rects;
    if (!RegionRects(R, at, R.U(24), rects)) return false;
    MFBrush brush = E.pl.st.brush;
    if (WithBrush) {
        const uint32_t index = R.U(28);
        if (index & kStockObject) {
            brush = StockBrush(index & ~kStockObject);
        } else {
            if (index >= E.objects.size() || !E.objects[index]) return false;
            const auto* b = std::get_if<MFBrush>(&*E.objects[index]);
            if (!b) return false;
            brush = *b;
        }
    }
    E.pl.FillRects(rects, brush);
    return true;
}

bool ClipRgnRec(Emf& E, const Rec& R) {
    if (!R.Has(8, 8)) return false;
    const uint32_t bytes = R.U(8);
    const int mode = int(R.U(12));
    if (bytes == 0) {
        E.pl.SelectClipRects(nullptr, mode);
        return true;
    }
    std::vector<RECT> rects;
    if (!RegionRects(R, 16, bytes, rects)) return false;
    E.pl.SelectClipRects(&rects, mode);
    return true;
}

#define ON(fn) [](Emf& E, [[maybe_unused]] const Rec& R) -> bool { return fn; }

bool SetColor(const Rec& R, COLORREF& C) {
    uint32_t v;
    if (!Value(R, v)) return false;
    C = v & 0xFFFFFF;
    return true;
}

bool SetInt(const Rec& R, int& I) {
    uint32_t v;
    if (!Value(R, v)) return false;
    I = int(v);
    return true;
}

bool Shape(Emf& E, const Rec& R, int Kind) {
    double b[4];
    if (!Box(R, b)) return false;
    switch (Kind) {
    case 0: E.pl.Rectangle(b[0], b[1], b[2], b[3]); return true;
    case 1: E.pl.Ellipse(b[0], b[1], b[2], b[3]); return true;
    case 2:
        if (!R.Has(24, 8)) return false;
        E.pl.RoundRect(b[0], b[1], b[2], b[3], R.I(24), R.I(28));
        return true;
    default: return false;
    }
}

bool ArcRec(Emf& E, const Rec& R, MetaPlayer::ArcKind Kind) {
    double b[4];
    if (!Box(R, b) || !R.Has(24, 16)) return false;
    E.pl.Arc(Kind, b[0], b[1], b[2], b[3], R.I(24), R.I(28), R.I(32), R.I(36));
    return true;
}

bool ClipRect(Emf& E, const Rec& R, bool Intersect) {
    double b[4];
    if (!Box(R, b)) return false;
    if (Intersect) E.pl.IntersectClipRect(b[0], b[1], b[2], b[3]);
    else E.pl.ExcludeClipRect(b[0], b[1], b[2], b[3]);
    return true;
}

bool ScaleExt(const Rec& R, PointF& Ext, MetaPlayer& P, bool Window) {
    if (!R.Has(8, 16)) return false;
    const double xn = R.I(8), xd = R.I(12), yn = R.I(16), yd = R.I(20);
    if (xd == 0 || yd == 0) return true;
    if (Window) P.SetWindowExt(Ext.x * xn / xd, Ext.y * yn / yd);
    else P.SetViewportExt(Ext.x * xn / xd, Ext.y * yn / yd);
    return true;
}

bool MoveOrLine(Emf& E, const Rec& R, bool Line) {
    double x, y;
    if (!Pair(R, x, y)) return false;
    if (Line) E.pl.LineTo(x, y);
    else E.pl.MoveTo(x, y);
    return true;
}

struct Entry {
    uint32_t type;
    Handler handler;
};

// The records drawn; any other type is passed over.
constexpr Entry kHandlers[] = {
    {2, ON(Poly<false>(E, R, &MetaPlayer::PolyBezier))},
    {3, ON(Poly<false>(E, R, &MetaPlayer::Polygon))},
    {4, ON(Poly<false>(E, R, &MetaPlayer::Polyline))},
    {5, ON(Poly<false>(E, R, &MetaPlayer::PolyBezierTo))},
    {6, ON(Poly<false>(E, R, &MetaPlayer::PolylineTo))},
    {7, ON(PolyPoly<false>(E, R, false))},
    {8, ON(PolyPoly<false>(E, R, true))},
    {9, ON((R.Has(8, 8) ? (E.pl.SetWindowExt(R.I(8), R.I(12)), true) : false))},
    {10, ON(Pair(R, E.pl.st.winOrg.x, E.pl.st.winOrg.y))},
    {11, ON((R.Has(8, 8) ? (E.pl.SetViewportExt(R.I(8), R.I(12)), true) : false))},
    {12, ON(Pair(R, E.pl.st.vpOrg.x, E.pl.st.vpOrg.y))},
    {13, ON(Pair(R, E.pl.st.brushOrg.x, E.pl.st.brushOrg.y))},
    {15, ON((R.Has(8, 12) ? (E.pl.SetPixel(R.I(8), R.I(12), R.U(16) & 0xFFFFFF), true) : false))},
    {17, ON((R.Has(8, 4) ? (E.pl.SetMapMode(int(R.U(8))), true) : false))},
    {18, ON(SetInt(R, E.pl.st.bkMode))},
    {19, ON(SetInt(R, E.pl.st.polyFill))},
    {20, ON(SetInt(R, E.pl.st.rop2))},
    {21, ON(SetInt(R, E.pl.st.stretchMode))},
    {22, ON((R.Has(8, 4) ? (E.pl.st.textAlign = R.U(8), true) : false))},
    {24, ON(SetColor(R, E.pl.st.textColor))},
    {25, ON(SetColor(R, E.pl.st.bkColor))},
    {26, ON((R.Has(8, 8) ? (E.pl.OffsetClip(R.I(8), R.I(12)), true) : false))},
    {27, ON(MoveOrLine(E, R, false))},
    {29, ON(ClipRect(E, R, false))},
    {30, ON(ClipRect(E, R, true))},
    {31, ON(ScaleExt(R, E.pl.st.vpExt, E.pl, false))},
    {32, ON(ScaleExt(R, E.pl.st.winExt, E.pl, true))},
    {33, ON(E.pl.SaveDC())},
    {34, ON((R.Has(8, 4) ? (E.pl.RestoreDC(R.I(8)), true) : false))},
    {35, ON(([&] {
         MFXform x;
         if (!Xform(R, x)) return false;
         E.pl.SetWorldTransform(x);
         return true;
     }()))},
    {36, ON(([&] {
         MFXform x;
         if (!Xform(R, x) || !R.Has(32, 4)) return false;
         E.pl.ModifyWorldTransform(x, int(R.U(32)));
         return true;
     }()))},
    {37, ON(SelectObj(E, R))},
    {38, ON(CreatePenRec(E, R))},
    {39, ON(CreateBrushRec(E, R))},
    {40, ON(DeleteObj(E, R))},
    {41, ON((R.Has(8, 20) ? (E.pl.AngleArc(R.I(8), R.I(12), R.U(16), R.F(20), R.F(24)), true) : false))},
    {42, ON(Shape(E, R, 1))},
    {43, ON(Shape(E, R, 0))},
    {44, ON(Shape(E, R, 2))},
    {45, ON(ArcRec(E, R, MetaPlayer::ArcKind::Arc))},
    {46, ON(ArcRec(E, R, MetaPlayer::ArcKind::Chord))},
    {47, ON(ArcRec(E, R, MetaPlayer::ArcKind::Pie))},
    {49, ON((R.Has(8, 4) ? E.Store(R.U(8), std::monostate{}) : false))},
    {54, ON(MoveOrLine(E, R, true))},
    {55, ON(ArcRec(E, R, MetaPlayer::ArcKind::ArcTo))},
    {57, ON(SetInt(R, E.pl.st.arcDir))},
    {59, ON((E.pl.BeginPath(), true))},
    {60, ON((E.pl.EndPath(), true))},
    {61, ON((E.pl.CloseFigure(), true))},
    {62, ON((E.pl.FillPath(), true))},
    {63, ON((E.pl.StrokeAndFillPath(), true))},
    {64, ON((E.pl.StrokePath(), true))},
    {67, ON((R.Has(8, 4) ? (E.pl.SelectClipPath(int(R.U(8))), true) : false))},
    {68, ON((E.pl.AbortPath(), true))},
    {71, ON(FillRgnRec(E, R, true))},
    {74, ON(FillRgnRec(E, R, false))},
    {75, ON(ClipRgnRec(E, R))},
    {76, ON(Blit(E, R, false))},
    {77, ON(Blit(E, R, true))},
    {80, ON(SetDIBitsRec(E, R))},
    {81, ON(StretchDIBitsRec(E, R))},
    {82, ON(FontRec(E, R))},
    {83, ON(TextRec(E, R, false))},
    {84, ON(TextRec(E, R, true))},
    {85, ON(Poly<true>(E, R, &MetaPlayer::PolyBezier))},
    {86, ON(Poly<true>(E, R, &MetaPlayer::Polygon))},
    {87, ON(Poly<true>(E, R, &MetaPlayer::Polyline))},
    {88, ON(Poly<true>(E, R, &MetaPlayer::PolyBezierTo))},
    {89, ON(Poly<true>(E, R, &MetaPlayer::PolylineTo))},
    {90, ON(PolyPoly<true>(E, R, false))},
    {91, ON(PolyPoly<true>(E, R, true))},
    {93, ON(PatternBrushRec(E, R))},
    {94, ON(PatternBrushRec(E, R))},
    {95, ON(ExtCreatePenRec(E, R))},
};

#undef ON

Handler FindHandler(uint32_t Type) {
    for (const Entry& e : kHandlers)
        if (e.type == Type) return e.handler;
    return nullptr;
}

} // namespace

bool PlayEmfRecords(HDC hdc, const uint8_t* Data, size_t Size, const RECT* Rect) {
    if (Size < 88 || !Rect) return false;
    MetaPlayer player(hdc);
    if (!player.Ok()) return false;
    const RECT bounds{S32(Data + 8), S32(Data + 12), S32(Data + 16), S32(Data + 20)};
    const RECT frame{S32(Data + 24), S32(Data + 28), S32(Data + 32), S32(Data + 36)};
    const SIZE device{S32(Data + 72), S32(Data + 76)};
    const SIZE mm{S32(Data + 80), S32(Data + 84)};
    if (device.cx > 0 && device.cy > 0 && mm.cx > 0 && mm.cy > 0) {
        player.pxPerMmX = double(device.cx) / mm.cx;
        player.pxPerMmY = double(device.cy) / mm.cy;
    }
    // The frame, in reference pixels, fills Rect; a file without one uses its bounds.
    double x0 = frame.left * player.pxPerMmX / 100, y0 = frame.top * player.pxPerMmY / 100;
    double x1 = frame.right * player.pxPerMmX / 100, y1 = frame.bottom * player.pxPerMmY / 100;
    if (frame.right <= frame.left || frame.bottom <= frame.top) {
        x0 = bounds.left;
        y0 = bounds.top;
        x1 = double(bounds.right) + 1;
        y1 = double(bounds.bottom) + 1;
    }
    const double sx = x1 > x0 ? (Rect->right - Rect->left) / (x1 - x0) : 1;
    const double sy = y1 > y0 ? (Rect->bottom - Rect->top) / (y1 - y0) : 1;
    player.playback = {sx, 0, 0, sy, Rect->left - x0 * sx, Rect->top - y0 * sy};
    // The table grows as objects are made: the header's count is only a claim.
    Emf emf{player, {}};
    size_t at = 0;
    while (at + 8 <= Size) {
        const uint32_t type = LoadLE32(Data + at), size = LoadLE32(Data + at + 4);
        if (size < 8 || size % 4 != 0 || size > Size - at) return EndPlayback(false, player);
        if (type == 14) return EndPlayback(true, player); // EMR_EOF
        // Each record is read and checked, whether or not it is played.
        if (!DrawWork(TRDLoadWork::Record, 1)) return EndPlayback(false, player);
        if (Handler h = at > 0 ? FindHandler(type) : nullptr) {
            // A damaged record, or the drawing stopped: what is drawn stays.
            if (!h(emf, Rec{Data + at, size}) || player.Stopped()) return EndPlayback(false, player);
        }
        at += size;
    }
    return EndPlayback(true, player);
}

} // namespace tess::gdi
