// GDI+ brushes and paths: colour sources for cairo and our own path records.

#include "platform/gdiplus/gdiplusprivate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace tess {

namespace {

// 8 x 8 hatch patterns, one byte a row, bit 7 the leftmost pixel.
constexpr std::array<std::array<uint8_t, 8>, HatchStyleTotal> kHatches = {{
    {0xFF, 0, 0, 0, 0, 0, 0, 0},                      // horizontal
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
    {0x80, 0, 0, 0, 0x08, 0, 0, 0},                   // 5 %
    {0x80, 0, 0x08, 0, 0x80, 0, 0x08, 0},             // 10 %
    {0x88, 0, 0x22, 0, 0x88, 0, 0x22, 0},             // 20 %
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}, // 25 %
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11}, // 30 %
    {0xAA, 0x55, 0xAA, 0x51, 0xAA, 0x55, 0xAA, 0x15}, // 40 %
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, // 50 %
    {0xEE, 0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55}, // 60 %
    {0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB}, // 70 %
    {0xEE, 0xFF, 0xBB, 0xFF, 0xEE, 0xFF, 0xBB, 0xFF}, // 75 %
    {0xF7, 0xFF, 0x7F, 0xFF, 0xF7, 0xFF, 0x7F, 0xFF}, // 80 %
    {0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF}, // 90 %
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11}, // light downward diagonal
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}, // light upward diagonal
    {0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99}, // dark downward diagonal
    {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99}, // dark upward diagonal
    {0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83}, // wide downward diagonal
    {0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1}, // wide upward diagonal
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}, // light vertical
    {0xFF, 0, 0, 0, 0xFF, 0, 0, 0},                   // light horizontal
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, // narrow vertical
    {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0},             // narrow horizontal
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, // dark vertical
    {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0},             // dark horizontal
    {0, 0, 0x88, 0x44, 0, 0, 0x22, 0x11},             // dashed downward diagonal
    {0, 0, 0x11, 0x22, 0, 0, 0x44, 0x88},             // dashed upward diagonal
    {0xF0, 0, 0, 0, 0x0F, 0, 0, 0},                   // dashed horizontal
    {0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08}, // dashed vertical
    {0x80, 0x08, 0x40, 0x02, 0x10, 0x01, 0x20, 0x04}, // small confetti
    {0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D}, // large confetti
    {0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18}, // zig-zag
    {0, 0x18, 0xA4, 0x03, 0, 0x18, 0xA4, 0x03},       // wave
    {0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81}, // diagonal brick
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08}, // horizontal brick
    {0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51}, // weave
    {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0}, // plaid
    {0, 0x20, 0x10, 0x20, 0, 0x04, 0x08, 0x04},       // divot
    {0xAA, 0, 0x80, 0, 0x80, 0, 0x80, 0},             // dotted grid
    {0x80, 0, 0x22, 0, 0x08, 0, 0x22, 0},             // dotted diamond
    {0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01}, // shingle
    {0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99}, // trellis
    {0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8}, // sphere
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}, // small grid
    {0x99, 0x66, 0x66, 0x99, 0x99, 0x66, 0x66, 0x99}, // small checker board
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}, // large checker board
    {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01}, // outlined diamond
    {0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0},    // solid diamond
}};

void AddStop(cairo_pattern_t* P, double At, ARGB C) {
    cairo_pattern_add_color_stop_rgba(P, At, ((C >> 16) & 255) / 255.0, ((C >> 8) & 255) / 255.0, (C & 255) / 255.0,
                                      (C >> 24) / 255.0);
}

ARGB Mix(ARGB A, ARGB B, double T, bool Gamma) {
    ARGB out = 0;
    for (int s = 0; s < 32; s += 8) {
        double a = (A >> s) & 255, b = (B >> s) & 255, v;
        if (Gamma && s != 24)
            v = 255 * std::pow(std::pow(a / 255, 2.2) * (1 - T) + std::pow(b / 255, 2.2) * T, 1 / 2.2);
        else v = a * (1 - T) + b * T;
        out |= ARGB(std::clamp(std::lround(v), 0L, 255L)) << s;
    }
    return out;
}

