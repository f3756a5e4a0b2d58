// Lines, shapes and rectangle fills with the classic rasterisation rules.

#include "platform/gdi/gdiprivate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tess::gdi {

namespace {

constexpr double kPi = std::numbers::pi;

// Points of a line from (x1,y1) up to, not including, (x2,y2).
template <class F>
void WalkLine(int x1, int y1, int x2, int y2, F&& f) {
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    int x = x1, y = y1;
    if (dx >= dy) {
        int err = 2 * dy - dx;
        for (int i = 0; i < dx; ++i) {
            f(x, y);
            if (err > 0 || (err == 0 && sx < 0)) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x += sx;
        }
    } else {
        int err = 2 * dx - dy;
        for (int i = 0; i < dy; ++i) {
            f(x, y);
            if (err > 0 || (err == 0 && sy < 0)) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
}

std::vector<DWORD> DashPattern(const PenObj& p) {
    switch (p.Style()) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE: return p.user;
    default: return {};
    }
}

bool PenVisible(const DC& dc) { return dc.st.pen && dc.st.pen->Style() != PS_NULL; }

uint32_t PenColor(const DC& dc) {
    const PenObj& p = *dc.st.pen;
    return dc.Resolve(p.dcPen ? dc.st.dcPenColor : p.color);
}

// Cuts a very long line down to the part near the clip box, so far-off
// coordinates cost nothing; returns false when none of it is near.
bool ClipLong(DC& dc, int& x1, int& y1, int& x2, int& y2) {
    int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    int64_t major = std::max(std::abs(dx), std::abs(dy));
    if (major <= (1 << 16)) return true;
    RECT b = dc.Clip().Box();
    if (RectIsEmpty(b)) return false;
    double t0 = 0, t1 = 1;
    auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        double r = q / p;
        if (p < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        return t0 <= t1;
    };
    if (!edge(-double(dx), x1 - (b.left - 2.0)) || !edge(double(dx), (b.right + 2.0) - x1) ||
        !edge(-double(dy), y1 - (b.top - 2.0)) || !edge(double(dy), (b.bottom + 2.0) - y1))
        return false;
    int64_t s0 = int64_t(std::floor(t0 * double(major))),
            s1 = std::min<int64_t>(major, int64_t(std::ceil(t1 * double(major))) + 2);
    int nx1 = int(x1 + dx * s0 / major), ny1 = int(y1 + dy * s0 / major);
    if (s1 < major) {
        x2 = int(x1 + dx * s1 / major);
        y2 = int(y1 + dy * s1 / major);
    }
    x1 = nx1;
    y1 = ny1;
    dc.dashPhase += int(s0 % 1000000);
    return true;
}

// A thin (cosmetic) line in surface coordinates, with the pen's dash style.
void ThinLine(DC& dc, int x1, int y1, int x2, int y2) {
    if (!ClipLong(dc, x1, y1, x2, y2)) return;
    // Each pixel of a thin line is looked up in the clip and the dash pattern
    // and written on its own: 7 to 8 ns, or 17 to 23 mixed with what it
    // covers; the line's set-up about 30 ns (bench: BM_GdiFillPixel).
    constexpr int64_t kLineUnits = 32, kLinePixelUnits = 8, kMixedLinePixelUnits = 24;
    const PenObj& pen = *dc.st.pen;
    uint32_t color = PenColor(dc);
    int rop = dc.st.rop2;
    const int64_t major = std::max(std::abs(int64_t(x2) - x1), std::abs(int64_t(y2) - y1));
    if (!DrawWork(TRDLoadWork::FillPixel,
                  kLineUnits + major * (rop == R2_COPYPEN ? kLinePixelUnits : kMixedLinePixelUnits)))
        return;
    Surface& s = *dc.Target();
    // A clip of one box is a bounds test a pixel; a plain pen on 24 bits
    // writes the bytes where they are.
    const Region& clip = dc.Clip();
    const bool simple = clip.Kind() == SIMPLEREGION;
    const RECT box = clip.Box();
    const bool bytes = s.bpp == 24 && rop == R2_COPYPEN;
    auto plot = [&](int x, int y, uint32_t c) {
        if (!(simple ? x >= box.left && x < box.right && y >= box.top && y < box.bottom : clip.Contains(x, y))) return;
        if (bytes) s.Put24(x, y, c);
        else PutPixel(s, x, y, c, rop);
    };
    std::vector<DWORD> dash = DashPattern(pen);
    DWORD total = 0;
    for (DWORD d : dash) total += d;
    if (dash.empty() || total == 0) {
        WalkLine(x1, y1, x2, y2, [&](int x, int y) { plot(x, y, color); });
        return;
    }
    uint32_t bk = dc.Resolve(dc.st.bkColor);
    bool opaque = dc.st.bkMode == OPAQUE;
    // The pattern goes on from where the last line left it: the dash the
    // phase falls in, and what is left of it.
    DWORD left = DWORD(dc.dashPhase) % total;
    size_t k = 0;
    while (left >= dash[k]) left -= dash[k++];
    left = dash[k] - left;
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
        if (k % 2 == 0) plot(x, y, color);
        else if (opaque) plot(x, y, bk);
        ++dc.dashPhase;
        if (--left > 0) return;
        do {
            k = (k + 1) % dash.size();
        } while (dash[k] == 0);
        left = dash[k];
    });
}

