// Handle tables, drawing objects, device contexts and their state, clipping,
// coordinate origins, palettes and the rectangle helpers.

#include "platform/gdi/gdiprivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace tess::gdi {

namespace {

THandleTable<DC>& DCs() {
    static THandleTable<DC> t(0x5);
    return t;
}

} // namespace

THandleTable<Object>& Objects() {
    static THandleTable<Object> t(0x6);
    return t;
}

std::shared_ptr<Object> GetObj(HGDIOBJ h) { return Objects().Get(reinterpret_cast<uintptr_t>(h)); }

HGDIOBJ AddObj(std::shared_ptr<Object> Obj) { return reinterpret_cast<HGDIOBJ>(Objects().Add(std::move(Obj))); }

std::shared_ptr<DC> GetDC(HDC h) { return DCs().Get(reinterpret_cast<uintptr_t>(h)); }

const Region& DC::Clip() {
    if (FClipValid) return *FClip;
    Surface* s = Target();
    const RECT all = s ? RECT{0, 0, s->width, s->height} : RECT{};
    if (st.clip && !sysClip && dcOrg.x == 0 && dcOrg.y == 0) {
        const RECT box = st.clip->Box();
        if (st.clip->Empty() ||
            (box.left >= all.left && box.top >= all.top && box.right <= all.right && box.bottom <= all.bottom)) {
            FClip = st.clip;
            FClipValid = true;
            return *FClip;
        }
    }
    Region clip = Region::FromRect(all);
    if (sysClip) clip = clip.Intersect(*sysClip);
    if (st.clip) {
        Region c = *st.clip;
        c.Offset(dcOrg.x, dcOrg.y);
        clip = clip.Intersect(c);
    }
    FClip = std::make_shared<const Region>(std::move(clip));
    FClipValid = true;
    return *FClip;
}

uint32_t DC::Resolve(COLORREF c) const {
    if ((c >> 24) == 1) {
        if (st.palette) {
            size_t i = c & 0xFFFF;
            if (i < st.palette->entries.size()) {
                const PALETTEENTRY& e = st.palette->entries[i];
                return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
            }
        }
        return 0;
    }
    return PixelFromColorRef(c & 0xFFFFFF);
}

Paint BrushPaint(DC& dc, const BrushObj* b) {
    Paint p;
    p.rop2 = dc.st.rop2;
    p.orgX = dc.st.brushOrg.x + dc.dcOrg.x;
    p.orgY = dc.st.brushOrg.y + dc.dcOrg.y;
    if (!b) return p;
    switch (b->style) {
    case BS_SOLID:
        p.type = Paint::Solid;
        p.fg = dc.Resolve(b->dcBrush ? dc.st.dcBrushColor : b->color);
        break;
    case BS_HATCHED:
        p.type = Paint::Hatch;
        p.fg = dc.Resolve(b->color);
        p.bg = dc.Resolve(dc.st.bkColor);
        p.bgTransparent = dc.st.bkMode == TRANSPARENT;
        p.hatch = b->hatch;
        break;
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
        p.type = Paint::Pattern;
        p.pattern = b->pattern.get();
        p.monoPattern = b->pattern && b->pattern->monoDDB;
        p.fg = dc.Resolve(dc.st.textColor);
        p.bg = dc.Resolve(dc.st.bkColor);
        break;
    default: break;
    }
    return p;
}

