// GDI+ start-up, graphics, pens and shape drawing over cairo.

#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplusprivate.h"
#include "platform/sys/loadmeter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace tess {

namespace {

std::mutex gStartLock;
int gUsers = 0;
int gStartups = 0;
std::atomic<int> gFailAllocs{0};
std::atomic<bool> gDrawWhole{false};
uintptr_t gNextToken = 1;

// Surface pixels of the DC within the call's reach copied into a top-down
// ARGB32 shadow, or back.
void CopyShadow(GpGraphics* G, bool ToShadow) {
    DCSURFACE s;
    if (!GetDCSurface(G->Dc, &s)) return;
    cairo_surface_flush(G->Surface);
    auto* sh = cairo_image_surface_get_data(G->Surface);
    int shStride = cairo_image_surface_get_stride(G->Surface);
    int bpp = s.BitCount / 8;
    const RECT& r = G->ShadowReach;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, s.Height); ++y) {
        auto* row = static_cast<uint8_t*>(s.Bits) + size_t(s.BottomUp ? s.Height - 1 - y : y) * s.Stride;
        auto* srow = sh + size_t(y) * shStride;
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, s.Width); ++x) {
            uint8_t* d = row + x * bpp;
            uint8_t* p = srow + x * 4;
            if (ToShadow) {
                p[0] = d[0], p[1] = d[1], p[2] = d[2], p[3] = 255;
            } else {
                d[0] = p[0], d[1] = p[1], d[2] = p[2];
            }
        }
    }
    if (ToShadow) cairo_surface_mark_dirty(G->Surface);
}

bool AntiAliased(int Mode);

// Sets the pen on the context; gives what it set.
gdip::TStrokeStyle ApplyPen(cairo_t* Cr, GpPen* Pen) {
    gdip::TStrokeStyle style;
    double w = Pen->Width > 0 ? Pen->Width : 1.0;
    if (Pen->Width <= 0) {
        // A zero width is one device pixel whatever the transform.
        double dx = 1, dy = 0;
        cairo_device_to_user_distance(Cr, &dx, &dy);
        w = std::hypot(dx, dy);
    }
    cairo_set_line_width(Cr, w);
    static constexpr cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_JOIN_ROUND,
                                                   CAIRO_LINE_JOIN_MITER};
    cairo_set_line_join(Cr, kJoins[Pen->Join & 3]);
    int cap = Pen->StartCap == Pen->EndCap ? Pen->EndCap : LineCapFlat;
    style.Cap = cap == LineCapRound    ? CAIRO_LINE_CAP_ROUND
                : cap == LineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                       : CAIRO_LINE_CAP_BUTT;
    cairo_set_line_cap(Cr, style.Cap);
    std::vector<double> d = gdip::DashPattern(Pen);
    for (double& v : d) v *= w;
    cairo_set_dash(Cr, d.data(), int(d.size()), 0);
    gdip::SetColor(Cr, Pen->Color);
    style.Width = w;
    style.Join = kJoins[Pen->Join & 3];
    style.Dashes = std::move(d);
    return style;
}

// An arrow head at the end of the last segment of the current path.
void ArrowHead(cairo_t* Cr, GpPen* Pen, double X1, double Y1, double X2, double Y2) {
    double len = std::hypot(X2 - X1, Y2 - Y1);
    if (len <= 0) return;
    double w = std::max<double>(Pen->Width, 1.0);
    double ux = (X2 - X1) / len, uy = (Y2 - Y1) / len;
    double h = 2 * w, half = w;
    cairo_new_path(Cr);
    cairo_move_to(Cr, X2 + ux * h / 2, Y2 + uy * h / 2);
    cairo_line_to(Cr, X2 - ux * h / 2 - uy * half, Y2 - uy * h / 2 + ux * half);
    cairo_line_to(Cr, X2 - ux * h / 2 + uy * half, Y2 - uy * h / 2 - ux * half);
    cairo_close_path(Cr);
    cairo_set_dash(Cr, nullptr, 0, 0);
    cairo_fill(Cr);
}

