// Regions as y-bands of x intervals, their set operations, and the scan
// conversion of polygons and rounded boxes into them.

#include "platform/gdi/gdiprivate.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tess::gdi {

namespace {

Row Normalise(Row r) {
    std::sort(r.begin(), r.end(), [](const Interval& a, const Interval& b) { return a.x0 < b.x0; });
    Row out;
    for (const Interval& i : r) {
        if (i.x1 <= i.x0) continue;
        if (!out.empty() && i.x0 <= out.back().x1) out.back().x1 = std::max(out.back().x1, i.x1);
        else out.push_back(i);
    }
    return out;
}

bool Keep(int Mode, bool a, bool b) {
    switch (Mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
    }
}

// The two rows' intervals walked together in the order of their edges (each
// row sorted and disjoint): a merge, not a sort. Out is cleared first.
void CombineRows(const Row& A, const Row& B, int Mode, Row& Out) {
    Out.clear();
    size_t ia = 0, ib = 0;
    bool inA = false, inB = false, kept = false;
    int start = 0;
    for (;;) {
        const int ea = ia < A.size() ? (inA ? A[ia].x1 : A[ia].x0) : INT_MAX;
        const int eb = ib < B.size() ? (inB ? B[ib].x1 : B[ib].x0) : INT_MAX;
        const int x = std::min(ea, eb);
        if (ia >= A.size() && ib >= B.size()) break;
        // An interval that ends where the next begins leaves its row inside.
        const auto step = [x](const Row& R, size_t& I, bool& In) {
            if (In) {
                ++I;
                In = I < R.size() && R[I].x0 == x;
            } else {
                In = true;
            }
        };
        if (ea == x) step(A, ia, inA);
        if (eb == x) step(B, ib, inB);
        const bool keep = Keep(Mode, inA, inB);
        if (keep == kept) continue;
        kept = keep;
        if (keep) {
            // Touching the last interval kept: it goes on.
            if (!Out.empty() && Out.back().x1 == x) {
                start = Out.back().x0;
                Out.pop_back();
            } else {
                start = x;
            }
        } else if (x > start) {
            Out.push_back({start, x});
        }
    }
}

} // namespace

Region Region::FromRect(int l, int t, int r, int b) {
    Region g;
    if (r > l && b > t) g.FBands.push_back({t, b, {{l, r}}});
    return g;
}

Region Region::FromRows(int Top, std::vector<Row> Rows) {
    Region g;
    for (size_t i = 0; i < Rows.size(); ++i) g.Append(Top + int(i), Top + int(i) + 1, Normalise(std::move(Rows[i])));
    return g;
}

Region Region::FromSpans(int Top, int Bottom, const std::vector<Span>& Spans) {
    Region g;
    if (Bottom <= Top || Spans.empty()) return g;
    // Counted into their rows, then each row's few sorted and merged. The
    // counts live on between calls: a wide pen makes one region a piece.
    struct Scratch {
        std::vector<uint32_t> start;
        std::vector<Interval> sorted;
    };
    thread_local Scratch scratch;
    const size_t rows = size_t(int64_t(Bottom) - Top);
    std::vector<uint32_t>& start = scratch.start;
    start.assign(rows + 1, 0);
    auto kept = [&](const Span& s) { return s.y >= Top && s.y < Bottom && s.x1 > s.x0; };
    for (const Span& s : Spans)
        if (kept(s)) ++start[size_t(s.y - Top) + 1];
    size_t used = 0;
    for (size_t i = 0; i < rows; ++i) {
        used += start[i + 1] != 0;
        start[i + 1] += start[i];
    }
    std::vector<Interval>& sorted = scratch.sorted;
    sorted.resize(start[rows]);
    for (const Span& s : Spans)
        if (kept(s)) sorted[start[size_t(s.y - Top)]++] = {s.x0, s.x1};
    // Each row's count moved its start to the next row's: row i now ends at start[i].
    g.FBands.reserve(used);
    Row row;
    for (size_t i = 0; i < rows; ++i) {
        const auto first = sorted.begin() + (i ? start[i - 1] : 0), last = sorted.begin() + start[i];
        if (first == last) continue;
        std::sort(first, last, [](const Interval& a, const Interval& b) { return a.x0 < b.x0; });
        row.clear();
        for (auto it = first; it != last; ++it) {
            if (!row.empty() && it->x0 <= row.back().x1) row.back().x1 = std::max(row.back().x1, it->x1);
            else row.push_back(*it);
        }
        const int y = Top + int(i);
        if (!g.FBands.empty() && g.FBands.back().y1 == y && g.FBands.back().xs == row) g.FBands.back().y1 = y + 1;
        else g.FBands.push_back({y, y + 1, row});
    }
    // A huge shape's counts are not kept; those of a wide pen's strokes are
    // (a merge of theirs is a million spans or so).
    if (sorted.capacity() > (size_t(1) << 21)) sorted = {};
    if (start.capacity() > (size_t(1) << 21)) start = {};
    return g;
}