namespace {

std::shared_ptr<BitmapObj> MakeMonoBitmap(int w, int h) {
    auto b = std::make_shared<BitmapObj>();
    if (!b->surf.Allocate(w, h, 1, false)) return nullptr;
    b->surf.monoDDB = true;
    b->surf.colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    return b;
}

HGDIOBJ MakeStock(std::shared_ptr<Object> o) {
    o->stock = true;
    return AddObj(std::move(o));
}

struct Stock {
    HGDIOBJ obj[20] = {};
    HGDIOBJ sysBrush[COLOR_ENDCOLORS + 1] = {};
    HGDIOBJ defaultBitmap = nullptr;
};

std::shared_ptr<PaletteObj> DefaultPalette() {
    auto p = std::make_shared<PaletteObj>();
    // The twenty static colours.
    static constexpr BYTE kStatic[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                            {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                            {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                            {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                            {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (auto& c : kStatic) p->entries.push_back({c[0], c[1], c[2], 0});
    return p;
}

Stock& Stocks() {
    static Stock s = [] {
        Stock k;
        auto brush = [](COLORREF c, UINT style = BS_SOLID) {
            auto b = std::make_shared<BrushObj>();
            b->color = c;
            b->style = style;
            return MakeStock(b);
        };
        auto pen = [](COLORREF c, DWORD style = PS_SOLID) {
            auto p = std::make_shared<PenObj>();
            p->color = c;
            p->style = style;
            return MakeStock(p);
        };
        auto font = [](const char* face, LONG height, BYTE pitch) {
            auto f = std::make_shared<FontObj>();
            f->lf.lfHeight = height;
            f->lf.lfWeight = FW_NORMAL;
            f->lf.lfPitchAndFamily = pitch;
            std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
            return MakeStock(f);
        };
        k.obj[WHITE_BRUSH] = brush(RGB(255, 255, 255));
        k.obj[LTGRAY_BRUSH] = brush(RGB(192, 192, 192));
        k.obj[GRAY_BRUSH] = brush(RGB(128, 128, 128));
        k.obj[DKGRAY_BRUSH] = brush(RGB(64, 64, 64));
        k.obj[BLACK_BRUSH] = brush(0);
        k.obj[NULL_BRUSH] = brush(0, BS_NULL);
        k.obj[WHITE_PEN] = pen(RGB(255, 255, 255));
        k.obj[BLACK_PEN] = pen(0);
        k.obj[NULL_PEN] = pen(0, PS_NULL);
        k.obj[OEM_FIXED_FONT] = font("Courier New", 12, FIXED_PITCH | FF_MODERN);
        k.obj[ANSI_FIXED_FONT] = font("Courier New", 13, FIXED_PITCH | FF_MODERN);
        k.obj[ANSI_VAR_FONT] = font("MS Sans Serif", 13, VARIABLE_PITCH | FF_SWISS);
        k.obj[SYSTEM_FONT] = font("System", 16, VARIABLE_PITCH | FF_SWISS);
        k.obj[DEVICE_DEFAULT_FONT] = font("System", 16, VARIABLE_PITCH | FF_SWISS);
        k.obj[SYSTEM_FIXED_FONT] = font("Fixedsys", 15, FIXED_PITCH | FF_MODERN);
        k.obj[DEFAULT_GUI_FONT] = font("MS Shell Dlg", -11, VARIABLE_PITCH | FF_SWISS);
        k.obj[DEFAULT_PALETTE] = MakeStock(DefaultPalette());
        {
            auto b = std::make_shared<BrushObj>();
            b->dcBrush = true;
            k.obj[DC_BRUSH] = MakeStock(b);
            auto p = std::make_shared<PenObj>();
            p->dcPen = true;
            k.obj[DC_PEN] = MakeStock(p);
        }
        for (int i = 0; i <= COLOR_ENDCOLORS; ++i) k.sysBrush[i] = brush(GetSysColor(i));
        k.defaultBitmap = MakeStock(MakeMonoBitmap(1, 1));
        return k;
    }();
    return s;
}

void InitState(DCState& st) {
    Stock& k = Stocks();
    st.hPen = k.obj[BLACK_PEN];
    st.hBrush = k.obj[WHITE_BRUSH];
    st.hFont = k.obj[SYSTEM_FONT];
    st.hPalette = k.obj[DEFAULT_PALETTE];
    st.pen = GetAs<PenObj>(st.hPen, Kind::Pen);
    st.brush = GetAs<BrushObj>(st.hBrush, Kind::Brush);
    st.font = GetAs<FontObj>(st.hFont, Kind::Font);
    st.palette = GetAs<PaletteObj>(st.hPalette, Kind::Palette);
}

HDC AddDC(std::shared_ptr<DC> dc) { return reinterpret_cast<HDC>(DCs().Add(std::move(dc))); }

} // namespace

} // namespace tess::gdi

namespace tess {

using namespace gdi;

// A classic grey 3-D palette.
DWORD GetSysColor(int i) {
    static constexpr COLORREF kColors[COLOR_ENDCOLORS + 1] = {
        RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
        RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
        RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
        RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
        RGB(212, 208, 200)};
    return i >= 0 && i <= COLOR_ENDCOLORS ? kColors[i] : 0;
}

HBRUSH GetSysColorBrush(int i) { return i >= 0 && i <= COLOR_ENDCOLORS ? Stocks().sysBrush[i] : nullptr; }

HGDIOBJ GetStockObject(int i) { return i >= 0 && i < 20 ? Stocks().obj[i] : nullptr; }

HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !GetDC(hdc)) return nullptr;
    auto dc = std::make_shared<DC>();
    InitState(dc->st);
    dc->st.hBitmap = Stocks().defaultBitmap;
    dc->st.bitmap = GetAs<BitmapObj>(dc->st.hBitmap, Kind::Bitmap);
    return AddDC(dc);
}

HDC CreateDCForBits(void* Bits, int Width, int Height, int StrideBytes) {
    if (!Bits || Width <= 0 || Height <= 0 || StrideBytes < Width * 4) return nullptr;
    auto dc = std::make_shared<DC>();
    InitState(dc->st);
    dc->memory = false;
    dc->external.bits = static_cast<uint8_t*>(Bits);
    dc->external.width = Width;
    dc->external.height = Height;
    dc->external.stride = StrideBytes;
    dc->external.bpp = 32;
    return AddDC(dc);
}

BOOL DeleteDC(HDC hdc) { return DCs().Remove(reinterpret_cast<uintptr_t>(hdc)) != nullptr; }

BOOL SetDCOrgEx(HDC hdc, int X, int Y, POINT* Old) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    if (Old) *Old = dc->dcOrg;
    dc->dcOrg = {X, Y};
    dc->ClipChanged();
    return true;
}

BOOL GetDCOrgEx(HDC hdc, POINT* Org) {
    auto dc = GetDC(hdc);
    if (!dc || !Org) return false;
    *Org = dc->dcOrg;
    return true;
}

BOOL SetDCSystemClip(HDC hdc, HRGN Rgn) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    if (!Rgn) {
        dc->sysClip.reset();
    } else {
        auto r = GetAs<RegionObj>(Rgn, Kind::Region);
        if (!r) return false;
        dc->sysClip = r->rgn;
    }
    dc->ClipChanged();
    return true;
}

BOOL GetDCSurface(HDC hdc, DCSURFACE* Out) {
    auto dc = GetDC(hdc);
    if (!dc || !Out) return false;
    Surface* s = dc->Target();
    if (!s || !s->bits) return false;
    Out->Bits = s->bits;
    Out->Width = s->width;
    Out->Height = s->height;
    Out->Stride = s->stride;
    Out->BitCount = s->bpp;
    Out->BottomUp = s->bottomUp;
    Out->Origin = {dc->OffX(), dc->OffY()};
    return true;
}

int GetDCDrawableRgn(HDC hdc, HRGN Rgn) {
    auto dc = GetDC(hdc);
    auto r = GetAs<RegionObj>(Rgn, Kind::Region);
    if (!dc || !r) return ERROR;
    r->rgn = dc->Clip();
    return r->rgn.Kind();
}

int SaveDC(HDC hdc) {
    auto dc = GetDC(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->st);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int Saved) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    int n = int(dc->saved.size());
    int level = Saved < 0 ? n + 1 + Saved : Saved;
    if (level < 1 || level > n) return false;
    dc->st = dc->saved[size_t(level - 1)];
    dc->saved.resize(size_t(level - 1));
    dc->ClipChanged();
    return true;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    auto dc = GetDC(hdc);
    auto o = GetObj(h);
    if (!dc || !o) return nullptr;
    DCState& st = dc->st;
    HGDIOBJ old = nullptr;
    switch (o->kind) {
    case Kind::Pen:
        old = st.hPen;
        st.hPen = h;
        st.pen = std::static_pointer_cast<PenObj>(o);
        break;
    case Kind::Brush:
        old = st.hBrush;
        st.hBrush = h;
        st.brush = std::static_pointer_cast<BrushObj>(o);
        break;
    case Kind::Font:
        old = st.hFont;
        st.hFont = h;
        st.font = std::static_pointer_cast<FontObj>(o);
        break;
    case Kind::Bitmap:
        if (!dc->memory) return nullptr;
        old = st.hBitmap;
        st.hBitmap = h;
        st.bitmap = std::static_pointer_cast<BitmapObj>(o);
        dc->ClipChanged();
        break;
    case Kind::Region: return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClipRgn(hdc, h)));
    default: return nullptr;
    }
    return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT Type) {
    auto dc = GetDC(hdc);
    if (!dc) return nullptr;
    switch (Type) {
    case OBJ_PEN: return dc->st.hPen;
    case OBJ_BRUSH: return dc->st.hBrush;
    case OBJ_FONT: return dc->st.hFont;
    case OBJ_BITMAP: return dc->st.hBitmap;
    case OBJ_PAL: return dc->st.hPalette;
    default: return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ h) {
    auto o = GetObj(h);
    if (!o) return false;
    if (o->stock) return true;
    // A DC still holding the object keeps drawing with it; only the handle goes.
    return Objects().Remove(reinterpret_cast<uintptr_t>(h)) != nullptr;
}

DWORD GetObjectType(HGDIOBJ h) {
    if (auto dc = GetDC(reinterpret_cast<HDC>(h))) return dc->memory ? OBJ_MEMDC : OBJ_DC;
    auto o = GetObj(h);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Pen: return static_cast<PenObj*>(o.get())->ext ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    case Kind::Palette: return OBJ_PAL;
    default: return 0;
    }
}