// Strokes the current path with the pen, caps included; false, with nothing
// drawn, when the load's meter refuses it. A stroke dear enough to outlast a
// load's clock between two checkpoints is drawn in pieces, in a load or not:
// one call would stroke it slower still.
bool StrokeCurrent(cairo_t* Cr, GpGraphics* G, GpPen* Pen) {
    gdip::TStrokeStyle style = ApplyPen(Cr, Pen);
    style.Antialias = AntiAliased(G->Smoothing) ? CAIRO_ANTIALIAS_GOOD : CAIRO_ANTIALIAS_NONE;
    double ns = 0;
    if (!gdip::PayStroke(Cr, G, Pen, &ns)) return false;
    double lx = 0, ly = 0, px = 0, py = 0;
    if (Pen->EndCap == LineCapArrowAnchor) {
        cairo_path_t* p = cairo_copy_path_flat(Cr);
        for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
            auto t = p->data[i].header.type;
            if (t == CAIRO_PATH_MOVE_TO || t == CAIRO_PATH_LINE_TO) {
                px = lx, py = ly;
                lx = p->data[i + 1].point.x, ly = p->data[i + 1].point.y;
            }
        }
        cairo_path_destroy(p);
    }
    if (bool drawn = true; !gDrawWhole && gdip::StrokeThin(Cr, G, style, drawn)) {
        if (!drawn) return false;
    } else if (gdip::StrokeWorthPieces(ns) && !gDrawWhole) {
        if (!gdip::StrokeInPieces(Cr, G, style, ns)) return false;
    } else {
        cairo_stroke(Cr);
    }
    if (Pen->EndCap == LineCapArrowAnchor) ArrowHead(Cr, Pen, px, py, lx, ly);
    return true;
}

// Closed: the shape is closed, so an inset pen strokes its inside only.
GpStatus StrokeWith(GpGraphics* G, GpPen* Pen, const std::function<void(cairo_t*)>& Shape, bool Closed = false) {
    if (!G || !Pen) return InvalidParameter;
    cairo_t* cr = gdip::Begin(G, true);
    Shape(cr);
    if (Closed && Pen->Alignment == PenAlignmentInset && Pen->Width > 1) {
        // Twice as wide, clipped to the inside: the outline lies within the shape.
        GpPen inset = *Pen;
        inset.Width = Pen->Width * 2;
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip_preserve(cr);
        const bool drawn = StrokeCurrent(cr, G, &inset);
        gdip::End(G, cr);
        return drawn ? Ok : Aborted;
    }
    const bool drawn = StrokeCurrent(cr, G, Pen);
    gdip::End(G, cr);
    return drawn ? Ok : Aborted;
}

GpStatus FillWith(GpGraphics* G, GpBrush* Brush, int FillMode, const std::function<void(cairo_t*)>& Shape) {
    if (!G || !Brush) return InvalidParameter;
    cairo_t* cr = gdip::Begin(G, true);
    Shape(cr);
    const cairo_fill_rule_t rule = FillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
    cairo_set_fill_rule(cr, rule);
    double ns = 0;
    if (!gdip::PayFill(cr, G, Brush, &ns)) {
        gdip::End(G, cr);
        return Aborted;
    }
    bool drawn = true;
    if (Brush->Kind == BrushKind::PathGradient) {
        gdip::FillPathGradient(cr, Brush);
    } else {
        gdip::SetBrush(cr, Brush);
        // A fill dear enough to outlast a load's clock between two
        // checkpoints is drawn in bands of rows.
        if (gdip::FillWorthBands(ns) && !gDrawWhole)
            drawn = gdip::FillInBands(cr, G, ns, rule,
                                      AntiAliased(G->Smoothing) ? CAIRO_ANTIALIAS_GOOD : CAIRO_ANTIALIAS_NONE);
        else cairo_fill(cr);
    }
    gdip::End(G, cr);
    return drawn ? Ok : Aborted;
}

