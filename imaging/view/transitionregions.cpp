// The transition painters that show the new image through a region: curved and
// round wipes, bars, shreds, shapes on a grid, triangles, sweeps, rotating
// polygons, speckles, blinds and rectangles.
#include "imaging/view/transitionregions.h"

#include "imaging/view/transitionlist.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tess {

namespace {

// Collects regions and unites them pairwise, so thousands of small pieces cost
// n log n, not n squared.
class TRegionUnion {
public:
    TRegionUnion() = default;
    TRegionUnion(const TRegionUnion&) = delete;
    TRegionUnion& operator=(const TRegionUnion&) = delete;
    ~TRegionUnion() {
        for (HRGN r : FParts) DeleteObject(r);
    }
    void Add(HRGN R) {
        if (R) FParts.push_back(R);
    }
    void AddRect(int L, int T, int R, int B) { Add(CreateRectRgn(L, T, R, B)); }
    // The union, or null when nothing was added; the caller owns it.
    HRGN Take() {
        while (FParts.size() > 1) {
            size_t kept = 0;
            for (size_t i = 0; i < FParts.size(); i += 2) {
                if (i + 1 < FParts.size()) {
                    CombineRgn(FParts[i], FParts[i], FParts[i + 1], RGN_OR);
                    DeleteObject(FParts[i + 1]);
                }
                FParts[kept++] = FParts[i];
            }
            FParts.resize(kept);
        }
        HRGN r = FParts.empty() ? nullptr : FParts[0];
        FParts.clear();
        return r;
    }

private:
    std::vector<HRGN> FParts;
};

int Nearest(double V) { return int(std::nearbyint(V)); }

// Random(J) - Random(J), the first draw added and the second taken away.
int Jitter(int J) {
    int a = Random(J);
    return a - Random(J);
}

HRGN Polygon(std::vector<POINT> Points) { return CreatePolygonRgn(Points.data(), int(Points.size()), WINDING); }

// Rows of the bars table: extents in multiples of Wp and Hp, the kinds, and
// whether the edge snaps within E of the side.
struct TBarsRow {
    int N, XMul, YMul, HorzKind, VertKind;
    bool Snap;
};
constexpr TBarsRow BarsRows[] = {
    {81, 2, 0, 2, 0, true},  {82, 2, 0, 1, 0, true},   {83, 0, 2, 0, 2, true},  {84, 0, 2, 0, 1, true},
    {85, 2, 0, 4, 0, true},  {86, 2, 0, 5, 0, true},   {87, 0, 2, 0, 4, true},  {88, 0, 2, 0, 5, true},
    {89, 1, 0, 3, 0, false}, {90, 0, 1, 0, 3, false},  {117, 2, 2, 2, 2, true}, {118, 2, 2, 1, 2, true},
    {119, 2, 2, 2, 1, true}, {120, 2, 2, 1, 1, true},  {121, 2, 2, 4, 4, true}, {122, 2, 2, 5, 4, true},
    {123, 2, 2, 4, 5, true}, {124, 2, 2, 5, 5, true},  {125, 1, 1, 3, 2, true}, {126, 1, 1, 3, 1, true},
    {127, 1, 1, 2, 3, true}, {128, 1, 1, 3, 3, false}, {129, 1, 1, 1, 3, true},
};

// Rows of the shred and speckle tables: which extents are used, and the kinds.
struct TKindsRow {
    int N, XMul, YMul, HorzKind, VertKind;
};
constexpr TKindsRow ShredRows[] = {
    {91, 1, 0, 2, 0},  {92, 1, 0, 1, 0},  {93, 0, 1, 0, 2},  {94, 0, 1, 0, 1},  {95, 1, 1, 2, 2},  {96, 1, 1, 1, 2},
    {97, 1, 1, 2, 1},  {98, 1, 1, 1, 1},  {99, 1, 1, 2, 3},  {100, 1, 1, 1, 3}, {101, 1, 1, 3, 2}, {102, 1, 1, 3, 1},
    {103, 1, 1, 4, 4}, {104, 1, 1, 3, 3}, {105, 0, 1, 0, 4}, {106, 1, 0, 4, 0}, {107, 0, 1, 0, 3}, {108, 1, 0, 3, 0},
};
constexpr TKindsRow SpeckleRows[] = {
    {142, 1, 1, 2, 0},
    {143, 1, 1, 1, 0},
    {144, 1, 1, 0, 2},
    {145, 1, 1, 0, 1},
};

template <typename Row, size_t Count>
const Row* FindRow(const Row (&Rows)[Count], int N) {
    for (const Row& r : Rows)
        if (r.N == N) return &r;
    return nullptr;
}

HRGN RoundRect(int L, int T, int R, int B, int EW, int EH) { return CreateRoundRectRgn(L, T, R, B, EW, EH); }

// Bands of a blind: a first band moved by Step (positive: down or right) while
// its leading edge stays within the side.
HRGN Blinds(int N, const TRDTransitionMetrics& M, int Percent) {
    const int W = M.W, H = M.H;
    TRegionUnion u;
    auto period = [](int S) { return std::max(S, 1); };
    switch (N) {
    case 154:
    case 158: {
        int s = period(N == 154 ? H / M.E : M.Hp), band = Percent * s / 100;
        for (int t = 0; t < H; t += s) u.AddRect(0, t, W, t + band);
        break;
    }
    case 155:
    case 156: {
        int s = period(N == 155 ? W / M.E : M.Wp), band = Percent * s / 100;
        for (int l = 0; l < W; l += s) u.AddRect(l, 0, l + band, H);
        break;
    }
    case 157: {
        int s = period(M.Wp), band = Percent * s / 100;
        for (int r = W; r >= 0; r -= s) u.AddRect(r - band, 0, r, H);
        break;
    }
    case 159: {
        int s = period(M.Hp), band = Percent * s / 100;
        for (int b = H; b >= 0; b -= s) u.AddRect(0, b - band, W, b);
        break;
    }
    default: break;
    }
    return u.Take();
}

// The grid of centred bands that thicken, united with the uneven blinds across them.
HRGN Rectangles(int N, const TRDTransitionMetrics& M, int Percent) {
    const int W = M.W, H = M.H;
    TRegionUnion u;
    bool rows = N == 160 || N == 161;
    int s = std::max(rows ? H / M.E : W / M.E, 1), d = Percent * s / 200;
    if (rows)
        for (int t = s / 2 - d; t < H; t += s) u.AddRect(0, t, W, t + 2 * d);
    else
        for (int l = s / 2 - d; l < W; l += s) u.AddRect(l, 0, l + 2 * d, H);
    static constexpr int across[] = {156, 157, 158, 159};
    u.Add(Blinds(across[N - 160], M, Percent));
    return u.Take();
}

HRGN Shapes(int N, const TRDTransitionMetrics& M) {
    const int E = M.E;
    int n = E > 1 ? E / 2 : E;
    int wp = N == 109 ? M.Wp / E : M.Wp / n, hp = N == 109 ? M.Hp / E : M.Hp / n;
    int w = M.W / n, h = M.H / n;
    TRegionUnion u;
    for (int col = n; col >= 0; --col)
        for (int row = n; row >= 0; --row) {
            int x = col * w, y = row * h;
            if (N == 109) u.AddRect(x - wp, y - hp, x + wp, y + hp);
            else u.Add(CreateTriangleRegion(x - wp, y - hp, x + wp, y - hp, x - wp, y + hp));
        }
    return u.Take();
}

HRGN Triangles(int N, const TRDTransitionMetrics& M) {
    const int W = M.W, H = M.H, Wp = M.Wp, Hp = M.Hp, cx = W / 2, cy = H / 2;
    TRegionUnion u;
    switch (N) {
    case 131: u.Add(CreateTriangleRegion(0, 0, 2 * Wp, 0, 0, 2 * Hp)); break;
    case 132: u.Add(CreateTriangleRegion(W, 0, W - 2 * Wp, 0, W, 2 * Hp)); break;
    case 133: u.Add(CreateTriangleRegion(0, H, 2 * Wp, H, 0, H - 2 * Hp)); break;
    case 134: u.Add(CreateTriangleRegion(W, H, W - 2 * Wp, H, W, H - 2 * Hp)); break;
    case 135:
        u.Add(CreateTriangleRegion(W, 0, 0, 0, W, Hp));
        u.Add(CreateTriangleRegion(W, H, 0, H, 0, H - Hp));
        break;
    case 136:
        u.Add(CreateTriangleRegion(0, H, 0, 0, Wp, H));
        u.Add(CreateTriangleRegion(W, H, W, 0, W - Wp, 0));
        break;
    case 139:
        u.Add(CreateTriangleRegion(cx, cy, 0, H, 0, H - Hp));
        u.Add(CreateTriangleRegion(0, 0, Wp, 0, cx, cy));
        u.Add(CreateTriangleRegion(W - Wp, H, cx, cy, W, H));
        u.Add(CreateTriangleRegion(cx, cy, W, 0, W, Hp));
        break;
    default: break;
    }
    return u.Take();
}

HRGN Rotation(int N, const TRDTransitionMetrics& M, int Percent) {
    const int cx = M.W / 2, cy = M.H / 2, a = M.Wp / 2, b = M.Hp / 2, Wp = M.Wp, Hp = M.Hp;
    std::vector<POINT> pts;
    if (N == 140) pts = {{cx - a, cy - b}, {cx + a, cy - b}, {cx + a, cy + b}, {cx - a, cy + b}};
    else
        pts = {{cx - 2 * Wp, cy}, {cx - a, cy - b}, {cx, cy - 2 * Hp}, {cx + a, cy - b},
               {cx + 2 * Wp, cy}, {cx + a, cy + b}, {cx, cy + 2 * Hp}, {cx - a, cy + b}};
    RotatePointsAbout(pts, cx, cy, Percent * std::numbers::pi / 50);
    return Polygon(pts);
}

HRGN Sweep(int N, const TRDTransitionMetrics& M, int Percent) {
    if (Percent <= 0) return nullptr;
    int cx = M.W / 2, cy = M.H / 2;
    int radius = int(std::ceil(std::sqrt(double(cx) * cx + double(cy) * cy)));
    double turn = Percent * std::numbers::pi / 50, start = -std::numbers::pi / 2;
    return CreateFanRegion(cx, cy, radius, start, (N == 137 ? turn : -turn) + start, Percent);
}

} // namespace

