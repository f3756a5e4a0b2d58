// The standard metafile's records played through the shared player. Records
// are a size in 16-bit words, a function number and 16-bit parameters, most
// of them stored last first.

#include "platform/gdi/metafile.h"
#include "platform/gdi/metafileplayer.h"
#include "platform/sys/byteorder.h"

#include <algorithm>
#include <cstring>
#include <variant>

namespace tess::gdi {

namespace {

constexpr size_t kMaxObjects = 1 << 16;
constexpr size_t kHeaderBytes = 18;

// Function numbers of the records drawn.
enum : uint16_t {
    kEOF = 0x0000,
    kSaveDC = 0x001E,
    kCreatePalette = 0x00F7,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetROP2 = 0x0104,
    kSetPolyFillMode = 0x0106,
    kSetStretchBltMode = 0x0107,
    kSetTextCharExtra = 0x0108,
    kRestoreDC = 0x0127,
    kSelectClipRegion = 0x012C,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kDibCreatePatternBrush = 0x0142,
    kDeleteObject = 0x01F0,
    kCreatePatternBrush = 0x01F9,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kSetViewportOrg = 0x020D,
    kSetViewportExt = 0x020E,
    kOffsetWindowOrg = 0x020F,
    kOffsetViewportOrg = 0x0211,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kOffsetClipRgn = 0x0220,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kScaleWindowExt = 0x0410,
    kScaleViewportExt = 0x0412,
    kExcludeClipRect = 0x0415,
    kIntersectClipRect = 0x0416,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kTextOut = 0x0521,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kPatBlt = 0x061D,
    kCreateRegion = 0x06FF,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kDibBitBlt = 0x0940,
    kExtTextOut = 0x0A32,
    kDibStretchBlt = 0x0B41,
    kSetDibToDev = 0x0D33,
    kStretchDib = 0x0F43,
};

// One record's parameters, bounds-checked.
struct Params {
    const uint8_t* p; // the first parameter
    size_t count;     // in words
    bool Has(size_t N) const { return N <= count; }
    int S(size_t I) const { return int16_t(LoadLE16(p + 2 * I)); }
    unsigned U(size_t I) const { return LoadLE16(p + 2 * I); }
    uint32_t Color(size_t I) const { return (U(I) | (uint32_t(U(I + 1)) << 16)) & 0xFFFFFF; }
    const uint8_t* Bytes(size_t I) const { return p + 2 * I; }
    size_t BytesFrom(size_t I) const { return I <= count ? 2 * (count - I) : 0; }
};

struct Wmf {
    MetaPlayer& pl;
    bool inRect; // the caller owns the viewport and the mapping mode
    std::vector<std::optional<MFObject>> objects;
    size_t firstFree = 0; // no free slot below it

