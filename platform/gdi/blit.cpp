// Block transfers with raster operations, stretching, transparency, alpha,
// gradients and icons.

#include "platform/gdi/gdiprivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tess::gdi {

namespace {

bool UsesSource(uint8_t rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
bool UsesPattern(uint8_t rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }

// Maps a destination offset to a source offset for a stretch of dn onto sn,
// mirrored when flip is set; -1 where the source lies outside [0, limit).
struct AxisMap {
    int64_t dn = 1, s0 = 0, sn = 1;
    bool flip = false;
    int limit = 0;
    int operator()(int64_t i) const {
        int64_t k = ((2 * i + 1) * sn) / (2 * dn);
        if (flip) k = sn - 1 - k;
        int64_t v = s0 + k;
        return v >= 0 && v < limit ? int(v) : -1;
    }
};

// One transfer. The combine step gets, for a run of destination pixels, the
// source values (null when the operation takes no source) and the pixels.
struct Transfer {
    DC* dst = nullptr;
    RECT d{}; // destination, surface coordinates, normalised
    const Surface* src = nullptr;
    RECT s{}; // source, top-down surface coordinates, normalised
    bool flipX = false, flipY = false;
    bool halftone = false;
    bool rawAlpha = false; // hand 32-bit sources over with their X byte
    // Colour conversions between monochrome and colour surfaces.
    bool monoToColor = false, colorToMono = false;
    uint32_t monoFg = 0, monoBg = 0xFFFFFF, srcBk = 0xFFFFFF;
};

template <class Combine>
void Run(const Transfer& t, Combine&& combine) {
    DC& dc = *t.dst;
    Surface* ds = dc.Target();
    if (!ds) return;
    int dw = t.d.right - t.d.left, dh = t.d.bottom - t.d.top;
    if (dw <= 0 || dh <= 0) return;
    int sw = t.s.right - t.s.left, sh = t.s.bottom - t.s.top;
    AxisMap xmap, ymap;
    Surface tmp;
    const Surface* src = t.src;
    RECT srect = t.s;
    if (src) {
        if (sw <= 0 || sh <= 0) return;
        // Reading and writing the same pixels: take a copy of the source first.
        if (src->bits == ds->bits) {
            RECT c = RectIntersect(srect, {0, 0, src->width, src->height});
            if (RectIsEmpty(c)) return;
            // Read and written a pixel at a time: about 2 ns.
            if (!DrawWork(TRDLoadWork::FillPixel, 2 * int64_t(c.right - c.left) * (c.bottom - c.top))) return;
            tmp.Allocate(src->width, src->height, 32, false);
            std::vector<uint32_t> row(size_t(c.right - c.left));
            for (int y = c.top; y < c.bottom; ++y) {
                src->ReadRow(y, c.left, c.right - c.left, row.data());
                tmp.WriteRow(y, c.left, c.right - c.left, row.data());
            }
            tmp.colors = src->colors;
            tmp.monoDDB = src->monoDDB;
            src = &tmp;
        }
        xmap = {dw, srect.left, sw, t.flipX, src->width};
        ymap = {dh, srect.top, sh, t.flipY, src->height};
    }
    Region area = Region::FromRect(t.d).Intersect(dc.Clip());
    bool average = t.halftone && src && (sw > dw || sh > dh);
    // Each destination pixel is a source lookup and a mix (about 4 ns), each
    // source row read is converted whole (about 1 ns a pixel), and a shrink
    // by halftone adds up every source pixel it covers.
    constexpr int64_t kBlitPixelUnits = 4;
    int64_t pixels = 0, rows = 0;
    for (const Band& b : area.Bands()) {
        rows += b.y1 - b.y0;
        for (const Interval& iv : b.xs) pixels += int64_t(iv.x1 - iv.x0) * (b.y1 - b.y0);
    }
    double work = double(pixels) * kBlitPixelUnits;
    if (src) {
        const double across = std::ceil(double(sw) / dw), down = std::ceil(double(sh) / dh);
        work += average ? double(pixels) * across * down + double(rows) * down * (src->Is32() ? 0 : src->width)
                        : double(std::min<int64_t>(rows, sh)) * src->width;
    }
    if (!DrawWork(TRDLoadWork::FillPixel, int64_t(std::min(work, 1e18)))) return;
    // Source columns for the columns the clip leaves.
    RECT abox = area.Box();
    std::vector<int> xcache;
    if (src && !area.Empty()) {
        xcache.resize(size_t(abox.right - abox.left));
        for (int x = abox.left; x < abox.right; ++x) xcache[size_t(x - abox.left)] = xmap(x - t.d.left);
    }
    std::vector<uint32_t> srow, vals, dbuf;
    std::vector<std::vector<uint32_t>> boxRows; // converted rows for averaging
    std::vector<const uint32_t*> boxPtrs;
    int cachedY = -1;
    for (const Band& b : area.Bands()) {
        for (int y = b.y0; y < b.y1; ++y) {
            int j = y - t.d.top;
            if (average) {
                // The source rows this destination row covers, as 32-bit pixels.
                int64_t y0 = int64_t(j) * sh / dh, y1 = std::max<int64_t>(y0 + 1, int64_t(j + 1) * sh / dh);
                boxPtrs.clear();
                size_t used = 0;
                for (int64_t yy = y0; yy < y1; ++yy) {
                    int sy = t.flipY ? int(srect.top + sh - 1 - yy) : int(srect.top + yy);
                    if (sy < 0 || sy >= src->height) continue;
                    if (src->Is32()) {
                        boxPtrs.push_back(reinterpret_cast<const uint32_t*>(src->RowPtr(sy)));
                    } else {
                        if (boxRows.size() <= used) boxRows.emplace_back();
                        boxRows[used].resize(size_t(src->width));
                        src->ReadRow(sy, 0, src->width, boxRows[used].data());
                        boxPtrs.push_back(boxRows[used++].data());
                    }
                }
            }
            if (src && !average) {
                int sy = ymap(j);
                if (sy < 0) continue;
                if (sy != cachedY) {
                    srow.resize(size_t(src->width));
                    if (t.rawAlpha && src->bpp == 32) std::memcpy(srow.data(), src->RowPtr(sy), size_t(src->width) * 4);
                    else src->ReadRow(sy, 0, src->width, srow.data());
                    cachedY = sy;
                }
            }
            for (const Interval& iv : b.xs) {
                int n = iv.x1 - iv.x0;
                const uint32_t* sv = nullptr;
                if (src) {
                    vals.resize(size_t(n));
                    bool any = false;
                    for (int k = 0; k < n; ++k) {
                        int i = iv.x0 + k - t.d.left;
                        int sx = xcache[size_t(iv.x0 + k - abox.left)];
                        uint32_t v = 0xFF000000; // marks "no source"
                        if (average) {
                            // Box average over the source pixels this one covers.
                            int64_t x0 = int64_t(i) * sw / dw, x1 = std::max<int64_t>(x0 + 1, int64_t(i + 1) * sw / dw);
                            // Source columns, clipped to the surface.
                            int64_t a = t.flipX ? srect.left + sw - x1 : srect.left + x0;
                            int64_t e = t.flipX ? srect.left + sw - x0 : srect.left + x1;
                            a = std::max<int64_t>(a, 0);
                            e = std::min<int64_t>(e, src->width);
                            uint32_t r = 0, g = 0, bl = 0, cnt = 0;
                            for (const uint32_t* row : boxPtrs)
                                for (int64_t xx = a; xx < e; ++xx) {
                                    uint32_t p = row[xx];
                                    r += (p >> 16) & 0xFF;
                                    g += (p >> 8) & 0xFF;
                                    bl += p & 0xFF;
                                    ++cnt;
                                }
                            if (cnt) v = ((r / cnt) << 16) | ((g / cnt) << 8) | (bl / cnt);
                        } else if (sx >= 0) {
                            v = srow[size_t(sx)];
                        }
                        if (v != 0xFF000000 || (t.rawAlpha && sx >= 0 && !average)) {
                            if (t.monoToColor) v = (v & 0xFFFFFF) ? t.monoBg : t.monoFg;
                            if (t.colorToMono) v = (v & 0xFFFFFF) == t.srcBk ? 0xFFFFFF : 0;
                            any = true;
                        }
                        vals[size_t(k)] = v;
                    }
                    if (!any) continue;
                    sv = vals.data();
                }
                uint32_t* px;
                if (ds->Is32()) {
                    ds->Cover(y, iv.x0, n);
                    px = reinterpret_cast<uint32_t*>(ds->RowPtr(y)) + iv.x0;
                } else {
                    dbuf.resize(size_t(n));
                    ds->ReadRow(y, iv.x0, n, dbuf.data());
                    px = dbuf.data();
                }
                combine(sv, px, n, iv.x0, y);
                if (!ds->Is32()) ds->WriteRow(y, iv.x0, n, px);
            }
        }
    }
}

bool NoSource(uint32_t v, bool rawAlpha) { return !rawAlpha && v == 0xFF000000; }

int64_t Pixels(const Region& R) {
    int64_t n = 0;
    for (const Band& b : R.Bands())
        for (const Interval& iv : b.xs) n += int64_t(iv.x1 - iv.x0) * (b.y1 - b.y0);
    return n;
}

// Normalises a possibly mirrored extent: a negative width runs leftwards from x.
void Normalise(int& x, int& w, bool& flip) {
    if (w < 0) {
        x = DC::Clamp(int64_t(x) + w + 1);
        w = w == INT32_MIN ? INT32_MAX : -w;
        flip = !flip;
    }
}

bool RopBlt(DC& d, int x, int y, int w, int h, DC* sdc, const Surface* src, int sx, int sy, int sw, int sh, DWORD rop,
            int mode) {
    uint8_t code = uint8_t(rop >> 16);
    bool useSrc = UsesSource(code);
    if (useSrc && !src) return false;
    if (!DrawWork(TRDLoadWork::DrawCall, 1)) return true;
    Transfer t;
    t.dst = &d;
    bool fx = false, fy = false;
    Normalise(x, w, fx);
    Normalise(y, h, fy);
    t.d = {d.SX(x), d.SY(y), DC::Clamp(int64_t(d.SX(x)) + w), DC::Clamp(int64_t(d.SY(y)) + h)};
    if (useSrc) {
        bool sfx = false, sfy = false;
        Normalise(sx, sw, sfx);
        Normalise(sy, sh, sfy);
        t.flipX = fx != sfx;
        t.flipY = fy != sfy;
        t.src = src;
        t.s = {sx, sy, DC::Clamp(int64_t(sx) + sw), DC::Clamp(int64_t(sy) + sh)};
        t.halftone = mode == HALFTONE;
        Surface* ds = d.Target();
        bool dMono = ds && ds->bpp == 1 && ds->monoDDB;
        bool sMono = src->bpp == 1 && src->monoDDB;
        if (sMono && !dMono) {
            t.monoToColor = true;
            t.monoFg = d.Resolve(d.st.textColor);
            t.monoBg = d.Resolve(d.st.bkColor);
        } else if (dMono && !sMono) {
            t.colorToMono = true;
            t.srcBk = sdc ? sdc->Resolve(sdc->st.bkColor) : 0xFFFFFF;
        }
    }
    // Plain copies between 32-bit surfaces move whole rows.
    bool srcOnly = code == 0xCC || code == 0x66 || code == 0x88 || code == 0xEE || code == 0x33;
    if (srcOnly && src && (code == 0xCC || src->bits != (d.Target() ? d.Target()->bits : nullptr)) && !t.flipX &&
        !t.flipY && w == sw && h == sh && src->Is32() && d.Target() && d.Target()->Is32() && !t.monoToColor &&
        !t.colorToMono) {
        Surface* ds = d.Target();
        int ox = t.s.left - t.d.left, oy = t.s.top - t.d.top;
        // The destination pixels whose source lies inside the source surface.
        RECT valid = RectIntersect(t.d, RectOffset({0, 0, src->width, src->height}, -ox, -oy));
        if (RectIsEmpty(valid)) return true;
        Region area = Region::FromRect(valid).Intersect(d.Clip());
        if (!DrawWork(TRDLoadWork::FillPixel,
                      Pixels(area) / (code == 0xCC ? kBlockPixelsPerUnit : kMixedPixelsPerUnit)))
            return true;
        bool same = src->bits == ds->bits;
        auto rowCopy = [&](int y) {
            const Band* b = area.BandAt(y);
            if (!b) return;
            const uint32_t* sp = reinterpret_cast<const uint32_t*>(src->RowPtr(y + oy));
            uint32_t* dp = reinterpret_cast<uint32_t*>(ds->RowPtr(y));
            for (const Interval& iv : b->xs) {
                uint32_t* o = dp + iv.x0;
                const uint32_t* in = sp + iv.x0 + ox;
                int n = iv.x1 - iv.x0;
                ds->Cover(y, iv.x0, n);
                switch (code) {
                case 0xCC: std::memmove(o, in, size_t(n) * 4); break;
                case 0x66:
                    for (int k = 0; k < n; ++k) o[k] = (o[k] ^ in[k]) & 0xFFFFFF;
                    break;
                case 0x88:
                    for (int k = 0; k < n; ++k) o[k] = o[k] & in[k] & 0xFFFFFF;
                    break;
                case 0xEE:
                    for (int k = 0; k < n; ++k) o[k] = (o[k] | in[k]) & 0xFFFFFF;
                    break;
                default:
                    for (int k = 0; k < n; ++k) o[k] = ~in[k] & 0xFFFFFF;
                    break;
                }
            }
        };
        RECT box = area.Box();
        // Overlapping rows within one surface: walk away from the overlap.
        if (same && oy < 0)
            for (int y = box.bottom - 1; y >= box.top; --y) rowCopy(y);
        else
            for (int y = box.top; y < box.bottom; ++y) rowCopy(y);
        return true;
    }
    // Black and white fills of direct-colour surfaces set bytes: a new
    // bitmap starts white, and a camera-size one must not cost a pixel loop.
    if ((code == 0x00 || code == 0xFF) && d.Target() && (d.Target()->bpp == 24 || d.Target()->Is32())) {
        Surface* ds = d.Target();
        Region area = Region::FromRect(RectIntersect(t.d, {0, 0, ds->width, ds->height})).Intersect(d.Clip());
        if (!DrawWork(TRDLoadWork::FillPixel, Pixels(area) / kBlockPixelsPerUnit)) return true;
        const uint8_t v = code == 0xFF ? 0xFF : 0x00;
        for (const Band& b : area.Bands())
            for (int y = b.y0; y < b.y1; ++y)
                for (const Interval& iv : b.xs) {
                    ds->Cover(y, iv.x0, iv.x1 - iv.x0);
                    if (ds->bpp == 24) {
                        std::memset(ds->RowPtr(y) + 3 * iv.x0, v, size_t(iv.x1 - iv.x0) * 3);
                    } else {
                        uint32_t* o = reinterpret_cast<uint32_t*>(ds->RowPtr(y)) + iv.x0;
                        std::fill(o, o + (iv.x1 - iv.x0), code == 0xFF ? 0xFFFFFFu : 0u);
                    }
                }
        return true;
    }
    Paint pat;
    if (UsesPattern(code)) pat = BrushPaint(d, d.st.brush.get());
    bool hasPat = pat.type != Paint::None;
    if (code == 0xCC) {
        Run(t, [&](const uint32_t* s, uint32_t* p, int n, int, int) {
            for (int k = 0; k < n; ++k)
                if (!NoSource(s[k], false)) p[k] = s[k];
        });
        return true;
    }
    Run(t, [&](const uint32_t* s, uint32_t* p, int n, int x0, int yy) {
        for (int k = 0; k < n; ++k) {
            uint32_t sv = 0;
            if (s) {
                if (NoSource(s[k], false)) continue;
                sv = s[k];
            }
            uint32_t pv = 0;
            if (hasPat && !pat.At(x0 + k, yy, pv)) pv = p[k] & 0xFFFFFF;
            p[k] = Rop3(code, pv, sv, p[k] & 0xFFFFFF);
        }
    });
    return true;
}

} // namespace

} // namespace tess::gdi