// The colour stops of a linear gradient: preset colours, a blend of the two
// end colours, or the two ends; gamma adds stops between them.
std::vector<std::pair<REAL, ARGB>> LinearStops(const GpBrush& B) {
    std::vector<std::pair<REAL, ARGB>> base;
    if (!B.Stops.empty()) {
        base = B.Stops;
    } else if (!B.Blend.empty()) {
        for (auto [pos, f] : B.Blend) base.push_back({pos, Mix(B.Color1, B.Color2, f, false)});
    } else {
        base = {{0.f, B.Color1}, {1.f, B.Color2}};
    }
    if (!B.Gamma) return base;
    std::vector<std::pair<REAL, ARGB>> out;
    for (size_t i = 0; i + 1 < base.size(); ++i)
        for (int k = 0; k < 8; ++k) {
            double t = k / 8.0;
            out.push_back({REAL(base[i].first + (base[i + 1].first - base[i].first) * t),
                           Mix(base[i].second, base[i + 1].second, t, true)});
        }
    out.push_back(base.back());
    return out;
}

// The rings of a path gradient from the boundary (0) to the centre (1), each
// with its colours.
class TGradientRings {
public:
    explicit TGradientRings(const GpBrush& B) : B(B), N(B.Outline.size()) {
        if (!B.Preset.empty()) R = B.Preset;
        else R = {{0.f, 0}, {1.f, B.CentreColor}};
    }
    size_t Count() const { return R.size(); }
    size_t Points() const { return N; }
    REAL At(size_t Ring) const { return R[Ring].first; }
    ARGB Colour(size_t Ring, size_t I) const {
        if (!B.Preset.empty()) return R[Ring].second;
        if (Ring == R.size() - 1) return B.CentreColor;
        if (B.Surround.empty()) return 0xFFFFFFFF;
        // Surround colours belong to the path's points; curves were flattened into more.
        size_t src = B.PointCount > 0 ? I * size_t(B.PointCount) / N : I;
        return B.Surround[std::min(src, B.Surround.size() - 1)];
    }
    GpPointF Point(REAL T, size_t I) const {
        const GpPointF& q = B.Outline[I % N];
        return GpPointF{q.X + (B.Centre.X - q.X) * T, q.Y + (B.Centre.Y - q.Y) * T};
    }
    // The first ring from which every ring to the centre has one colour at
    // every point; Count() when there is none.
    size_t FlatCore(ARGB& Colour) const {
        size_t core = R.size();
        for (size_t r = R.size(); r-- > 0;) {
            ARGB c = this->Colour(r, 0);
            for (size_t i = 1; i < N; ++i)
                if (this->Colour(r, i) != c) return core;
            if (core < R.size() && c != Colour) return core;
            Colour = c;
            core = r;
        }
        return core;
    }

private:
    const GpBrush& B;
    size_t N;
    std::vector<std::pair<REAL, ARGB>> R;
};

void CornerColour(cairo_pattern_t* P, int K, ARGB C) {
    cairo_mesh_pattern_set_corner_color_rgba(P, unsigned(K), ((C >> 16) & 255) / 255.0, ((C >> 8) & 255) / 255.0,
                                             (C & 255) / 255.0, (C >> 24) / 255.0);
}

// One mesh band between two rings at positions T0 and T1.
void MeshBand(cairo_pattern_t* P, const TGradientRings& G, REAL T0, REAL T1,
              const std::function<ARGB(int Side, size_t I)>& ColourOf) {
    size_t n = G.Points();
    for (size_t i = 0; i < n; ++i) {
        GpPointF a = G.Point(T0, i), b = G.Point(T0, i + 1);
        GpPointF c = G.Point(T1, i + 1), d = G.Point(T1, i);
        cairo_mesh_pattern_begin_patch(P);
        cairo_mesh_pattern_move_to(P, a.X, a.Y);
        cairo_mesh_pattern_line_to(P, b.X, b.Y);
        cairo_mesh_pattern_line_to(P, c.X, c.Y);
        cairo_mesh_pattern_line_to(P, d.X, d.Y);
        CornerColour(P, 0, ColourOf(0, i));
        CornerColour(P, 1, ColourOf(0, (i + 1) % n));
        CornerColour(P, 2, ColourOf(1, (i + 1) % n));
        CornerColour(P, 3, ColourOf(1, i));
        cairo_mesh_pattern_end_patch(P);
    }
}

// The mesh of the rings before Last (all of them by default).
cairo_pattern_t* PathGradientPattern(const TGradientRings& G, size_t Last) {
    cairo_pattern_t* p = cairo_pattern_create_mesh();
    for (size_t r = 0; r + 1 < Last; ++r)
        MeshBand(p, G, G.At(r), G.At(r + 1), [&](int Side, size_t I) { return G.Colour(r + size_t(Side), I); });
    return p;
}

