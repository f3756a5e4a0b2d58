// A long path stroked in pieces, so that within a load the meter reads its
// clock between them and no one stroke outlasts the load's allowance, and
// after it a repaint draws the path as its load did: cairo's stroker joins
// all a path's segments into one polygon, and where a wide path winds over
// itself every row crosses all their edges (a piece's few hundred at most).
// A dear fill is cut into bands of rows the same way.
//
// The pieces are stroked into a coverage mask and the pen's colour is
// composed through it once: where pieces overlap, a translucent colour is
// still laid down once. A figure cut in two shares the segment at the cut
// with both pieces, so the join at each end of that segment is drawn by one
// of them; the cut ends are flat, and the figure's own ends get the pen's
// caps. A dashed figure is cut where a gap of its pattern lies, each piece
// starting the pattern where the figure is at the cut. The picture is one
// call's but where smoothed edges of two pieces meet in a pixel: their
// coverages are joined as if they did not overlap there.

#include "platform/gdiplus/coveragemask.h"
#include "platform/gdiplus/gdiplusprivate.h"
#include "platform/sys/loadmeter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tess::gdip {

namespace {

// Within a piece the rasterizer works on a few thousand edges at most: its
// cost per row stays that of a small path.
constexpr double kPieceNs = 2e6;
// Nor more segments than this: a path that winds over itself puts all its
// edges on each row, and the rasterizer sorts each row's crossings.
constexpr double kPieceSegments = 128;
// A point of the path walked again for each band of a fill.
constexpr double kPathPointNs = 150;
// Coverage of the pieces joined: the rasterizer's own fast path, where
// keeping the most of two pixels' coverages takes a slow general one.
constexpr cairo_operator_t kUnion = CAIRO_OPERATOR_OVER;

// A run of a figure's points stroked on its own; a dashed run starts its
// pattern at DashOffset.
struct TRun {
    std::vector<TPt> Pts;
    bool Closed = false;
    bool Whole = true;                     // a whole figure, ends capped by cairo
    bool CapStart = false, CapEnd = false; // a cut run: the figure's own ends here
    double DashOffset = 0;
};

class TPieceStroker {
public:
    TPieceStroker(const TStrokeStyle& Style, cairo_t* Mask, double Segments)
        : FMask(Mask), FSegments(Segments), FWidth(Style.Width), FCap(Style.Cap), FDashes(Style.Dashes) {
        if (FDashes.size() % 2) FDashes.insert(FDashes.end(), FDashes.begin(), FDashes.end()); // on and off alternate
        for (double v : FDashes) FPeriod += v;
        if (!(FPeriod > 0)) FDashes.clear();
    }

    // Strokes the figures piece by piece; false once the meter refuses.
    bool Stroke(const std::vector<TFigure>& Figures) {
        std::vector<TRun> piece;
        double held = 0;
        auto flush = [&] {
            if (piece.empty()) return true;
            // Whole figures in one stroke, as one call would draw them together.
            cairo_new_path(FMask);
            bool whole = false;
            for (const TRun& r : piece)
                if (r.Whole) AddRun(r), whole = true;
            if (whole) {
                cairo_set_dash(FMask, FDashes.data(), int(FDashes.size()), FOffset);
                cairo_set_line_cap(FMask, FCap);
                cairo_stroke(FMask);
            }
            for (const TRun& r : piece)
                if (!r.Whole) Draw(r);
            piece.clear();
            held = 0;
            return RDLoadMeasureNowAllowed();
        };
        for (const TFigure& f : Figures) {
            const double segs = double(f.Pts.size()) - (f.Closed ? 0 : 1);
            if (segs <= FSegments) {
                if (held + segs > FSegments && !flush()) return false;
                piece.push_back({f.Pts, f.Closed, true, false, false, 0});
                held += segs;
                continue;
            }
            if (!flush()) return false;
            for (TRun& r : Cut(f)) {
                piece.push_back(std::move(r));
                if (!flush()) return false;
            }
        }
        return flush();
    }

private:
    // Whether the pattern is in a gap at length L of a figure.
    bool InGap(double L) const {
        double at = std::fmod(FOffset + L, FPeriod);
        if (at < 0) at += FPeriod;
        for (size_t i = 0; i < FDashes.size(); ++i) {
            if (at < FDashes[i]) return i % 2 == 1 && at > 1e-6 && FDashes[i] - at > 1e-6;
            at -= FDashes[i];
        }
        return false;
    }

