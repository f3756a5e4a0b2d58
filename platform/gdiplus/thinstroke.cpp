// A thin pen's stroke of a long path, covered pixel by pixel here. cairo's
// stroker and scan converter spend about a microsecond a segment on it, most
// of it stepping each edge over its subrows and sorting their crossings,
// where a pen of a pixel or so touches a dozen pixels a segment.
//
// Each piece of the path gives the pixels near it the share of a one-pixel
// box the pen covers there, judged by the distance of their centres from it
// (exact for a level or upright piece). Pieces a few pixels apart along the
// path are joined by keeping the most any of them covers a pixel: that is
// the coverage of their union where they meet end to end or lie over each
// other, so a path of many short segments shows as one even line. Where the
// path comes back over a pixel further on, the passes are joined as if they
// fell on it independently, the more likely shape of two crossing or
// doubling passes. The pen's colour is then composed through the coverage
// once, as one stroke lays it down. Joins within a dash are round (a bevel
// differs from it by a fraction of a pixel at this width); a mitre adds its
// point where the mitre limit allows one.

#include "platform/gdiplus/coveragemask.h"
#include "platform/gdiplus/gdiplusprivate.h"
#include "platform/sys/loadmeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tess::gdip {

namespace {

// Widest pen, in device pixels, drawn here.
constexpr double kThinWidth = 1.5;
// Shorter paths go to cairo: a few segments cost it little.
constexpr size_t kThinSegments = 32;
// Dash periods a stroke may run through, at most.
constexpr double kMostDashes = 1e6;
// Device coordinates this far out are left to cairo.
constexpr double kFarOut = 1e7;
// Pieces this far apart along the path, in device pixels, or less, are
// neighbours: a pixel they both touch gets the more of their coverages.
constexpr double kRunLength = 2.5;
// Boxes of up to this many pixels are covered in bytes kept between one
// thread's strokes, zeroed again where a stroke touched them: a box's own
// bytes cost their fresh pages and clearing more than the stroke.
constexpr int64_t kKeptPixels = int64_t(4) << 20;
// Pixels looked at between two reads of a load's clock (a millisecond or so);
// a piece counts as a few.
constexpr int64_t kWorkBetweenChecks = 1 << 18;
constexpr int64_t kPieceWork = 8;

struct TV {
    double X, Y;
};

enum class TEnd { Round, Flat, Square };

// Coordinates here are far within range: no need of hypot's care.
double Length(double X, double Y) { return std::sqrt(X * X + Y * Y); }

TEnd EndOf(cairo_line_cap_t Cap) {
    return Cap == CAIRO_LINE_CAP_ROUND ? TEnd::Round : Cap == CAIRO_LINE_CAP_SQUARE ? TEnd::Square : TEnd::Flat;
}

class TThinCover {
public:
    // The mask holds the passes already joined; the pass in hand and its
    // place along the path are kept beside it.
    // Pass and Run: zeroed bytes, a mask's width by its height each.
    TThinCover(TCoverageMask& Mask, double Width, uint8_t* Pass, uint8_t* Run)
        : FData(Mask.Data()), FStride(Mask.Stride()), FX(Mask.Left()), FY(Mask.Top()), FW(Mask.Width()),
          FH(Mask.Bottom() - Mask.Top()), FHalf(Width / 2), FPass(Pass), FRun(Run), FRowFrom(size_t(FH), FW),
          FRowTo(size_t(FH), -1) {}

    // Bytes a cover of a mask of that size holds beside it.
    static int64_t BytesBeside(int64_t Pixels) { return 2 * Pixels; }

    // What was touched zeroed again, in the mask and beside it.
    void Clear() {
        for (int row = 0; row < FH; ++row) {
            const int from = FRowFrom[size_t(row)], count = FRowTo[size_t(row)] - from + 1;
            if (count <= 0) continue;
            std::memset(FData + size_t(row) * size_t(FStride) + size_t(from), 0, size_t(count));
            std::memset(FPass + size_t(row) * size_t(FW) + size_t(from), 0, size_t(count));
            std::memset(FRun + size_t(row) * size_t(FW) + size_t(from), 0, size_t(count));
        }
    }