void Region::AddRow(int y, const Row& Xs) {
    if (Xs.empty()) return;
    if (!FBands.empty() && FBands.back().y1 == y && FBands.back().xs == Xs) {
        ++FBands.back().y1;
        return;
    }
    FBands.push_back({y, y + 1, Xs});
}

int64_t Region::Intervals() const {
    int64_t n = 0;
    for (const Band& b : FBands) n += int64_t(b.xs.size());
    return n;
}

int64_t Region::Bytes() const {
    return int64_t(FBands.capacity() * sizeof(Band)) + Intervals() * int64_t(sizeof(Interval));
}

namespace {

// What a region being built holds, asked of the load's meter as it grows:
// a shape of many crossings or a list of many boxes can make a great many
// intervals, and each band is an allocation of its own.
class RegionGrowth {
public:
    // False, the meter tripped, once the region passes what the load may hold.
    bool Add(int64_t Bytes) {
        FBytes += Bytes;
        if (FBytes - FAsked < kStep) return true;
        const int64_t charged = FBytes - FAsked;
        FAsked = FBytes;
        return RDLoadMemoryAllowed(FBytes, charged);
    }
    static int64_t RowBytes(const Row& Xs) {
        return int64_t(sizeof(Band)) + kAllocationBytes + int64_t(Xs.size() * sizeof(Interval));
    }

private:
    static constexpr int64_t kStep = int64_t(1) << 20;
    static constexpr int64_t kAllocationBytes = 16;
    int64_t FBytes = 0, FAsked = 0;
};

// Cuts [l, r) out of a row's sorted intervals, in place.
void CutRow(Row& Xs, int l, int r) {
    auto first = std::partition_point(Xs.begin(), Xs.end(), [l](const Interval& i) { return i.x1 <= l; });
    auto last = std::partition_point(first, Xs.end(), [r](const Interval& i) { return i.x0 < r; });
    if (first == last) return;
    const Interval head = *first, tail = *(last - 1);
    Row keep;
    if (head.x0 < l) keep.push_back({head.x0, l});
    if (tail.x1 > r) keep.push_back({r, tail.x1});
    const auto at = Xs.erase(first, last);
    Xs.insert(at, keep.begin(), keep.end());
}

// Keeps [l, r) of a row's sorted intervals, in place: only its ends are looked at.
void TrimRow(Row& Xs, int l, int r) {
    auto first = std::partition_point(Xs.begin(), Xs.end(), [l](const Interval& i) { return i.x1 <= l; });
    Xs.erase(Xs.begin(), first);
    auto last = std::partition_point(Xs.begin(), Xs.end(), [r](const Interval& i) { return i.x0 < r; });
    Xs.erase(last, Xs.end());
    if (Xs.empty()) return;
    Xs.front().x0 = std::max(Xs.front().x0, l);
    Xs.back().x1 = std::min(Xs.back().x1, r);
}

} // namespace

void Region::Tidy(size_t First, size_t Last) {
    First = First > 0 ? First - 1 : 0;
    Last = std::min(Last + 1, FBands.size());
    size_t out = First;
    for (size_t i = First; i < Last; ++i) {
        Band& b = FBands[i];
        if (b.xs.empty()) continue;
        if (out > First && FBands[out - 1].y1 == b.y0 && FBands[out - 1].xs == b.xs) {
            FBands[out - 1].y1 = b.y1;
            continue;
        }
        if (out != i) FBands[out] = std::move(b);
        ++out;
    }
    FBands.erase(FBands.begin() + ptrdiff_t(out), FBands.begin() + ptrdiff_t(Last));
}

void Region::SubtractBox(const RECT& B) {
    if (B.left >= B.right || B.top >= B.bottom || FBands.empty()) return;
    auto first = std::partition_point(FBands.begin(), FBands.end(), [&](const Band& b) { return b.y1 <= B.top; });
    auto last = std::partition_point(first, FBands.end(), [&](const Band& b) { return b.y0 < B.bottom; });
    if (first == last) return;
    size_t i0 = size_t(first - FBands.begin()), i1 = size_t(last - FBands.begin());
    // The bands cut at the box's top and bottom, so that its rows are bands
    // of their own: the bands after them moved once, not once a cut.
    const bool splitTop = FBands[i0].y0 < B.top;
    const bool splitBottom = FBands[i1 - 1].y1 > B.bottom;
    const size_t more = size_t(splitTop) + size_t(splitBottom);
    if (more > 0) {
        FBands.insert(FBands.begin() + ptrdiff_t(i1), more, Band{});
        // Bands [i0, i1) move down by the top's cut; the bottom's new band follows them.
        if (splitTop)
            std::move_backward(FBands.begin() + ptrdiff_t(i0), FBands.begin() + ptrdiff_t(i1),
                               FBands.begin() + ptrdiff_t(i1 + 1));
        if (splitTop) {
            Band& lower = FBands[i0 + 1];
            FBands[i0] = {lower.y0, int(B.top), lower.xs};
            lower.y0 = B.top;
            ++i0;
            ++i1;
        }
        if (splitBottom) {
            Band& upper = FBands[i1 - 1];
            FBands[i1] = {int(B.bottom), upper.y1, upper.xs};
            upper.y1 = B.bottom;
        }
    }
    for (size_t i = i0; i < i1; ++i) CutRow(FBands[i].xs, B.left, B.right);
    Tidy(i0, i1);
}