HRGN CreateBarsRegion(int XExtent, int YExtent, int Width, int Height, int Snap, int HorzKind, int VertKind) {
    TRegionUnion u;
    int x = XExtent;
    bool second = x > Width;
    for (int i = second ? 5 : 0; i < Height + 5; i += 10) {
        if (second) {
            u.AddRect(0, i - 5, Width, i);
            if (HorzKind == 1 || HorzKind == 4) u.AddRect(2 * Width - x, i, Width, i + 5);
            if (HorzKind == 2 || HorzKind == 5) u.AddRect(0, i, x - Width, i + 5);
            continue;
        }
        if (x + Snap > Width) x = Width;
        if (HorzKind == 1 || HorzKind == 5) u.AddRect(Width - x, i, Width, i + 5);
        if (HorzKind == 2 || HorzKind == 4) u.AddRect(0, i, x, i + 5);
        if (HorzKind == 3) {
            u.AddRect(0, i + 5, x, i + 10);
            u.AddRect(Width - x, i, Width, i + 5);
        }
    }
    int y = YExtent;
    second = y > Height;
    for (int j = second ? 5 : 0; j < Width + 5; j += 10) {
        if (second) {
            u.AddRect(j - 5, 0, j, Height);
            if (VertKind == 1 || VertKind == 4) u.AddRect(j, 2 * Height - y, j + 5, Height);
            if (VertKind == 2 || VertKind == 5) u.AddRect(j, 0, j + 5, y - Height);
            continue;
        }
        if (y + Snap > Height) y = Height;
        if (VertKind == 1 || VertKind == 5) u.AddRect(j, Height - y, j + 5, Height);
        if (VertKind == 2 || VertKind == 4) u.AddRect(j, 0, j + 5, y);
        if (VertKind == 3) {
            u.AddRect(j + 5, 0, j + 10, y);
            u.AddRect(j, Height - y, j + 5, Height);
        }
    }
    return u.Take();
}

