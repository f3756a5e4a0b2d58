#include "imaging/proc/magicwand.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/rowtable.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tess {
namespace {

// Colour test against the seed; 24-bit rows are read directly, the hot case.
class TColourMatch {
public:
    TColourMatch(TRDBitmap* Bitmap, const TRDRowTable& Rows, TRGB Seed, int Tolerance)
        : FBitmap(Bitmap), FRows(Rows), FSeed(Seed), FTolerance(Tolerance),
          FDirect(Bitmap->GetPixelFormat() == rd24RGB), FWidth(Bitmap->GetWidth()) {}

    bool operator()(int X, int Y) const {
        if (X >= FWidth) return false;
        TRGB c = FDirect ? reinterpret_cast<const TRGB*>(FRows[Y])[X] : FBitmap->GetPixelRGB(X, Y);
        return std::abs(c.R - FSeed.R) <= FTolerance && std::abs(c.G - FSeed.G) <= FTolerance &&
               std::abs(c.B - FSeed.B) <= FTolerance;
    }

private:
    TRDBitmap* FBitmap;
    const TRDRowTable& FRows;
    TRGB FSeed;
    int FTolerance;
    bool FDirect;
    int FWidth;
};

// The taken pixels of a seed fill and their bounding box.
struct TRegion {
    int Width = 0, Height = 0, RowBytes = 0;
    std::vector<uint8_t> Visited;
    int X1 = INT_MAX, Y1 = INT_MAX, X2 = 0, Y2 = 0;