namespace tess {

using namespace gdi;

BOOL ScrollDC(HDC hdc, int DX, int DY, const RECT* Scroll, const RECT* Clip, HRGN Update, RECT* UpdateBox) {
    auto dc = GetDC(hdc);
    if (!dc || !dc->Target()) return false;
    Surface* s = dc->Target();
    // Everything in surface coordinates, then back.
    RECT area = Scroll ? RECT{dc->SX(Scroll->left), dc->SY(Scroll->top), dc->SX(Scroll->right), dc->SY(Scroll->bottom)}
                       : RECT{0, 0, s->width, s->height};
    Region limit = Region::FromRect(area);
    if (Clip)
        limit = limit.Intersect(
            Region::FromRect(dc->SX(Clip->left), dc->SY(Clip->top), dc->SX(Clip->right), dc->SY(Clip->bottom)));
    limit = limit.Intersect(dc->Clip());
    Region moved = Region::FromRect(area);
    moved.Offset(DX, DY);
    moved = moved.Intersect(limit);
    // Copy through a snapshot of the source rows so overlap is harmless.
    RECT box = moved.Box();
    if (!moved.Empty()) {
        Surface snap;
        int w = box.right - box.left, h = box.bottom - box.top;
        if (snap.Allocate(w, h, 32, false)) {
            std::vector<uint32_t> row(static_cast<size_t>(w));
            for (int y = 0; y < h; ++y) {
                int sy = box.top + y - DY, sx = box.left - DX;
                for (int x = 0; x < w; ++x) {
                    int xx = sx + x;
                    row[size_t(x)] = sy >= 0 && sy < s->height && xx >= 0 && xx < s->width ? s->Get(xx, sy) : 0;
                }
                snap.WriteRow(y, 0, w, row.data());
            }
            for (const Band& b : moved.Bands())
                for (int y = b.y0; y < b.y1; ++y)
                    for (const Interval& iv : b.xs) {
                        std::vector<uint32_t> part(static_cast<size_t>(iv.x1 - iv.x0));
                        snap.ReadRow(y - box.top, iv.x0 - box.left, iv.x1 - iv.x0, part.data());
                        s->WriteRow(y, iv.x0, iv.x1 - iv.x0, part.data());
                    }
        }
    }
    Region uncovered = Region::Combine(limit, moved, RGN_DIFF);
    uncovered.Offset(-dc->OffX(), -dc->OffY());
    if (Update)
        if (auto r = GetAs<RegionObj>(Update, Kind::Region)) r->rgn = uncovered;
    if (UpdateBox) *UpdateBox = uncovered.Box();
    return true;
}

BOOL PatBlt(HDC hdc, int X, int Y, int Width, int Height, DWORD Rop) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    if (UsesSource(uint8_t(Rop >> 16))) return false;
    return RopBlt(*dc, X, Y, Width, Height, nullptr, nullptr, 0, 0, 0, 0, Rop, 0);
}