bool Region::CombineBox(const RECT& B, int Mode) {
    if (B.left >= B.right || B.top >= B.bottom || (Mode != RGN_OR && Mode != RGN_XOR)) return true;
    const int top = B.top, bottom = B.bottom;
    auto first = std::partition_point(FBands.begin(), FBands.end(), [&](const Band& b) { return b.y1 <= top; });
    auto last = std::partition_point(first, FBands.end(), [&](const Band& b) { return b.y0 < bottom; });
    const size_t i0 = size_t(first - FBands.begin()), i1 = size_t(last - FBands.begin());
    // The rows the box meets are merged with it and made again: an allocation
    // each, and a few nanoseconds an interval.
    constexpr int64_t kRowUnits = 32, kIntervalUnits = 4;
    int64_t intervals = 0;
    for (size_t i = i0; i < i1; ++i) intervals += int64_t(FBands[i].xs.size());
    if (!DrawWork(TRDLoadWork::FillPixel, int64_t(i1 - i0) * kRowUnits + intervals * kIntervalUnits)) return false;
    // The bands of the box's rows made again: the parts of the bands beside
    // it, the rows it meets merged with it, and the box alone between them.
    const Row box{{int(B.left), int(B.right)}};
    std::vector<Band> made;
    made.reserve(2 * (i1 - i0) + 3);
    if (i0 < i1 && FBands[i0].y0 < top) made.push_back({FBands[i0].y0, top, FBands[i0].xs});
    Row row;
    int y = top;
    for (size_t i = i0; i < i1; ++i) {
        const Band& b = FBands[i];
        if (b.y0 > y) made.push_back({y, b.y0, box});
        y = std::max(b.y0, top);
        const int y1 = std::min(b.y1, bottom);
        CombineRows(b.xs, box, Mode, row);
        if (!row.empty()) made.push_back({y, y1, row});
        y = y1;
    }
    if (y < bottom) made.push_back({y, bottom, box});
    if (i0 < i1 && FBands[i1 - 1].y1 > bottom) made.push_back({bottom, FBands[i1 - 1].y1, FBands[i1 - 1].xs});
    // The bands after them move once.
    const size_t kept = std::min(made.size(), i1 - i0);
    std::move(made.begin(), made.begin() + ptrdiff_t(kept), FBands.begin() + ptrdiff_t(i0));
    if (made.size() > kept)
        FBands.insert(FBands.begin() + ptrdiff_t(i1), std::make_move_iterator(made.begin() + ptrdiff_t(kept)),
                      std::make_move_iterator(made.end()));
    else FBands.erase(FBands.begin() + ptrdiff_t(i0 + kept), FBands.begin() + ptrdiff_t(i1));
    Tidy(i0, i0 + made.size());
    return true;
}

void Region::IntersectBox(const RECT& B) {
    if (B.left >= B.right || B.top >= B.bottom) {
        FBands.clear();
        return;
    }
    auto first = std::partition_point(FBands.begin(), FBands.end(), [&](const Band& b) { return b.y1 <= B.top; });
    FBands.erase(FBands.begin(), first);
    auto last = std::partition_point(FBands.begin(), FBands.end(), [&](const Band& b) { return b.y0 < B.bottom; });
    FBands.erase(last, FBands.end());
    if (FBands.empty()) return;
    FBands.front().y0 = std::max<int>(FBands.front().y0, B.top);
    FBands.back().y1 = std::min<int>(FBands.back().y1, B.bottom);
    for (Band& b : FBands) TrimRow(b.xs, B.left, B.right);
    Tidy(0, FBands.size());
}