// A convex outline: every ring is a shrunk copy inside the one before, so the
// rings split the shape into bands without overlap.
bool ConvexOutline(const std::vector<GpPointF>& O) {
    size_t n = O.size();
    if (n < 3) return false;
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const GpPointF &a = O[i], &b = O[(i + 1) % n], &c = O[(i + 2) % n];
        double cross = double(b.X - a.X) * (c.Y - b.Y) - double(b.Y - a.Y) * (c.X - b.X);
        if (std::fabs(cross) < 1e-9) continue;
        int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return sign != 0;
}

void RingPolygon(cairo_t* Cr, const TGradientRings& G, REAL T) {
    for (size_t i = 0; i < G.Points(); ++i) {
        GpPointF p = G.Point(T, i);
        if (i == 0) cairo_move_to(Cr, p.X, p.Y);
        else cairo_line_to(Cr, p.X, p.Y);
    }
    cairo_close_path(Cr);
}

GpStatus NewBrush(GpBrush** Out, BrushKind Kind) {
    *Out = new GpBrush;
    (*Out)->Kind = Kind;
    return Ok;
}

GpBrush* Kind(GpBrush* B, BrushKind K) { return B && B->Kind == K ? B : nullptr; }

// The Bezier control points of an elliptic arc, at most 90 degrees a piece.
void ArcBeziers(GpPath& P, double X, double Y, double W, double H, double Start, double Sweep) {
    double cx = X + W / 2, cy = Y + H / 2, rx = W / 2, ry = H / 2;
    int pieces = std::max(1, int(std::ceil(std::fabs(Sweep) / 90 - 1e-9)));
    double step = Sweep / pieces * M_PI / 180;
    double a = Start * M_PI / 180;
    double k = 4.0 / 3.0 * std::tan(step / 4);
    auto pt = [&](double t) { return std::pair{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
    auto [sx, sy] = pt(a);
    if (P.StartNew || P.Points.empty()) P.Points.push_back({REAL(sx), REAL(sy), 0});
    else P.Points.push_back({REAL(sx), REAL(sy), 1});
    P.StartNew = false;
    for (int i = 0; i < pieces; ++i) {
        double a2 = a + step;
        auto [x1, y1] = pt(a);
        auto [x2, y2] = pt(a2);
        P.Points.push_back({REAL(x1 - k * rx * std::sin(a)), REAL(y1 + k * ry * std::cos(a)), 3});
        P.Points.push_back({REAL(x2 + k * rx * std::sin(a2)), REAL(y2 - k * ry * std::cos(a2)), 3});
        P.Points.push_back({REAL(x2), REAL(y2), 3});
        a = a2;
    }
}

void AddPoint(GpPath& P, REAL X, REAL Y) {
    P.Points.push_back({X, Y, uint8_t(P.StartNew || P.Points.empty() ? 0 : 1)});
    P.StartNew = false;
}

void CloseFigure(GpPath& P) {
    if (!P.Points.empty()) P.Points.back().Type |= 0x80;
    P.StartNew = true;
}

} // namespace

uint8_t GdipHatchRow(int Style, int Y) {
    if (Style < 0 || Style >= HatchStyleTotal) return 0;
    return kHatches[size_t(Style)][size_t(Y & 7)];
}

GpBrush::~GpBrush() {
    if (Texture) cairo_surface_destroy(Texture);
}

namespace gdip {

void SetBrush(cairo_t* Cr, GpBrush* B) {
    cairo_pattern_t* p = nullptr;
    switch (B->Kind) {
    case BrushKind::Solid: SetColor(Cr, B->Color); return;
    case BrushKind::Linear: {
        p = cairo_pattern_create_linear(B->P1.X, B->P1.Y, B->P2.X, B->P2.Y);
        for (auto [at, c] : LinearStops(*B)) AddStop(p, at, c);
        cairo_pattern_set_extend(p, B->Wrap == WrapModeTile    ? CAIRO_EXTEND_REPEAT
                                    : B->Wrap == WrapModeClamp ? CAIRO_EXTEND_PAD
                                                               : CAIRO_EXTEND_REFLECT);
        break;
    }
    case BrushKind::PathGradient: {
        TGradientRings rings(*B);
        p = PathGradientPattern(rings, rings.Count());
        break;
    }
    case BrushKind::Hatch: {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        auto* d = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        auto premul = [](ARGB C) {
            uint32_t a = C >> 24;
            auto ch = [&](int sh) { return ((C >> sh) & 255) * a / 255; };
            return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
        };
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                reinterpret_cast<uint32_t*>(d + y * stride)[x] =
                    premul((GdipHatchRow(B->Hatch, y) >> (7 - x)) & 1 ? B->Color : B->Back);
        cairo_surface_mark_dirty(s);
        p = cairo_pattern_create_for_surface(s);
        cairo_surface_destroy(s);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
        // Anchored to the device pixels, whatever the transform.
        cairo_matrix_t m;
        cairo_get_matrix(Cr, &m);
        cairo_pattern_set_matrix(p, &m);
        break;
    }
    case BrushKind::Texture: {
        p = cairo_pattern_create_for_surface(B->Texture);
        cairo_pattern_set_extend(p, B->Wrap == WrapModeClamp  ? CAIRO_EXTEND_NONE
                                    : B->Wrap == WrapModeTile ? CAIRO_EXTEND_REPEAT
                                                              : CAIRO_EXTEND_REFLECT);
        cairo_matrix_t m = B->TextureMatrix;
        if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS) cairo_pattern_set_matrix(p, &m);
        break;
    }
    }
    cairo_set_source(Cr, p);
    cairo_pattern_destroy(p);
}

void FillPathGradient(cairo_t* Cr, GpBrush* B) {
    TGradientRings rings(*B);
    ARGB flat = 0;
    size_t core = rings.FlatCore(flat);
    // Meshes are drawn patch by patch, slowly; a flat centre (a shadow's) is
    // one polygon. Only where the rings nest, so the split cannot show.
    if (core + 1 >= rings.Count() || !ConvexOutline(B->Outline)) {
        SetBrush(Cr, B);
        cairo_fill(Cr);
        return;
    }
    REAL t = rings.At(core);
    cairo_save(Cr);
    cairo_clip(Cr);
    // Without anti-aliasing the band and the core share their edge exactly.
    cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_EVEN_ODD);
    if (core > 0) {
        // The mesh runs two pixels into the core, so every pixel the band's
        // polygon takes has a colour.
        double nearest = 1e30;
        for (size_t i = 0; i < rings.Points(); ++i) {
            GpPointF q = rings.Point(t, i);
            nearest = std::min(nearest, std::hypot(double(q.X - B->Centre.X), double(q.Y - B->Centre.Y)));
        }
        REAL inner = nearest > 0 ? std::min(REAL(1), REAL(t + (1 - t) * std::min(1.0, 2 / nearest))) : REAL(1);
        cairo_pattern_t* p = PathGradientPattern(rings, core + 1);
        MeshBand(p, rings, t, inner, [&](int, size_t) { return flat; });
        // Everything but the core: the clip gives the outer edge its smoothing.
        double x0, y0, x1, y1;
        cairo_clip_extents(Cr, &x0, &y0, &x1, &y1);
        cairo_new_path(Cr);
        cairo_rectangle(Cr, x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2);
        RingPolygon(Cr, rings, t);
        cairo_set_source(Cr, p);
        cairo_pattern_destroy(p);
        cairo_fill(Cr);
    }
    cairo_new_path(Cr);
    RingPolygon(Cr, rings, t);
    SetColor(Cr, flat);
    cairo_fill(Cr);
    cairo_restore(Cr);
}

} // namespace gdip