    // Where the pieces to come lie along the path, in device pixels.
    void At(double Length) { FRunNow = uint8_t(int64_t(std::floor(Length / kRunLength)) & 255); }

    // The passes in hand joined into the mask.
    void Finish() {
        for (int row = 0; row < FH; ++row) {
            uint8_t* line = FData + size_t(row) * size_t(FStride);
            const uint8_t* pass = FPass + size_t(row) * size_t(FW);
            for (int col = FRowFrom[size_t(row)]; col <= FRowTo[size_t(row)]; ++col)
                if (pass[col] != 0) line[col] = Join(line[col], pass[col]);
        }
    }

    // The pen from P to Q, heading Dir (a unit vector; P and Q may be one
    // point), with the given ends.
    void Piece(TV P, TV Q, TV Dir, TEnd Start, TEnd End) {
        const double len = std::sqrt((Q.X - P.X) * (Q.X - P.X) + (Q.Y - P.Y) * (Q.Y - P.Y));
        const double h = FHalf;
        // The piece's box along its heading and across it, and its reach,
        // half a pixel beyond: a pixel whose centre lies outside is not touched.
        const double inf = std::numeric_limits<double>::infinity();
        const double lo = Start == TEnd::Round ? -inf : Start == TEnd::Square ? -h : 0;
        const double hi = End == TEnd::Round ? inf : End == TEnd::Square ? len + h : len;
        const double t0 = (Start == TEnd::Flat ? 0 : -h) - 0.5, t1 = len + (End == TEnd::Flat ? 0 : h) + 0.5;
        const double v = h + 0.5;
        const TV n{-Dir.Y, Dir.X};
        const TV corners[4] = {{P.X + Dir.X * t0 - n.X * v, P.Y + Dir.Y * t0 - n.Y * v},
                               {P.X + Dir.X * t1 - n.X * v, P.Y + Dir.Y * t1 - n.Y * v},
                               {P.X + Dir.X * t1 + n.X * v, P.Y + Dir.Y * t1 + n.Y * v},
                               {P.X + Dir.X * t0 + n.X * v, P.Y + Dir.Y * t0 + n.Y * v}};
        Cover(corners, 4, [&](double X, double Y) {
            const double dx = X - P.X, dy = Y - P.Y;
            const double t = dx * Dir.X + dy * Dir.Y, across = std::abs(dx * n.X + dy * n.Y);
            double e = across;
            if (t < 0 && Start == TEnd::Round) e = std::sqrt(t * t + across * across);
            else if (t > len && End == TEnd::Round) e = std::sqrt((t - len) * (t - len) + across * across);
            const double along = std::min(t + 0.5, hi) - std::max(t - 0.5, lo);
            return Across(e) * std::clamp(along, 0.0, 1.0);
        });
    }