    // A figure too long for one piece, as runs of about FSegments segments.
    std::vector<TRun> Cut(const TFigure& F) const {
        std::vector<TPt> pts = F.Pts;
        const bool dashed = !FDashes.empty();
        if (F.Closed) {
            // Round to the start again, and on over the first segment so
            // the join at the start is drawn; a pattern runs once round.
            pts.push_back(pts[0]);
            if (!dashed) pts.push_back(pts[1]);
        }
        const size_t last = pts.size() - 1, step = size_t(std::max(2.0, FSegments));
        std::vector<TRun> runs;
        size_t from = 0;
        double length = 0, fromLength = 0; // along the figure, at each point and at the run's start
        for (size_t i = 1; i <= last; ++i) {
            length += std::hypot(pts[i].X - pts[i - 1].X, pts[i].Y - pts[i - 1].Y);
            const size_t held = i - from;
            if (i == last) break;
            bool cut = false, share = true;
            if (dashed && held >= step) {
                // Where the pattern is in a gap no dash is cut; past four
                // times the run without one, cut all the same.
                if (InGap(length)) cut = true, share = false;
                else cut = held >= 4 * step;
            } else if (!dashed) {
                cut = held >= step;
            }
            if (!cut) continue;
            // A shared segment: the next run starts a point back.
            const size_t next = share ? i - 1 : i;
            const double nextLength =
                share ? length - std::hypot(pts[i].X - pts[i - 1].X, pts[i].Y - pts[i - 1].Y) : length;
            runs.push_back(Run(pts, from, i, F, fromLength));
            from = next, fromLength = nextLength;
        }
        runs.push_back(Run(pts, from, last, F, fromLength));
        return runs;
    }

    TRun Run(const std::vector<TPt>& Pts, size_t From, size_t To, const TFigure& F, double FromLength) const {
        TRun r;
        r.Pts.assign(Pts.begin() + ptrdiff_t(From), Pts.begin() + ptrdiff_t(To) + 1);
        r.Whole = false;
        r.CapStart = !F.Closed && From == 0;
        r.CapEnd = !F.Closed && To + 1 == Pts.size();
        r.DashOffset = FOffset + FromLength;
        if (FPeriod > 0) r.DashOffset = std::fmod(r.DashOffset, FPeriod);
        return r;
    }

    void AddRun(const TRun& R) {
        cairo_move_to(FMask, R.Pts[0].X, R.Pts[0].Y);
        for (size_t i = 1; i < R.Pts.size(); ++i) cairo_line_to(FMask, R.Pts[i].X, R.Pts[i].Y);
        if (R.Closed) cairo_close_path(FMask);
    }

    // A cut run.
    void Draw(const TRun& R) {
        cairo_new_path(FMask);
        AddRun(R);
        const bool dashed = !FDashes.empty();
        cairo_set_dash(FMask, FDashes.data(), int(FDashes.size()), R.DashOffset);
        // An undashed run ends flat at its cuts; its figure's ends get the pen's caps below.
        cairo_set_line_cap(FMask, dashed ? FCap : CAIRO_LINE_CAP_BUTT);
        cairo_stroke(FMask);
        if (dashed || FCap == CAIRO_LINE_CAP_BUTT) return;
        if (R.CapStart) Cap(R.Pts, true);
        if (R.CapEnd) Cap(R.Pts, false);
    }

    // The pen's cap at the run's first or last point, facing out of it.
    void Cap(const std::vector<TPt>& Pts, bool Start) {
        const size_t n = Pts.size();
        const TPt p = Start ? Pts[0] : Pts[n - 1];
        const double h = FWidth / 2;
        cairo_new_path(FMask);
        if (FCap == CAIRO_LINE_CAP_ROUND) {
            cairo_arc(FMask, p.X, p.Y, h, 0, 2 * M_PI);
        } else {
            // The first point apart from the end gives its direction.
            double dx = 0, dy = 0;
            for (size_t k = 1; k < n && dx == 0 && dy == 0; ++k) {
                const TPt q = Start ? Pts[k] : Pts[n - 1 - k];
                dx = p.X - q.X, dy = p.Y - q.Y;
            }
            const double len = std::hypot(dx, dy);
            if (len == 0) return;
            const double ux = dx / len * h, uy = dy / len * h;
            cairo_move_to(FMask, p.X - uy, p.Y + ux);
            cairo_line_to(FMask, p.X - uy + ux, p.Y + ux + uy);
            cairo_line_to(FMask, p.X + uy + ux, p.Y - ux + uy);
            cairo_line_to(FMask, p.X + uy, p.Y - ux);
            cairo_close_path(FMask);
        }
        cairo_fill(FMask);
    }

    cairo_t* FMask;
    double FSegments;
    double FWidth;
    cairo_line_cap_t FCap;
    std::vector<double> FDashes;
    double FOffset = 0, FPeriod = 0;
};

// A copied path added to a context again.
void AddPathData(cairo_t* Cr, const cairo_path_t* Path) {
    for (int i = 0; i < Path->num_data; i += Path->data[i].header.length) {
        const cairo_path_data_t* d = &Path->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO: cairo_move_to(Cr, d[1].point.x, d[1].point.y); break;
        case CAIRO_PATH_LINE_TO: cairo_line_to(Cr, d[1].point.x, d[1].point.y); break;
        case CAIRO_PATH_CURVE_TO:
            cairo_curve_to(Cr, d[1].point.x, d[1].point.y, d[2].point.x, d[2].point.y, d[3].point.x, d[3].point.y);
            break;
        case CAIRO_PATH_CLOSE_PATH: cairo_close_path(Cr); break;
        }
    }
}

} // namespace