Region Region::FromBoxes(std::vector<RECT> Boxes) {
    std::erase_if(Boxes, [](const RECT& r) { return r.left >= r.right || r.top >= r.bottom; });
    Region g;
    if (Boxes.empty()) return g;
    // Each box is sorted in and met on the bands it crosses: about a
    // division's worth of work each time, as a polygon's edge on a row.
    constexpr int64_t kBoxUnits = 16, kBandUnits = 64;
    if (!DrawWork(TRDLoadWork::FillPixel, int64_t(Boxes.size()) * kBoxUnits)) return g;
    std::sort(Boxes.begin(), Boxes.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
    std::vector<int> ys;
    ys.reserve(2 * Boxes.size());
    for (const RECT& r : Boxes) ys.insert(ys.end(), {int(r.top), int(r.bottom)});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<RECT> active;
    Row row;
    RegionGrowth growth;
    size_t next = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int y = ys[k];
        std::erase_if(active, [y](const RECT& r) { return r.bottom <= y; });
        while (next < Boxes.size() && Boxes[next].top <= y) active.push_back(Boxes[next++]);
        if (active.empty()) continue;
        if (!DrawWork(TRDLoadWork::FillPixel, kBandUnits + int64_t(active.size()) * kBoxUnits)) return {};
        row.clear();
        std::sort(active.begin(), active.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
        for (const RECT& r : active) {
            if (!row.empty() && r.left <= row.back().x1) row.back().x1 = std::max<int>(row.back().x1, r.right);
            else row.push_back({int(r.left), int(r.right)});
        }
        const size_t bands = g.FBands.size();
        g.Append(y, ys[k + 1], row);
        if (g.FBands.size() != bands && !growth.Add(RegionGrowth::RowBytes(row))) return {};
    }
    return g;
}

void Region::Append(int y0, int y1, Row xs) {
    if (xs.empty() || y1 <= y0) return;
    if (!FBands.empty() && FBands.back().y1 == y0 && FBands.back().xs == xs) {
        FBands.back().y1 = y1;
        return;
    }
    FBands.push_back({y0, y1, std::move(xs)});
}

Region Region::Combine(const Region& A, const Region& B, int Mode) {
    if (Mode == RGN_COPY) return A;
    auto ab = A.FBands.begin(), ae = A.FBands.end(), bb = B.FBands.begin(), be = B.FBands.end();
    if (Mode == RGN_AND) {
        // Only the rows both hold matter: a small shape against a large clip
        // costs the clip's bands beside it, not all of them.
        if (A.Empty() || B.Empty()) return {};
        const int top = std::max(A.FBands.front().y0, B.FBands.front().y0);
        const int bottom = std::min(A.FBands.back().y1, B.FBands.back().y1);
        if (top >= bottom) return {};
        auto above = [top](const Band& b) { return b.y1 <= top; };
        auto before = [bottom](const Band& b) { return b.y0 < bottom; };
        ab = std::partition_point(ab, ae, above);
        ae = std::partition_point(ab, ae, before);
        bb = std::partition_point(bb, be, above);
        be = std::partition_point(bb, be, before);
        if (ab == ae || bb == be) return {};
        if (be - bb == 1 && bb->xs.size() == 1) return ClipToBox(ab, ae, *bb, top, bottom);
        if (ae - ab == 1 && ab->xs.size() == 1) return ClipToBox(bb, be, *ab, top, bottom);
    }
    // The bands of both walked together, top down: each piece of rows where
    // neither region changes is one band of the result. A piece only one
    // region covers is that region's row (or nothing), taken as it is.
    // A row of many intervals meets every band of the other region, so the
    // result can hold the product of their sizes: it is paid as it is made,
    // and within a load a region the meter stops comes back empty.
    Region out;
    out.FBands.reserve(size_t((ae - ab) + (be - bb)));
    Row merged;
    RegionGrowth growth;
    // A kept interval is copied into fresh memory: its faults cost more than the merge.
    constexpr int64_t kPieceUnits = 32, kIntervalUnits = 4, kKeptUnits = 16, kPayEvery = int64_t(1) << 16;
    int64_t owed = 0;
    bool stopped = false;
    const auto pay = [&](int64_t Units) {
        owed += Units;
        if (owed < kPayEvery) return;
        stopped = !DrawWork(TRDLoadWork::FillPixel, owed);
        owed = 0;
    };
    const auto put = [&](int y0, int y1, const Row& Xs) {
        pay(kPieceUnits + int64_t(Xs.size()) * kKeptUnits);
        if (Xs.empty()) return;
        if (!out.FBands.empty() && out.FBands.back().y1 == y0 && out.FBands.back().xs == Xs) {
            out.FBands.back().y1 = y1;
            return;
        }
        if (!growth.Add(RegionGrowth::RowBytes(Xs))) stopped = true;
        else out.FBands.push_back({y0, y1, Xs});
    };
    const bool keepA = Keep(Mode, true, false), keepB = Keep(Mode, false, true);
    int y = INT_MIN;
    while (ab != ae || bb != be) {
        const int ya = ab != ae ? ab->y0 : INT_MAX, yb = bb != be ? bb->y0 : INT_MAX;
        y = std::max(y, std::min(ya, yb));
        const bool a = ya <= y, b = yb <= y;
        // The piece ends where either band ends or the other's next begins.
        int next = INT_MAX;
        if (ab != ae) next = std::min(next, a ? ab->y1 : ab->y0);
        if (bb != be) next = std::min(next, b ? bb->y1 : bb->y0);
        if (a && b) {
            pay(int64_t(ab->xs.size() + bb->xs.size()) * kIntervalUnits);
            CombineRows(ab->xs, bb->xs, Mode, merged);
            put(y, next, merged);
        } else if (a) {
            if (keepA) put(y, next, ab->xs);
        } else if (keepB) {
            put(y, next, bb->xs);
        }
        if (stopped) return {};
        y = next;
        if (ab != ae && ab->y1 <= y) ++ab;
        if (bb != be && bb->y1 <= y) ++bb;
    }
    if (owed > 0 && !DrawWork(TRDLoadWork::FillPixel, owed)) return {};
    return out;
}

// The bands [First, Last) cut to the one box Box holds, within rows [Top, Bottom).
Region Region::ClipToBox(std::vector<Band>::const_iterator First, std::vector<Band>::const_iterator Last,
                         const Band& Box, int Top, int Bottom) {
    const int l = Box.xs.front().x0, r = Box.xs.front().x1;
    Region out;
    for (auto it = First; it != Last; ++it) {
        Row row;
        for (const Interval& i : it->xs) {
            if (i.x1 <= l) continue;
            if (i.x0 >= r) break;
            row.push_back({std::max(i.x0, l), std::min(i.x1, r)});
        }
        out.Append(std::max(it->y0, Top), std::min(it->y1, Bottom), std::move(row));
    }
    return out;
}

RECT Region::Box() const {
    if (FBands.empty()) return {};
    RECT r{INT_MAX, FBands.front().y0, INT_MIN, FBands.back().y1};
    for (const Band& b : FBands) {
        r.left = std::min(r.left, b.xs.front().x0);
        r.right = std::max(r.right, b.xs.back().x1);
    }
    return r;
}

int Region::Kind() const {
    if (FBands.empty()) return NULLREGION;
    if (FBands.size() == 1 && FBands[0].xs.size() == 1) return SIMPLEREGION;
    return COMPLEXREGION;
}

const Band* Region::BandAt(int y) const {
    auto it = std::upper_bound(FBands.begin(), FBands.end(), y, [](int v, const Band& b) { return v < b.y1; });
    if (it == FBands.end() || it->y0 > y) return nullptr;
    return &*it;
}

bool Region::Contains(int x, int y) const {
    const Band* b = BandAt(y);
    if (!b) return false;
    auto it = std::upper_bound(b->xs.begin(), b->xs.end(), x, [](int v, const Interval& i) { return v < i.x1; });
    return it != b->xs.end() && it->x0 <= x;
}

bool Region::Intersects(const RECT& R) const {
    for (const Band& b : FBands) {
        if (b.y1 <= R.top || b.y0 >= R.bottom) continue;
        for (const Interval& i : b.xs)
            if (i.x1 > R.left && i.x0 < R.right) return true;
    }
    return false;
}

void Region::Offset(int dx, int dy) {
    for (Band& b : FBands) {
        b.y0 += dy;
        b.y1 += dy;
        for (Interval& i : b.xs) {
            i.x0 += dx;
            i.x1 += dx;
        }
    }
}

bool Region::operator==(const Region& O) const {
    if (FBands.size() != O.FBands.size()) return false;
    for (size_t i = 0; i < FBands.size(); ++i)
        if (FBands[i].y0 != O.FBands[i].y0 || FBands[i].y1 != O.FBands[i].y1 || FBands[i].xs != O.FBands[i].xs)
            return false;
    return true;
}

namespace {

constexpr int64_t kMaxRows = 1 << 22;

// Clamps a row range to the window; false when nothing is left or too much.
bool Rows(int64_t& top, int64_t& bottom, const RECT* Window) {
    if (Window) {
        top = std::max<int64_t>(top, Window->top);
        bottom = std::min<int64_t>(bottom, Window->bottom);
    }
    return bottom > top && bottom - top <= kMaxRows;
}

int ClampInt(double v) { return int(std::clamp(v, -1e9, 1e9)); }

// The units of an edge met on a row: its crossing is a division and a place
// in a sorted or counted row, a good deal dearer than a pixel of a fill.
constexpr int64_t kEdgeRowUnits = 16;

// Rows of a shape gathered into a region as they come, from the top down:
// no span of the shape is held beside it, and the region's growth is asked
// of the load's meter.
class RowGather {
public:
    // Span [x0, x1) of row y: rows arrive in order, a row's spans from the left.
    bool Add(int y, int x0, int x1) {
        if (y != FY) {
            if (!Flush()) return false;
            FY = y;
        }
        if (!FRow.empty() && x0 <= FRow.back().x1) FRow.back().x1 = std::max(FRow.back().x1, x1);
        else FRow.push_back({x0, x1});
        return true;
    }
    Region Take() {
        if (!Flush()) return {};
        return std::move(FOut);
    }

private:
    bool Flush() {
        if (FRow.empty()) return true;
        const size_t bands = FOut.Bands().size();
        FOut.AddRow(FY, FRow);
        const bool ok = FOut.Bands().size() == bands || FGrowth.Add(RegionGrowth::RowBytes(FRow));
        FRow.clear();
        return ok;
    }
    Region FOut;
    Row FRow;
    int FY = INT_MIN;
    RegionGrowth FGrowth;
};

// A checkpoint of the load's meter every so many rows of a shape worked
// out: a tall shape of many crossings takes milliseconds.
constexpr int kCheckpointRows = 64;

// The polygons' spans, row by row from the top and each row's from the
// left, handed to Emit(y, x0, x1); false when the meter refuses the work or
// Emit answers false.
template <class F>
bool ScanPolygon(const std::vector<std::vector<PointF>>& Polys, int FillMode, const RECT* Window, F&& Emit) {
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
        int64_t first, last; // the rows it crosses: [first, last)
    };
    std::vector<Edge> edges;
    double ymin = 1e300, ymax = -1e300;
    for (const auto& poly : Polys) {
        size_t n = poly.size();
        if (n < 2) continue;
        for (size_t i = 0; i < n; ++i) {
            PointF a = poly[i], b = poly[(i + 1) % n];
            if (a.y == b.y || std::isnan(a.y) || std::isnan(b.y)) continue;
            int dir = b.y > a.y ? 1 : -1;
            if (a.y > b.y) std::swap(a, b);
            edges.push_back({a.x, a.y, b.x, b.y, dir, 0, 0});
            ymin = std::min(ymin, a.y);
            ymax = std::max(ymax, b.y);
        }
    }
    if (edges.empty()) return true;
    // Rows whose sample point y lies in [ymin, ymax).
    int64_t top64 = int64_t(std::clamp(std::ceil(ymin), -1e12, 1e12)),
            bottom64 = int64_t(std::clamp(std::ceil(ymax), -1e12, 1e12));
    if (!Rows(top64, bottom64, Window)) return true;
    int top = int(top64), bottom = int(bottom64);
    // An edge counts on the rows inside the window only: the work is what the
    // shape spans there, however far its points reach.
    int64_t work = (bottom - top) * kShapeRowUnits;
    for (Edge& e : edges) {
        e.first = std::clamp(int64_t(std::clamp(std::ceil(e.y0), -1e12, 1e12)), top64, bottom64);
        e.last = std::clamp(int64_t(std::clamp(std::ceil(e.y1), -1e12, 1e12)), top64, bottom64);
        work += (e.last - e.first) * kEdgeRowUnits;
    }
    if (!DrawWork(TRDLoadWork::FillPixel, work)) return false;
    std::erase_if(edges, [](const Edge& e) { return e.last <= e.first; });
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.first < b.first; });
    const int left = Window ? int(Window->left) : 0, width = Window ? int(Window->right - Window->left) : 0;
    // Spans are kept inside the window's columns.
    auto add = [&](int y, int x0, int x1) {
        if (Window) {
            x0 = std::max<int>(x0, Window->left);
            x1 = std::min<int>(x1, Window->right);
        }
        return x1 <= x0 || Emit(y, x0, x1);
    };
    std::vector<size_t> active;
    std::vector<std::pair<double, int>> xs;
    std::vector<int> counts; // winding changes at each column of the window
    size_t next = 0;
    for (int y = top; y < bottom; ++y) {
        if ((y - top) % kCheckpointRows == kCheckpointRows - 1 && !RDLoadCheckpointAllowed()) return false;
        std::erase_if(active, [&](size_t i) { return edges[i].last <= y; });
        while (next < edges.size() && edges[next].first <= y) active.push_back(next++);
        if (width > 0 && active.size() > size_t(width) / 8) {
            // More crossings than the window has room for: count them per
            // column, then walk the columns once.
            counts.assign(size_t(width) + 1, 0);
            for (size_t i : active) {
                const Edge& e = edges[i];
                const int x = ClampInt(std::ceil(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0)));
                if (x >= left + width) continue;
                counts[size_t(std::max(x, left) - left)] += FillMode == WINDING ? e.dir : 1;
            }
            int wind = 0, start = 0;
            bool in = false;
            for (int c = 0; c <= width; ++c) {
                wind += c < width ? counts[size_t(c)] : 0;
                const bool inside = c < width && (FillMode == WINDING ? wind != 0 : (wind & 1) != 0);
                if (inside && !in) start = c;
                if (!inside && in && !add(y, left + start, left + c)) return false;
                in = inside;
            }
            continue;
        }
        xs.clear();
        for (size_t i : active) {
            const Edge& e = edges[i];
            double x = e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
            xs.push_back({x, e.dir});
        }
        std::sort(xs.begin(), xs.end());
        int wind = 0;
        for (size_t k = 0; k + 1 < xs.size(); ++k) {
            wind += FillMode == WINDING ? xs[k].second : 1;
            bool inside = FillMode == WINDING ? wind != 0 : (wind & 1) != 0;
            if (!inside) continue;
            if (!add(y, ClampInt(std::ceil(xs[k].first)), ClampInt(std::ceil(xs[k + 1].first)))) return false;
        }
    }
    return true;
}