int GetObject(HGDIOBJ h, int Size, void* Buffer) {
    auto o = GetObj(h);
    if (!o) return 0;
    auto put = [&](const void* src, int n) {
        if (!Buffer) return n;
        n = std::min(n, Size);
        if (n <= 0) return 0;
        std::memcpy(Buffer, src, size_t(n));
        return n;
    };
    switch (o->kind) {
    case Kind::Pen: {
        auto* p = static_cast<PenObj*>(o.get());
        if (p->ext) {
            EXTLOGPEN e;
            e.elpPenStyle = p->style;
            e.elpWidth = DWORD(p->width);
            e.elpColor = p->color;
            e.elpNumEntries = DWORD(std::min<size_t>(p->user.size(), 16));
            for (DWORD i = 0; i < e.elpNumEntries; ++i) e.elpStyleEntry[i] = p->user[i];
            return put(&e, int(sizeof e));
        }
        LOGPEN l;
        l.lopnStyle = p->style;
        l.lopnWidth = {p->width, 0};
        l.lopnColor = p->color;
        return put(&l, int(sizeof l));
    }
    case Kind::Brush: {
        auto* b = static_cast<BrushObj*>(o.get());
        LOGBRUSH l;
        l.lbStyle = b->style;
        l.lbColor = b->color;
        l.lbHatch = uintptr_t(b->hatch);
        return put(&l, int(sizeof l));
    }
    case Kind::Font: {
        auto* f = static_cast<FontObj*>(o.get());
        return put(&f->lf, int(sizeof f->lf));
    }
    case Kind::Palette: {
        WORD n = WORD(static_cast<PaletteObj*>(o.get())->entries.size());
        return put(&n, int(sizeof n));
    }
    case Kind::Bitmap: {
        auto* b = static_cast<BitmapObj*>(o.get());
        DIBSECTION ds;
        ds.dsBm.bmWidth = b->surf.width;
        ds.dsBm.bmHeight = b->surf.height;
        ds.dsBm.bmBitsPixel = WORD(b->surf.bpp);
        ds.dsBm.bmWidthBytes = b->dib ? b->surf.stride : ((b->surf.width * b->surf.bpp + 15) / 16) * 2;
        ds.dsBm.bmBits = b->dib ? b->surf.bits : nullptr;
        if (b->dib && Size >= int(sizeof(DIBSECTION))) {
            ds.dsBmih = b->header;
            for (int i = 0; i < 3; ++i) ds.dsBitfields[i] = b->surf.masks[i];
            return put(&ds, int(sizeof ds));
        }
        return put(&ds.dsBm, int(sizeof ds.dsBm));
    }
    default: return 0;
    }
}