BOOL BitBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, DWORD Rop) {
    auto d = GetDC(Dest);
    if (!d) return false;
    std::shared_ptr<DC> s = Src ? GetDC(Src) : nullptr;
    if (Src && !s) return false;
    Surface* ss = s ? s->Target() : nullptr;
    int sx = s ? s->SX(XSrc) : 0, sy = s ? s->SY(YSrc) : 0;
    return RopBlt(*d, X, Y, Width, Height, s.get(), ss, sx, sy, Width, Height, Rop, COLORONCOLOR);
}

BOOL StretchBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth, int SrcHeight,
                DWORD Rop) {
    auto d = GetDC(Dest);
    if (!d) return false;
    std::shared_ptr<DC> s = Src ? GetDC(Src) : nullptr;
    if (Src && !s) return false;
    Surface* ss = s ? s->Target() : nullptr;
    int sx = s ? s->SX(XSrc) : 0, sy = s ? s->SY(YSrc) : 0;
    return RopBlt(*d, X, Y, Width, Height, s.get(), ss, sx, sy, SrcWidth, SrcHeight, Rop, d->st.stretchMode);
}

int StretchDIBits(HDC hdc, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc, int SrcWidth,
                  int SrcHeight, const void* Bits, const BITMAPINFO* Info, UINT Usage, DWORD Rop) {
    auto d = GetDC(hdc);
    if (!d) return 0;
    Surface view;
    if (!DibView(Info, Usage, d.get(), Bits, 0, view)) return 0;
    // A mirrored source extent runs backwards from its origin; make it plain
    // and mirror the destination instead.
    if (SrcWidth < 0) {
        XSrc += SrcWidth + 1;
        SrcWidth = -SrcWidth;
        DestWidth = -DestWidth;
    }
    if (SrcHeight < 0) {
        YSrc += SrcHeight + 1;
        SrcHeight = -SrcHeight;
        DestHeight = -DestHeight;
    }
    // For bottom-up DIBs the source rectangle is measured from the bottom row.
    int top = view.bottomUp ? view.height - (YSrc + SrcHeight) : YSrc;
    if (!RopBlt(*d, XDest, YDest, DestWidth, DestHeight, nullptr, &view, XSrc, top, SrcWidth, SrcHeight, Rop,
                d->st.stretchMode))
        return 0;
    return view.height;
}