// The same for a rounded box: a span a row.
template <class F>
bool ScanRoundBox(double l, double t, double r, double b, double ew, double eh, const RECT* Window, F&& Emit) {
    if (r <= l || b <= t) return true;
    ew = std::clamp(ew, 0.0, r - l);
    eh = std::clamp(eh, 0.0, b - t);
    double rx = ew / 2, ry = eh / 2;
    int64_t top64 = int64_t(std::clamp(std::ceil(t - 0.5), -1e12, 1e12)),
            bottom64 = int64_t(std::clamp(std::ceil(b - 0.5), -1e12, 1e12));
    if (!Rows(top64, bottom64, Window)) return true;
    if (!DrawWork(TRDLoadWork::FillPixel, (bottom64 - top64) * kShapeRowUnits)) return false;
    int top = int(top64), bottom = int(bottom64);
    for (int y = top; y < bottom; ++y) {
        double cy = y + 0.5; // pixel centre
        double xl = l, xr = r;
        if (rx > 0 && ry > 0) {
            double dy = 0;
            if (cy < t + ry) dy = (t + ry - cy) / ry;
            else if (cy > b - ry) dy = (cy - (b - ry)) / ry;
            if (dy > 1) continue;
            double dx = rx * (1 - std::sqrt(std::max(0.0, 1 - dy * dy)));
            xl = l + dx;
            xr = r - dx;
        }
        // Pixels whose centre lies inside [xl, xr].
        int x0 = ClampInt(std::ceil(xl - 0.5)), x1 = ClampInt(std::floor(xr - 0.5) + 1);
        if (Window) {
            x0 = std::max<int>(x0, Window->left);
            x1 = std::min<int>(x1, Window->right);
        }
        if (x1 > x0 && !Emit(y, x0, x1)) return false;
    }
    return true;
}

} // namespace