// Pieces of one shape gathered as spans and merged now and then, so that the
// union of n pieces costs their rows, not n passes over what came before.
// It holds the rows Top to Bottom only: those the shape can reach.
class RowUnion {
public:
    // Expected: about how many spans the pieces make. The spans' store lives
    // on between strokes: fresh pages for each cost more than the stroke.
    RowUnion(int Top, int Bottom, size_t Expected)
        : FTop(Top), FBottom(Bottom), FSpans(std::move(Kept())), FLast(size_t(Bottom - Top), kNone) {
        FSpans.clear();
        FSpans.reserve(std::min(Expected, MergeAt() + 1));
    }
    ~RowUnion() {
        if (FSpans.capacity() <= kKeptSpans) Kept() = std::move(FSpans);
    }
    RowUnion(const RowUnion&) = delete;
    RowUnion& operator=(const RowUnion&) = delete;
    // Keeping and merging one row costs about this many units (its pieces'
    // rows are paid as each is worked out).
    static constexpr int64_t kKeptRowUnits = 4;
    // Where a piece's spans go; call Added after each piece.
    std::vector<Span>& Spans() { return FSpans; }
    // The piece's spans (all on rows Top to Bottom) that meet or touch the
    // last kept span of their row widen it instead: a wide pen's pieces along
    // a curve overlap their neighbours on nearly every row, and a row of
    // hundreds of spans to sort becomes a few.
    void Added() {
        size_t out = FChecked;
        for (size_t i = FChecked; i < FSpans.size(); ++i) {
            const Span s = FSpans[i];
            uint32_t& last = FLast[size_t(s.y - FTop)];
            if (last != kNone) {
                Span& l = FSpans[last];
                if (l.x0 <= s.x1 && s.x0 <= l.x1) {
                    l.x0 = std::min(l.x0, s.x0);
                    l.x1 = std::max(l.x1, s.x1);
                    continue;
                }
            }
            last = uint32_t(out);
            FSpans[out++] = s;
        }
        FSpans.resize(out);
        FChecked = out;
        if (FSpans.size() > MergeAt()) Merge();
    }
    Region Take() {
        Merge();
        return std::move(FOut);
    }

private:
    // As many as a merge takes (MergeAt), so that a wide pen's strokes reuse one store.
    static constexpr size_t kKeptSpans = (size_t(1) << 20) + 1;
    static std::vector<Span>& Kept() {
        thread_local std::vector<Span> kept;
        return kept;
    }
    size_t MergeAt() const { return std::max<size_t>(size_t(1) << 20, 4 * size_t(FBottom - FTop)); }
    void Merge() {
        if (FSpans.empty()) return;
        Region more = Region::FromSpans(FTop, FBottom, FSpans);
        FOut = FOut.Empty() ? std::move(more) : Region::Combine(FOut, more, RGN_OR);
        FSpans.clear();
        FChecked = 0;
        std::fill(FLast.begin(), FLast.end(), kNone);
    }
    static constexpr uint32_t kNone = UINT32_MAX;
    int FTop, FBottom;
    std::vector<Span> FSpans;
    // Each row's last kept span, and the spans looked at so far.
    std::vector<uint32_t> FLast;
    size_t FChecked = 0;
    Region FOut;
};

} // namespace

int64_t WideStrokeLeastUnits(double Width, int64_t Points, int64_t WindowRows) {
    const double rows = std::min(2 * Width + 6, double(std::max<int64_t>(WindowRows, 0)));
    return int64_t(std::min(double(Points) * (2 * kWideShapeUnits + rows * kWideSpanRowUnits), 4e18));
}