int GetDeviceCaps(HDC hdc, int Index) {
    auto dc = GetDC(hdc);
    if (!dc) return 0;
    Surface* s = dc->Target();
    switch (Index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return s ? s->width : 0;
    case VERTRES: return s ? s->height : 0;
    case HORZSIZE: return s ? MulDiv(s->width, 254, 960) : 0;
    case VERTSIZE: return s ? MulDiv(s->height, 254, 960) : 0;
    case BITSPIXEL: return 32; // the device's depth, whatever bitmap a memory DC holds
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return 0x7E99; // blits, stretching, DIBs; no palette
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    default: return 0;
    }
}

#define TESS_DC_FIELD(Getter, Setter, Type, Field, Fail)                                                               \
    Type Setter(HDC hdc, Type v) {                                                                                     \
        auto dc = GetDC(hdc);                                                                                          \
        if (!dc) return Fail;                                                                                          \
        Type old = dc->st.Field;                                                                                       \
        dc->st.Field = v;                                                                                              \
        return old;                                                                                                    \
    }                                                                                                                  \
    Type Getter(HDC hdc) {                                                                                             \
        auto dc = GetDC(hdc);                                                                                          \
        return dc ? dc->st.Field : Fail;                                                                               \
    }

TESS_DC_FIELD(GetTextColor, SetTextColor, COLORREF, textColor, CLR_INVALID)
TESS_DC_FIELD(GetBkColor, SetBkColor, COLORREF, bkColor, CLR_INVALID)
TESS_DC_FIELD(GetTextAlign, SetTextAlign, UINT, textAlign, 0xFFFFFFFF)
#undef TESS_DC_FIELD