// ---- Brushes ---------------------------------------------------------------

GpStatus GdipDeleteBrush(GpBrush* Brush) {
    if (!Brush) return InvalidParameter;
    delete Brush;
    return Ok;
}

GpStatus GdipCreateSolidFill(ARGB Color, GpSolidFill** Brush) {
    if (!Brush) return InvalidParameter;
    NewBrush(Brush, BrushKind::Solid);
    (*Brush)->Color = Color;
    return Ok;
}
GpStatus GdipSetSolidFillColor(GpSolidFill* Brush, ARGB Color) {
    if (!Kind(Brush, BrushKind::Solid)) return InvalidParameter;
    Brush->Color = Color;
    return Ok;
}
GpStatus GdipGetSolidFillColor(GpSolidFill* Brush, ARGB* Color) {
    if (!Kind(Brush, BrushKind::Solid) || !Color) return InvalidParameter;
    *Color = Brush->Color;
    return Ok;
}

GpStatus GdipCreateLineBrush(const GpPointF* P1, const GpPointF* P2, ARGB Color1, ARGB Color2, int WrapMode,
                             GpLineGradient** Brush) {
    if (!P1 || !P2 || !Brush) return InvalidParameter;
    if (P1->X == P2->X && P1->Y == P2->Y) return OutOfMemory;
    NewBrush(Brush, BrushKind::Linear);
    GpBrush* b = *Brush;
    b->P1 = *P1, b->P2 = *P2, b->Color1 = Color1, b->Color2 = Color2, b->Wrap = WrapMode;
    return Ok;
}