void EllipsePath(cairo_t* Cr, double X, double Y, double W, double H) {
    cairo_new_sub_path(Cr);
    cairo_save(Cr);
    cairo_translate(Cr, X + W / 2, Y + H / 2);
    cairo_scale(Cr, W / 2 ? W / 2 : 1e-9, H / 2 ? H / 2 : 1e-9);
    cairo_arc(Cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(Cr);
    cairo_close_path(Cr);
}

void ArcPath(cairo_t* Cr, double X, double Y, double W, double H, double Start, double Sweep, bool Pie) {
    double a1 = Start * M_PI / 180, a2 = (Start + Sweep) * M_PI / 180;
    cairo_save(Cr);
    cairo_translate(Cr, X + W / 2, Y + H / 2);
    cairo_scale(Cr, W / 2 ? W / 2 : 1e-9, H / 2 ? H / 2 : 1e-9);
    if (Pie) cairo_move_to(Cr, 0, 0);
    if (Sweep >= 0) cairo_arc(Cr, 0, 0, 1, a1, a2);
    else cairo_arc_negative(Cr, 0, 0, 1, a1, a2);
    cairo_restore(Cr);
    if (Pie) cairo_close_path(Cr);
}

template <typename P>
void PolyPath(cairo_t* Cr, const P* Points, int Count, bool Close) {
    for (int i = 0; i < Count; ++i) {
        if (i == 0) cairo_move_to(Cr, Points[i].X, Points[i].Y);
        else cairo_line_to(Cr, Points[i].X, Points[i].Y);
    }
    if (Close) cairo_close_path(Cr);
}

bool AntiAliased(int Mode) {
    return Mode == SmoothingModeHighQuality || Mode == SmoothingModeAntiAlias || Mode == SmoothingModeAntiAlias8x8;
}

} // namespace