    // A mitre's point at V between headings In and Out, where the limit allows one.
    void Miter(TV V, TV In, TV Out) {
        const double cosine = In.X * Out.X + In.Y * Out.Y, turn = In.X * Out.Y - In.Y * Out.X;
        if (std::abs(turn) < 1e-9 || 2 > kMiterLimit * kMiterLimit * (1 + cosine)) return;
        // A gentle turn's point reaches past the round join by a sixteenth of a pixel or less.
        const double h = FHalf;
        if (h * (1 / std::sqrt((1 + cosine) / 2) - 1) < 1.0 / 16) return;
        // The outer side is away from the turn.
        const double side = turn > 0 ? -1 : 1;
        const TV o1{-In.Y * side, In.X * side}, o2{-Out.Y * side, Out.X * side};
        const double reach = h / (1 + cosine);
        const TV a{V.X + o1.X * h, V.Y + o1.Y * h}, b{V.X + o2.X * h, V.Y + o2.Y * h};
        const TV tip{V.X + (o1.X + o2.X) * reach, V.Y + (o1.Y + o2.Y) * reach};
        const TV quad[4] = {V, a, tip, b};
        // Its sides' outward normals (the quad turns one way), and the line
        // across its point, which keeps a sharp point from reaching on.
        const double area = (a.X - V.X) * (b.Y - V.Y) - (a.Y - V.Y) * (b.X - V.X);
        const double sign = area > 0 ? 1 : -1;
        TV normals[5];
        double offsets[5];
        for (int i = 0; i < 4; ++i) {
            const TV p = quad[i], q = quad[(i + 1) % 4];
            const double len = Length(q.X - p.X, q.Y - p.Y);
            normals[i] = len > 0 ? TV{sign * (q.Y - p.Y) / len, -sign * (q.X - p.X) / len} : TV{0, 0};
            // A side of no length bounds nothing.
            offsets[i] = len > 0 ? normals[i].X * p.X + normals[i].Y * p.Y : std::numeric_limits<double>::infinity();
        }
        const double axis = Length(tip.X - V.X, tip.Y - V.Y);
        if (!(axis > 0)) return;
        normals[4] = {(tip.X - V.X) / axis, (tip.Y - V.Y) / axis};
        offsets[4] = normals[4].X * tip.X + normals[4].Y * tip.Y;
        TV box[4];
        const double x1 = std::min({V.X, a.X, b.X, tip.X}) - 0.5, x2 = std::max({V.X, a.X, b.X, tip.X}) + 0.5;
        const double y1 = std::min({V.Y, a.Y, b.Y, tip.Y}) - 0.5, y2 = std::max({V.Y, a.Y, b.Y, tip.Y}) + 0.5;
        box[0] = {x1, y1}, box[1] = {x2, y1}, box[2] = {x2, y2}, box[3] = {x1, y2};
        Cover(box, 4, [&](double X, double Y) {
            double outside = -std::numeric_limits<double>::infinity();
            for (int i = 0; i < 5; ++i) outside = std::max(outside, normals[i].X * X + normals[i].Y * Y - offsets[i]);
            return std::clamp(0.5 - outside, 0.0, 1.0);
        });
    }

    // Pixels looked at so far, and pieces.
    int64_t Work() const { return FWork; }

private:
    static int Within(double V, int Lo, int Hi) { return int(std::clamp(V, double(Lo), double(Hi))); }

    // Two passes' coverages joined as if independent.
    static uint8_t Join(int A, int B) { return uint8_t(A + B - (A * B + 127) / 255); }

    // The share of a pixel's width the pen covers, its centre E from the pen's middle.
    double Across(double E) const { return std::max(0.0, std::min(0.5, E + FHalf) - std::max(-0.5, E - FHalf)); }

    // Each pixel whose centre lies within the convex polygon Pts takes
    // Coverage(centre) into the pass in hand, or, a pass further along the
    // path, starts a new one.
    template <class F>
    void Cover(const TV* Pts, int Count, F&& Coverage) {
        FWork += kPieceWork;
        double ymin = Pts[0].Y, ymax = Pts[0].Y;
        for (int i = 1; i < Count; ++i) ymin = std::min(ymin, Pts[i].Y), ymax = std::max(ymax, Pts[i].Y);
        const int r1 = Within(std::ceil(ymin - 0.5), FY, FY + FH),
                  r2 = Within(std::floor(ymax - 0.5), FY - 1, FY + FH - 1);
        for (int row = r1; row <= r2; ++row) {
            const double y = row + 0.5;
            double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin;
            for (int i = 0; i < Count; ++i) {
                const TV p = Pts[i], q = Pts[(i + 1) % Count];
                if ((p.Y - y) * (q.Y - y) > 0) continue;
                if (p.Y == q.Y) {
                    xmin = std::min({xmin, p.X, q.X}), xmax = std::max({xmax, p.X, q.X});
                    continue;
                }
                const double x = p.X + (y - p.Y) / (q.Y - p.Y) * (q.X - p.X);
                xmin = std::min(xmin, x), xmax = std::max(xmax, x);
            }
            if (!(xmin <= xmax)) continue;
            const int c1 = Within(std::ceil(xmin - 0.5), FX, FX + FW),
                      c2 = Within(std::floor(xmax - 0.5), FX - 1, FX + FW - 1);
            FWork += 1 + std::max(0, c2 - c1 + 1);
            if (c1 > c2) continue;
            const size_t r = size_t(row - FY);
            FRowFrom[r] = std::min(FRowFrom[r], c1 - FX), FRowTo[r] = std::max(FRowTo[r], c2 - FX);
            uint8_t* line = FData + r * size_t(FStride);
            uint8_t* pass = FPass + r * size_t(FW);
            uint8_t* run = FRun + r * size_t(FW);
            for (int col = c1; col <= c2; ++col) {
                const double c = Coverage(col + 0.5, y);
                if (c <= 0) continue;
                const auto value = uint8_t(c * 255 + 0.5);
                const size_t i = size_t(col - FX);
                if (pass[i] != 0 && uint8_t(FRunNow - run[i] + 1) > 2) {
                    // A pass further along the path: the one in hand is done.
                    line[i] = Join(line[i], pass[i]);
                    pass[i] = 0;
                }
                pass[i] = std::max(pass[i], value);
                run[i] = FRunNow;
            }
        }
    }