#define TESS_DC_MODE(Getter, Setter, Field, Lo, Hi)                                                                    \
    int Setter(HDC hdc, int v) {                                                                                       \
        auto dc = GetDC(hdc);                                                                                          \
        if (!dc || v < Lo || v > Hi) return 0;                                                                         \
        int old = dc->st.Field;                                                                                        \
        dc->st.Field = v;                                                                                              \
        return old;                                                                                                    \
    }                                                                                                                  \
    int Getter(HDC hdc) {                                                                                              \
        auto dc = GetDC(hdc);                                                                                          \
        return dc ? dc->st.Field : 0;                                                                                  \
    }

TESS_DC_MODE(GetBkMode, SetBkMode, bkMode, TRANSPARENT, OPAQUE)
TESS_DC_MODE(GetROP2, SetROP2, rop2, R2_BLACK, R2_WHITE)
TESS_DC_MODE(GetStretchBltMode, SetStretchBltMode, stretchMode, BLACKONWHITE, HALFTONE)
TESS_DC_MODE(GetPolyFillMode, SetPolyFillMode, polyFill, ALTERNATE, WINDING)
TESS_DC_MODE(GetArcDirection, SetArcDirection, arcDir, AD_COUNTERCLOCKWISE, AD_CLOCKWISE)
TESS_DC_MODE(GetGraphicsMode, SetGraphicsMode, graphicsMode, GM_COMPATIBLE, GM_ADVANCED)
#undef TESS_DC_MODE

int SetMapMode(HDC hdc, int Mode) { return GetDC(hdc) && Mode == MM_TEXT ? MM_TEXT : 0; }
int GetMapMode(HDC hdc) { return GetDC(hdc) ? MM_TEXT : 0; }
BOOL UnrealizeObject(HGDIOBJ h) { return GetObj(h) != nullptr; }

COLORREF SetDCBrushColor(HDC hdc, COLORREF c) {
    auto dc = GetDC(hdc);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->st.dcBrushColor, c);
}

COLORREF SetDCPenColor(HDC hdc, COLORREF c) {
    auto dc = GetDC(hdc);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->st.dcPenColor, c);
}

int SetTextCharacterExtra(HDC hdc, int Extra) {
    auto dc = GetDC(hdc);
    if (!dc) return int(0x80000000);
    return std::exchange(dc->st.charExtra, Extra);
}

namespace {

BOOL SetPoint(HDC hdc, POINT DCState::*field, int X, int Y, POINT* Old, bool relative) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    POINT& p = dc->st.*field;
    if (Old) *Old = p;
    if (relative) p = {p.x + X, p.y + Y};
    else p = {X, Y};
    return true;
}

BOOL GetPoint(HDC hdc, POINT DCState::*field, POINT* Out) {
    auto dc = GetDC(hdc);
    if (!dc || !Out) return false;
    *Out = dc->st.*field;
    return true;
}

} // namespace

BOOL SetBrushOrgEx(HDC hdc, int X, int Y, POINT* Old) { return SetPoint(hdc, &DCState::brushOrg, X, Y, Old, false); }
BOOL GetBrushOrgEx(HDC hdc, POINT* Org) { return GetPoint(hdc, &DCState::brushOrg, Org); }
BOOL SetViewportOrgEx(HDC hdc, int X, int Y, POINT* Old) { return SetPoint(hdc, &DCState::vpOrg, X, Y, Old, false); }
BOOL GetViewportOrgEx(HDC hdc, POINT* Org) { return GetPoint(hdc, &DCState::vpOrg, Org); }
BOOL OffsetViewportOrgEx(HDC hdc, int DX, int DY, POINT* Old) {
    return SetPoint(hdc, &DCState::vpOrg, DX, DY, Old, true);
}
BOOL SetWindowOrgEx(HDC hdc, int X, int Y, POINT* Old) { return SetPoint(hdc, &DCState::winOrg, X, Y, Old, false); }
BOOL GetWindowOrgEx(HDC hdc, POINT* Org) { return GetPoint(hdc, &DCState::winOrg, Org); }
BOOL OffsetWindowOrgEx(HDC hdc, int DX, int DY, POINT* Old) {
    return SetPoint(hdc, &DCState::winOrg, DX, DY, Old, true);
}

BOOL LPtoDP(HDC hdc, POINT* Points, int Count) {
    auto dc = GetDC(hdc);
    if (!dc || (!Points && Count)) return false;
    for (int i = 0; i < Count; ++i) {
        Points[i].x += dc->st.vpOrg.x - dc->st.winOrg.x;
        Points[i].y += dc->st.vpOrg.y - dc->st.winOrg.y;
    }
    return true;
}

BOOL DPtoLP(HDC hdc, POINT* Points, int Count) {
    auto dc = GetDC(hdc);
    if (!dc || (!Points && Count)) return false;
    for (int i = 0; i < Count; ++i) {
        Points[i].x -= dc->st.vpOrg.x - dc->st.winOrg.x;
        Points[i].y -= dc->st.vpOrg.y - dc->st.winOrg.y;
    }
    return true;
}