GpStatus GdipCreateLineBrushFromRectWithAngle(const GpRectF* Rect, ARGB Color1, ARGB Color2, REAL Angle,
                                              BOOL IsAngleScalable, int WrapMode, GpLineGradient** Brush) {
    if (!Rect || !Brush) return InvalidParameter;
    if (!(Rect->Width > 0) || !(Rect->Height > 0)) return OutOfMemory;
    double a = Angle * M_PI / 180;
    double dx = std::cos(a), dy = std::sin(a);
    if (IsAngleScalable) {
        // The angle is taken in the rectangle's own proportions.
        dx *= Rect->Width, dy *= Rect->Height;
        double l = std::hypot(dx, dy);
        dx /= l, dy /= l;
    }
    // The end colours sit on the lines through the outermost corners.
    double cx = Rect->X + Rect->Width / 2, cy = Rect->Y + Rect->Height / 2;
    double reach = std::fabs(dx) * Rect->Width / 2 + std::fabs(dy) * Rect->Height / 2;
    GpPointF p1{REAL(cx - dx * reach), REAL(cy - dy * reach)}, p2{REAL(cx + dx * reach), REAL(cy + dy * reach)};
    return GdipCreateLineBrush(&p1, &p2, Color1, Color2, WrapMode, Brush);
}

GpStatus GdipCreateLineBrushFromRect(const GpRectF* Rect, ARGB Color1, ARGB Color2, int Mode, int WrapMode,
                                     GpLineGradient** Brush) {
    static constexpr REAL kAngles[] = {0, 90, 45, 135};
    if (Mode < 0 || Mode > 3) return InvalidParameter;
    return GdipCreateLineBrushFromRectWithAngle(Rect, Color1, Color2, kAngles[Mode], Mode >= 2, WrapMode, Brush);
}

GpStatus GdipSetLineGammaCorrection(GpLineGradient* Brush, BOOL UseGamma) {
    if (!Kind(Brush, BrushKind::Linear)) return InvalidParameter;
    Brush->Gamma = UseGamma != 0;
    return Ok;
}

GpStatus GdipSetLineBlend(GpLineGradient* Brush, const REAL* Factors, const REAL* Positions, int Count) {
    if (!Kind(Brush, BrushKind::Linear) || !Factors || !Positions || Count < 2) return InvalidParameter;
    Brush->Blend.clear();
    for (int i = 0; i < Count; ++i) Brush->Blend.push_back({Positions[i], Factors[i]});
    return Ok;
}

GpStatus GdipSetLinePresetBlend(GpLineGradient* Brush, const ARGB* Colors, const REAL* Positions, int Count) {
    if (!Kind(Brush, BrushKind::Linear) || !Colors || !Positions || Count < 2) return InvalidParameter;
    Brush->Stops.clear();
    for (int i = 0; i < Count; ++i) Brush->Stops.push_back({Positions[i], Colors[i]});
    return Ok;
}

GpStatus GdipSetLineWrapMode(GpLineGradient* Brush, int WrapMode) {
    if (!Kind(Brush, BrushKind::Linear) || WrapMode < 0 || WrapMode > 4) return InvalidParameter;
    Brush->Wrap = WrapMode;
    return Ok;
}

GpStatus GdipCreatePathGradientFromPath(GpPath* Path, GpPathGradient** Brush) {
    if (!Path || !Brush) return InvalidParameter;
    if (Path->Points.size() < 2) return OutOfMemory;
    // The outline is the path flattened to straight segments.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    gdip::AddPath(cr, *Path);
    cairo_path_t* flat = cairo_copy_path_flat(cr);
    std::vector<GpPointF> outline;
    auto prev = CAIRO_PATH_MOVE_TO;
    for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
        auto t = flat->data[i].header.type, before = prev;
        prev = t;
        // A figure's closing adds a move back to its start: not a point of its own.
        if (t == CAIRO_PATH_LINE_TO || (t == CAIRO_PATH_MOVE_TO && before != CAIRO_PATH_CLOSE_PATH))
            outline.push_back({REAL(flat->data[i + 1].point.x), REAL(flat->data[i + 1].point.y)});
    }
    cairo_path_destroy(flat);
    if (outline.size() > 2 && outline.front().X == outline.back().X && outline.front().Y == outline.back().Y)
        outline.pop_back();
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    if (outline.size() < 2) return OutOfMemory;
    NewBrush(Brush, BrushKind::PathGradient);
    GpBrush* b = *Brush;
    b->Outline = std::move(outline);
    b->PointCount = int(Path->Points.size());
    // The centre is the centre of the bounds.
    REAL x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& p : b->Outline)
        x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y), x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
    b->Centre = {(x0 + x1) / 2, (y0 + y1) / 2};
    b->Surround = {0xFFFFFFFF};
    b->Wrap = WrapModeClamp;
    return Ok;
}