    // A new object takes the lowest free slot.
    bool Create(MFObject Obj) {
        while (firstFree < objects.size() && objects[firstFree]) ++firstFree;
        if (firstFree == objects.size()) {
            if (objects.size() >= kMaxObjects) return false;
            objects.emplace_back();
        }
        objects[firstFree] = std::move(Obj);
        return true;
    }
    void Delete(size_t Index) {
        if (Index >= objects.size()) return;
        objects[Index].reset();
        firstFree = std::min(firstFree, Index);
    }
};

bool Select(Wmf& W, unsigned Index) {
    if (Index >= W.objects.size() || !W.objects[Index]) return false;
    SelectMFObject(W.pl.st, *W.objects[Index]);
    return true;
}

bool Points(const Params& P, size_t At, size_t Count, std::vector<PointF>& Out) {
    if (!P.Has(At + 2 * Count)) return false;
    Out.resize(Count);
    for (size_t i = 0; i < Count; ++i) Out[i] = {double(P.S(At + 2 * i)), double(P.S(At + 2 * i + 1))};
    return true;
}

bool Font(Wmf& W, const Params& P) {
    if (!P.Has(9)) return false;
    MFFont f;
    f.lf.lfHeight = P.S(0);
    f.lf.lfWidth = P.S(1);
    f.lf.lfEscapement = P.S(2);
    f.lf.lfOrientation = P.S(3);
    f.lf.lfWeight = P.S(4);
    std::memcpy(&f.lf.lfItalic, P.Bytes(5), 8);
    const uint8_t* name = P.Bytes(9);
    const size_t room = std::min<size_t>(P.BytesFrom(9), 32);
    size_t n = 0;
    while (n < room && name[n]) ++n;
    f.face = MFAnsiToUtf8(name, n);
    return W.Create(std::move(f));
}

// A DIB stored from parameter At to the record's end.
bool DibAt(const Params& P, size_t At, MFDib& Out) { return MFCheckDib(P.Bytes(At), P.BytesFrom(At), nullptr, 0, Out); }

bool Text(Wmf& W, const Params& P, bool Extended) {
    if (!P.Has(Extended ? 4 : 1)) return false;
    size_t count, at;
    double x, y;
    UINT options = 0;
    RECT rect{}, *rectPtr = nullptr;
    if (Extended) {
        y = P.S(0);
        x = P.S(1);
        count = P.U(2);
        options = P.U(3);
        at = 4;
        if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
            if (!P.Has(8)) return false;
            rect = {P.S(4), P.S(5), P.S(6), P.S(7)};
            rectPtr = &rect;
            at = 8;
        }
    } else {
        count = P.U(0);
        at = 1;
    }
    const size_t words = (count + 1) / 2;
    if (!P.Has(at + words)) return false;
    const std::string text = MFAnsiToUtf8(P.Bytes(at), count);
    if (!Extended) {
        if (!P.Has(at + words + 2)) return false;
        y = P.S(at + words);
        x = P.S(at + words + 1);
    }
    std::vector<int> dx;
    if (Extended && P.Has(at + words + count))
        for (size_t i = 0; i < count; ++i) dx.push_back(P.S(at + words + i));
    W.pl.Text(x, y, options, rectPtr, text, dx.empty() || dx.size() != count ? nullptr : &dx);
    return true;
}

// DIBBITBLT and DIBSTRETCHBLT: without a bitmap the record holds one more word.
bool DibBlt(Wmf& W, const Params& P, bool Stretch) {
    const size_t fixed = Stretch ? 10 : 8;
    if (!P.Has(fixed)) return false;
    const DWORD rop = P.U(0) | (DWORD(P.U(1)) << 16);
    const bool withBitmap = P.count > fixed + 1;
    const size_t o = withBitmap ? 0 : 1;
    if (!P.Has(fixed + o)) return false;
    int hs, ws, ys, xs, hd, wd, yd, xd;
    if (Stretch) {
        hs = P.S(2 + o), ws = P.S(3 + o), ys = P.S(4 + o), xs = P.S(5 + o);
        hd = P.S(6 + o), wd = P.S(7 + o), yd = P.S(8 + o), xd = P.S(9 + o);
    } else {
        ys = P.S(2 + o), xs = P.S(3 + o), hd = P.S(4 + o), wd = P.S(5 + o), yd = P.S(6 + o), xd = P.S(7 + o);
        hs = hd, ws = wd;
    }
    if (!withBitmap) {
        W.pl.PatBlt(xd, yd, wd, hd, rop);
        return true;
    }
    MFDib dib;
    if (!DibAt(P, fixed, dib)) return false;
    const int bottomUpY = dib.Info()->bmiHeader.biHeight > 0 ? dib.Height() - (ys + hs) : ys;
    W.pl.StretchDib(xd, yd, wd, hd, xs, bottomUpY, ws, hs, dib, DIB_RGB_COLORS, rop);
    return true;
}

bool StretchDib(Wmf& W, const Params& P) {
    if (!P.Has(11)) return false;
    MFDib dib;
    if (!DibAt(P, 11, dib)) return false;
    const DWORD rop = P.U(0) | (DWORD(P.U(1)) << 16);
    W.pl.StretchDib(P.S(10), P.S(9), P.S(8), P.S(7), P.S(6), P.S(5), P.S(4), P.S(3), dib, P.U(2), rop);
    return true;
}

bool SetDibToDev(Wmf& W, const Params& P) {
    if (!P.Has(9)) return false;
    MFDib dib;
    if (!DibAt(P, 9, dib)) return false;
    const int w = P.S(6), h = P.S(5);
    W.pl.StretchDib(P.S(8), P.S(7), w, h, P.S(4), P.S(3), w, h, dib, P.U(0), SRCCOPY);
    return true;
}

bool Play(Wmf& W, uint16_t Function, const Params& P) {
    MetaPlayer& pl = W.pl;
    auto need = [&](size_t n) { return P.Has(n); };
    switch (Function) {
    case kSaveDC: return pl.SaveDC();
    case kRestoreDC:
        if (!need(1)) return false;
        pl.RestoreDC(P.S(0));
        return true;
    case kSetBkMode: return need(1) && ((pl.st.bkMode = P.U(0)), true);
    case kSetMapMode:
        if (!need(1)) return false;
        if (!W.inRect) pl.SetMapMode(P.U(0));
        return true;
    case kSetROP2: return need(1) && ((pl.st.rop2 = P.U(0)), true);
    case kSetPolyFillMode: return need(1) && ((pl.st.polyFill = P.U(0)), true);
    case kSetStretchBltMode: return need(1) && ((pl.st.stretchMode = P.U(0)), true);
    case kSetTextCharExtra: return need(1) && ((pl.st.charExtra = P.S(0)), true);
    case kSetTextAlign: return need(1) && ((pl.st.textAlign = P.U(0)), true);
    case kSetBkColor: return need(2) && ((pl.st.bkColor = P.Color(0)), true);
    case kSetTextColor: return need(2) && ((pl.st.textColor = P.Color(0)), true);
    case kSetWindowOrg: return need(2) && (pl.SetWindowOrg(P.S(1), P.S(0)), true);
    case kSetWindowExt: return need(2) && (pl.SetWindowExt(P.S(1), P.S(0)), true);
    case kOffsetWindowOrg: return need(2) && (pl.SetWindowOrg(pl.st.winOrg.x + P.S(1), pl.st.winOrg.y + P.S(0)), true);
    case kSetViewportOrg:
    case kSetViewportExt:
    case kOffsetViewportOrg:
        // Inside the caller's rectangle the viewport is the caller's.
        if (!need(2)) return false;
        if (W.inRect) return true;
        if (Function == kSetViewportOrg) pl.SetViewportOrg(P.S(1), P.S(0));
        else if (Function == kSetViewportExt) pl.SetViewportExt(P.S(1), P.S(0));
        else pl.SetViewportOrg(pl.st.vpOrg.x + P.S(1), pl.st.vpOrg.y + P.S(0));
        return true;
    case kScaleWindowExt:
    case kScaleViewportExt: {
        if (!need(4)) return false;
        const double yd = P.S(0), yn = P.S(1), xd = P.S(2), xn = P.S(3);
        if (xd == 0 || yd == 0) return true;
        if (Function == kScaleWindowExt) pl.SetWindowExt(pl.st.winExt.x * xn / xd, pl.st.winExt.y * yn / yd);
        else if (!W.inRect) pl.SetViewportExt(pl.st.vpExt.x * xn / xd, pl.st.vpExt.y * yn / yd);
        return true;
    }
    case kLineTo: return need(2) && (pl.LineTo(P.S(1), P.S(0)), true);
    case kMoveTo: return need(2) && (pl.MoveTo(P.S(1), P.S(0)), true);
    case kOffsetClipRgn: return need(2) && (pl.OffsetClip(P.S(1), P.S(0)), true);
    case kExcludeClipRect: return need(4) && (pl.ExcludeClipRect(P.S(3), P.S(2), P.S(1), P.S(0)), true);
    case kIntersectClipRect: return need(4) && (pl.IntersectClipRect(P.S(3), P.S(2), P.S(1), P.S(0)), true);
    case kEllipse: return need(4) && (pl.Ellipse(P.S(3), P.S(2), P.S(1), P.S(0)), true);
    case kRectangle: return need(4) && (pl.Rectangle(P.S(3), P.S(2), P.S(1), P.S(0)), true);
    case kRoundRect: return need(6) && (pl.RoundRect(P.S(5), P.S(4), P.S(3), P.S(2), P.S(1), P.S(0)), true);
    case kArc:
    case kPie:
    case kChord: {
        if (!need(8)) return false;
        const auto kind = Function == kArc   ? MetaPlayer::ArcKind::Arc
                          : Function == kPie ? MetaPlayer::ArcKind::Pie
                                             : MetaPlayer::ArcKind::Chord;
        pl.Arc(kind, P.S(7), P.S(6), P.S(5), P.S(4), P.S(3), P.S(2), P.S(1), P.S(0));
        return true;
    }
    case kSetPixel: return need(4) && (pl.SetPixel(P.S(3), P.S(2), P.Color(0)), true);
    case kPolygon:
    case kPolyline: {
        std::vector<PointF> pts;
        if (!need(1) || !Points(P, 1, P.U(0), pts)) return false;
        if (Function == kPolygon) pl.Polygon(pts);
        else pl.Polyline(pts);
        return true;
    }
    case kPolyPolygon: {
        if (!need(1)) return false;
        const size_t polys = P.U(0);
        if (!need(1 + polys)) return false;
        std::vector<std::vector<PointF>> list;
        size_t at = 1 + polys;
        for (size_t i = 0; i < polys; ++i) {
            std::vector<PointF> pts;
            if (!Points(P, at, P.U(1 + i), pts)) return false;
            at += 2 * pts.size();
            list.push_back(std::move(pts));
        }
        pl.PolyPolygon(list);
        return true;
    }
    case kTextOut: return Text(W, P, false);
    case kExtTextOut: return Text(W, P, true);
    case kPatBlt: return need(6) && (pl.PatBlt(P.S(5), P.S(4), P.S(3), P.S(2), P.U(0) | (DWORD(P.U(1)) << 16)), true);
    case kDibBitBlt: return DibBlt(W, P, false);
    case kDibStretchBlt: return DibBlt(W, P, true);
    case kStretchDib: return StretchDib(W, P);
    case kSetDibToDev: return SetDibToDev(W, P);
    case kSelectObject: return need(1) && Select(W, P.U(0));
    case kDeleteObject:
        if (!need(1)) return false;
        W.Delete(P.U(0));
        return true;
    case kCreatePenIndirect: return need(5) && W.Create(MFPen{P.U(0), double(P.S(1)), P.Color(3)});
    case kCreateBrushIndirect: {
        if (!need(4)) return false;
        MFBrush b;
        b.style = P.U(0);
        b.color = P.Color(1);
        b.hatch = P.S(3);
        if (b.style != BS_SOLID && b.style != BS_NULL && b.style != BS_HATCHED) b.style = BS_SOLID;
        return W.Create(b);
    }
    case kDibCreatePatternBrush: {
        if (!need(2)) return false;
        MFDib check;
        MFBrush b;
        if (DibAt(P, 2, check)) {
            b.style = BS_DIBPATTERN;
            b.dib = std::make_shared<const std::vector<uint8_t>>(P.Bytes(2), P.Bytes(2) + P.BytesFrom(2));
        }
        return W.Create(std::move(b));
    }
    case kCreateFontIndirect: return Font(W, P);
    // Objects we do not draw with still take their slots.
    case kCreatePalette:
    case kCreatePatternBrush:
    case kCreateRegion: return W.Create(std::monostate{});
    case kSelectClipRegion: return true;
    default: return true;
    }
}

// Walks the records after the header; Visit answers false to stop with a failure.
template <class F>
bool Walk(const uint8_t* Data, size_t Size, F&& Visit) {
    if (Size < kHeaderBytes) return false;
    const size_t headerWords = LoadLE16(Data + 2);
    size_t at = headerWords * 2;
    while (at + 6 <= Size) {
        const uint64_t bytes = uint64_t(LoadLE32(Data + at)) * 2;
        const uint16_t function = LoadLE16(Data + at + 4);
        if (bytes < 6 || bytes > Size - at) return false;
        if (function == kEOF) return true;
        if (!Visit(function, Params{Data + at + 6, size_t(bytes - 6) / 2})) return false;
        at += size_t(bytes);
    }
    return true;
}

} // namespace