int SetDIBitsToDevice(HDC hdc, int XDest, int YDest, DWORD Width, DWORD Height, int XSrc, int YSrc, UINT StartScan,
                      UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage) {
    auto d = GetDC(hdc);
    if (!d || !Info || Lines == 0) return 0;
    int H = std::abs(Info->bmiHeader.biHeight);
    Surface view;
    if (!DibView(Info, Usage, d.get(), Bits, int(Lines), view)) return 0;
    bool bottomUp = view.bottomUp;
    view.bottomUp = false; // rows in memory order
    int w = int(std::min<DWORD>(Width, INT32_MAX)), h = int(std::min<DWORD>(Height, INT32_MAX));
    // Destination row j shows DIB scan ySrc + (h - 1 - j) (bottom-up) or ySrc + j.
    std::vector<uint32_t> row(size_t(std::max(w, 1)));
    auto tgt = d->Target();
    if (!tgt) return int(Lines);
    const Region& clip = d->Clip();
    // Only the rows and columns the clip can show.
    RECT box = clip.Box();
    int64_t j0 = std::max<int64_t>(0, int64_t(box.top) - d->SY(YDest)),
            j1 = std::min<int64_t>(h, int64_t(box.bottom) - d->SY(YDest));
    int64_t i0 = std::max<int64_t>(0, int64_t(box.left) - d->SX(XDest)),
            i1 = std::min<int64_t>(w, int64_t(box.right) - d->SX(XDest));
    // Each pixel is clipped, read and written on its own: about 15 ns.
    constexpr int64_t kDibPixelUnits = 16;
    if (!DrawWork(TRDLoadWork::DrawCall, 1) ||
        !DrawWork(TRDLoadWork::FillPixel,
                  std::max<int64_t>(0, j1 - j0) * std::max<int64_t>(0, i1 - i0) * kDibPixelUnits))
        return 0;
    for (int j = int(j0); j < j1; ++j) {
        int scan = bottomUp ? YSrc + (h - 1 - j) : YSrc + j;
        int mem = scan - int(StartScan);
        if (mem < 0 || mem >= int(Lines) || scan >= H) continue;
        int y = d->SY(YDest + j);
        for (int i = int(i0); i < i1; ++i) {
            int sx = XSrc + i;
            if (sx < 0 || sx >= view.width) continue;
            int x = d->SX(XDest + i);
            if (!clip.Contains(x, y)) continue;
            tgt->Set(x, y, view.Get(sx, mem));
        }
    }
    return int(Lines);
}

