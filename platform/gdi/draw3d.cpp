// Classic 3-D edges and frame controls in the system colours.

#include "platform/gdi/gdiprivate.h"

#include <algorithm>

namespace tess::gdi {

namespace {

void Solid(DC& dc, int l, int t, int r, int b, int sysColor) {
    Paint p;
    p.type = Paint::Solid;
    p.fg = PixelFromColorRef(GetSysColor(sysColor));
    FillShape(dc, Region::FromRect(dc.SX(l), dc.SY(t), dc.SX(r), dc.SY(b)), p);
}

// One ring of an edge: top and left in tl, bottom and right in br.
void Ring(DC& dc, RECT& r, UINT flags, int tl, int br) {
    if (RectIsEmpty(r)) return;
    if (flags & BF_TOP) Solid(dc, r.left, r.top, r.right, r.top + 1, tl);
    if (flags & BF_LEFT) Solid(dc, r.left, r.top, r.left + 1, r.bottom, tl);
    if (flags & BF_BOTTOM) Solid(dc, r.left, r.bottom - 1, r.right, r.bottom, br);
    if (flags & BF_RIGHT) Solid(dc, r.right - 1, r.top, r.right, r.bottom, br);
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_BOTTOM) --r.bottom;
    if (flags & BF_RIGHT) --r.right;
}

// A filled triangle glyph pointing in a direction (0 up, 1 down, 2 left, 3 right),
// centred in r.
void Arrow(DC& dc, const RECT& r, int dir, int sysColor, int shift) {
    int w = r.right - r.left, h = r.bottom - r.top;
    int size = std::max(2, std::min(w, h) / 4 + 1);
    int cx = r.left + w / 2 + shift, cy = r.top + h / 2 + shift;
    std::vector<Row> rows;
    int top;
    if (dir <= 1) {
        top = cy - size / 2;
        for (int i = 0; i < size; ++i) {
            int half = dir == 0 ? i : size - 1 - i;
            rows.push_back({{dc.SX(cx - half), dc.SX(cx + half + 1)}});
        }
    } else {
        top = cy - (size - 1);
        for (int i = 0; i < 2 * size - 1; ++i) {
            int len = size - std::abs(i - (size - 1));
            int x0 = dir == 2 ? cx - size / 2 + (size - len) : cx - size / 2;
            rows.push_back({{dc.SX(x0), dc.SX(x0 + len)}});
        }
    }
    Paint p;
    p.type = Paint::Solid;
    p.fg = PixelFromColorRef(GetSysColor(sysColor));
    FillShape(dc, Region::FromRows(dc.SY(top), std::move(rows)), p);
}

void Glyph(DC& dc, const RECT& r, int dir, UINT state) {
    int shift = (state & DFCS_PUSHED) ? 1 : 0;
    if (state & DFCS_INACTIVE) {
        Arrow(dc, r, dir, COLOR_BTNHIGHLIGHT, shift + 1);
        Arrow(dc, r, dir, COLOR_BTNSHADOW, shift);
    } else {
        Arrow(dc, r, dir, COLOR_BTNTEXT, shift);
    }
}

void ButtonFrame(DC& dc, RECT r, UINT state) {
    if (state & DFCS_FLAT) {
        Ring(dc, r, BF_RECT, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    } else if (state & DFCS_PUSHED) {
        Ring(dc, r, BF_RECT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT);
        Ring(dc, r, BF_RECT, COLOR_BTNSHADOW, COLOR_3DLIGHT);
    } else {
        Ring(dc, r, BF_RECT, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        Ring(dc, r, BF_RECT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    }
    Solid(dc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
}

void CheckMark(DC& dc, const RECT& r, int sysColor) {
    // A 7x7 tick centred in r.
    static constexpr const char* kTick[7] = {"......#", ".....##", "#...###", "##.###.",
                                             "#####..", ".###...", "..#...."};
    int x0 = r.left + (r.right - r.left - 7) / 2, y0 = r.top + (r.bottom - r.top - 7) / 2;
    std::vector<Row> rows;
    for (const char* line : kTick) {
        Row row;
        for (int x = 0; x < 7; ++x)
            if (line[x] == '#') row.push_back({dc.SX(x0 + x), dc.SX(x0 + x + 1)});
        rows.push_back(std::move(row));
    }
    Paint p;
    p.type = Paint::Solid;
    p.fg = PixelFromColorRef(GetSysColor(sysColor));
    FillShape(dc, Region::FromRows(dc.SY(y0), std::move(rows)), p);
}

} // namespace

} // namespace tess::gdi

namespace tess {

using namespace gdi;

BOOL DrawEdge(HDC hdc, RECT* R, UINT Edge, UINT Flags) {
    auto dc = GetDC(hdc);
    if (!dc || !R) return false;
    RECT r = *R;
    if (dc->Target() && !(Flags & BF_DIAGONAL)) {
        UINT outer = Edge & BDR_OUTER, inner = Edge & BDR_INNER;
        if (Flags & BF_MONO) {
            if (outer) Ring(*dc, r, Flags, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
            if (inner) Ring(*dc, r, Flags, COLOR_WINDOW, COLOR_WINDOW);
        } else if (Flags & BF_FLAT) {
            if (outer) Ring(*dc, r, Flags, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
            if (inner) Ring(*dc, r, Flags, COLOR_BTNFACE, COLOR_BTNFACE);
        } else {
            if (outer & BDR_RAISEDOUTER) Ring(*dc, r, Flags, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
            else if (outer & BDR_SUNKENOUTER) Ring(*dc, r, Flags, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
            if (inner & BDR_RAISEDINNER) Ring(*dc, r, Flags, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
            else if (inner & BDR_SUNKENINNER) Ring(*dc, r, Flags, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
        }
        if ((Flags & BF_MIDDLE) && !RectIsEmpty(r))
            Solid(*dc, r.left, r.top, r.right, r.bottom, (Flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
    }
    if (Flags & BF_ADJUST) {
        if (!dc->Target()) {
            int n = ((Edge & BDR_OUTER) ? 1 : 0) + ((Edge & BDR_INNER) ? 1 : 0);
            if (Flags & BF_LEFT) r.left = R->left + n;
            if (Flags & BF_TOP) r.top = R->top + n;
            if (Flags & BF_RIGHT) r.right = R->right - n;
            if (Flags & BF_BOTTOM) r.bottom = R->bottom - n;
        }
        *R = r;
    }
    return true;
}

BOOL DrawFrameControl(HDC hdc, RECT* R, UINT Type, UINT State) {
    auto dc = GetDC(hdc);
    if (!dc || !R) return false;
    if (!dc->Target()) return true;
    RECT r = *R;
    switch (Type) {
    case DFC_SCROLL: {
        UINT kind = State & 0xFF;
        if (kind == DFCS_SCROLLSIZEGRIP) {
            Solid(*dc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
            return true;
        }
        ButtonFrame(*dc, r, State);
        RECT in = r;
        InflateRect(&in, -2, -2);
        int dir = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1;
        Glyph(*dc, in, dir, State);
        return true;
    }
    case DFC_BUTTON: {
        UINT kind = State & 0xFF;
        if (kind & DFCS_BUTTONPUSH) {
            ButtonFrame(*dc, r, State);
            return true;
        }
        // Check box and radio button: a 13-pixel sunken white box or circle.
        int s = std::min(std::min<int>(r.right - r.left, r.bottom - r.top), 13);
        RECT box{r.left + (r.right - r.left - s) / 2, r.top + (r.bottom - r.top - s) / 2, 0, 0};
        box.right = box.left + s;
        box.bottom = box.top + s;
        int fill = (State & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_BTNFACE : COLOR_WINDOW;
        if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
            Paint p;
            p.type = Paint::Solid;
            auto disc = [&](int inset, int color) {
                p.fg = PixelFromColorRef(GetSysColor(color));
                FillShape(*dc,
                          RoundBoxRegion(dc->SX(box.left + inset), dc->SY(box.top + inset), dc->SX(box.right - inset),
                                         dc->SY(box.bottom - inset), s - 2 * inset, s - 2 * inset),
                          p);
            };
            disc(0, COLOR_BTNSHADOW);
            disc(1, COLOR_3DDKSHADOW);
            disc(2, fill);
            if (State & DFCS_CHECKED) disc(s / 2 - 2, (State & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_BTNTEXT);
            return true;
        }
        RECT b = box;
        if (State & DFCS_FLAT) {
            Ring(*dc, b, BF_RECT, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
        } else {
            Ring(*dc, b, BF_RECT, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
            Ring(*dc, b, BF_RECT, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
        }
        Solid(*dc, b.left, b.top, b.right, b.bottom, fill);
        if (State & DFCS_CHECKED) CheckMark(*dc, b, (State & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_BTNTEXT);
        return true;
    }
    case DFC_CAPTION: {
        ButtonFrame(*dc, r, State);
        RECT in = r;
        InflateRect(&in, -3, -3);
        Paint p;
        p.type = Paint::Solid;
        p.fg = PixelFromColorRef(GetSysColor((State & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_BTNTEXT));
        int l = dc->SX(in.left), t = dc->SY(in.top), rr = dc->SX(in.right), b = dc->SY(in.bottom);
        UINT kind = State & 0xFF;
        if (kind == DFCS_CAPTIONCLOSE) {
            std::vector<Row> rows;
            int n = std::min(rr - l, b - t);
            for (int i = 0; i < n; ++i) rows.push_back({{l + i, l + i + 2}, {l + n - 2 - i, l + n - i}});
            FillShape(*dc, Region::FromRows(t, std::move(rows)), p);
        } else if (kind == DFCS_CAPTIONMIN) {
            FillShape(*dc, Region::FromRect(l, b - 2, rr, b), p);
        } else {
            Region frame =
                Region::Combine(Region::FromRect(l, t, rr, b), Region::FromRect(l + 1, t + 2, rr - 1, b - 1), RGN_DIFF);
            FillShape(*dc, frame, p);
        }
        return true;
    }
    case DFC_MENU: {
        UINT kind = State & 0xFF;
        if (kind == DFCS_MENUCHECK) CheckMark(*dc, r, COLOR_MENUTEXT);
        else if (kind == DFCS_MENUBULLET) {
            Paint p;
            p.type = Paint::Solid;
            p.fg = PixelFromColorRef(GetSysColor(COLOR_MENUTEXT));
            int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
            FillShape(*dc, RoundBoxRegion(dc->SX(cx - 3), dc->SY(cy - 3), dc->SX(cx + 3), dc->SY(cy + 3), 6, 6), p);
        } else {
            Arrow(*dc, r, 3, COLOR_MENUTEXT, 0);
        }
        return true;
    }
    default: return false;
    }
}

} // namespace tess