bool PlayWmfRecords(HDC hdc, const uint8_t* Data, size_t Size, const RECT* Picture, const RECT* Rect) {
    MetaPlayer player(hdc);
    if (!player.Ok() || Size < kHeaderBytes) return false;
    // The table grows as objects are made: the header's count is only a claim.
    Wmf wmf{player, Picture != nullptr, {}};
    if (Picture) {
        player.st.mapMode = 8; // anisotropic
        player.SetWindowOrg(Picture->left, Picture->top);
        player.SetWindowExt(Picture->right - Picture->left, Picture->bottom - Picture->top);
        player.SetViewportOrg(Rect->left, Rect->top);
        player.SetViewportExt(Rect->right - Rect->left, Rect->bottom - Rect->top);
    }
    return EndPlayback(Walk(Data, Size,
                            [&](uint16_t Function, const Params& P) {
                                return DrawWork(TRDLoadWork::Record, 1) && Play(wmf, Function, P) && !player.Stopped();
                            }),
                       player);
}

bool WmfWindow(const uint8_t* Data, size_t Size, RECT* Window) {
    bool org = false, ext = false;
    POINT o{}, e{};
    Walk(Data, Size, [&](uint16_t Function, const Params& P) {
        if (Function == kSetWindowOrg && !org && P.Has(2)) {
            o = {P.S(1), P.S(0)};
            org = true;
        } else if (Function == kSetWindowExt && !ext && P.Has(2)) {
            e = {P.S(1), P.S(0)};
            ext = true;
        }
        return !(org && ext);
    });
    if (!ext || e.x == 0 || e.y == 0) return false;
    *Window = {o.x, o.y, o.x + e.x, o.y + e.y};
    return true;
}

} // namespace tess::gdi