namespace {

// A transfer between two rectangles of sizes of their own; false for a missing
// context or source surface and for negative sizes.
bool ScaledTransfer(DC* d, int X, int Y, int Width, int Height, DC* s, int XSrc, int YSrc, int SrcWidth, int SrcHeight,
                    Transfer& t) {
    if (!d || !s || !s->Target() || Width < 0 || Height < 0 || SrcWidth < 0 || SrcHeight < 0) return false;
    t.dst = d;
    t.d = {d->SX(X), d->SY(Y), DC::Clamp(int64_t(d->SX(X)) + Width), DC::Clamp(int64_t(d->SY(Y)) + Height)};
    t.src = s->Target();
    t.s = {s->SX(XSrc), s->SY(YSrc), DC::Clamp(int64_t(s->SX(XSrc)) + SrcWidth),
           DC::Clamp(int64_t(s->SY(YSrc)) + SrcHeight)};
    return true;
}

} // namespace

BOOL TransparentBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth,
                    int SrcHeight, UINT Transparent) {
    auto d = GetDC(Dest);
    auto s = GetDC(Src);
    Transfer t;
    if (!ScaledTransfer(d.get(), X, Y, Width, Height, s.get(), XSrc, YSrc, SrcWidth, SrcHeight, t)) return false;
    if (!DrawWork(TRDLoadWork::DrawCall, 1)) return true;
    uint32_t key = s->Resolve(Transparent);
    Run(t, [&](const uint32_t* sv, uint32_t* p, int n, int, int) {
        for (int k = 0; k < n; ++k)
            if (!NoSource(sv[k], false) && sv[k] != key) p[k] = sv[k];
    });
    return true;
}