    uint8_t* FData;
    int FStride, FX, FY, FW, FH;
    double FHalf;
    uint8_t *FPass, *FRun;
    std::vector<int> FRowFrom, FRowTo;
    uint8_t FRunNow = 0;
    int64_t FWork = 0;
};

// Walks the figures' pieces, dash by dash, and covers them.
class TThinWalk {
public:
    TThinWalk(TThinCover& Cover, TEnd Cap, bool Miter, std::vector<double> Dashes)
        : FCover(Cover), FCap(Cap), FMiter(Miter), FDashes(std::move(Dashes)) {
        if (FDashes.size() % 2) FDashes.insert(FDashes.end(), FDashes.begin(), FDashes.end()); // on and off alternate
        double period = 0;
        for (double d : FDashes) period += d;
        if (!(period > 0) || !std::isfinite(period)) FDashes.clear();
    }

    // False once a load's meter refuses on the way.
    bool Figure(std::vector<TV> Pts, bool Closed) {
        if (Closed && (Pts.front().X != Pts.back().X || Pts.front().Y != Pts.back().Y)) Pts.push_back(Pts.front());
        // Headings of the segments of some length; a point segment has none.
        std::vector<size_t> from;
        for (size_t i = 0; i + 1 < Pts.size(); ++i)
            if (Pts[i].X != Pts[i + 1].X || Pts[i].Y != Pts[i + 1].Y) from.push_back(i);
        // A figure is never a neighbour of the one before.
        FLength += 3 * kRunLength;
        FCover.At(FLength);
        if (from.empty()) {
            // A figure of one point: a round pen leaves a dot.
            if (FCap == TEnd::Round) FCover.Piece(Pts[0], Pts[0], {1, 0}, TEnd::Round, TEnd::Round);
            return true;
        }
        FHeld = false;
        FIndex = 0, FLeft = FDashes.empty() ? 0 : FDashes[0];
        bool open = false; // a dash runs on from the segment before
        TV before{0, 0};
        for (size_t k = 0; k < from.size(); ++k) {
            const TV p = Pts[from[k]], q = Pts[from[k] + 1];
            const double len = Length(q.X - p.X, q.Y - p.Y);
            const TV dir{(q.X - p.X) / len, (q.Y - p.Y) / len};
            FCover.At(FLength);
            if (open && FMiter) FCover.Miter(p, before, dir);
            if (FDashes.empty()) {
                Lay(p, q, dir, k == 0 && !Closed ? FCap : TEnd::Round,
                    k + 1 == from.size() && !Closed ? FCap : TEnd::Round);
                open = true;
            } else {
                open = Dash(p, dir, len, open);
            }
            before = dir;
            FLength += len;
            if (FRefused) return false;
        }
        const TV first = Pts[from.front()], second = Pts[from.front() + 1];
        const double firstLen = Length(second.X - first.X, second.Y - first.Y);
        const TV firstDir{(second.X - first.X) / firstLen, (second.Y - first.Y) / firstLen};
        // A closed figure's last dash joins its first where both meet at the start.
        const bool joined = Closed && open && (FDashes.empty() || FDashes[0] > 0);
        // Joined, the first piece is a neighbour of the last.
        FCover.At(joined ? FLength : FFirstAt);
        if (joined && FMiter) FCover.Miter(first, before, firstDir);
        if (FHeld) FCover.Piece(FFirst.P, FFirst.Q, FFirst.Dir, joined ? TEnd::Round : FFirst.Start, FFirst.End);
        return !FRefused;
    }

private:
    struct TPiece {
        TV P, Q, Dir;
        TEnd Start, End;
    };