// ---- Clipping ----------------------------------------------------------------

namespace {

// The clip as it stands, or everything the surface holds when there is none
// (in device coordinates).
Region CurrentClip(DC& dc) {
    if (dc.st.clip) return *dc.st.clip;
    Surface* s = dc.Target();
    Region r = s ? Region::FromRect(0, 0, s->width, s->height) : Region();
    r.Offset(-dc.dcOrg.x, -dc.dcOrg.y);
    return r;
}

int ClipResult(DC& dc) { return dc.Clip().Kind(); }

} // namespace

int ExtSelectClipRgn(HDC hdc, HRGN Rgn, int Mode) {
    auto dc = GetDC(hdc);
    if (!dc) return ERROR;
    if (!Rgn) {
        if (Mode != RGN_COPY) return ERROR;
        dc->st.clip.reset();
    } else {
        auto r = GetAs<RegionObj>(Rgn, Kind::Region);
        if (!r) return ERROR;
        dc->st.clip =
            std::make_shared<const Region>(Mode == RGN_COPY ? r->rgn : Region::Combine(CurrentClip(*dc), r->rgn, Mode));
    }
    dc->ClipChanged();
    return ClipResult(*dc);
}

int SelectClipRgn(HDC hdc, HRGN Rgn) { return ExtSelectClipRgn(hdc, Rgn, RGN_COPY); }

int IntersectClipRect(HDC hdc, int Left, int Top, int Right, int Bottom) {
    auto dc = GetDC(hdc);
    if (!dc) return ERROR;
    int dx = dc->st.vpOrg.x - dc->st.winOrg.x, dy = dc->st.vpOrg.y - dc->st.winOrg.y;
    Region r = Region::FromRect(std::min(Left, Right) + dx, std::min(Top, Bottom) + dy, std::max(Left, Right) + dx,
                                std::max(Top, Bottom) + dy);
    dc->st.clip = std::make_shared<const Region>(CurrentClip(*dc).Intersect(r));
    dc->ClipChanged();
    return ClipResult(*dc);
}

int ExcludeClipRect(HDC hdc, int Left, int Top, int Right, int Bottom) {
    auto dc = GetDC(hdc);
    if (!dc) return ERROR;
    int dx = dc->st.vpOrg.x - dc->st.winOrg.x, dy = dc->st.vpOrg.y - dc->st.winOrg.y;
    Region r = Region::FromRect(std::min(Left, Right) + dx, std::min(Top, Bottom) + dy, std::max(Left, Right) + dx,
                                std::max(Top, Bottom) + dy);
    dc->st.clip = std::make_shared<const Region>(Region::Combine(CurrentClip(*dc), r, RGN_DIFF));
    dc->ClipChanged();
    return ClipResult(*dc);
}

int OffsetClipRgn(HDC hdc, int DX, int DY) {
    auto dc = GetDC(hdc);
    if (!dc) return ERROR;
    if (dc->st.clip) {
        Region moved = *dc->st.clip;
        moved.Offset(DX, DY);
        dc->st.clip = std::make_shared<const Region>(std::move(moved));
    }
    dc->ClipChanged();
    return ClipResult(*dc);
}

int GetClipRgn(HDC hdc, HRGN Rgn) {
    auto dc = GetDC(hdc);
    auto r = GetAs<RegionObj>(Rgn, Kind::Region);
    if (!dc || !r) return -1;
    if (!dc->st.clip) return 0;
    r->rgn = *dc->st.clip;
    return 1;
}

int GetClipBox(HDC hdc, RECT* R) {
    auto dc = GetDC(hdc);
    if (!dc || !R) return ERROR;
    const Region& c = dc->Clip();
    *R = c.Box();
    if (!c.Empty()) OffsetRect(R, -dc->OffX(), -dc->OffY());
    return c.Kind();
}

BOOL PtVisible(HDC hdc, int X, int Y) {
    auto dc = GetDC(hdc);
    return dc && dc->Clip().Contains(dc->SX(X), dc->SY(Y));
}

BOOL RectVisible(HDC hdc, const RECT* R) {
    auto dc = GetDC(hdc);
    if (!dc || !R) return false;
    RECT s{dc->SX(R->left), dc->SY(R->top), dc->SX(R->right), dc->SY(R->bottom)};
    return dc->Clip().Intersects(s);
}

// ---- Objects -----------------------------------------------------------------