GpStatus GdipSetPathGradientCenterColor(GpPathGradient* Brush, ARGB Color) {
    if (!Kind(Brush, BrushKind::PathGradient)) return InvalidParameter;
    Brush->CentreColor = Color;
    return Ok;
}
GpStatus GdipGetPathGradientCenterColor(GpPathGradient* Brush, ARGB* Color) {
    if (!Kind(Brush, BrushKind::PathGradient) || !Color) return InvalidParameter;
    *Color = Brush->CentreColor;
    return Ok;
}
GpStatus GdipSetPathGradientCenterPoint(GpPathGradient* Brush, const GpPointF* Point) {
    if (!Kind(Brush, BrushKind::PathGradient) || !Point) return InvalidParameter;
    Brush->Centre = *Point;
    return Ok;
}
GpStatus GdipSetPathGradientCenterPointI(GpPathGradient* Brush, const GpPoint* Point) {
    if (!Point) return InvalidParameter;
    GpPointF p{REAL(Point->X), REAL(Point->Y)};
    return GdipSetPathGradientCenterPoint(Brush, &p);
}
GpStatus GdipGetPathGradientCenterPoint(GpPathGradient* Brush, GpPointF* Point) {
    if (!Kind(Brush, BrushKind::PathGradient) || !Point) return InvalidParameter;
    *Point = Brush->Centre;
    return Ok;
}
GpStatus GdipGetPathGradientPointCount(GpPathGradient* Brush, int* Count) {
    if (!Kind(Brush, BrushKind::PathGradient) || !Count) return InvalidParameter;
    *Count = Brush->PointCount;
    return Ok;
}
GpStatus GdipSetPathGradientSurroundColorsWithCount(GpPathGradient* Brush, const ARGB* Colors, int* Count) {
    if (!Kind(Brush, BrushKind::PathGradient) || !Colors || !Count) return InvalidParameter;
    if (*Count < 1 || *Count > Brush->PointCount) return InvalidParameter;
    Brush->Surround.assign(Colors, Colors + *Count);
    return Ok;
}
GpStatus GdipSetPathGradientWrapMode(GpPathGradient* Brush, int WrapMode) {
    if (!Kind(Brush, BrushKind::PathGradient) || WrapMode < 0 || WrapMode > 4) return InvalidParameter;
    Brush->Wrap = WrapMode;
    return Ok;
}
GpStatus GdipSetPathGradientPresetBlend(GpPathGradient* Brush, const ARGB* Colors, const REAL* Positions, int Count) {
    if (!Kind(Brush, BrushKind::PathGradient) || !Colors || !Positions || Count < 2) return InvalidParameter;
    Brush->Preset.clear();
    for (int i = 0; i < Count; ++i) Brush->Preset.push_back({Positions[i], Colors[i]});
    return Ok;
}

GpStatus GdipCreateHatchBrush(int Style, ARGB ForeColor, ARGB BackColor, GpHatch** Brush) {
    if (!Brush || Style < 0 || Style >= HatchStyleTotal) return InvalidParameter;
    NewBrush(Brush, BrushKind::Hatch);
    (*Brush)->Hatch = Style, (*Brush)->Color = ForeColor, (*Brush)->Back = BackColor;
    return Ok;
}