    // The pattern along a segment from P; Open: a dash runs on into it.
    // Whether a dash runs on past its end.
    bool Dash(TV P, TV Dir, double Len, bool Open) {
        double at = 0;
        while (!FRefused) {
            const bool on = FIndex % 2 == 0;
            const double step = std::min(FLeft, Len - at);
            const TV a{P.X + Dir.X * at, P.Y + Dir.Y * at}, b{P.X + Dir.X * (at + step), P.Y + Dir.Y * (at + step)};
            const bool ends = FLeft <= Len - at; // the dash or gap ends within the segment
            if (on && (step > 0 || (ends && FLeft == 0))) {
                const TEnd start = at == 0 && Open ? TEnd::Round : FCap;
                const TEnd end = ends ? FCap : TEnd::Round;
                // A dash of no length: only a round or square pen leaves a mark.
                FCover.At(FLength + at);
                if (step > 0 || FCap != TEnd::Flat) Lay(a, b, Dir, start, end);
            }
            if (!ends) {
                FLeft -= step;
                return on;
            }
            at += step;
            FIndex = (FIndex + 1) % FDashes.size();
            FLeft = FDashes[FIndex];
            if (at >= Len && FLeft > 0) return false;
        }
        return false;
    }

    // The figure's first piece waits for its last: a closed figure may join them.
    void Lay(TV P, TV Q, TV Dir, TEnd Start, TEnd End) {
        // Within a load the clock is read every so often: one long path may
        // outlast the allowance.
        if (FCover.Work() >= FNextCheck) {
            FNextCheck = FCover.Work() + kWorkBetweenChecks;
            FRefused = FRefused || !RDLoadMeasureNowAllowed();
            if (FRefused) return;
        }
        if (!FHeld) {
            FFirst = {P, Q, Dir, Start, End};
            FFirstAt = FLength;
            FHeld = true;
            return;
        }
        FCover.Piece(P, Q, Dir, Start, End);
    }

    TThinCover& FCover;
    TEnd FCap;
    bool FMiter;
    std::vector<double> FDashes;
    size_t FIndex = 0;
    double FLeft = 0;
    int64_t FNextCheck = kWorkBetweenChecks;
    double FLength = 0, FFirstAt = 0; // along the path, in device pixels
    bool FHeld = false, FRefused = false;
    TPiece FFirst{};
};

// The kept bytes: the mask, the pass in hand and its place along the path.
struct TKept {
    std::vector<uint8_t> Mask, Pass, Run;
    // Bytes of V, zeroed, Bytes long; null past what is kept.
    static uint8_t* Zeroed(std::vector<uint8_t>& V, int64_t Bytes) {
        if (Bytes > kKeptPixels) return nullptr;
        if (V.size() < size_t(Bytes)) V.resize(size_t(Bytes));
        return V.data();
    }
};
thread_local TKept tKept;

} // namespace