namespace gdip {

bool Started() {
    std::lock_guard lock(gStartLock);
    return gUsers > 0;
}

std::string Utf8(const wchar_t* Text, int Length) { return WideToUtf8(Text, Length); }

std::vector<double> DashPattern(const GpPen* Pen) {
    static const std::vector<double> kDashes[] = {{}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
    if (Pen->Dash == DashStyleCustom) return std::vector<double>(Pen->DashArray.begin(), Pen->DashArray.end());
    if (Pen->Dash > 0 && Pen->Dash < 5) return kDashes[Pen->Dash];
    return {};
}

void SetColor(cairo_t* Cr, ARGB C) {
    cairo_set_source_rgba(Cr, ((C >> 16) & 255) / 255.0, ((C >> 8) & 255) / 255.0, (C & 255) / 255.0,
                          (C >> 24) / 255.0);
}

cairo_t* Begin(GpGraphics* G, bool Shift, const RECT* Reach) {
    if (!G->Direct) {
        RECT& r = G->ShadowReach;
        r = RECT{0, 0, G->Width, G->Height};
        if (Reach) {
            r.left = std::clamp<LONG>(Reach->left, 0, G->Width),
            r.right = std::clamp<LONG>(Reach->right, r.left, G->Width);
            r.top = std::clamp<LONG>(Reach->top, 0, G->Height),
            r.bottom = std::clamp<LONG>(Reach->bottom, r.top, G->Height);
        }
        // The shadow copied in and out: a refusal here stops the call at its own charge.
        RDLoadWorkAllowed(TRDLoadWork::CopyPixel, 2 * int64_t(r.right - r.left) * (r.bottom - r.top));
        CopyShadow(G, true);
    }
    cairo_t* cr = cairo_create(G->Surface);
    if (!G->DcClipAll) {
        for (const RECT& r : G->DcClip) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
    }
    cairo_translate(cr, G->Origin.x, G->Origin.y);
    cairo_transform(cr, &G->World);
    if (G->Clip && !G->Clip->Infinite && G->Clip->Path) {
        AddPath(cr, *G->Clip->Path);
        cairo_set_fill_rule(cr, G->Clip->Path->FillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                                           : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr);
    }
    bool aa = AntiAliased(G->Smoothing);
    cairo_set_antialias(cr, aa ? CAIRO_ANTIALIAS_GOOD : CAIRO_ANTIALIAS_NONE);
    if (G->Compositing == CompositingModeSourceCopy) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Pixel centres lie on integer coordinates unless the half offset is asked for.
    bool half = G->PixelOffset == PixelOffsetModeHalf || G->PixelOffset == PixelOffsetModeHighQuality;
    if (Shift && !half) {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        m.x0 += 0.5, m.y0 += 0.5;
        cairo_set_matrix(cr, &m);
    }
    return cr;
}

void End(GpGraphics* G, cairo_t* Cr) {
    cairo_destroy(Cr);
    cairo_surface_flush(G->Surface);
    if (!G->Direct) CopyShadow(G, false);
}

void AddPath(cairo_t* Cr, const GpPath& Path) {
    const auto& p = Path.Points;
    for (size_t i = 0; i < p.size(); ++i) {
        uint8_t t = p[i].Type & 0x7F;
        if (t == 0) {
            cairo_move_to(Cr, p[i].X, p[i].Y);
        } else if (t == 3 && i + 2 < p.size()) {
            cairo_curve_to(Cr, p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
            i += 2;
        } else {
            cairo_line_to(Cr, p[i].X, p[i].Y);
        }
        if (p[i].Type & 0x80) cairo_close_path(Cr);
    }
}

} // namespace gdip

// ---- Start-up and memory ---------------------------------------------------

GpStatus GdiplusStartup(uintptr_t* Token, const GdiplusStartupInput* Input, GdiplusStartupOutput* Output) {
    if (!Token || !Input) return InvalidParameter;
    if (Input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
    std::lock_guard lock(gStartLock);
    ++gUsers;
    ++gStartups;
    *Token = gNextToken++;
    if (Output) *Output = GdiplusStartupOutput{};
    return Ok;
}

void GdiplusShutdown(uintptr_t Token) {
    std::lock_guard lock(gStartLock);
    if (Token && gUsers > 0) --gUsers;
}

void* GdipAlloc(size_t Size) {
    if (!gdip::Started()) return nullptr;
    int f = gFailAllocs.load();
    while (f > 0)
        if (gFailAllocs.compare_exchange_weak(f, f - 1)) return nullptr;
    return std::malloc(Size ? Size : 1);
}

void GdipFree(void* Ptr) { std::free(Ptr); }

int GdipDebugStartupCount() {
    std::lock_guard lock(gStartLock);
    return gStartups;
}

void GdipDebugFailAllocations(int Count) { gFailAllocs = Count; }

void GdipDebugDrawWhole(bool Whole) { gDrawWhole = Whole; }

// ---- Graphics --------------------------------------------------------------

namespace {

// Shadow memory a thread's graphics gave back, for its next ones: a picture
// tiled over a label makes a graphics for each tile, and each would otherwise
// ask the allocator for the whole surface. A few blocks are kept, none larger
// than a window's.
struct TShadowPool {
    static constexpr size_t kMostKept = 2, kLargestKept = size_t(8) << 20;
    std::vector<std::pair<std::unique_ptr<uint8_t[]>, size_t>> Kept;
    std::unique_ptr<uint8_t[]> Take(size_t Bytes) {
        for (auto& k : Kept)
            if (k.second == Bytes) {
                std::unique_ptr<uint8_t[]> block = std::move(k.first);
                k = std::move(Kept.back());
                Kept.pop_back();
                return block;
            }
        return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[Bytes]);
    }
    void Give(std::unique_ptr<uint8_t[]> Block, size_t Bytes) {
        if (!Block || Bytes > kLargestKept) return;
        if (Kept.size() == kMostKept) Kept.erase(Kept.begin());
        Kept.emplace_back(std::move(Block), Bytes);
    }
};
thread_local TShadowPool ShadowPool;

} // namespace

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** Graphics) {
    if (!Graphics) return InvalidParameter;
    *Graphics = nullptr;
    DCSURFACE s;
    if (!hdc || !GetDCSurface(hdc, &s) || !s.Bits || s.Width <= 0 || s.Height <= 0) return OutOfMemory;
    if (s.BitCount != 24 && s.BitCount != 32) return OutOfMemory;
    if (s.Width > GdipMaxSurfaceSide || s.Height > GdipMaxSurfaceSide) return ValueOverflow;
    auto g = std::make_unique<GpGraphics>();
    g->Dc = hdc;
    g->Origin = s.Origin;
    g->Width = s.Width, g->Height = s.Height;
    cairo_matrix_init_identity(&g->World);
    g->Direct = s.BitCount == 32;
    if (g->Direct) {
        // Bottom-up rows: start at the top row and step backwards through memory.
        auto* bits = static_cast<unsigned char*>(s.Bits);
        if (s.BottomUp) bits += size_t(s.Height - 1) * size_t(s.Stride);
        g->Surface = cairo_image_surface_create_for_data(bits, CAIRO_FORMAT_RGB24, s.Width, s.Height,
                                                         s.BottomUp ? -s.Stride : s.Stride);
        if (cairo_surface_status(g->Surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(g->Surface);
            g->Direct = false;
        }
    }
    if (!g->Direct) {
        // Left uncleared: a small picture drawn on a large surface costs its own size.
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, s.Width);
        g->ShadowBytes = size_t(stride) * size_t(s.Height);
        g->ShadowBits = ShadowPool.Take(g->ShadowBytes);
        if (!g->ShadowBits) return OutOfMemory;
        g->Surface =
            cairo_image_surface_create_for_data(g->ShadowBits.get(), CAIRO_FORMAT_RGB24, s.Width, s.Height, stride);
    }
    if (cairo_surface_status(g->Surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(g->Surface);
        return OutOfMemory;
    }
    // The DC's clip as it is now; later changes to it are not followed.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    int kind = GetDCDrawableRgn(hdc, rgn);
    RECT box{};
    GetRgnBox(rgn, &box);
    if (kind == NULLREGION) {
        g->DcClipAll = false;
    } else if (!(kind == SIMPLEREGION && box.left <= 0 && box.top <= 0 && box.right >= s.Width &&
                 box.bottom >= s.Height)) {
        g->DcClipAll = false;
        int n = GetRegionRects(rgn, nullptr, 0);
        g->DcClip.resize(size_t(std::max(n, 0)));
        if (n > 0) GetRegionRects(rgn, g->DcClip.data(), n);
    }
    DeleteObject(rgn);
    *Graphics = g.release();
    return Ok;
}

GpStatus GdipGetImageGraphicsContext(GpImage* Image, GpGraphics** Graphics) {
    if (!Image || !Graphics || !Image->Surface) return InvalidParameter;
    auto g = std::make_unique<GpGraphics>();
    g->Image = Image;
    g->Width = Image->Width, g->Height = Image->Height;
    g->Surface = cairo_surface_reference(Image->Surface);
    cairo_matrix_init_identity(&g->World);
    *Graphics = g.release();
    return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* G) {
    if (!G) return InvalidParameter;
    if (G->LentDc && G->Image) DeleteDC(G->LentDc);
    cairo_surface_destroy(G->Surface);
    ShadowPool.Give(std::move(G->ShadowBits), G->ShadowBytes);
    delete G;
    return Ok;
}

GpStatus GdipGraphicsClear(GpGraphics* G, ARGB Color) {
    if (!G) return InvalidParameter;
    cairo_t* cr = gdip::Begin(G, false);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const bool paid = gdip::PayArea(cr, G, x1, y1, x2 - x1, y2 - y1, gdip::ImagePixelNs(false));
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    gdip::SetColor(cr, Color);
    if (paid) cairo_paint(cr);
    gdip::End(G, cr);
    return paid ? Ok : Aborted;
}

#define TESS_GDIP_MODE(Name, Field, Low, High)                                                                         \
    GpStatus GdipSet##Name(GpGraphics* G, int Mode) {                                                                  \
        if (!G || Mode < Low || Mode > High) return InvalidParameter;                                                  \
        G->Field = Mode;                                                                                               \
        return Ok;                                                                                                     \
    }                                                                                                                  \
    GpStatus GdipGet##Name(GpGraphics* G, int* Mode) {                                                                 \
        if (!G || !Mode) return InvalidParameter;                                                                      \
        *Mode = G->Field;                                                                                              \
        return Ok;                                                                                                     \
    }