HRGN CreateShredRegion(int XExtent, int YExtent, int Width, int Height, int HorzKind, int VertKind) {
    TRegionUnion u;
    // Each strip: (lead, off, trail, end) on the axis it grows along; Place maps it to a rectangle.
    auto pass = [&u](int Kind, int X, int Side, int Across, auto Place) {
        if (Kind == 0) return;
        int j = X < Side ? Side / 7 : 0;
        for (int off = 0; off < Across; off += 5) {
            int end = off + Across % 5 + 5;
            int r = Jitter(j);
            switch (Kind) {
            case 1: u.Add(Place(Side - X + r, off, Side, end)); break;
            case 2: u.Add(Place(0, off, X + r, end)); break;
            case 3: {
                int r2 = Jitter(j);
                u.Add(Place((Side - X + r) / 2, off, Side / 2, end));
                u.Add(Place(Side / 2, off, (Side + X + r2) / 2, end));
                break;
            }
            case 4: {
                int r2 = Jitter(j);
                u.Add(Place(Side - (X + r) / 2, off, Side, end));
                u.Add(Place(0, off, (X + r2) / 2, end));
                break;
            }
            default: break;
            }
        }
    };
    pass(HorzKind, XExtent, Width, Height, [](int a, int o, int b, int e) { return CreateRectRgn(a, o, b, e); });
    pass(VertKind, YExtent, Height, Width, [](int a, int o, int b, int e) { return CreateRectRgn(o, a, e, b); });
    return u.Take();
}