BOOL AlphaBlend(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth, int SrcHeight,
                BLENDFUNCTION Blend) {
    auto d = GetDC(Dest);
    auto s = GetDC(Src);
    Transfer t;
    if (!ScaledTransfer(d.get(), X, Y, Width, Height, s.get(), XSrc, YSrc, SrcWidth, SrcHeight, t)) return false;
    if (!DrawWork(TRDLoadWork::DrawCall, 1)) return true;
    bool perPixel = Blend.AlphaFormat == AC_SRC_ALPHA && t.src->bpp == 32;
    t.rawAlpha = perPixel;
    uint32_t ca = Blend.SourceConstantAlpha;
    Run(t, [&](const uint32_t* sv, uint32_t* p, int n, int, int) {
        for (int k = 0; k < n; ++k) {
            if (!perPixel && NoSource(sv[k], false)) continue;
            uint32_t sp = sv[k], dp = p[k];
            // Premultiplied source: d = s * ca + d * (1 - sa * ca).
            uint32_t sa = perPixel ? (sp >> 24) * ca / 255 : ca;
            uint32_t out = 0;
            for (int sh = 0; sh < 24; sh += 8) {
                uint32_t sc = (sp >> sh) & 0xFF, dcv = (dp >> sh) & 0xFF;
                uint32_t v = perPixel ? (sc * ca + dcv * (255 - sa)) / 255 : (sc * sa + dcv * (255 - sa)) / 255;
                out |= std::min<uint32_t>(v, 255) << sh;
            }
            p[k] = out;
        }
    });
    return true;
}

BOOL GradientFill(HDC hdc, const TRIVERTEX* V, ULONG NV, const void* Mesh, ULONG NM, ULONG Mode) {
    auto dc = GetDC(hdc);
    if (!dc || !V || !Mesh || Mode > GRADIENT_FILL_TRIANGLE) return false;
    if (!dc->Target() || !DrawWork(TRDLoadWork::DrawCall, 1)) return true;
    auto c8 = [](COLOR16 c) { return uint32_t(c >> 8); };
    auto mix = [&](const TRIVERTEX& a, const TRIVERTEX& b, double f) {
        auto ch = [&](COLOR16 x, COLOR16 y) { return uint32_t(c8(x) + (double(c8(y)) - c8(x)) * f + 0.5); };
        return (ch(a.Red, b.Red) << 16) | (ch(a.Green, b.Green) << 8) | ch(a.Blue, b.Blue);
    };
    Surface& s = *dc->Target();
    const Region& clip = dc->Clip();
    if (Mode != GRADIENT_FILL_TRIANGLE) {
        const GRADIENT_RECT* r = static_cast<const GRADIENT_RECT*>(Mesh);
        for (ULONG m = 0; m < NM; ++m) {
            if (r[m].UpperLeft >= NV || r[m].LowerRight >= NV) return false;
            TRIVERTEX a = V[r[m].UpperLeft], b = V[r[m].LowerRight];
            // Corners may come in either order; colours stay with their vertex.
            int l = std::min(a.x, b.x), rr = std::max(a.x, b.x), t = std::min(a.y, b.y), bo = std::max(a.y, b.y);
            bool horz = Mode == GRADIENT_FILL_RECT_H;
            if (horz ? a.x > b.x : a.y > b.y) std::swap(a, b);
            Region area = Region::FromRect(dc->SX(l), dc->SY(t), dc->SX(rr), dc->SY(bo)).Intersect(clip);
            if (!DrawWork(TRDLoadWork::FillPixel, Pixels(area) / kMixedPixelsPerUnit)) return true;
            int span = horz ? rr - l : bo - t;
            auto at = [&](int pos) { return mix(a, b, span > 0 ? double(pos) / span : 0); };
            // A row's colours worked out once and written whole: across, the
            // same for every row; down, one colour a row.
            std::vector<uint32_t> row;
            for (const Band& bd : area.Bands())
                for (const Interval& iv : bd.xs) {
                    const int n = iv.x1 - iv.x0;
                    row.resize(size_t(n));
                    if (horz)
                        for (int x = iv.x0; x < iv.x1; ++x) row[size_t(x - iv.x0)] = at(x - dc->SX(l));
                    for (int y = bd.y0; y < bd.y1; ++y) {
                        if (!horz) std::fill(row.begin(), row.end(), at(y - dc->SY(t)));
                        s.WriteRow(y, iv.x0, n, row.data());
                    }
                }
        }
        return true;
    }
    const GRADIENT_TRIANGLE* tri = static_cast<const GRADIENT_TRIANGLE*>(Mesh);
    for (ULONG m = 0; m < NM; ++m) {
        if (tri[m].Vertex1 >= NV || tri[m].Vertex2 >= NV || tri[m].Vertex3 >= NV) return false;
        const TRIVERTEX &a = V[tri[m].Vertex1], &b = V[tri[m].Vertex2], &c = V[tri[m].Vertex3];
        std::vector<PointF> poly{{double(dc->SX(a.x)), double(dc->SY(a.y))},
                                 {double(dc->SX(b.x)), double(dc->SY(b.y))},
                                 {double(dc->SX(c.x)), double(dc->SY(c.y))}};
        RECT win = clip.Box();
        Region area = PolygonRegion({poly}, ALTERNATE, &win).Intersect(clip);
        // Each pixel's weights and colour worked out on its own: about 15 ns.
        constexpr int64_t kTrianglePixelUnits = 16;
        if (!DrawWork(TRDLoadWork::FillPixel, Pixels(area) * kTrianglePixelUnits)) return true;
        double det =
            (poly[1].y - poly[2].y) * (poly[0].x - poly[2].x) + (poly[2].x - poly[1].x) * (poly[0].y - poly[2].y);
        if (det == 0) continue;
        for (const Band& bd : area.Bands())
            for (int y = bd.y0; y < bd.y1; ++y)
                for (const Interval& iv : bd.xs)
                    for (int x = iv.x0; x < iv.x1; ++x) {
                        double w1 =
                            ((poly[1].y - poly[2].y) * (x - poly[2].x) + (poly[2].x - poly[1].x) * (y - poly[2].y)) /
                            det;
                        double w2 =
                            ((poly[2].y - poly[0].y) * (x - poly[2].x) + (poly[0].x - poly[2].x) * (y - poly[2].y)) /
                            det;
                        double w3 = 1 - w1 - w2;
                        auto ch = [&](COLOR16 p, COLOR16 q, COLOR16 r) {
                            double v = c8(p) * w1 + c8(q) * w2 + c8(r) * w3;
                            return uint32_t(std::clamp(v + 0.5, 0.0, 255.0));
                        };
                        s.Set(x, y,
                              (ch(a.Red, b.Red, c.Red) << 16) | (ch(a.Green, b.Green, c.Green) << 8) |
                                  ch(a.Blue, b.Blue, c.Blue));
                    }
    }
    return true;
}