TESS_GDIP_MODE(SmoothingMode, Smoothing, 0, 5)
TESS_GDIP_MODE(TextRenderingHint, TextHint, 0, 5)
TESS_GDIP_MODE(CompositingMode, Compositing, 0, 1)
TESS_GDIP_MODE(InterpolationMode, Interpolation, 0, 7)
TESS_GDIP_MODE(PixelOffsetMode, PixelOffset, 0, 4)
#undef TESS_GDIP_MODE

namespace {
GpStatus Transform(GpGraphics* G, const cairo_matrix_t& M, int Order) {
    if (!G) return InvalidParameter;
    cairo_matrix_t r;
    // Prepend (order 0): the new operation applies first.
    if (Order == 0) cairo_matrix_multiply(&r, &M, &G->World);
    else cairo_matrix_multiply(&r, &G->World, &M);
    G->World = r;
    return Ok;
}
} // namespace

GpStatus GdipTranslateWorldTransform(GpGraphics* G, REAL DX, REAL DY, int Order) {
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, DX, DY);
    return Transform(G, m, Order);
}
GpStatus GdipScaleWorldTransform(GpGraphics* G, REAL SX, REAL SY, int Order) {
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, SX, SY);
    return Transform(G, m, Order);
}
GpStatus GdipRotateWorldTransform(GpGraphics* G, REAL Angle, int Order) {
    cairo_matrix_t m;
    cairo_matrix_init_rotate(&m, Angle * M_PI / 180);
    return Transform(G, m, Order);
}
GpStatus GdipResetWorldTransform(GpGraphics* G) {
    if (!G) return InvalidParameter;
    cairo_matrix_init_identity(&G->World);
    return Ok;
}