std::vector<TFigure> FlatFigures(cairo_t* Cr) {
    std::vector<TFigure> figures;
    cairo_path_t* p = cairo_copy_path_flat(Cr);
    for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
        const cairo_path_data_t* d = &p->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO: figures.push_back({{{d[1].point.x, d[1].point.y}}, false}); break;
        case CAIRO_PATH_LINE_TO:
            if (figures.empty()) figures.push_back({{{d[1].point.x, d[1].point.y}}, false});
            else figures.back().Pts.push_back({d[1].point.x, d[1].point.y});
            break;
        case CAIRO_PATH_CLOSE_PATH:
            if (!figures.empty()) figures.back().Closed = true;
            break;
        default: break;
        }
    }
    cairo_path_destroy(p);
    // A lone move draws nothing.
    std::erase_if(figures, [](const TFigure& F) { return F.Pts.size() < 2; });
    return figures;
}

bool StrokeWorthPieces(double Ns) { return Ns > 4 * kPieceNs; }

bool StrokeInPieces(cairo_t* Cr, const GpGraphics* G, const TStrokeStyle& Style, double Ns) {
    const std::vector<TFigure> figures = FlatFigures(Cr);
    cairo_new_path(Cr);
    double segments = 0;
    for (const TFigure& f : figures) segments += double(f.Pts.size());
    if (segments == 0) return true;
    // Where the stroke can reach, in device pixels: its points' box grown by
    // a mitre's reach and a square cap's corner.
    cairo_matrix_t m;
    cairo_get_matrix(Cr, &m);
    const double scale = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
    const double reach = StrokeReach(Style.Width * scale, Style.Join);
    double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
    for (const TFigure& f : figures)
        for (TPt p : f.Pts) {
            const double x = m.xx * p.X + m.xy * p.Y + m.x0, y = m.yx * p.X + m.yy * p.Y + m.y0;
            x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
        }
    TCoverageMask mask(Cr, G, x1 - reach, y1 - reach, x2 + reach, y2 + reach);
    if (!mask.Ready()) return !mask.Refused();
    cairo_t* mc = mask.Context();
    cairo_set_antialias(mc, Style.Antialias);
    cairo_set_line_width(mc, Style.Width);
    cairo_set_line_join(mc, Style.Join);
    cairo_set_fill_rule(mc, CAIRO_FILL_RULE_WINDING);
    cairo_set_operator(mc, kUnion);
    // Segments a piece, so that each costs about kPieceNs by the call's price.
    TPieceStroker pieces(Style, mc, std::clamp(segments * kPieceNs / std::max(Ns, 1.0), 8.0, kPieceSegments));
    if (!pieces.Stroke(figures)) return false;
    mask.Compose();
    return true;
}

bool FillWorthBands(double Ns) { return Ns > 4 * kPieceNs; }

bool FillInBands(cairo_t* Cr, const GpGraphics* G, double Ns, cairo_fill_rule_t Rule, cairo_antialias_t Antialias) {
    cairo_path_t* path = cairo_copy_path(Cr);
    cairo_new_path(Cr);
    // The path's device box, over its points and control points.
    cairo_matrix_t m;
    cairo_get_matrix(Cr, &m);
    double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
    int64_t points = 0;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length, ++points)
        for (int k = 1; k < path->data[i].header.length; ++k) {
            const double ux = path->data[i + k].point.x, uy = path->data[i + k].point.y;
            const double x = m.xx * ux + m.xy * uy + m.x0, y = m.yx * ux + m.yy * uy + m.y0;
            x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
        }
    TCoverageMask mask(Cr, G, x1 - 1, y1 - 1, x2 + 1, y2 + 1);
    bool drawn = !mask.Refused();
    if (mask.Ready()) {
        cairo_t* mc = mask.Context();
        cairo_set_fill_rule(mc, Rule);
        cairo_set_antialias(mc, Antialias);
        // Bands of whole device rows, each costing about kPieceNs by the
        // call's price, but no fewer rows than keep the path's own walk,
        // once a band, within a sixteenth of the work.
        const int rows = mask.Bottom() - mask.Top();
        const double bands = std::min(Ns / kPieceNs, Ns / (16 * kPathPointNs * double(points)));
        const int step = std::max(1, int(std::ceil(rows / std::max(bands, 1.0))));
        cairo_matrix_t identity, inMask;
        cairo_matrix_init_identity(&identity);
        cairo_get_matrix(mc, &inMask);
        for (int y = 0; y < rows && drawn; y += step) {
            cairo_save(mc);
            cairo_set_matrix(mc, &identity);
            cairo_rectangle(mc, -1e6, y, 2e6, std::min(step, rows - y));
            cairo_clip(mc);
            cairo_set_matrix(mc, &inMask);
            AddPathData(mc, path);
            cairo_fill(mc);
            cairo_restore(mc);
            drawn = RDLoadMeasureNowAllowed();
        }
        if (drawn) mask.Compose();
    }
    cairo_path_destroy(path);
    return drawn;
}

} // namespace tess::gdip