namespace {

// The area a wide pen covers along a polyline, in surface coordinates, within win.
Region WideStroke(const PenObj& pen, const std::vector<PointF>& pts, bool closed, const RECT& win) {
    double h = pen.width / 2.0;
    DWORD cap = pen.ext ? (pen.style & PS_ENDCAP_MASK) : PS_ENDCAP_ROUND;
    DWORD join = pen.ext ? (pen.style & PS_JOIN_MASK) : PS_JOIN_ROUND;
    // The stroke keeps within its points' box grown by the longest reach of a
    // join (a miter, up to ten half widths); its rows are kept only where that
    // box meets the window, paid for before they are made.
    double x0 = pts.front().x, x1 = x0, y0 = pts.front().y, y1 = y0;
    for (PointF p : pts) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    const double reach = 10 * h + 2;
    if (!(x1 + reach >= win.left && x0 - reach < win.right && y1 + reach >= win.top && y0 - reach < win.bottom))
        return {};
    const int top = int(std::max<double>(win.top, std::floor(y0 - reach)));
    const int bottom = int(std::min<double>(win.bottom, std::ceil(y1 + reach) + 1));
    // The pieces' store, the region made of them and what is let go after:
    // a microsecond or so whatever the stroke's size (bench: 3-pixel pen dots).
    constexpr int64_t kStrokeUnits = 1024;
    if (top >= bottom ||
        !DrawWork(TRDLoadWork::FillPixel, kStrokeUnits + int64_t(bottom - top) * RowUnion::kKeptRowUnits))
        return {};
    // Each segment's rows and each join's or cap's, as many spans. Making
    // each shape and keeping its spans costs beside what its scan charges as
    // it goes: paid before, so that a stroke certain to pass the load's
    // allowance is refused before its first shape (bench: a poly-bezier of a
    // 50-pixel pen, 4.7 us a point).
    size_t expected = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i % kPointsBetweenCheckpoints == kPointsBetweenCheckpoints - 1 && !RDLoadCheckpointAllowed()) return {};
        const double dy = std::abs(pts[(i + 1) % pts.size()].y - pts[i].y);
        expected += size_t(std::min<double>(dy + 4 * h + 6, bottom - top));
    }
    if (!DrawWork(TRDLoadWork::FillPixel,
                  int64_t(2 * pts.size()) * kWideShapeUnits + int64_t(expected) * kWideSpanRowUnits))
        return {};
    RowUnion out(top, bottom, expected);
    const RECT rows{win.left, top, win.right, bottom};
    // Each shape's scan pays as it goes; once the meter refuses, no more is made.
    bool going = true;
    auto polygon = [&](const std::vector<PointF>& poly) {
        if (!going) return;
        if (PolygonSpans({poly}, WINDING, &rows, out.Spans())) out.Added();
        else going = false;
    };
    auto disc = [&](PointF c) {
        if (!going) return;
        // A disc of the pen's width about the point's pixel centre.
        if (RoundBoxSpans(c.x + 0.5 - h, c.y + 0.5 - h, c.x + 0.5 + h, c.y + 0.5 + h, 2 * h, 2 * h, &rows, out.Spans()))
            out.Added();
        else going = false;
    };
    size_t n = pts.size();
    size_t segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs && going; ++i) {
        PointF a = pts[i], b = pts[(i + 1) % n];
        double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        if (len == 0) continue;
        double ux = dx / len, uy = dy / len;
        double nx = -uy * h, ny = ux * h;
        PointF a2 = a, b2 = b;
        if (!closed && cap == PS_ENDCAP_SQUARE) {
            if (i == 0) a2 = {a.x - ux * h, a.y - uy * h};
            if (i + 1 == segs) b2 = {b.x + ux * h, b.y + uy * h};
        }
        polygon({{a2.x + nx, a2.y + ny}, {b2.x + nx, b2.y + ny}, {b2.x - nx, b2.y - ny}, {a2.x - nx, a2.y - ny}});
    }
    // Joins at inner vertices, caps at the ends.
    for (size_t i = 0; i < n && going; ++i) {
        bool end = !closed && (i == 0 || i + 1 == n);
        if (end) {
            if (cap == PS_ENDCAP_ROUND) disc(pts[i]);
            continue;
        }
        if (join == PS_JOIN_ROUND) {
            disc(pts[i]);
            continue;
        }
        PointF p = pts[(i + n - 1) % n], v = pts[i], q = pts[(i + 1) % n];
        double l1 = std::hypot(v.x - p.x, v.y - p.y), l2 = std::hypot(q.x - v.x, q.y - v.y);
        if (l1 == 0 || l2 == 0) continue;
        PointF n1{-(v.y - p.y) / l1 * h, (v.x - p.x) / l1 * h}, n2{-(q.y - v.y) / l2 * h, (q.x - v.x) / l2 * h};
        for (int side : {1, -1}) {
            PointF c1{v.x + side * n1.x, v.y + side * n1.y}, c2{v.x + side * n2.x, v.y + side * n2.y};
            std::vector<PointF> poly{v, c1, c2};
            if (join == PS_JOIN_MITER) {
                double mx = n1.x + n2.x, my = n1.y + n2.y, ml = std::hypot(mx, my);
                if (ml > 0) {
                    double k = 2 * h * h / (ml * ml);
                    // The miter reaches 2h^2 / ml from the vertex; past ten half
                    // widths (the miter limit) the join is bevelled.
                    if (2 * h <= 10 * ml) poly = {v, c1, {v.x + side * mx * k, v.y + side * my * k}, c2};
                }
            }
            polygon(poly);
        }
    }
    if (!going) return {};
    return out.Take();
}