GpStatus GdipSetClipRegion(GpGraphics* G, GpRegion* Region, int CombineMode) {
    if (!G || !Region) return InvalidParameter;
    if (CombineMode != CombineModeReplace) return NotImplemented;
    auto r = std::make_unique<GpRegion>();
    r->Infinite = Region->Infinite;
    if (Region->Path) r->Path = std::make_unique<GpPath>(*Region->Path);
    G->Clip = std::move(r);
    return Ok;
}

GpStatus GdipSetClipRect(GpGraphics* G, REAL X, REAL Y, REAL Width, REAL Height, int CombineMode) {
    if (!G) return InvalidParameter;
    GpRegion r;
    r.Path = std::make_unique<GpPath>();
    GdipAddPathRectangle(r.Path.get(), X, Y, Width, Height);
    return GdipSetClipRegion(G, &r, CombineMode);
}

GpStatus GdipResetClip(GpGraphics* G) {
    if (!G) return InvalidParameter;
    G->Clip.reset();
    return Ok;
}

GpStatus GdipGetDC(GpGraphics* G, HDC* hdc) {
    if (!G || !hdc) return InvalidParameter;
    if (G->LentDc) return ObjectBusy;
    cairo_surface_flush(G->Surface);
    if (G->Dc) {
        G->LentDc = G->Dc;
    } else {
        G->LentDc = CreateDCForBits(cairo_image_surface_get_data(G->Surface), G->Image->Width, G->Image->Height,
                                    cairo_image_surface_get_stride(G->Surface));
        if (!G->LentDc) return OutOfMemory;
    }
    *hdc = G->LentDc;
    return Ok;
}

GpStatus GdipReleaseDC(GpGraphics* G, HDC hdc) {
    if (!G || !hdc || hdc != G->LentDc) return InvalidParameter;
    if (G->Image) DeleteDC(G->LentDc);
    cairo_surface_mark_dirty(G->Surface);
    G->LentDc = nullptr;
    return Ok;
}

// ---- Shapes ----------------------------------------------------------------