// ---- Icons -------------------------------------------------------------------

namespace {

THandleTable<IconObj>& Icons() {
    static THandleTable<IconObj> t(0x7);
    return t;
}

std::shared_ptr<IconObj> IconOf(HICON h) { return Icons().Get(reinterpret_cast<uintptr_t>(h)); }

// A 32-bit top-down copy of rows [y0, y0 + h) of a bitmap, with its X byte.
bool Copy32(const Surface& s, int y0, int h, Surface& out) {
    if (!out.Allocate(s.width, h, 32, false)) return false;
    for (int y = 0; y < h; ++y) {
        if (s.bpp == 32) {
            std::memcpy(out.RowPtr(y), s.RowPtr(y0 + y), size_t(s.width) * 4);
        } else {
            std::vector<uint32_t> row(size_t(s.width));
            s.ReadRow(y0 + y, 0, s.width, row.data());
            std::memcpy(out.RowPtr(y), row.data(), row.size() * 4);
        }
    }
    return true;
}

HBITMAP BitmapFrom(const Surface& s, bool keepAlpha) {
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = s.width;
    bi.bmiHeader.biHeight = -s.height;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!b) return nullptr;
    for (int y = 0; y < s.height; ++y) {
        auto* dst = static_cast<uint32_t*>(bits) + size_t(y) * size_t(s.width);
        std::memcpy(dst, s.RowPtr(y), size_t(s.width) * 4);
        if (!keepAlpha)
            for (int x = 0; x < s.width; ++x) dst[x] &= 0xFFFFFF;
    }
    return b;
}

} // namespace

HICON CreateIconIndirect(const ICONINFO* Info) {
    if (!Info || !Info->hbmMask) return nullptr;
    auto mask = GetAs<BitmapObj>(Info->hbmMask, Kind::Bitmap);
    if (!mask) return nullptr;
    auto icon = std::make_shared<IconObj>();
    icon->isIcon = Info->fIcon != 0;
    icon->hotspot = {LONG(Info->xHotspot), LONG(Info->yHotspot)};
    if (Info->hbmColor) {
        auto color = GetAs<BitmapObj>(Info->hbmColor, Kind::Bitmap);
        if (!color || !Copy32(color->surf, 0, color->surf.height, icon->color)) return nullptr;
        if (color->surf.bpp == 32)
            for (int y = 0; y < icon->color.height && !icon->hasAlpha; ++y)
                for (int x = 0; x < icon->color.width; ++x)
                    if (reinterpret_cast<const uint32_t*>(icon->color.RowPtr(y))[x] >> 24) {
                        icon->hasAlpha = true;
                        break;
                    }
        if (!icon->hasAlpha) {
            int h = std::min(mask->surf.height, icon->color.height);
            if (!Copy32(mask->surf, 0, h, icon->mask)) return nullptr;
        }
    } else {
        // A monochrome icon: the mask bitmap holds the AND mask over the image.
        int h = mask->surf.height / 2;
        if (h <= 0 || !Copy32(mask->surf, 0, h, icon->mask) || !Copy32(mask->surf, h, h, icon->color)) return nullptr;
    }
    return reinterpret_cast<HICON>(Icons().Add(icon));
}