bool StrokeThin(cairo_t* Cr, const GpGraphics* G, const TStrokeStyle& Style, bool& Drawn) {
    if (Style.Antialias == CAIRO_ANTIALIAS_NONE) return false;
    cairo_matrix_t m;
    cairo_get_matrix(Cr, &m);
    // Only where user space is the device's turned, mirrored or scaled alike
    // both ways: the pen then stays round, its width and dashes one length.
    const double scale = std::hypot(m.xx, m.yx), tolerance = 1e-9 * std::max(1.0, scale);
    const bool turned = std::abs(m.xx - m.yy) <= tolerance && std::abs(m.yx + m.xy) <= tolerance;
    const bool mirrored = std::abs(m.xx + m.yy) <= tolerance && std::abs(m.yx - m.xy) <= tolerance;
    if (!(scale > 0) || !std::isfinite(scale) || !(turned || mirrored)) return false;
    const double width = Style.Width * scale;
    if (!(width > 0) || width > kThinWidth) return false;
    const std::vector<TFigure> figures = FlatFigures(Cr);
    size_t segments = 0;
    double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
    std::vector<std::vector<TV>> device(figures.size());
    for (size_t i = 0; i < figures.size(); ++i) {
        segments += figures[i].Pts.size() - (figures[i].Closed ? 0 : 1);
        device[i].reserve(figures[i].Pts.size());
        for (const TPt p : figures[i].Pts) {
            const double x = m.xx * p.X + m.xy * p.Y + m.x0, y = m.yx * p.X + m.yy * p.Y + m.y0;
            // Far out, cairo's fixed point takes it as it takes any path.
            if (!(std::abs(x) < kFarOut && std::abs(y) < kFarOut)) return false;
            x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
            device[i].push_back({x, y});
        }
    }
    if (segments < kThinSegments) return false;
    std::vector<double> dashes = Style.Dashes;
    double period = 0;
    for (double& d : dashes) period += d *= scale;
    if (!dashes.empty() && period > 0) {
        // Dashes finer than a pixel, or more of them than a picture has
        // room for, are cairo's: it draws such a pattern as a lighter line.
        double length = 0;
        for (const std::vector<TV>& f : device)
            for (size_t k = 1; k < f.size(); ++k) length += Length(f[k].X - f[k - 1].X, f[k].Y - f[k - 1].Y);
        if (period < 1 || length / period > kMostDashes) return false;
    }
    cairo_new_path(Cr);
    const double reach = StrokeReach(width, Style.Join);
    TCoverageMask mask(Cr, G, x1 - reach, y1 - reach, x2 + reach, y2 + reach,
                       [](int Stride, int Height) { return TKept::Zeroed(tKept.Mask, int64_t(Stride) * Height); });
    if (!mask.Ready()) {
        Drawn = !mask.Refused();
        return true;
    }
    // The pass in hand beside the mask, paid as the mask is.
    const int64_t beside = TThinCover::BytesBeside(int64_t(mask.Width()) * (mask.Bottom() - mask.Top()));
    if (beside >= RDLoadSmallBytes && !RDLoadMemoryAllowed(beside)) {
        Drawn = false;
        return true;
    }
    const int64_t pixels = int64_t(mask.Width()) * (mask.Bottom() - mask.Top());
    std::vector<uint8_t> own;
    uint8_t* pass = TKept::Zeroed(tKept.Pass, pixels);
    uint8_t* run = TKept::Zeroed(tKept.Run, pixels);
    if (!pass || !run) {
        own.assign(size_t(2 * pixels), 0);
        pass = own.data(), run = own.data() + pixels;
    }
    TThinCover cover(mask, width, pass, run);
    // Whatever happens, the kept bytes are left zeroed for the next stroke.
    struct TClearAfter {
        TThinCover& Cover;
        ~TClearAfter() { Cover.Clear(); }
    } clearAfter{cover};
    TThinWalk walk(cover, EndOf(Style.Cap), Style.Join == CAIRO_LINE_JOIN_MITER, std::move(dashes));
    for (size_t i = 0; i < device.size(); ++i)
        if (!walk.Figure(std::move(device[i]), figures[i].Closed)) {
            Drawn = false;
            return true;
        }
    cover.Finish();
    mask.Written();
    mask.Compose();
    Drawn = true;
    return true;
}

} // namespace tess::gdip