GpStatus GdipDrawLine(GpGraphics* G, GpPen* Pen, REAL X1, REAL Y1, REAL X2, REAL Y2) {
    return StrokeWith(G, Pen, [&](cairo_t* cr) {
        cairo_move_to(cr, X1, Y1);
        cairo_line_to(cr, X2, Y2);
    });
}
GpStatus GdipDrawLineI(GpGraphics* G, GpPen* Pen, int X1, int Y1, int X2, int Y2) {
    return GdipDrawLine(G, Pen, REAL(X1), REAL(Y1), REAL(X2), REAL(Y2));
}
GpStatus GdipDrawLines(GpGraphics* G, GpPen* Pen, const GpPointF* Points, int Count) {
    if (!Points || Count < 2) return InvalidParameter;
    return StrokeWith(G, Pen, [&](cairo_t* cr) { PolyPath(cr, Points, Count, false); });
}
GpStatus GdipDrawLinesI(GpGraphics* G, GpPen* Pen, const GpPoint* Points, int Count) {
    if (!Points || Count < 2) return InvalidParameter;
    return StrokeWith(G, Pen, [&](cairo_t* cr) { PolyPath(cr, Points, Count, false); });
}
GpStatus GdipDrawRectangle(GpGraphics* G, GpPen* Pen, REAL X, REAL Y, REAL Width, REAL Height) {
    return StrokeWith(
        G, Pen, [&](cairo_t* cr) { cairo_rectangle(cr, X, Y, Width, Height); }, true);
}
GpStatus GdipDrawRectangleI(GpGraphics* G, GpPen* Pen, int X, int Y, int Width, int Height) {
    return GdipDrawRectangle(G, Pen, REAL(X), REAL(Y), REAL(Width), REAL(Height));
}
GpStatus GdipFillRectangle(GpGraphics* G, GpBrush* Brush, REAL X, REAL Y, REAL Width, REAL Height) {
    if (G && !AntiAliased(G->Smoothing)) {
        // Hard-edged fills cover whole pixels from X to X + Width, as GDI+ does.
        bool half = G->PixelOffset == PixelOffsetModeHalf || G->PixelOffset == PixelOffsetModeHighQuality;
        if (!half) {
            return FillWith(G, Brush, FillModeAlternate,
                            [&](cairo_t* cr) { cairo_rectangle(cr, X - 0.5, Y - 0.5, Width, Height); });
        }
    }
    return FillWith(G, Brush, FillModeAlternate, [&](cairo_t* cr) { cairo_rectangle(cr, X, Y, Width, Height); });
}
GpStatus GdipFillRectangleI(GpGraphics* G, GpBrush* Brush, int X, int Y, int Width, int Height) {
    return GdipFillRectangle(G, Brush, REAL(X), REAL(Y), REAL(Width), REAL(Height));
}
GpStatus GdipDrawEllipse(GpGraphics* G, GpPen* Pen, REAL X, REAL Y, REAL Width, REAL Height) {
    return StrokeWith(
        G, Pen, [&](cairo_t* cr) { EllipsePath(cr, X, Y, Width, Height); }, true);
}
GpStatus GdipFillEllipse(GpGraphics* G, GpBrush* Brush, REAL X, REAL Y, REAL Width, REAL Height) {
    return FillWith(G, Brush, FillModeAlternate, [&](cairo_t* cr) { EllipsePath(cr, X, Y, Width, Height); });
}
GpStatus GdipDrawArc(GpGraphics* G, GpPen* Pen, REAL X, REAL Y, REAL Width, REAL Height, REAL Start, REAL Sweep) {
    return StrokeWith(G, Pen, [&](cairo_t* cr) { ArcPath(cr, X, Y, Width, Height, Start, Sweep, false); });
}
GpStatus GdipDrawPie(GpGraphics* G, GpPen* Pen, REAL X, REAL Y, REAL Width, REAL Height, REAL Start, REAL Sweep) {
    return StrokeWith(G, Pen, [&](cairo_t* cr) { ArcPath(cr, X, Y, Width, Height, Start, Sweep, true); });
}
GpStatus GdipFillPie(GpGraphics* G, GpBrush* Brush, REAL X, REAL Y, REAL Width, REAL Height, REAL Start, REAL Sweep) {
    return FillWith(G, Brush, FillModeAlternate,
                    [&](cairo_t* cr) { ArcPath(cr, X, Y, Width, Height, Start, Sweep, true); });
}
GpStatus GdipDrawBezier(GpGraphics* G, GpPen* Pen, REAL X1, REAL Y1, REAL X2, REAL Y2, REAL X3, REAL Y3, REAL X4,
                        REAL Y4) {
    return StrokeWith(G, Pen, [&](cairo_t* cr) {
        cairo_move_to(cr, X1, Y1);
        cairo_curve_to(cr, X2, Y2, X3, Y3, X4, Y4);
    });
}
GpStatus GdipDrawPolygon(GpGraphics* G, GpPen* Pen, const GpPointF* Points, int Count) {
    if (!Points || Count < 2) return InvalidParameter;
    return StrokeWith(
        G, Pen, [&](cairo_t* cr) { PolyPath(cr, Points, Count, true); }, true);
}
GpStatus GdipDrawPolygonI(GpGraphics* G, GpPen* Pen, const GpPoint* Points, int Count) {
    if (!Points || Count < 2) return InvalidParameter;
    return StrokeWith(
        G, Pen, [&](cairo_t* cr) { PolyPath(cr, Points, Count, true); }, true);
}
GpStatus GdipFillPolygon(GpGraphics* G, GpBrush* Brush, const GpPointF* Points, int Count, int FillMode) {
    if (!Points || Count < 2) return InvalidParameter;
    return FillWith(G, Brush, FillMode, [&](cairo_t* cr) { PolyPath(cr, Points, Count, true); });
}
GpStatus GdipFillPolygonI(GpGraphics* G, GpBrush* Brush, const GpPoint* Points, int Count, int FillMode) {
    if (!Points || Count < 2) return InvalidParameter;
    return FillWith(G, Brush, FillMode, [&](cairo_t* cr) { PolyPath(cr, Points, Count, true); });
}
GpStatus GdipDrawPath(GpGraphics* G, GpPen* Pen, GpPath* Path) {
    if (!Path) return InvalidParameter;
    bool closed = !Path->Points.empty() && (Path->Points.back().Type & 0x80);
    return StrokeWith(
        G, Pen, [&](cairo_t* cr) { gdip::AddPath(cr, *Path); }, closed);
}
GpStatus GdipFillPath(GpGraphics* G, GpBrush* Brush, GpPath* Path) {
    if (!Path) return InvalidParameter;
    return FillWith(G, Brush, Path->FillMode, [&](cairo_t* cr) { gdip::AddPath(cr, *Path); });
}
GpStatus GdipFillRegion(GpGraphics* G, GpBrush* Brush, GpRegion* Region) {
    if (!Region) return InvalidParameter;
    if (Region->Infinite || !Region->Path)
        return FillWith(G, Brush, FillModeAlternate, [&](cairo_t* cr) { cairo_rectangle(cr, -1e6, -1e6, 2e6, 2e6); });
    return GdipFillPath(G, Brush, Region->Path.get());
}