Region PolygonRegion(const std::vector<std::vector<PointF>>& Polys, int FillMode, const RECT* Window) {
    RowGather rows;
    if (!ScanPolygon(Polys, FillMode, Window, [&](int y, int x0, int x1) { return rows.Add(y, x0, x1); })) return {};
    return rows.Take();
}

bool PolygonSpans(const std::vector<std::vector<PointF>>& Polys, int FillMode, const RECT* Window,
                  std::vector<Span>& Out) {
    return ScanPolygon(Polys, FillMode, Window, [&](int y, int x0, int x1) {
        Out.push_back({y, x0, x1});
        return true;
    });
}

Region RoundBoxRegion(double l, double t, double r, double b, double ew, double eh, const RECT* Window) {
    RowGather rows;
    if (!ScanRoundBox(l, t, r, b, ew, eh, Window, [&](int y, int x0, int x1) { return rows.Add(y, x0, x1); }))
        return {};
    return rows.Take();
}

bool RoundBoxSpans(double l, double t, double r, double b, double ew, double eh, const RECT* Window,
                   std::vector<Span>& Out) {
    return ScanRoundBox(l, t, r, b, ew, eh, Window, [&](int y, int x0, int x1) {
        Out.push_back({y, x0, x1});
        return true;
    });
}

} // namespace tess::gdi