HICON CopyIcon(HICON h) {
    auto i = IconOf(h);
    if (!i) return nullptr;
    auto c = std::make_shared<IconObj>();
    c->isIcon = i->isIcon;
    c->hotspot = i->hotspot;
    c->hasAlpha = i->hasAlpha;
    c->color = i->color;
    c->color.bits = c->color.storage.data();
    c->mask = i->mask;
    c->mask.bits = c->mask.storage.empty() ? nullptr : c->mask.storage.data();
    return reinterpret_cast<HICON>(Icons().Add(c));
}

BOOL DestroyIcon(HICON h) { return Icons().Remove(reinterpret_cast<uintptr_t>(h)) != nullptr; }

BOOL GetIconInfo(HICON h, ICONINFO* Info) {
    auto i = IconOf(h);
    if (!i || !Info) return false;
    Info->fIcon = i->isIcon;
    Info->xHotspot = DWORD(i->hotspot.x);
    Info->yHotspot = DWORD(i->hotspot.y);
    Info->hbmColor = BitmapFrom(i->color, i->hasAlpha);
    if (i->hasAlpha) {
        Surface m;
        m.Allocate(i->color.width, i->color.height, 32, false);
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) {
                uint32_t a = reinterpret_cast<const uint32_t*>(i->color.RowPtr(y))[x] >> 24;
                reinterpret_cast<uint32_t*>(m.RowPtr(y))[x] = a ? 0 : 0xFFFFFF;
            }
        Info->hbmMask = BitmapFrom(m, false);
    } else {
        Info->hbmMask = BitmapFrom(i->mask, false);
    }
    return true;
}

BOOL DrawIconEx(HDC hdc, int X, int Y, HICON h, int Width, int Height, UINT, HBRUSH FlickerFree, UINT Flags) {
    auto dc = GetDC(hdc);
    auto i = IconOf(h);
    if (!dc || !i) return false;
    if (!dc->Target() || !DrawWork(TRDLoadWork::DrawCall, 1)) return true;
    int w = Width > 0 ? Width : i->color.width, hh = Height > 0 ? Height : i->color.height;
    if (FlickerFree) {
        RECT r{X, Y, X + w, Y + hh};
        FillRect(hdc, &r, FlickerFree);
    }
    if (!Flags) Flags = DI_NORMAL;
    Transfer t;
    t.dst = dc.get();
    t.d = {dc->SX(X), dc->SY(Y), DC::Clamp(int64_t(dc->SX(X)) + w), DC::Clamp(int64_t(dc->SY(Y)) + hh)};
    t.src = &i->color;
    t.s = {0, 0, i->color.width, i->color.height};
    t.rawAlpha = true;
    const Surface* mask = i->mask.bits ? &i->mask : nullptr;
    AxisMap xm{w, 0, i->color.width, false, i->color.width};
    AxisMap ym{hh, 0, i->color.height, false, i->color.height};
    Run(t, [&](const uint32_t* sv, uint32_t* p, int n, int x0, int y) {
        for (int k = 0; k < n; ++k) {
            uint32_t sp = sv[k];
            if (i->hasAlpha) {
                uint32_t a = sp >> 24;
                if (!(Flags & DI_IMAGE)) continue;
                uint32_t out = 0;
                for (int sh = 0; sh < 24; sh += 8) {
                    uint32_t sc = (sp >> sh) & 0xFF, dcv = (p[k] >> sh) & 0xFF;
                    out |= ((sc * a + dcv * (255 - a)) / 255) << sh;
                }
                p[k] = out;
                continue;
            }
            bool transparent = false;
            if (mask) {
                int mx = xm(x0 + k - t.d.left), my = ym(y - t.d.top);
                transparent =
                    mx >= 0 && my >= 0 && (reinterpret_cast<const uint32_t*>(mask->RowPtr(my))[mx] & 0xFFFFFF);
            }
            uint32_t d = p[k] & 0xFFFFFF;
            if ((Flags & DI_MASK) && (Flags & DI_IMAGE)) {
                // AND with the mask, then XOR with the image: transparent pixels
                // with a non-black image invert the background.
                p[k] = transparent ? d ^ (sp & 0xFFFFFF) : sp & 0xFFFFFF;
            } else if (Flags & DI_IMAGE) {
                p[k] = sp & 0xFFFFFF;
            } else {
                p[k] = transparent ? d : 0;
            }
        }
    });
    return true;
}

BOOL DrawIcon(HDC hdc, int X, int Y, HICON h) { return DrawIconEx(hdc, X, Y, h, 0, 0, 0, nullptr, DI_NORMAL); }

} // namespace tess