// Strokes a polyline given in logical coordinates.
void StrokePolyline(DC& dc, const POINT* p, size_t n, bool closed) {
    if (!PenVisible(dc) || n < 2 || !dc.Target() || !DrawWork(TRDLoadWork::DrawCall, 1)) return;
    const PenObj& pen = *dc.st.pen;
    if (pen.Geometric()) {
        std::vector<PointF> pts;
        pts.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            if (i % kPointsBetweenCheckpoints == kPointsBetweenCheckpoints - 1 && !RDLoadCheckpointAllowed()) return;
            pts.push_back({double(dc.SX(p[i].x)), double(dc.SY(p[i].y))});
        }
        Paint paint;
        paint.type = Paint::Solid;
        paint.fg = PenColor(dc);
        paint.rop2 = dc.st.rop2;
        RECT win = dc.Clip().Box();
        if (RectIsEmpty(win)) return;
        FillShape(dc, WideStroke(pen, pts, closed, win), paint);
        return;
    }
    dc.dashPhase = 0;
    for (size_t i = 0; i + 1 < n; ++i) ThinLine(dc, dc.SX(p[i].x), dc.SY(p[i].y), dc.SX(p[i + 1].x), dc.SY(p[i + 1].y));
    if (closed) ThinLine(dc, dc.SX(p[n - 1].x), dc.SY(p[n - 1].y), dc.SX(p[0].x), dc.SY(p[0].y));
}

Paint PenPaint(DC& dc) {
    Paint p;
    p.type = Paint::Solid;
    p.fg = PenColor(dc);
    p.rop2 = dc.st.rop2;
    return p;
}

// A box shape (rectangle, rounded rectangle, ellipse) in logical coordinates;
// corner sizes are scaled with the box when 'ellipse' is set.
void BoxShape(DC& dc, int l, int t, int r, int b, double ew, double eh, bool ellipse) {
    if (!dc.Target() || !DrawWork(TRDLoadWork::DrawCall, 1)) return;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    double L = dc.SX(l), T = dc.SY(t), R = dc.SX(r), B = dc.SY(b);
    RECT win = dc.Clip().Box();
    auto shape = [&](double l2, double t2, double r2, double b2, double shrink) {
        double cw = ellipse ? r2 - l2 : std::max(0.0, ew - 2 * shrink);
        double ch = ellipse ? b2 - t2 : std::max(0.0, eh - 2 * shrink);
        return RoundBoxRegion(l2, t2, r2, b2, cw, ch, &win);
    };
    bool pen = PenVisible(dc);
    bool brush = dc.st.brush && dc.st.brush->style != BS_NULL;
    if (!pen) {
        if (brush) FillShape(dc, shape(L, T, R - 1, B - 1, 0), BrushPaint(dc, dc.st.brush.get()));
        return;
    }
    const PenObj& p = *dc.st.pen;
    int w = p.Geometric() ? p.width : 1;
    double grow = p.Style() == PS_INSIDEFRAME ? 0 : (w - 1) / 2;
    double oL = L - grow, oT = T - grow, oR = R + grow, oB = B + grow;
    Region inner = shape(oL + w, oT + w, oR - w, oB - w, w);
    if (brush) FillShape(dc, inner, BrushPaint(dc, dc.st.brush.get()));
    bool styled = !p.Geometric() && p.Style() != PS_SOLID && p.Style() != PS_INSIDEFRAME;
    if (styled && !ellipse && ew == 0 && eh == 0) {
        POINT pts[4] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}};
        StrokePolyline(dc, pts, 4, true);
        return;
    }
    FillShape(dc, Region::Combine(shape(oL, oT, oR, oB, 0), inner, RGN_DIFF), PenPaint(dc));
}

double Angle(double dx, double dy) {
    double a = std::atan2(-dy, dx);
    return a < 0 ? a + 2 * kPi : a;
}

enum class ArcKind { Arc, Pie, Chord };