GpStatus GdipCreateTexture(GpImage* Image, int WrapMode, GpTexture** Brush) {
    if (!Image || !Brush || !Image->Surface || WrapMode < 0 || WrapMode > 4) return InvalidParameter;
    NewBrush(Brush, BrushKind::Texture);
    GpBrush* b = *Brush;
    // A copy: the brush outlives changes to the image.
    b->Texture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Image->Width, Image->Height);
    cairo_t* cr = cairo_create(b->Texture);
    cairo_set_source_surface(cr, Image->Surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    b->Wrap = WrapMode;
    cairo_matrix_init_identity(&b->TextureMatrix);
    return Ok;
}
GpStatus GdipSetTextureWrapMode(GpTexture* Brush, int WrapMode) {
    if (!Kind(Brush, BrushKind::Texture) || WrapMode < 0 || WrapMode > 4) return InvalidParameter;
    Brush->Wrap = WrapMode;
    return Ok;
}
GpStatus GdipTranslateTextureTransform(GpTexture* Brush, REAL DX, REAL DY, int Order) {
    if (!Kind(Brush, BrushKind::Texture)) return InvalidParameter;
    cairo_matrix_t m, r;
    cairo_matrix_init_translate(&m, DX, DY);
    if (Order == 0) cairo_matrix_multiply(&r, &m, &Brush->TextureMatrix);
    else cairo_matrix_multiply(&r, &Brush->TextureMatrix, &m);
    Brush->TextureMatrix = r;
    return Ok;
}
GpStatus GdipScaleTextureTransform(GpTexture* Brush, REAL SX, REAL SY, int Order) {
    if (!Kind(Brush, BrushKind::Texture) || SX == 0 || SY == 0) return InvalidParameter;
    cairo_matrix_t m, r;
    cairo_matrix_init_scale(&m, SX, SY);
    if (Order == 0) cairo_matrix_multiply(&r, &m, &Brush->TextureMatrix);
    else cairo_matrix_multiply(&r, &Brush->TextureMatrix, &m);
    Brush->TextureMatrix = r;
    return Ok;
}
GpStatus GdipResetTextureTransform(GpTexture* Brush) {
    if (!Kind(Brush, BrushKind::Texture)) return InvalidParameter;
    cairo_matrix_init_identity(&Brush->TextureMatrix);
    return Ok;
}

// ---- Paths -----------------------------------------------------------------