namespace tess {

using namespace gdi;

namespace {

std::shared_ptr<RegionObj> Rgn(HRGN h) { return GetAs<RegionObj>(h, Kind::Region); }

HRGN NewRegion(Region r) {
    auto o = std::make_shared<RegionObj>();
    o->rgn = std::move(r);
    return AddObj(o);
}

std::vector<std::vector<PointF>> Polys(const POINT* Points, const int* Counts, int N) {
    std::vector<std::vector<PointF>> out;
    if (!Points || !Counts) return out;
    const POINT* p = Points;
    for (int i = 0; i < N; ++i) {
        std::vector<PointF> poly;
        for (int k = 0; k < Counts[i]; ++k, ++p) poly.push_back({double(p->x), double(p->y)});
        out.push_back(std::move(poly));
    }
    return out;
}

} // namespace

HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom) {
    if (Left > Right) std::swap(Left, Right);
    if (Top > Bottom) std::swap(Top, Bottom);
    return NewRegion(Region::FromRect(Left, Top, Right, Bottom));
}

HRGN CreateRectRgnIndirect(const RECT* R) { return R ? CreateRectRgn(R->left, R->top, R->right, R->bottom) : nullptr; }

HRGN CreateRoundRectRgn(int Left, int Top, int Right, int Bottom, int WidthEllipse, int HeightEllipse) {
    if (Left > Right) std::swap(Left, Right);
    if (Top > Bottom) std::swap(Top, Bottom);
    return NewRegion(
        RoundBoxRegion(Left, Top, Right, Bottom, std::abs(double(WidthEllipse)), std::abs(double(HeightEllipse))));
}

HRGN CreateEllipticRgn(int Left, int Top, int Right, int Bottom) {
    if (Left > Right) std::swap(Left, Right);
    if (Top > Bottom) std::swap(Top, Bottom);
    return NewRegion(RoundBoxRegion(Left, Top, Right, Bottom, double(Right) - Left, double(Bottom) - Top));
}

HRGN CreateEllipticRgnIndirect(const RECT* R) {
    return R ? CreateEllipticRgn(R->left, R->top, R->right, R->bottom) : nullptr;
}