void ArcShape(DC& dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, ArcKind kind) {
    if (!dc.Target() || !DrawWork(TRDLoadWork::DrawCall, 1)) return;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    if (int64_t(r) - l < 2 || int64_t(b) - t < 2) return;
    double L = dc.SX(l), T = dc.SY(t), R = dc.SX(r), B = dc.SY(b);
    double cx = (L + R) / 2, cy = (T + B) / 2;
    double a0 = Angle(dc.SX(xs) - cx, dc.SY(ys) - cy), a1 = Angle(dc.SX(xe) - cx, dc.SY(ye) - cy);
    if (dc.st.arcDir == AD_CLOCKWISE) std::swap(a0, a1);
    double sweep = a1 - a0;
    if (sweep <= 0) sweep += 2 * kPi;
    auto inSweep = [&](double x, double y) {
        double a = Angle(x - cx, y - cy) - a0;
        if (a < 0) a += 2 * kPi;
        return a <= sweep;
    };
    // The point on the ellipse along a ray.
    double ra = (R - L) / 2, rb = (B - T) / 2;
    auto onEllipse = [&](double a) {
        double c = std::cos(a), s = std::sin(a);
        double k = 1 / std::sqrt((c / ra) * (c / ra) + (s / rb) * (s / rb));
        return PointF{cx + k * c, cy - k * s};
    };
    PointF ps = onEllipse(a0), pe = onEllipse(a0 + sweep), pm = onEllipse(a0 + sweep / 2);
    auto side = [&](double x, double y) { return (pe.x - ps.x) * (y - ps.y) - (pe.y - ps.y) * (x - ps.x); };
    double mside = side(pm.x, pm.y);
    // Each pixel of the ring or the ellipse is tested for its angle: about
    // 24 ns (bench: BM_GdiFillPixel, pies).
    constexpr int64_t kAnglePixelUnits = 24;
    auto keep = [&](const Region& g, bool fill) {
        std::vector<Row> rows;
        int64_t pixels = 0;
        for (const Band& bd : g.Bands())
            for (const Interval& iv : bd.xs) pixels += int64_t(iv.x1 - iv.x0) * (bd.y1 - bd.y0);
        if (!DrawWork(TRDLoadWork::FillPixel, pixels * kAnglePixelUnits)) return Region();
        RECT box = g.Box();
        for (int y = box.top; y < box.bottom; ++y) {
            Row row;
            const Band* bd = g.BandAt(y);
            if (bd)
                for (const Interval& iv : bd->xs)
                    for (int x = iv.x0; x < iv.x1; ++x) {
                        double px = x + 0.5, py = y + 0.5;
                        bool in = kind == ArcKind::Chord && fill ? side(px, py) * mside >= 0 : inSweep(px, py);
                        if (!in) continue;
                        if (!row.empty() && row.back().x1 == x) ++row.back().x1; // a run, not a pixel each
                        else row.push_back({x, x + 1});
                    }
            rows.push_back(std::move(row));
        }
        return Region::FromRows(box.top, std::move(rows));
    };
    bool pen = PenVisible(dc);
    int w = pen && dc.st.pen->Geometric() ? dc.st.pen->width : 1;
    double grow = pen && dc.st.pen->Style() == PS_INSIDEFRAME ? 0 : (w - 1) / 2;
    RECT win = dc.Clip().Box();
    Region outer = RoundBoxRegion(L - grow, T - grow, R + grow, B + grow, R - L + 2 * grow, B - T + 2 * grow, &win);
    Region inner = RoundBoxRegion(L - grow + w, T - grow + w, R + grow - w, B + grow - w, R - L + 2 * grow - 2 * w,
                                  B - T + 2 * grow - 2 * w, &win);
    if (kind != ArcKind::Arc && dc.st.brush && dc.st.brush->style != BS_NULL)
        FillShape(dc, keep(pen ? inner : outer, true), BrushPaint(dc, dc.st.brush.get()));
    if (!pen) return;
    FillShape(dc, keep(Region::Combine(outer, inner, RGN_DIFF), false), PenPaint(dc));
    auto pix = [](PointF p) { return POINT{LONG(std::floor(p.x)), LONG(std::floor(p.y))}; };
    POINT s = pix(ps), e = pix(pe), c = pix({cx, cy});
    // Back to logical coordinates for the stroking helper.
    auto logical = [&](POINT p) { return POINT{p.x - dc.OffX(), p.y - dc.OffY()}; };
    if (kind == ArcKind::Pie) {
        POINT pts[3] = {logical(e), logical(c), logical(s)};
        StrokePolyline(dc, pts, 3, false);
    } else if (kind == ArcKind::Chord) {
        POINT pts[2] = {logical(e), logical(s)};
        StrokePolyline(dc, pts, 2, false);
    }
}

void FlattenBezier(PointF p0, PointF p1, PointF p2, PointF p3, std::vector<POINT>& out) {
    const int steps = 16;
    for (int i = 1; i <= steps; ++i) {
        double t = double(i) / steps, u = 1 - t;
        double x = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
        double y = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
        out.push_back({LONG(std::lround(x)), LONG(std::lround(y))});
    }
}

} // namespace

} // namespace tess::gdi