GpStatus GdipCreatePath(int FillMode, GpPath** Path) {
    if (!Path) return InvalidParameter;
    *Path = new GpPath;
    (*Path)->FillMode = FillMode == FillModeWinding ? FillModeWinding : FillModeAlternate;
    return Ok;
}
GpStatus GdipDeletePath(GpPath* Path) {
    if (!Path) return InvalidParameter;
    delete Path;
    return Ok;
}
GpStatus GdipResetPath(GpPath* Path) {
    if (!Path) return InvalidParameter;
    Path->Points.clear();
    Path->StartNew = true;
    return Ok;
}
GpStatus GdipGetPointCount(GpPath* Path, int* Count) {
    if (!Path || !Count) return InvalidParameter;
    *Count = int(Path->Points.size());
    return Ok;
}
GpStatus GdipStartPathFigure(GpPath* Path) {
    if (!Path) return InvalidParameter;
    Path->StartNew = true;
    return Ok;
}
GpStatus GdipClosePathFigure(GpPath* Path) {
    if (!Path) return InvalidParameter;
    CloseFigure(*Path);
    return Ok;
}
GpStatus GdipAddPathLine(GpPath* Path, REAL X1, REAL Y1, REAL X2, REAL Y2) {
    if (!Path) return InvalidParameter;
    AddPoint(*Path, X1, Y1);
    AddPoint(*Path, X2, Y2);
    return Ok;
}
GpStatus GdipAddPathLineI(GpPath* Path, int X1, int Y1, int X2, int Y2) {
    return GdipAddPathLine(Path, REAL(X1), REAL(Y1), REAL(X2), REAL(Y2));
}
GpStatus GdipAddPathBezier(GpPath* Path, REAL X1, REAL Y1, REAL X2, REAL Y2, REAL X3, REAL Y3, REAL X4, REAL Y4) {
    if (!Path) return InvalidParameter;
    AddPoint(*Path, X1, Y1);
    Path->Points.push_back({X2, Y2, 3});
    Path->Points.push_back({X3, Y3, 3});
    Path->Points.push_back({X4, Y4, 3});
    return Ok;
}
GpStatus GdipAddPathArc(GpPath* Path, REAL X, REAL Y, REAL Width, REAL Height, REAL Start, REAL Sweep) {
    if (!Path || !(Width > 0) || !(Height > 0)) return InvalidParameter;
    ArcBeziers(*Path, X, Y, Width, Height, Start, std::clamp<double>(Sweep, -360, 360));
    return Ok;
}
GpStatus GdipAddPathRectangle(GpPath* Path, REAL X, REAL Y, REAL Width, REAL Height) {
    if (!Path) return InvalidParameter;
    Path->StartNew = true;
    AddPoint(*Path, X, Y);
    AddPoint(*Path, X + Width, Y);
    AddPoint(*Path, X + Width, Y + Height);
    AddPoint(*Path, X, Y + Height);
    CloseFigure(*Path);
    return Ok;
}
GpStatus GdipAddPathEllipse(GpPath* Path, REAL X, REAL Y, REAL Width, REAL Height) {
    if (!Path) return InvalidParameter;
    Path->StartNew = true;
    ArcBeziers(*Path, X, Y, Width, Height, 0, 360);
    CloseFigure(*Path);
    return Ok;
}
GpStatus GdipAddPathPolygon(GpPath* Path, const GpPointF* Points, int Count) {
    if (!Path || !Points || Count < 3) return InvalidParameter;
    Path->StartNew = true;
    for (int i = 0; i < Count; ++i) AddPoint(*Path, Points[i].X, Points[i].Y);
    CloseFigure(*Path);
    return Ok;
}
GpStatus GdipAddPathPolygonI(GpPath* Path, const GpPoint* Points, int Count) {
    if (!Path || !Points || Count < 3) return InvalidParameter;
    std::vector<GpPointF> f;
    for (int i = 0; i < Count; ++i) f.push_back({REAL(Points[i].X), REAL(Points[i].Y)});
    return GdipAddPathPolygon(Path, f.data(), Count);
}
GpStatus GdipAddPathCurveI(GpPath* Path, const GpPoint* Points, int Count) {
    if (!Path || !Points || Count < 2) return InvalidParameter;
    // Cardinal spline: tangents (P[i+1] - P[i-1]) * tension / ... as Bezier controls.
    constexpr double t = 0.5 / 3;
    auto P = [&](int i) { return Points[std::clamp(i, 0, Count - 1)]; };
    AddPoint(*Path, REAL(Points[0].X), REAL(Points[0].Y));
    for (int i = 0; i + 1 < Count; ++i) {
        GpPoint a = P(i - 1), b = P(i), c = P(i + 1), d = P(i + 2);
        Path->Points.push_back({REAL(b.X + (c.X - a.X) * t), REAL(b.Y + (c.Y - a.Y) * t), 3});
        Path->Points.push_back({REAL(c.X - (d.X - b.X) * t), REAL(c.Y - (d.Y - b.Y) * t), 3});
        Path->Points.push_back({REAL(c.X), REAL(c.Y), 3});
    }
    return Ok;
}
GpStatus GdipGetPathWorldBounds(GpPath* Path, GpRectF* Bounds, void*, GpPen*) {
    if (!Path || !Bounds) return InvalidParameter;
    *Bounds = GpRectF{};
    if (Path->Points.empty()) return Ok;
    REAL x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& p : Path->Points)
        x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y), x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
    *Bounds = {x0, y0, x1 - x0, y1 - y0};
    return Ok;
}

// ---- Regions ---------------------------------------------------------------

GpStatus GdipCreateRegion(GpRegion** Region) {
    if (!Region) return InvalidParameter;
    *Region = new GpRegion;
    (*Region)->Infinite = true;
    return Ok;
}
GpStatus GdipCreateRegionRect(const GpRectF* Rect, GpRegion** Region) {
    if (!Rect || !Region) return InvalidParameter;
    auto r = std::make_unique<GpRegion>();
    r->Path = std::make_unique<GpPath>();
    GdipAddPathRectangle(r->Path.get(), Rect->X, Rect->Y, Rect->Width, Rect->Height);
    *Region = r.release();
    return Ok;
}
GpStatus GdipCreateRegionPath(GpPath* Path, GpRegion** Region) {
    if (!Path || !Region) return InvalidParameter;
    auto r = std::make_unique<GpRegion>();
    r->Path = std::make_unique<GpPath>(*Path);
    *Region = r.release();
    return Ok;
}
GpStatus GdipDeleteRegion(GpRegion* Region) {
    if (!Region) return InvalidParameter;
    delete Region;
    return Ok;
}
GpStatus GdipIsVisibleRegionPoint(GpRegion* Region, REAL X, REAL Y, GpGraphics*, BOOL* Result) {
    if (!Region || !Result) return InvalidParameter;
    if (Region->Infinite || !Region->Path) {
        *Result = 1;
        return Ok;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    gdip::AddPath(cr, *Region->Path);
    cairo_set_fill_rule(cr,
                        Region->Path->FillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    *Result = cairo_in_fill(cr, X, Y) ? 1 : 0;
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return Ok;
}

} // namespace tess