    bool Taken(int X, int Y) const { return RDGetBit(&Visited[size_t(Y) * size_t(RowBytes)], X) != 0; }
    void Take(int X, int Y) {
        RDSetBit(&Visited[size_t(Y) * size_t(RowBytes)], X, true);
        X1 = std::min(X1, X), X2 = std::max(X2, X), Y1 = std::min(Y1, Y), Y2 = std::max(Y2, Y);
    }
    bool Empty() const { return X1 == INT_MAX; }
};

struct TSegment {
    int Row, Left, Right, Direction;
};

// Scan-line seed fill over segments: each row part is scanned once, and
// the parts that leak past a segment's ends are scanned back the other way.
TRegion SeedFill(TRDBitmap* Bitmap, int X, int Y, int Tolerance) {
    TRegion region;
    const int width = Bitmap->GetWidth(), height = Bitmap->GetHeight();
    if (X < 0 || Y < 0 || X >= width || Y >= height) return region;
    region.Width = width, region.Height = height, region.RowBytes = width / 8 + 1;
    region.Visited.assign(size_t(region.RowBytes) * size_t(height), 0);
    TRDAccessModeScope reading(Bitmap, rdaRead);
    TRDRowTable rows(Bitmap);
    TColourMatch match(Bitmap, rows, Bitmap->GetPixelRGB(X, Y), Tolerance);
    auto takeable = [&](int PX, int PY) { return match(PX, PY) && !region.Taken(PX, PY); };

    std::vector<TSegment> stack;
    stack.reserve(size_t(2 * width));
    stack.push_back({Y, X, X, 1});
    stack.push_back({Y + 1, X, X, -1});
    while (!stack.empty()) {
        TSegment s = stack.back();
        stack.pop_back();
        int y = s.Row + s.Direction;
        if (y < 0 || y >= height) continue;
        int l = s.Left, r = std::min(s.Right, width - 1), d = s.Direction;
        int x = l;
        while (x >= 0 && takeable(x, y)) region.Take(x, y), --x;
        int start = 0;
        bool scanning = x < l;
        if (scanning) {
            start = x + 1;
            if (start < l) stack.push_back({y, start, l - 1, -d});
            x = l + 1;
        }
        for (;;) {
            if (scanning) {
                while (x < width && takeable(x, y)) region.Take(x, y), ++x;
                stack.push_back({y, start, x - 1, d});
                if (x > s.Right + 1) stack.push_back({y, s.Right + 1, x - 1, -d});
            }
            ++x;
            while (x <= r && !takeable(x, y)) ++x;
            start = x;
            if (x > r) break;
            scanning = true;
        }
    }
    return region;
}

void SetMask(TRDMask* Mask, const TRegion& Region, int Intensity, bool MaxFilter) {
    for (int y = Region.Y1; y <= Region.Y2; ++y)
        for (int x = Region.X1; x <= Region.X2; ++x) {
            if (!Region.Taken(x, y)) continue;
            if (!MaxFilter) {
                Mask->SetPixel(x, y, Intensity);
                continue;
            }
            for (int ny = std::max(0, y - 1); ny <= std::min(Region.Height - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(Region.Width - 1, x + 1); ++nx)
                    Mask->SetPixel(nx, ny, Intensity);
        }
}

// Steps and chain codes of the tracing directions, in the order they are tried.
struct TDirection {
    int DX, DY, Code;
};
constexpr TDirection Directions[8] = {{1, 0, 0},  {0, -1, 2},  {-1, 0, 4}, {0, 1, 6},
                                      {1, -1, 1}, {-1, -1, 3}, {-1, 1, 5}, {1, 1, 7}};
constexpr int CodeStep[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};

constexpr uint8_t CellInside = 1, CellTraced = 2, CellBorder = 3;

} // namespace

std::vector<TRDPoint> RDMagicWandOutline(TRDBitmap* Bitmap, int X, int Y, bool MaxFilter, int Tolerance) {
    TRegion region = SeedFill(Bitmap, X, Y, Tolerance);
    if (region.Empty()) return {};
    const int bw = region.X2 - region.X1 + 1, bh = region.Y2 - region.Y1 + 1;
    // The box's pixels, grown within the box with MaxFilter.
    std::vector<uint8_t> inside(size_t(bw) * size_t(bh), 0);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            if (!region.Taken(region.X1 + x, region.Y1 + y)) continue;
            if (!MaxFilter) {
                inside[size_t(y) * bw + x] = 1;
                continue;
            }
            for (int ny = std::max(0, y - 1); ny <= std::min(bh - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(bw - 1, x + 1); ++nx) inside[size_t(ny) * bw + nx] = 1;
        }
    region.Visited = {};

    // Four cells a pixel, two cells of margin all round.
    const int gw = 4 * bw + 4, gh = 4 * bh + 4;
    std::vector<uint8_t> grid(size_t(gw) * size_t(gh), 0);
    auto cell = [&](int CX, int CY) -> uint8_t& { return grid[size_t(CY) * gw + CX]; };
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            if (inside[size_t(y) * bw + x])
                for (int cy = 4 * y + 2; cy < 4 * y + 6; ++cy) std::memset(&cell(4 * x + 2, cy), CellInside, 4);

    auto markRuns = [&](int Count, int Length, auto At) {
        for (int i = 0; i < Count; ++i) {
            bool run = false;
            for (int j = 0; j < Length; ++j) {
                uint8_t& c = At(i, j);
                if (c == CellInside && !run && j > 0) At(i, j - 1) = CellBorder;
                run = c == CellInside;
            }
        }
    };
    markRuns(gh, gw, [&](int R, int J) -> uint8_t& { return cell(J, R); });
    markRuns(gh, gw, [&](int R, int J) -> uint8_t& { return cell(gw - 1 - J, R); });
    markRuns(gw, gh, [&](int C, int J) -> uint8_t& { return cell(C, J); });
    markRuns(gw, gh, [&](int C, int J) -> uint8_t& { return cell(C, gh - 1 - J); });

    int minX = INT_MAX, minY = INT_MAX;
    for (int cy = 0; cy < gh; ++cy)
        for (int cx = 0; cx < gw; ++cx)
            if (cell(cx, cy) == CellBorder) minX = std::min(minX, cx), minY = std::min(minY, cy);
    int sx = 0, sy = 0;
    int64_t best = INT64_MAX;
    for (int cy = 0; cy < gh; ++cy)
        for (int cx = 0; cx < gw; ++cx)
            if (cell(cx, cy) == CellBorder) {
                int64_t d = int64_t(cx - minX) * (cx - minX) + int64_t(cy - minY) * (cy - minY);
                if (d < best) best = d, sx = cx, sy = cy;
            }
    cell(sx, sy) = CellTraced;

    auto isBorder = [&](int CX, int CY) {
        return CX >= 0 && CY >= 0 && CX < gw && CY < gh && cell(CX, CY) == CellBorder;
    };
    std::vector<uint8_t> codes;
    int px = sx, py = sy, last = 4;
    for (;;) {
        const TDirection& ld = Directions[last];
        if (isBorder(px + ld.DX, py + ld.DY)) {
            px += ld.DX, py += ld.DY;
            cell(px, py) = CellTraced;
            codes.push_back(uint8_t(ld.Code));
        }
        int found = -1;
        for (int k = 0; k < 8 && found < 0; ++k)
            if (isBorder(px + Directions[k].DX, py + Directions[k].DY)) found = k;
        if (found < 0) break;
        px += Directions[found].DX, py += Directions[found].DY;
        cell(px, py) = CellTraced;
        codes.push_back(uint8_t(Directions[found].Code));
        last = found;
    }
    for (int k = 0; k < 8; ++k)
        if (px + Directions[k].DX == sx && py + Directions[k].DY == sy) {
            codes.push_back(uint8_t(Directions[k].Code));
            break;
        }

    std::vector<TRDPoint> points;
    int cx = sx + 4 * region.X1 - 1, cy = sy + 4 * region.Y1 - 1;
    points.push_back({cx, cy});
    int previous = codes.empty() ? -1 : codes.front();
    for (uint8_t c : codes) {
        if (c != previous) points.push_back({cx, cy});
        previous = c;
        cx += CodeStep[c][0], cy += CodeStep[c][1];
    }
    for (TRDPoint& p : points) p.X = int32_t(uint32_t(p.X) >> 2), p.Y = int32_t(uint32_t(p.Y) >> 2);
    return points;
}

void RDMagicWandFill(TRDBitmap* Bitmap, int X, int Y, int Intensity, TRDMask* Mask, int Tolerance, bool MaxFilter) {
    TRegion region = SeedFill(Bitmap, X, Y, Tolerance);
    if (!region.Empty()) SetMask(Mask, region, Intensity, MaxFilter);
}

void RDMagicWandGlobal(TRDBitmap* Bitmap, int X, int Y, int Intensity, TRDMask* Mask, int Tolerance) {
    const int width = Bitmap->GetWidth(), height = Bitmap->GetHeight();
    if (X < 0 || Y < 0 || X >= width || Y >= height) return;
    TRDAccessModeScope reading(Bitmap, rdaRead);
    TRDRowTable rows(Bitmap);
    TColourMatch match(Bitmap, rows, Bitmap->GetPixelRGB(X, Y), Tolerance);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (match(x, y)) Mask->SetPixel(x, y, Intensity);
}

} // namespace tess