HRGN CreateSpeckleRegion(int XExtent, int YExtent, int Width, int Height, int HorzKind, int VertKind) {
    TRegionUnion u;
    // Along: the side the wipe crosses; Across: the side its rows step over.
    auto pass = [&u](int Kind, int X, int Side, int Across, auto Place) {
        if (Kind == 0) return;
        int z = X < Side ? Side / 10 : 0;
        int b = std::max(z / 20, 2), n = z / b, t = ((3 * z) / b) / 4;
        for (int y = 0; y < Across; y += b / 2) {
            if (Kind == 1) u.Add(Place(Side - X, y, Side, y + b));
            else u.Add(Place(0, y, X, y + b));
            for (int k = n; k >= 1; --k) {
                int f = k <= t ? 1 : 0;
                if (f < Random(k)) continue;
                if (Kind == 1) u.Add(Place(Side - X - k * b, y, Side - X - k * b + b, y + b));
                else u.Add(Place(X + k * b - b, y, X + k * b, y + b));
            }
        }
    };
    pass(HorzKind, XExtent, Width, Height, [](int a, int o, int b, int e) { return CreateRectRgn(a, o, b, e); });
    pass(VertKind, YExtent, Height, Width, [](int a, int o, int b, int e) { return CreateRectRgn(o, a, e, b); });
    return u.Take();
}

HRGN CreateTriangleRegion(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
    POINT pts[3] = {{X1, Y1}, {X2, Y2}, {X3, Y3}};
    return CreatePolygonRgn(pts, 3, WINDING);
}

HRGN CreateFanRegion(int CX, int CY, int Radius, double StartAngle, double EndAngle, int Count) {
    if (Count < 1) return nullptr;
    std::vector<POINT> pts;
    pts.reserve(size_t(Count) + 1);
    pts.push_back({CX, CY});
    double step = (EndAngle - StartAngle) / Count;
    for (int k = 0; k < Count; ++k) {
        double a = StartAngle + k * step;
        pts.push_back({CX + Nearest(Radius * std::cos(a)), CY + Nearest(Radius * std::sin(a))});
    }
    return Polygon(std::move(pts));
}

void RotatePointsAbout(std::vector<POINT>& Points, int CX, int CY, double Angle) {
    double s = std::sin(Angle), c = std::cos(Angle);
    for (POINT& p : Points) {
        double dx = p.x - CX, dy = p.y - CY;
        p.x = CX + Nearest(dx * c - dy * s);
        p.y = CY + Nearest(dx * s + dy * c);
    }
}