namespace tess {

using namespace gdi;

COLORREF SetPixel(HDC hdc, int X, int Y, COLORREF Color) {
    // A pixel set alone: its context found, clipped and written, about 40 ns.
    constexpr int64_t kSetPixelUnits = 32;
    auto dc = GetDC(hdc);
    if (!dc || !dc->Target() || !DrawWork(TRDLoadWork::FillPixel, kSetPixelUnits)) return CLR_INVALID;
    int x = dc->SX(X), y = dc->SY(Y);
    if (!dc->Clip().Contains(x, y)) return CLR_INVALID;
    Surface* s = dc->Target();
    s->Set(x, y, dc->Resolve(Color));
    return ColorRefFromPixel(s->Get(x, y));
}

BOOL SetPixelV(HDC hdc, int X, int Y, COLORREF Color) { return SetPixel(hdc, X, Y, Color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int X, int Y) {
    auto dc = GetDC(hdc);
    if (!dc || !dc->Target()) return CLR_INVALID;
    int x = dc->SX(X), y = dc->SY(Y);
    if (!dc->Clip().Contains(x, y)) return CLR_INVALID;
    return ColorRefFromPixel(dc->Target()->Get(x, y));
}

BOOL MoveToEx(HDC hdc, int X, int Y, POINT* Old) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    if (Old) *Old = dc->st.pos;
    dc->st.pos = {X, Y};
    dc->dashPhase = 0;
    return true;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* Pos) {
    auto dc = GetDC(hdc);
    if (!dc || !Pos) return false;
    *Pos = dc->st.pos;
    return true;
}

BOOL LineTo(HDC hdc, int X, int Y) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    if (PenVisible(*dc) && dc->Target()) {
        if (dc->st.pen->Geometric()) {
            POINT pts[2] = {dc->st.pos, {X, Y}};
            StrokePolyline(*dc, pts, 2, false);
        } else if (DrawWork(TRDLoadWork::DrawCall, 1)) {
            ThinLine(*dc, dc->SX(dc->st.pos.x), dc->SY(dc->st.pos.y), dc->SX(X), dc->SY(Y));
        }
    }
    dc->st.pos = {X, Y};
    return true;
}

BOOL Polyline(HDC hdc, const POINT* Points, int Count) {
    auto dc = GetDC(hdc);
    if (!dc || !Points || Count < 2) return false;
    StrokePolyline(*dc, Points, size_t(Count), false);
    return true;
}

BOOL PolylineTo(HDC hdc, const POINT* Points, DWORD Count) {
    auto dc = GetDC(hdc);
    if (!dc || (!Points && Count)) return false;
    std::vector<POINT> pts{dc->st.pos};
    pts.insert(pts.end(), Points, Points + Count);
    StrokePolyline(*dc, pts.data(), pts.size(), false);
    dc->st.pos = pts.back();
    return true;
}

BOOL PolyPolyline(HDC hdc, const POINT* Points, const DWORD* Counts, DWORD Polys) {
    auto dc = GetDC(hdc);
    if (!dc || !Points || !Counts) return false;
    for (DWORD i = 0; i < Polys; ++i) {
        StrokePolyline(*dc, Points, Counts[i], false);
        Points += Counts[i];
    }
    return true;
}

BOOL PolyBezier(HDC hdc, const POINT* Points, DWORD Count) {
    auto dc = GetDC(hdc);
    if (!dc || !Points || Count < 4 || (Count - 1) % 3) return false;
    std::vector<POINT> pts{Points[0]};
    auto f = [](POINT p) { return PointF{double(p.x), double(p.y)}; };
    for (DWORD i = 0; i + 3 < Count; i += 3)
        FlattenBezier(f(Points[i]), f(Points[i + 1]), f(Points[i + 2]), f(Points[i + 3]), pts);
    StrokePolyline(*dc, pts.data(), pts.size(), false);
    return true;
}

BOOL PolyBezierTo(HDC hdc, const POINT* Points, DWORD Count) {
    auto dc = GetDC(hdc);
    if (!dc || !Points || Count % 3) return false;
    std::vector<POINT> all{dc->st.pos};
    all.insert(all.end(), Points, Points + Count);
    if (!PolyBezier(hdc, all.data(), DWORD(all.size()))) return false;
    dc->st.pos = all.back();
    return true;
}

BOOL LineDDA(int X1, int Y1, int X2, int Y2, LINEDDAPROC Proc, LPARAM Data) {
    if (!Proc) return false;
    WalkLine(X1, Y1, X2, Y2, [&](int x, int y) { Proc(x, y, Data); });
    return true;
}