HRGN CreatePolygonRgn(const POINT* Points, int Count, int FillMode) {
    if (!Points || Count < 0) return nullptr;
    return CreatePolyPolygonRgn(Points, &Count, 1, FillMode);
}

HRGN CreatePolyPolygonRgn(const POINT* Points, const int* Counts, int NPolys, int FillMode) {
    if (!Points || !Counts || NPolys < 0) return nullptr;
    if (FillMode != WINDING) FillMode = ALTERNATE;
    return NewRegion(PolygonRegion(Polys(Points, Counts, NPolys), FillMode));
}

int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode) {
    auto d = Rgn(Dest), a = Rgn(Src1);
    if (!d || !a || Mode < RGN_AND || Mode > RGN_COPY) return ERROR;
    if (Mode == RGN_COPY) {
        d->rgn = a->rgn;
    } else {
        auto b = Rgn(Src2);
        if (!b) return ERROR;
        d->rgn = Region::Combine(a->rgn, b->rgn, Mode);
    }
    return d->rgn.Kind();
}

BOOL EqualRgn(HRGN A, HRGN B) {
    auto a = Rgn(A), b = Rgn(B);
    if (!a || !b) return ERROR;
    return a->rgn == b->rgn;
}

int OffsetRgn(HRGN h, int DX, int DY) {
    auto r = Rgn(h);
    if (!r) return ERROR;
    r->rgn.Offset(DX, DY);
    return r->rgn.Kind();
}

int GetRgnBox(HRGN h, RECT* R) {
    auto r = Rgn(h);
    if (!r || !R) return ERROR;
    *R = r->rgn.Box();
    return r->rgn.Kind();
}

BOOL PtInRegion(HRGN h, int X, int Y) {
    auto r = Rgn(h);
    return r && r->rgn.Contains(X, Y);
}

BOOL RectInRegion(HRGN h, const RECT* R) {
    auto r = Rgn(h);
    return r && R && r->rgn.Intersects(*R);
}

BOOL SetRectRgn(HRGN h, int Left, int Top, int Right, int Bottom) {
    auto r = Rgn(h);
    if (!r) return false;
    if (Left > Right) std::swap(Left, Right);
    if (Top > Bottom) std::swap(Top, Bottom);
    r->rgn = Region::FromRect(Left, Top, Right, Bottom);
    return true;
}

int GetRegionRects(HRGN h, RECT* Rects, int MaxCount) {
    auto r = Rgn(h);
    if (!r) return -1;
    int n = 0;
    for (const Band& b : r->rgn.Bands())
        for (const Interval& i : b.xs) {
            if (Rects && n < MaxCount) Rects[n] = {i.x0, b.y0, i.x1, b.y1};
            ++n;
        }
    return n;
}

BOOL FillRgn(HDC hdc, HRGN h, HBRUSH hb) {
    auto dc = GetDC(hdc);
    auto r = Rgn(h);
    auto b = GetAs<BrushObj>(hb, Kind::Brush);
    if (!dc || !r || !b || !dc->Target()) return false;
    if (!DrawWork(TRDLoadWork::DrawCall, 1)) return true;
    Region shape = r->rgn;
    shape.Offset(dc->OffX(), dc->OffY());
    FillShape(*dc, shape, BrushPaint(*dc, b.get()));
    return true;
}

BOOL PaintRgn(HDC hdc, HRGN h) {
    auto dc = GetDC(hdc);
    if (!dc) return false;
    return FillRgn(hdc, h, dc->st.hBrush);
}

BOOL InvertRgn(HDC hdc, HRGN h) {
    auto dc = GetDC(hdc);
    auto r = Rgn(h);
    if (!dc || !r || !dc->Target()) return false;
    if (!DrawWork(TRDLoadWork::DrawCall, 1)) return true;
    Region shape = r->rgn;
    shape.Offset(dc->OffX(), dc->OffY());
    Paint p;
    p.type = Paint::Solid;
    p.rop2 = R2_NOT;
    FillShape(*dc, shape, p);
    return true;
}

BOOL FrameRgn(HDC hdc, HRGN h, HBRUSH hb, int Width, int Height) {
    auto dc = GetDC(hdc);
    auto r = Rgn(h);
    auto b = GetAs<BrushObj>(hb, Kind::Brush);
    if (!dc || !r || !b || !dc->Target() || Width < 0 || Height < 0) return false;
    if (!DrawWork(TRDLoadWork::DrawCall, 1)) return true;
    // The frame is the region minus the region shrunk by Width x Height: the
    // intersection of the region moved every way.
    Region inner = r->rgn;
    for (auto [dx, dy] : {std::pair{Width, 0}, {-Width, 0}, {0, Height}, {0, -Height}}) {
        Region m = r->rgn;
        m.Offset(dx, dy);
        inner = inner.Intersect(m);
    }
    Region shape = Region::Combine(r->rgn, inner, RGN_DIFF);
    shape.Offset(dc->OffX(), dc->OffY());
    FillShape(*dc, shape, BrushPaint(*dc, b.get()));
    return true;
}

} // namespace tess