// ---- Pens ------------------------------------------------------------------

GpStatus GdipCreatePen1(ARGB Color, REAL Width, int Unit, GpPen** Pen) {
    if (!Pen) return InvalidParameter;
    *Pen = nullptr;
    if (Unit < UnitWorld || Unit > UnitMillimeter || Unit == UnitDisplay || !(Width >= 0)) return InvalidParameter;
    auto* p = new GpPen;
    p->Color = Color;
    p->Width = Width;
    *Pen = p;
    return Ok;
}
GpStatus GdipDeletePen(GpPen* Pen) {
    if (!Pen) return InvalidParameter;
    delete Pen;
    return Ok;
}
GpStatus GdipSetPenWidth(GpPen* Pen, REAL Width) {
    if (!Pen || !(Width >= 0)) return InvalidParameter;
    Pen->Width = Width;
    return Ok;
}
GpStatus GdipGetPenWidth(GpPen* Pen, REAL* Width) {
    if (!Pen || !Width) return InvalidParameter;
    *Width = Pen->Width;
    return Ok;
}
GpStatus GdipSetPenColor(GpPen* Pen, ARGB Color) {
    if (!Pen) return InvalidParameter;
    Pen->Color = Color;
    return Ok;
}
GpStatus GdipGetPenColor(GpPen* Pen, ARGB* Color) {
    if (!Pen || !Color) return InvalidParameter;
    *Color = Pen->Color;
    return Ok;
}
GpStatus GdipSetPenDashStyle(GpPen* Pen, int Style) {
    if (!Pen || Style < DashStyleSolid || Style > DashStyleCustom) return InvalidParameter;
    Pen->Dash = Style;
    return Ok;
}
GpStatus GdipGetPenDashStyle(GpPen* Pen, int* Style) {
    if (!Pen || !Style) return InvalidParameter;
    *Style = Pen->Dash;
    return Ok;
}
GpStatus GdipSetPenDashArray(GpPen* Pen, const REAL* Dashes, int Count) {
    if (!Pen || !Dashes || Count <= 0) return InvalidParameter;
    for (int i = 0; i < Count; ++i)
        if (!(Dashes[i] > 0)) return InvalidParameter;
    Pen->DashArray.assign(Dashes, Dashes + Count);
    Pen->Dash = DashStyleCustom;
    return Ok;
}
GpStatus GdipSetPenStartCap(GpPen* Pen, int Cap) {
    if (!Pen) return InvalidParameter;
    Pen->StartCap = Cap;
    return Ok;
}
GpStatus GdipSetPenEndCap(GpPen* Pen, int Cap) {
    if (!Pen) return InvalidParameter;
    Pen->EndCap = Cap;
    return Ok;
}
GpStatus GdipSetPenLineJoin(GpPen* Pen, int Join) {
    if (!Pen || Join < 0 || Join > 3) return InvalidParameter;
    Pen->Join = Join;
    return Ok;
}
GpStatus GdipGetPenLineJoin(GpPen* Pen, int* Join) {
    if (!Pen || !Join) return InvalidParameter;
    *Join = Pen->Join;
    return Ok;
}
GpStatus GdipSetPenMode(GpPen* Pen, int Alignment) {
    if (!Pen || Alignment < 0 || Alignment > 1) return InvalidParameter;
    Pen->Alignment = Alignment;
    return Ok;
}
GpStatus GdipGetPenMode(GpPen* Pen, int* Alignment) {
    if (!Pen || !Alignment) return InvalidParameter;
    *Alignment = Pen->Alignment;
    return Ok;
}

} // namespace tess