BOOL Rectangle(HDC hdc, int Left, int Top, int Right, int Bottom) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    BoxShape(*dc, Left, Top, Right, Bottom, 0, 0, false);
    return true;
}

BOOL RoundRect(HDC hdc, int Left, int Top, int Right, int Bottom, int Width, int Height) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    BoxShape(*dc, Left, Top, Right, Bottom, std::abs(double(Width)), std::abs(double(Height)), false);
    return true;
}

BOOL Ellipse(HDC hdc, int Left, int Top, int Right, int Bottom) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    BoxShape(*dc, Left, Top, Right, Bottom, 0, 0, true);
    return true;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    ArcShape(*dc, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc);
    return true;
}

BOOL ArcTo(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    ArcShape(*dc, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc);
    // The current position moves to the arc's end.
    double cx = (double(l) + r) / 2, cy = (double(t) + b) / 2, ra = (double(r) - l) / 2, rb = (double(b) - t) / 2;
    double a = std::atan2(-(ye - cy), xe - cx), c = std::cos(a), s = std::sin(a);
    double k = ra > 0 && rb > 0 ? 1 / std::sqrt((c / ra) * (c / ra) + (s / rb) * (s / rb)) : 0;
    dc->st.pos = {LONG(std::clamp(std::lround(cx + k * c), long(INT32_MIN), long(INT32_MAX))),
                  LONG(std::clamp(std::lround(cy - k * s), long(INT32_MIN), long(INT32_MAX)))};
    return true;
}

BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    ArcShape(*dc, l, t, r, b, xs, ys, xe, ye, ArcKind::Pie);
    return true;
}

BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    ArcShape(*dc, l, t, r, b, xs, ys, xe, ye, ArcKind::Chord);
    return true;
}

BOOL PolyPolygon(HDC hdc, const POINT* Points, const int* Counts, int Polys) {
    auto dc = GetDC(hdc);
    if (!dc || !Points || !Counts || Polys < 1) return false;
    if (!dc->Target() || !DrawWork(TRDLoadWork::DrawCall, 1)) return true;
    std::vector<std::vector<PointF>> polys;
    const POINT* p = Points;
    for (int i = 0; i < Polys; ++i) {
        std::vector<PointF> poly;
        for (int k = 0; k < Counts[i]; ++k, ++p) poly.push_back({double(dc->SX(p->x)), double(dc->SY(p->y))});
        polys.push_back(std::move(poly));
    }
    if (dc->st.brush && dc->st.brush->style != BS_NULL) {
        RECT win = dc->Clip().Box();
        FillShape(*dc, PolygonRegion(polys, dc->st.polyFill, &win), BrushPaint(*dc, dc->st.brush.get()));
    }
    p = Points;
    for (int i = 0; i < Polys; ++i) {
        StrokePolyline(*dc, p, size_t(Counts[i]), true);
        p += Counts[i];
    }
    return true;
}

BOOL Polygon(HDC hdc, const POINT* Points, int Count) {
    if (Count < 2) return false;
    return PolyPolygon(hdc, Points, &Count, 1);
}

int FillRect(HDC hdc, const RECT* R, HBRUSH hb) {
    auto dc = GetDC(hdc);
    auto b = GetAs<BrushObj>(hb, Kind::Brush);
    if (!dc || !R || !b) return 0;
    if (!dc->Target() || !DrawWork(TRDLoadWork::DrawCall, 1)) return 1;
    Paint p = BrushPaint(*dc, b.get());
    p.rop2 = R2_COPYPEN;
    FillShape(*dc, Region::FromRect(dc->SX(R->left), dc->SY(R->top), dc->SX(R->right), dc->SY(R->bottom)), p);
    return 1;
}

int FrameRect(HDC hdc, const RECT* R, HBRUSH hb) {
    auto dc = GetDC(hdc);
    auto b = GetAs<BrushObj>(hb, Kind::Brush);
    if (!dc || !R || !b) return 0;
    if (!dc->Target() || IsRectEmpty(R) || !DrawWork(TRDLoadWork::DrawCall, 1)) return 1;
    int l = dc->SX(R->left), t = dc->SY(R->top), r = dc->SX(R->right), bo = dc->SY(R->bottom);
    Region frame =
        Region::Combine(Region::FromRect(l, t, r, bo), Region::FromRect(l + 1, t + 1, r - 1, bo - 1), RGN_DIFF);
    Paint p = BrushPaint(*dc, b.get());
    p.rop2 = R2_COPYPEN;
    FillShape(*dc, frame, p);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* R) {
    auto dc = GetDC(hdc);
    if (!dc || !R) return false;
    if (!DrawWork(TRDLoadWork::DrawCall, 1)) return true;
    Paint p;
    p.type = Paint::Solid;
    p.rop2 = R2_NOT;
    FillShape(*dc, Region::FromRect(dc->SX(R->left), dc->SY(R->top), dc->SX(R->right), dc->SY(R->bottom)), p);
    return true;
}