HRGN RDTransitionRegion(int N, const TRect& Rect, int DetailFactor, int Percent) {
    TRDTransitionMetrics m = CalcTransitionMetrics(Rect, DetailFactor, Percent);
    const int W = m.W, H = m.H, Wp = m.Wp, Hp = m.Hp, E = m.E;
    if (W <= 0 || H <= 0) return nullptr;
    if (const TBarsRow* r = FindRow(BarsRows, N))
        return CreateBarsRegion(r->XMul * Wp, r->YMul * Hp, W, H, r->Snap ? E : 0, r->HorzKind, r->VertKind);
    if (const TKindsRow* r = FindRow(ShredRows, N))
        return CreateShredRegion(r->XMul * Wp, r->YMul * Hp, W, H, r->HorzKind, r->VertKind);
    if (const TKindsRow* r = FindRow(SpeckleRows, N))
        return CreateSpeckleRegion(r->XMul * Wp, r->YMul * Hp, W, H, r->HorzKind, r->VertKind);
    switch (N) {
    case 77: return RoundRect(-2 * W, -5, 2 * Wp, H + 5, 2 * W, 2 * W);
    case 78: return RoundRect(W - 2 * Wp, -5, 3 * W, H + 5, 2 * W, 2 * W);
    case 79: return RoundRect(-5, -2 * H, W + 5, 2 * Hp, 2 * H, 2 * H);
    case 80: return RoundRect(-5, H - 2 * Hp, W + 5, 3 * H, 2 * H, 2 * H);
    case 111: return RoundRect(-2 * W, -2 * H, 2 * Wp, 2 * Hp, 2 * W, 2 * H);
    case 112: return RoundRect(W - 2 * Wp, -2 * H, 3 * W, 2 * Hp, 2 * W, 2 * H);
    case 113: return RoundRect(-2 * W, H - 2 * Hp, 2 * Wp, 3 * H, 2 * W, 2 * H);
    case 114: return RoundRect(W - 2 * Wp, H - 2 * Hp, 3 * W, 3 * H, 2 * H, 2 * H);
    case 115: return RoundRect(W / 2 - Wp, H / 2 - Hp, W / 2 + Wp, H / 2 + Hp, Wp * 9 / 5, Hp * 9 / 5);
    case 116: {
        HRGN all = CreateRectRgn(Rect.left, Rect.top, Rect.right, Rect.bottom);
        HRGN inner =
            RoundRect(Wp - W / 2, Hp - H / 2, (3 * W) / 2 - Wp, (3 * H) / 2 - Hp, (W - Wp) * 9 / 5, (H - Hp) * 9 / 5);
        CombineRgn(all, all, inner, RGN_XOR);
        DeleteObject(inner);
        return all;
    }
    case 130: {
        HRGN a = CreateBarsRegion(2 * Wp, 2 * Hp, W, H, E, 1, 1), b = CreateBarsRegion(2 * Wp, 2 * Hp, W, H, E, 2, 2);
        CombineRgn(a, a, b, RGN_AND);
        DeleteObject(b);
        return a;
    }
    case 109:
    case 110: return Shapes(N, m);
    case 131:
    case 132:
    case 133:
    case 134:
    case 135:
    case 136:
    case 139: return Triangles(N, m);
    case 137:
    case 138: return Sweep(N, m, Percent);
    case 140:
    case 141: return Rotation(N, m, Percent);
    case 154:
    case 155:
    case 156:
    case 157:
    case 158:
    case 159: return Blinds(N, m, Percent);
    case 160:
    case 161:
    case 162:
    case 163: return Rectangles(N, m, Percent);
    default: return nullptr;
    }
}

bool RDIsRegionEffect(int N) { return (N >= 77 && N <= 145) || (N >= 154 && N <= 163); }

void RDPaintRegionEffect(int N, TCanvas* Canvas, TBitmap* ToBitmap, const TRect& Rect, int DetailFactor, int Percent) {
    if (!RDIsRegionEffect(N)) return;
    // The sweeps start with nothing at all, not with the whole image.
    if ((N == 137 || N == 138) && Percent <= 0) return;
    HRGN rgn = RDTransitionRegion(N, Rect, DetailFactor, Percent);
    HDC dc = Canvas->GetHandle();
    SelectClipRgn(dc, rgn);
    if (rgn) DeleteObject(rgn);
    Canvas->Draw(0, 0, ToBitmap);
    SelectClipRgn(dc, nullptr);
}

} // namespace tess