HPEN CreatePen(int Style, int Width, COLORREF Color) {
    if (Style < 0 || Style > int(PS_INSIDEFRAME)) return nullptr;
    auto p = std::make_shared<PenObj>();
    p->style = DWORD(Style);
    p->width = std::max(1, Width);
    p->color = Color;
    // Wide pens draw solid whatever dash style was asked for.
    if (p->width > 1 && Style >= int(PS_DASH) && Style <= int(PS_DASHDOTDOT)) p->style = PS_SOLID;
    return AddObj(p);
}

HPEN CreatePenIndirect(const LOGPEN* L) {
    return L ? CreatePen(int(L->lopnStyle), L->lopnWidth.x, L->lopnColor) : nullptr;
}

HPEN ExtCreatePen(DWORD Style, DWORD Width, const LOGBRUSH* Brush, DWORD StyleCount, const DWORD* StyleEntries) {
    if (!Brush) return nullptr;
    bool geometric = (Style & PS_TYPE_MASK) == PS_GEOMETRIC;
    if (!geometric && Width != 1) return nullptr;
    if ((Style & PS_STYLE_MASK) == PS_USERSTYLE && (!StyleEntries || StyleCount == 0 || StyleCount > 16))
        return nullptr;
    auto p = std::make_shared<PenObj>();
    p->ext = true;
    p->style = Style;
    p->width = int(std::max<DWORD>(1, Width));
    p->color = Brush->lbStyle == BS_NULL ? 0 : Brush->lbColor;
    if (Brush->lbStyle == BS_NULL) p->style = (Style & ~DWORD(PS_STYLE_MASK)) | PS_NULL;
    if ((Style & PS_STYLE_MASK) == PS_USERSTYLE) p->user.assign(StyleEntries, StyleEntries + StyleCount);
    return AddObj(p);
}

HBRUSH CreateSolidBrush(COLORREF Color) {
    auto b = std::make_shared<BrushObj>();
    b->color = Color;
    return AddObj(b);
}

HBRUSH CreateHatchBrush(int Hatch, COLORREF Color) {
    if (Hatch < HS_HORIZONTAL || Hatch > HS_DIAGCROSS) return nullptr;
    auto b = std::make_shared<BrushObj>();
    b->style = BS_HATCHED;
    b->hatch = Hatch;
    b->color = Color;
    return AddObj(b);
}