BOOL DrawFocusRect(HDC hdc, const RECT* R) {
    auto dc = GetDC(hdc);
    if (!dc || !R) return false;
    if (!dc->Target() || IsRectEmpty(R) || !DrawWork(TRDLoadWork::DrawCall, 1)) return true;
    int l = dc->SX(R->left), t = dc->SY(R->top), r = dc->SX(R->right), b = dc->SY(R->bottom);
    Region frame = Region::Combine(Region::FromRect(l, t, r, b), Region::FromRect(l + 1, t + 1, r - 1, b - 1), RGN_DIFF)
                       .Intersect(dc->Clip());
    // Each dot is plotted alone through the clip, as a thin line's are.
    constexpr int64_t kDotUnits = 16;
    int64_t dots = 0;
    for (const Band& bd : frame.Bands())
        for (const Interval& iv : bd.xs) dots += int64_t(iv.x1 - iv.x0) * (bd.y1 - bd.y0);
    if (!DrawWork(TRDLoadWork::FillPixel, dots * kDotUnits)) return true;
    for (const Band& bd : frame.Bands())
        for (int y = bd.y0; y < bd.y1; ++y)
            for (const Interval& iv : bd.xs)
                for (int x = iv.x0; x < iv.x1; ++x)
                    if (((x - l) + (y - t)) % 2 == 0) PlotPixel(*dc, x, y, 0xFFFFFF, R2_XORPEN);
    return true;
}

BOOL ExtFloodFill(HDC hdc, int X, int Y, COLORREF Color, UINT Type) {
    auto dc = GetDC(hdc);
    if (!dc || !dc->Target()) return false;
    Surface& s = *dc->Target();
    const Region& clip = dc->Clip();
    int x0 = dc->SX(X), y0 = dc->SY(Y);
    if (!clip.Contains(x0, y0)) return false;
    uint32_t key = dc->Resolve(Color);
    if (s.bpp <= 8 && !s.colors.empty()) {
        const RGBQUAD& q = s.colors[size_t(s.NearestIndex(key))];
        key = (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
    }
    auto fillable = [&](uint32_t p) { return Type == FLOODFILLSURFACE ? p == key : p != key; };
    if (!fillable(s.Get(x0, y0))) return false;
    // The marks of the whole surface are cleared first; then each pixel
    // filled is read, marked and looked at from the rows beside it, a
    // handful of lookups in the clip and the surface.
    constexpr int64_t kFloodPixelUnits = 48;
    if (!DrawWork(TRDLoadWork::DrawCall, 1) ||
        !DrawWork(TRDLoadWork::FillPixel, int64_t(s.width) * s.height / kBlockPixelsPerUnit))
        return false;
    std::vector<uint8_t> seen(size_t(s.width) * size_t(s.height), 0);
    std::vector<Row> rows(size_t(s.height));
    std::vector<POINT> stack{{x0, y0}};
    std::vector<uint32_t> line(size_t(s.width));
    auto ok = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < s.width && y < s.height && !seen[size_t(y) * size_t(s.width) + size_t(x)] &&
               clip.Contains(x, y) && fillable(s.Get(x, y));
    };
    while (!stack.empty()) {
        POINT p = stack.back();
        stack.pop_back();
        if (!ok(p.x, p.y)) continue;
        int a = p.x, b = p.x;
        while (ok(a - 1, p.y)) --a;
        while (ok(b + 1, p.y)) ++b;
        if (!DrawWork(TRDLoadWork::FillPixel, (int64_t(b) - a + 1) * kFloodPixelUnits)) return false;
        for (int x = a; x <= b; ++x) seen[size_t(p.y) * size_t(s.width) + size_t(x)] = 1;
        rows[size_t(p.y)].push_back({a, b + 1});
        for (int dy : {-1, 1})
            for (int x = a; x <= b; ++x)
                if (ok(x, p.y + dy)) stack.push_back({x, p.y + dy});
    }
    if (dc->st.brush && dc->st.brush->style != BS_NULL) {
        Paint p = BrushPaint(*dc, dc->st.brush.get());
        FillShape(*dc, Region::FromRows(0, std::move(rows)), p);
    }
    return true;
}

BOOL FloodFill(HDC hdc, int X, int Y, COLORREF Color) { return ExtFloodFill(hdc, X, Y, Color, FLOODFILLBORDER); }

} // namespace tess