HBRUSH CreatePatternBrush(HBITMAP Bitmap) {
    auto bm = GetAs<BitmapObj>(Bitmap, Kind::Bitmap);
    if (!bm) return nullptr;
    auto b = std::make_shared<BrushObj>();
    b->style = BS_PATTERN;
    b->pattern = std::make_shared<Surface>();
    Surface& s = *b->pattern;
    s = bm->surf;
    if (!bm->surf.storage.empty()) {
        s.bits = s.storage.data();
    } else {
        // Foreign memory: copy it.
        s.storage.assign(bm->surf.bits, bm->surf.bits + size_t(bm->surf.stride) * size_t(bm->surf.height));
        s.bits = s.storage.data();
    }
    return AddObj(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* L) {
    if (!L) return nullptr;
    switch (L->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(L->lbColor);
    case BS_HATCHED: return CreateHatchBrush(int(L->lbHatch), L->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(L->lbHatch));
    case BS_NULL: {
        auto b = std::make_shared<BrushObj>();
        b->style = BS_NULL;
        return AddObj(b);
    }
    default: return nullptr;
    }
}

HFONT CreateFontIndirect(const LOGFONT* L) {
    if (!L) return nullptr;
    auto f = std::make_shared<FontObj>();
    f->lf = *L;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return AddObj(f);
}

HFONT CreateFont(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic, DWORD Underline,
                 DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision, DWORD Quality,
                 DWORD PitchAndFamily, const char* FaceName) {
    LOGFONT lf;
    lf.lfHeight = Height;
    lf.lfWidth = Width;
    lf.lfEscapement = Escapement;
    lf.lfOrientation = Orientation;
    lf.lfWeight = Weight;
    lf.lfItalic = BYTE(Italic != 0);
    lf.lfUnderline = BYTE(Underline != 0);
    lf.lfStrikeOut = BYTE(StrikeOut != 0);
    lf.lfCharSet = BYTE(CharSet);
    lf.lfOutPrecision = BYTE(OutPrecision);
    lf.lfClipPrecision = BYTE(ClipPrecision);
    lf.lfQuality = BYTE(Quality);
    lf.lfPitchAndFamily = BYTE(PitchAndFamily);
    if (FaceName) std::strncpy(lf.lfFaceName, FaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// ---- Palettes ----------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* L) {
    if (!L || L->palNumEntries == 0) return nullptr;
    auto p = std::make_shared<PaletteObj>();
    p->entries.assign(L->palPalEntry, L->palPalEntry + L->palNumEntries);
    return AddObj(p);
}

HPALETTE CreateHalftonePalette(HDC) {
    auto p = DefaultPalette();
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) p->entries.push_back({BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0});
    return AddObj(p);
}

UINT GetPaletteEntries(HPALETTE h, UINT Start, UINT Count, PALETTEENTRY* E) {
    auto p = GetAs<PaletteObj>(h, Kind::Palette);
    if (!p) return 0;
    if (!E) return UINT(p->entries.size());
    UINT n = 0;
    for (; n < Count && Start + n < p->entries.size(); ++n) E[n] = p->entries[Start + n];
    return n;
}

UINT SetPaletteEntries(HPALETTE h, UINT Start, UINT Count, const PALETTEENTRY* E) {
    auto p = GetAs<PaletteObj>(h, Kind::Palette);
    if (!p || !E || p->stock) return 0;
    UINT n = 0;
    for (; n < Count && Start + n < p->entries.size(); ++n) p->entries[Start + n] = E[n];
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE h, COLORREF c) {
    auto p = GetAs<PaletteObj>(h, Kind::Palette);
    if (!p || p->entries.empty()) return CLR_INVALID;
    UINT best = 0;
    int bestD = 1 << 30;
    for (UINT i = 0; i < p->entries.size(); ++i) {
        const PALETTEENTRY& e = p->entries[i];
        int dr = e.peRed - GetRValue(c), dg = e.peGreen - GetGValue(c), db = e.peBlue - GetBValue(c);
        int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

COLORREF GetNearestColor(HDC hdc, COLORREF c) {
    auto dc = GetDC(hdc);
    if (!dc) return CLR_INVALID;
    uint32_t p = dc->Resolve(c);
    Surface* s = dc->Target();
    if (s && s->bpp <= 8 && !s->colors.empty()) {
        const RGBQUAD& q = s->colors[size_t(s->NearestIndex(p))];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    return ColorRefFromPixel(p);
}

HPALETTE SelectPalette(HDC hdc, HPALETTE h, BOOL) {
    auto dc = GetDC(hdc);
    auto p = GetAs<PaletteObj>(h, Kind::Palette);
    if (!dc || !p) return nullptr;
    HPALETTE old = dc->st.hPalette;
    dc->st.hPalette = h;
    dc->st.palette = p;
    return old;
}

UINT RealizePalette(HDC hdc) { return GetDC(hdc) ? 0 : UINT(-1); }

UINT GetSystemPaletteEntries(HDC, UINT, UINT, PALETTEENTRY*) { return 0; }

// ---- Helpers -----------------------------------------------------------------

BOOL SetRect(RECT* R, int Left, int Top, int Right, int Bottom) {
    if (!R) return false;
    *R = {Left, Top, Right, Bottom};
    return true;
}
BOOL SetRectEmpty(RECT* R) { return SetRect(R, 0, 0, 0, 0); }
BOOL CopyRect(RECT* D, const RECT* S) {
    if (!D || !S) return false;
    *D = *S;
    return true;
}
BOOL InflateRect(RECT* R, int DX, int DY) {
    if (!R) return false;
    *R = RectInflate(*R, DX, DY);
    return true;
}
BOOL OffsetRect(RECT* R, int DX, int DY) {
    if (!R) return false;
    *R = RectOffset(*R, DX, DY);
    return true;
}
BOOL IsRectEmpty(const RECT* R) { return !R || RectIsEmpty(*R); }
BOOL PtInRect(const RECT* R, POINT P) { return R && RectContains(*R, P); }
BOOL IntersectRect(RECT* D, const RECT* A, const RECT* B) {
    if (!D || !A || !B) return false;
    *D = RectIntersect(*A, *B);
    return !RectIsEmpty(*D);
}
BOOL UnionRect(RECT* D, const RECT* A, const RECT* B) {
    if (!D || !A || !B) return false;
    *D = RectUnion(*A, *B);
    return !RectIsEmpty(*D);
}
BOOL SubtractRect(RECT* D, const RECT* A, const RECT* B) {
    if (!D || !A || !B) return false;
    *D = *A;
    RECT i;
    if (IntersectRect(&i, A, B)) {
        if (i.top == A->top && i.bottom == A->bottom) {
            if (i.left == A->left) D->left = i.right;
            else if (i.right == A->right) D->right = i.left;
        } else if (i.left == A->left && i.right == A->right) {
            if (i.top == A->top) D->top = i.bottom;
            else if (i.bottom == A->bottom) D->bottom = i.top;
        }
    }
    return !IsRectEmpty(D);
}
BOOL EqualRect(const RECT* A, const RECT* B) { return A && B && *A == *B; }

} // namespace tess
