#include "imaging/core/resample.h"

#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/core/resamplepass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace tess {

using pixcolor::GetBit;
using pixcolor::SetBit;

// ---- kernels

double RDSinc(double X) {
    if (X == 0) return 1;
    double p = X * std::numbers::pi;
    return std::sin(p) / p;
}

double RDTriangleFilter(double X) {
    double a = std::fabs(X);
    return a < 1 ? 1 - a : 0;
}

double RDHermiteFilter(double X) {
    double a = std::fabs(X);
    return a < 1 ? (2 * a - 3) * a * a + 1 : 0;
}

double RDBellFilter(double X) {
    double a = std::fabs(X);
    if (a < 0.5) return 0.75 - a * a;
    if (a < 1.5) return 0.5 * (a - 1.5) * (a - 1.5);
    return 0;
}

double RDBSplineFilter(double X) {
    double a = std::fabs(X);
    if (a < 1) return a * a * a / 2 - a * a + 2.0 / 3;
    if (a < 2) return (2 - a) * (2 - a) * (2 - a) / 6;
    return 0;
}

double RDLanczos3Filter(double X) { return std::fabs(X) < 3 ? RDSinc(X) * RDSinc(X / 3) : 0; }

double RDMitchellFilter(double X) {
    double a = std::fabs(X);
    if (a < 1) return (7 * a * a * a - 12 * a * a + 16.0 / 3) / 6;
    if (a < 2) return (-(7.0 / 3) * a * a * a + 12 * a * a - 20 * a + 32.0 / 3) / 6;
    return 0;
}

double RDBoxFilter(double X) { return X > -0.5 && X <= 0.5 ? 1 : 0; }

double RDLinearFilter(double X) {
    if (X >= -1 && X < 0) return X + 1;
    if (X >= 0 && X < 1) return 1 - X;
    return 0;
}

const TRDFilterEntry RDFilterTable[9] = {
    {nullptr, 0},          {RDTriangleFilter, 1}, {RDHermiteFilter, 1}, {RDBellFilter, 1.5}, {RDBSplineFilter, 2},
    {RDLanczos3Filter, 3}, {RDMitchellFilter, 2}, {RDBoxFilter, 1},     {RDLinearFilter, 1},
};

namespace {

bool IsKernel(TResampleFilter F) { return F >= rfTriangle && F <= rfLinear; }

// Within a load, a row of Pixels written is the load's work: false once its
// meter refuses more, and the resample ends there.
bool RowAllowed(int64_t Pixels) { return RDLoadWorkAllowed(TRDLoadWork::ResamplePixel, Pixels); }

// Reports a percentage only when it changed.
struct TReporter {
    TObject* Sender;
    const TRDProgressEvent& Event;
    int Last = -1;
    void operator()(int P) {
        if (Event && P != Last) {
            Last = P;
            Event(Sender, P);
        }
    }
};

// Row expansion of a bit row to 0 / 255 bytes.
void ExpandBits(const uint8_t* Row, int W, uint8_t* Out) {
    for (int x = 0; x < W; ++x) Out[x] = GetBit(Row, x) ? 255 : 0;
}

void Filtered24(TRDBitmap* Source, TRDBitmap* Dest, TResampleFilter Filter, TObject* Sender,
                const TRDProgressEvent& OnProgress) {
    int sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(), dh = Dest->GetHeight();
    double step = 100.0 / (sh + dh + 0.5);
    TReporter report{Sender, OnProgress};
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(Dest, rdaWrite);
    RDTwoPass<uint8_t, 3>(
        sw, sh, dw, dh, RDFilterTable[Filter], [&](int y) { return Source->GetScanline(y); },
        [&](int y, const uint8_t* r) { std::memcpy(Dest->GetScanline(y), r, size_t(dw) * 3); },
        [&](int done) { report(int(done * step)); });
}

void Filtered8(TRDBitmap* Source, TRDBitmap* Dest, TResampleFilter Filter) {
    int sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(), dh = Dest->GetHeight();
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(Dest, rdaWrite);
    RDTwoPass<uint8_t, 1>(
        sw, sh, dw, dh, RDFilterTable[Filter], [&](int y) { return Source->GetScanline(y); },
        [&](int y, const uint8_t* r) { std::memcpy(Dest->GetScanline(y), r, size_t(dw)); }, [](int) {});
}

void Filtered1(TRDBitmap* Source, TRDBitmap* Dest, TResampleFilter Filter) {
    int sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(), dh = Dest->GetHeight();
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(sw, 0)));
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(Dest, rdaWrite);
    RDTwoPass<uint8_t, 1>(
        sw, sh, dw, dh, RDFilterTable[Filter],
        [&](int y) {
            ExpandBits(Source->GetScanline(y), sw, bytes.data());
            return static_cast<const uint8_t*>(bytes.data());
        },
        [&](int y, const uint8_t* r) {
            uint8_t* d = Dest->GetScanline(y);
            for (int x = 0; x < dw; ++x) std::memset(d + 3 * size_t(x), r[x], 3);
        },
        [](int) {});
}

// 16-bit grey (C = 1) and 48-bit colour (C = 3).
template <int C>
void Filtered16(TRDBitmap* Source, TRDBitmap* Dest, TResampleFilter Filter, TObject* Sender,
                const TRDProgressEvent& OnProgress) {
    int sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(), dh = Dest->GetHeight();
    double step = 100.0 / (sh + dh + 0.5);
    TReporter report{Sender, OnProgress};
    std::vector<uint16_t> row(static_cast<size_t>(sw) * C);
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(Dest, rdaWrite);
    RDTwoPass<uint16_t, C>(
        sw, sh, dw, dh, RDFilterTable[Filter],
        [&](int y) {
            std::memcpy(row.data(), Source->GetScanline(y), row.size() * 2);
            return static_cast<const uint16_t*>(row.data());
        },
        [&](int y, const uint16_t* r) { std::memcpy(Dest->GetScanline(y), r, size_t(dw) * C * 2); },
        [&](int done) { report(int(done * step)); });
}

} // namespace

// ---- nearest neighbour

TRDBitmap* RDResampleNearest(TRDBitmap* Source, TRDBitmap* Dest, TObject* Sender, const TRDProgressEvent& OnProgress) {
    int sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(), dh = Dest->GetHeight();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return Dest;
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(Dest, rdaWrite);
    std::vector<int> col(static_cast<size_t>(dw));
    double rx = double(sw) / dw, ry = double(sh) / dh;
    for (int x = 0; x < dw; ++x) col[size_t(x)] = std::min(int(x * rx), sw - 1);
    TRDPixelFormat f = Source->GetPixelFormat();
    int bpp = f == rd1g ? 0 : Source->GetBitCount() / 8;
    double step = 100.0 / (dh + 0.5);
    TReporter report{Sender, OnProgress};
    std::vector<uint8_t> row(static_cast<size_t>(Source->GetRowLen()));
    for (int y = 0; y < dh; ++y) {
        if (!RowAllowed(dw)) return Dest;
        std::memcpy(row.data(), Source->GetScanline(std::min(int(y * ry), sh - 1)), row.size());
        uint8_t* d = Dest->GetScanline(y);
        if (f == rd1g) {
            for (int x = 0; x < dw; ++x) SetBit(d, x, GetBit(row.data(), col[size_t(x)]));
        } else if (bpp == 3) {
            for (int x = 0; x < dw; ++x) std::memcpy(d + 3 * size_t(x), row.data() + 3 * size_t(col[size_t(x)]), 3);
        } else if (bpp > 0) {
            for (int x = 0; x < dw; ++x)
                std::memcpy(d + size_t(bpp) * x, row.data() + size_t(bpp) * col[size_t(x)], size_t(bpp));
        }
        report(int(y * step));
    }
    if (f == rd8p) Source->CopyPaletteTo(Dest);
    return Dest;
}

// ---- dispatch

void RDResampleFiltered(TRDBitmap* Source, TRDBitmap* Dest, TResampleFilter Filter, TObject* Sender,
                        const TRDProgressEvent& OnProgress) {
    if (!Source || !Dest || Source->IsEmpty() || Dest->IsEmpty()) return;
    TRDPixelFormat f = Source->GetPixelFormat();
    bool eight = f == rd24RGB || f == rd8g, sixteen = f == rdRGB48 || f == rd16g;
    if ((Filter == rfBicubic || Filter == rfBilinear) && eight)
        return RDResampleArea8(Source, Dest, Filter == rfBicubic, Sender, OnProgress);
    if ((Filter == rfBicubic || Filter == rfBilinear) && sixteen)
        return RDResampleArea16(Source, Dest, Filter == rfBicubic, Sender, OnProgress);
    if (f == rd8g) return RDResampleGray8(Source, Dest, Filter);
    // Deep images take the kernels too rather than leaving the destination unwritten.
    if (sixteen && IsKernel(Filter)) {
        if (f == rd16g) Filtered16<1>(Source, Dest, Filter, Sender, OnProgress);
        else Filtered16<3>(Source, Dest, Filter, Sender, OnProgress);
        return;
    }
    if (f != rd24RGB) return;
    switch (Filter) {
    case rfFastLinear: return RDResampleFastLinear24(Source, Dest, Sender, OnProgress);
    case rfProjectBW: return RDProject24(Source, Dest, false, Sender, OnProgress);
    case rfProjectWB: return RDProject24(Source, Dest, true, Sender, OnProgress);
    default:
        if (IsKernel(Filter)) Filtered24(Source, Dest, Filter, Sender, OnProgress);
        return;
    }
}

void RDResampleGray8(TRDBitmap* Source, TRDBitmap* Dest, TResampleFilter Filter) {
    if (!Source || !Dest || Source->IsEmpty() || Dest->IsEmpty()) return;
    switch (Filter) {
    case rfFastLinear:
    case rfBilinear:
    case rfBicubic:
    case rfProjectBW:
    case rfProjectWB: return RDResampleFastLinearGray8(Source, Dest);
    default:
        if (IsKernel(Filter)) Filtered8(Source, Dest, Filter);
        return;
    }
}

void RDResample1Bit(TRDBitmap* Source, TRDBitmap* Dest, TResampleFilter Filter) {
    if (!Source || !Dest || Source->IsEmpty() || Dest->IsEmpty()) return;
    switch (Filter) {
    case rfFastLinear:
    case rfBilinear:
    case rfBicubic: return RDResampleFastLinear1Bit(Source, Dest);
    case rfProjectBW: return RDProject1Bit(Source, Dest, false);
    case rfProjectWB: return RDProject1Bit(Source, Dest, true);
    default:
        if (IsKernel(Filter)) Filtered1(Source, Dest, Filter);
        return;
    }
}

void RDResample(TRDBitmap* Source, TRDBitmap* Dest, TResampleFilter Filter, TObject* Sender,
                const TRDProgressEvent& OnProgress) {
    if (!Source || !Dest || Source == Dest) return;
    TRDBitmap* src = Source;
    TRDBitmap grey;
    if (Source->HasAlphaChannel() && Source->GetPixelFormat() == rd24RGB && Filter != rfNone) {
        // Fully transparent pixels sample as mid grey, in a copy: the caller's
        // image keeps the colours under its transparent parts.
        TRDBitmap* a = Source->GetAlphaChannel();
        bool any = false;
        for (int y = 0; y < Source->GetHeight() && !any; ++y) {
            const uint8_t* ar = a->GetScanline(y);
            any = std::find(ar, ar + Source->GetWidth(), uint8_t(0)) != ar + Source->GetWidth();
        }
        if (any) {
            grey.AssignImage(Source);
            for (int y = 0; y < grey.GetHeight(); ++y) {
                auto* p = reinterpret_cast<TRGB*>(grey.GetScanline(y));
                const uint8_t* ar = a->GetScanline(y);
                for (int x = 0; x < grey.GetWidth(); ++x)
                    if (ar[x] == 0) p[x] = TRGB{128, 128, 128};
            }
            src = &grey;
        }
    }
    if (Filter == rfNone) RDResampleNearest(src, Dest, Sender, OnProgress);
    else if (src->GetPixelFormat() == rd1g) {
        Dest->SetPixelFormat(Filter == rfProjectBW || Filter == rfProjectWB ? rd1g : rd24RGB);
        RDResample1Bit(src, Dest, Filter);
    } else {
        RDResampleFiltered(src, Dest, Filter, Sender, OnProgress);
    }
    if (Source->HasAlphaChannel()) {
        TRDBitmap* sa = Source->GetAlphaChannel();
        TRDBitmap* da = Dest->GetAlphaChannel();
        if (!da) return;
        if (Filter != rfNone) RDResampleGray8(sa, da, Filter);
        else RDResampleNearest(sa, da);
        da->FullFlag = sa->FullFlag;
    }
}

// ---- fast linear

namespace {

constexpr int kFracBits = 17;

template <int C, class GetRow, class PutRow, class Report>
void FastLinear(int sw, int sh, int dw, int dh, GetRow Row, PutRow Put, Report Progress) {
    double xr = double(dw) / sw, yr = double(dh) / sh;
    std::vector<int> start(static_cast<size_t>(dw)), frac(static_cast<size_t>(dw)), end(static_cast<size_t>(dw));
    for (int x = 0; x < dw; ++x) {
        double p = x / xr;
        start[size_t(x)] = int(p);
        frac[size_t(x)] = int((p - start[size_t(x)]) * 131072);
        end[size_t(x)] = std::min(int(std::min(x + 1, dw - 1) / xr + 1e-10), sw - 1);
    }
    size_t workRow = size_t(dw) * C;
    // The source rows a destination row reads, first and last: itself, a pair, or a box.
    auto span = [&](int y) -> std::pair<int, int> {
        if (yr == 1) return {y, y};
        if (yr > 1) {
            int r0 = int(y / yr);
            return {r0, r0 + 1 < sh ? r0 + 1 : r0};
        }
        return {std::min(int(y / yr), sh - 1), std::min(int(std::min(y + 1, dh - 1) / yr), sh - 1)};
    };
    int depth = 1;
    for (int y = 0; y < dh; ++y) depth = std::max(depth, span(y).second - span(y).first + 1);
    TFilteredRows<uint8_t> ring(depth, workRow);
    int filtered = 0; // one past the highest source row filtered so far
    auto fill = [&](int r, uint8_t* o) {
        const uint8_t* s = Row(r);
        if (xr == 1) {
            // An axis that is not scaled is copied, not smoothed.
            std::memcpy(o, s, workRow);
        } else if (xr > 1) {
            for (int x = 0; x < dw; ++x) {
                const uint8_t* a = s + size_t(start[size_t(x)]) * C;
                const uint8_t* b = s + size_t(std::min(start[size_t(x)] + 1, sw - 1)) * C;
                for (int c = 0; c < C; ++c)
                    o[size_t(x) * C + c] = uint8_t(a[c] + (((b[c] - a[c]) * frac[size_t(x)]) >> kFracBits));
            }
        } else {
            for (int x = 0; x < dw; ++x) {
                int acc[C] = {};
                int n = end[size_t(x)] - start[size_t(x)] + 1;
                for (int i = start[size_t(x)]; i <= end[size_t(x)]; ++i)
                    for (int c = 0; c < C; ++c) acc[c] += s[size_t(i) * C + c];
                for (int c = 0; c < C; ++c) o[size_t(x) * C + c] = uint8_t(acc[c] / n);
            }
        }
        filtered = std::max(filtered, r + 1);
    };
    std::vector<uint8_t> out(workRow);
    std::vector<int> acc(workRow);
    int counted = 0; // source rows filtered and counted
    for (int y = 0; y < dh; ++y) {
        auto [r0, r1] = span(y);
        // This row and the source rows it filters.
        if (!RowAllowed(int64_t(std::max(r1 + 1 - counted, 0) + 1) * dw)) return;
        counted = std::max(counted, r1 + 1);
        if (yr == 1) {
            Put(y, ring.Get(y, fill));
        } else if (yr > 1) {
            int f = int((y / yr - r0) * 131072);
            const uint8_t* a = ring.Get(r0, fill);
            const uint8_t* b = ring.Get(r1, fill);
            for (size_t i = 0; i < workRow; ++i) out[i] = uint8_t(a[i] + (((b[i] - a[i]) * f) >> kFracBits));
            Put(y, out.data());
        } else {
            std::fill(acc.begin(), acc.end(), 0);
            for (int r = r0; r <= r1; ++r) {
                const uint8_t* a = ring.Get(r, fill);
                for (size_t i = 0; i < workRow; ++i) acc[i] += a[i];
            }
            int n = r1 - r0 + 1;
            for (size_t i = 0; i < workRow; ++i) out[i] = uint8_t(acc[i] / n);
            Put(y, out.data());
        }
        Progress(filtered + y);
    }
}

template <int C>
void FastLinearBitmap(TRDBitmap* Source, TRDBitmap* Dest, TObject* Sender, const TRDProgressEvent& OnProgress) {
    int sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(), dh = Dest->GetHeight();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    if (sw == dw && sh == dh) {
        Dest->Assign(Source);
        return;
    }
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(Dest, rdaWrite);
    double step = 100.0 / (sh + dh + 0.5);
    TReporter report{Sender, OnProgress};
    FastLinear<C>(
        sw, sh, dw, dh, [&](int y) { return static_cast<const uint8_t*>(Source->GetScanline(y)); },
        [&](int y, const uint8_t* r) { std::memcpy(Dest->GetScanline(y), r, size_t(dw) * C); },
        [&](int done) { report(int(done * step)); });
}

} // namespace

void RDResampleFastLinear24(TRDBitmap* Source, TRDBitmap* Dest, TObject* Sender, const TRDProgressEvent& OnProgress) {
    FastLinearBitmap<3>(Source, Dest, Sender, OnProgress);
}

void RDResampleFastLinearGray8(TRDBitmap* Source, TRDBitmap* Dest, TObject* Sender,
                               const TRDProgressEvent& OnProgress) {
    FastLinearBitmap<1>(Source, Dest, Sender, OnProgress);
}

void RDResampleFastLinear1Bit(TRDBitmap* Source, TRDBitmap* Dest, TObject* Sender, const TRDProgressEvent& OnProgress) {
    int sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(), dh = Dest->GetHeight();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    double xr = double(dw) / sw, yr = double(dh) / sh;
    if (xr == 1 && yr == 1) {
        Dest->Assign(Source);
        return;
    }
    if (xr < 1 && yr < 1) {
        RDResampleRectAverage(Source, 0, 0, sw - 1, sh - 1, Dest);
        return;
    }
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(Dest, rdaWrite);
    std::vector<int> start(static_cast<size_t>(dw)), frac(static_cast<size_t>(dw));
    for (int x = 0; x < dw; ++x) {
        double p = x / xr;
        start[size_t(x)] = std::min(int(p), sw - 1);
        frac[size_t(x)] = int((p - int(p)) * 131072);
    }
    std::vector<uint8_t> work(static_cast<size_t>(dw) * size_t(sh));
    double step = 100.0 / (sh + dh + 0.5);
    TReporter report{Sender, OnProgress};
    for (int r = 0; r < sh; ++r) {
        if (!RowAllowed(dw)) return;
        const uint8_t* s = Source->GetScanline(r);
        uint8_t* o = work.data() + size_t(dw) * size_t(r);
        for (int x = 0; x < dw; ++x) {
            int a = GetBit(s, start[size_t(x)]) ? 255 : 0;
            int b = GetBit(s, std::min(start[size_t(x)] + 1, sw - 1)) ? 255 : 0;
            o[x] = uint8_t(a + (((b - a) * frac[size_t(x)]) >> kFracBits));
        }
        report(int(r * step));
    }
    for (int y = 0; y < dh; ++y) {
        if (!RowAllowed(dw)) return;
        double p = y / yr;
        int r0 = std::min(int(p), sh - 1), f = int((p - int(p)) * 131072);
        int r1 = r0 + 1 < sh ? r0 + 1 : r0;
        const uint8_t* a = work.data() + size_t(dw) * size_t(r0);
        const uint8_t* b = work.data() + size_t(dw) * size_t(r1);
        uint8_t* d = Dest->GetScanline(y);
        for (int x = 0; x < dw; ++x)
            std::memset(d + 3 * size_t(x), uint8_t(a[x] + (((b[x] - a[x]) * f) >> kFracBits)), 3);
        report(int((sh + y) * step));
    }
}

void RDResampleRectAverage(TRDBitmap* Source, int X1, int Y1, int X2, int Y2, TRDBitmap* Dest) {
    int sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(), dh = Dest->GetHeight();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    double cw = double(X2 - X1 + 1) / dw, ch = double(Y2 - Y1 + 1) / dh;
    int ich = int(ch);
    std::vector<int> c0(static_cast<size_t>(dw)), c1(static_cast<size_t>(dw));
    for (int x = 0; x < dw; ++x) {
        c0[size_t(x)] = std::clamp(X1 + int(x * cw - cw / 2), 0, sw - 1);
        c1[size_t(x)] = std::clamp(X1 + int(x * cw + cw / 2), 0, sw - 1);
    }
    TRDAccessModeScope reading(Source, rdaRead);
    std::vector<uint8_t> bits;
    for (int i = 0; i < dh; ++i) {
        int r0 = std::min(Y1 + std::clamp(int(i * ch - ch / 2), 0, sh - 1), sh - 1);
        int r1 = std::min(Y1 + std::clamp(int(i * ch + ich / 2.0), 0, sh - 1), sh - 1);
        if (r1 < r0) r1 = r0;
        if (!RowAllowed(dw)) return;
        // Column counts of set bits over the cell's rows.
        std::vector<int> count(size_t(sw), 0);
        for (int r = r0; r <= r1; ++r) {
            const uint8_t* s = Source->GetScanline(r);
            for (int x = 0; x < sw; ++x) count[size_t(x)] += GetBit(s, x) ? 1 : 0;
        }
        int rows = r1 - r0 + 1;
        uint8_t* d = Dest->GetScanline(i);
        for (int x = 0; x < dw; ++x) {
            int set = 0, lo = c0[size_t(x)], hi = std::max(c1[size_t(x)], lo);
            for (int c = lo; c <= hi; ++c) set += count[size_t(c)];
            int n = rows * (hi - lo + 1);
            std::memset(d + 3 * size_t(x), 255 * set / n, 3);
        }
    }
}

// ---- projection to one bit

namespace {

// Source index range of destination index i: the source pixels that fall into
// its share of the axis, at least one, so that the last pixels count as well.
inline void Cell(int i, int n, int m, int& lo, int& hi) {
    lo = int(int64_t(i) * n / m);
    hi = std::max(int(int64_t(i + 1) * n / m) - 1, lo);
    hi = std::min(hi, n - 1);
}

template <class Decides>
void Project(TRDBitmap* Source, TRDBitmap* Dest, bool WhiteOnBlack, TObject* Sender, const TRDProgressEvent& OnProgress,
             Decides decides) {
    int sw = Source->GetWidth(), sh = Source->GetHeight();
    if (Dest->GetPixelFormat() != rd1g) Dest->Allocate(Dest->GetWidth(), Dest->GetHeight(), rd1g);
    int dw = Dest->GetWidth(), dh = Dest->GetHeight();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(Dest, rdaWrite);
    std::vector<int> c0(static_cast<size_t>(dw)), c1(static_cast<size_t>(dw));
    for (int x = 0; x < dw; ++x) Cell(x, sw, dw, c0[size_t(x)], c1[size_t(x)]);
    std::vector<uint8_t> hit(static_cast<size_t>(dw));
    TReporter report{Sender, OnProgress};
    for (int y = 0; y < dh; ++y) {
        int r0, r1;
        Cell(y, sh, dh, r0, r1);
        if (!RowAllowed(dw)) return;
        std::fill(hit.begin(), hit.end(), 0);
        for (int r = r0; r <= r1; ++r) {
            const uint8_t* s = Source->GetScanline(r);
            for (int x = 0; x < dw; ++x) {
                if (hit[size_t(x)]) continue;
                for (int c = c0[size_t(x)]; c <= c1[size_t(x)]; ++c)
                    if (decides(s, c)) {
                        hit[size_t(x)] = 1;
                        break;
                    }
            }
        }
        uint8_t* d = Dest->GetScanline(y);
        std::memset(d, WhiteOnBlack ? 0 : 255, size_t(Dest->GetRowLen()));
        for (int x = 0; x < dw; ++x)
            if (hit[size_t(x)]) SetBit(d, x, WhiteOnBlack);
        report(int(y * 100 / (dh + 0.5)));
    }
}

} // namespace

void RDProject24(TRDBitmap* Source, TRDBitmap* Dest, bool WhiteOnBlack, TObject* Sender,
                 const TRDProgressEvent& OnProgress) {
    if (WhiteOnBlack)
        Project(Source, Dest, true, Sender, OnProgress,
                [](const uint8_t* s, int c) { return s[3 * c] > 128 && s[3 * c + 1] > 128 && s[3 * c + 2] > 128; });
    else
        Project(Source, Dest, false, Sender, OnProgress,
                [](const uint8_t* s, int c) { return s[3 * c] < 128 && s[3 * c + 1] < 128 && s[3 * c + 2] < 128; });
}

void RDProject1Bit(TRDBitmap* Source, TRDBitmap* Dest, bool WhiteOnBlack, TObject* Sender,
                   const TRDProgressEvent& OnProgress) {
    if (WhiteOnBlack)
        Project(Source, Dest, true, Sender, OnProgress, [](const uint8_t* s, int c) { return GetBit(s, c); });
    else Project(Source, Dest, false, Sender, OnProgress, [](const uint8_t* s, int c) { return !GetBit(s, c); });
}

// ---- area integration

double RDCubicInterpolate(int Pm1, int P0, int P1, int P2, double T, double Min, double Max) {
    auto k = [](double t) {
        t = std::fabs(t);
        if (t <= 1) return t * t * t - 2 * t * t + 1;
        if (t <= 2) return -t * t * t + 5 * t * t - 8 * t + 4;
        return 0.0;
    };
    double v = Pm1 * k(T + 1) + P0 * k(T) + P1 * k(T - 1) + P2 * k(T - 2);
    return std::clamp(v, Min, Max);
}

namespace {

// One piece of an axis cut by the source pixel edges and the destination cell edges.
struct TSegment {
    int Src; // source pixel the piece lies in
    double Length;
    double Frac;   // where the piece ends inside its source pixel (1 at the pixel's edge)
    bool DestEdge; // the piece ends a destination cell
};

std::vector<TSegment> Segments(int n, int m, double g) {
    std::vector<TSegment> out;
    out.reserve(size_t(n) + size_t(m));
    int s = 0, cells = 0;
    double e = 0, last = 0;
    while (cells < m && out.size() < size_t(n) + size_t(m) + 2) {
        if ((s + 1) + 0.0001 >= e + g) {
            double end = e + g;
            out.push_back(TSegment{std::min(s, n - 1), end - last, end - s, true});
            last = end;
            e = end;
            ++cells;
        } else {
            double end = s + 1;
            out.push_back(TSegment{std::min(s, n - 1), end - last, 1, false});
            last = end;
            ++s;
        }
    }
    return out;
}

template <class T, int C>
void Area(TRDBitmap* Source, TRDBitmap* Dest, bool Bicubic, TObject* Sender, const TRDProgressEvent& OnProgress) {
    int sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(), dh = Dest->GetHeight();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    constexpr double kMax = sizeof(T) == 1 ? 255 : 65535;
    double gx = double(sw) / dw, gy = double(sh) / dh;
    bool ix = gx < 1, iy = gy < 1;
    std::vector<TSegment> hs = Segments(sw, dw, gx), vs = Segments(sh, dh, gy);
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(Dest, rdaWrite);
    size_t rowSamples = size_t(sw) * C;
    // Rows j - 1, j, j + 1, j + 2, clamped to the image.
    std::vector<T> rows[4];
    for (auto& r : rows) r.resize(rowSamples);
    auto load = [&](std::vector<T>& buf, int y) {
        std::memcpy(buf.data(), Source->GetScanline(std::clamp(y, 0, sh - 1)), rowSamples * sizeof(T));
    };
    int j = 0;
    for (int k = 0; k < 4; ++k) load(rows[k], j - 1 + k);
    std::vector<double> acc(size_t(dw) * C, 0.0);
    std::vector<T> out(size_t(dw) * C);
    double inv = 1 / (gx * gy);
    int destRow = 0;
    TReporter report{Sender, OnProgress};
    double E = 0, last = 0; // vertical walk: the last destination edge passed, the last piece's end
    while (destRow < dh) {
        bool destEdge = (j + 1) + 0.0001 >= E + gy;
        double end = destEdge ? E + gy : j + 1;
        double K = end - last;
        double fy = destEdge ? (E + gy) - j : 1;
        last = end;
        if (K > 0) {
            const T* P[4] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
            int d = 0;
            for (const TSegment& sg : hs) {
                if (d >= dw) break;
                if (sg.Length > 0) {
                    int s = sg.Src;
                    int sl = std::max(s - 1, 0), sr = std::min(s + 1, sw - 1), sr2 = std::min(sr + 1, sw - 1);
                    double fx = sg.Frac, area = sg.Length * K;
                    for (int c = 0; c < C; ++c) {
                        auto at = [&](int row, int col) { return double(P[row][size_t(col) * C + c]); };
                        double v;
                        if (!ix && !iy) {
                            v = at(1, s);
                        } else if (!Bicubic) {
                            if (ix && iy)
                                v = (1 - fy) * ((1 - fx) * at(1, s) + fx * at(1, sr)) +
                                    fy * ((1 - fx) * at(2, s) + fx * at(2, sr));
                            else if (ix) v = (1 - fx) * at(1, s) + fx * at(1, sr);
                            else v = (1 - fy) * at(1, s) + fy * at(2, s);
                        } else {
                            auto cx = [&](int row) {
                                return RDCubicInterpolate(int(at(row, sl)), int(at(row, s)), int(at(row, sr)),
                                                          int(at(row, sr2)), fx, 0, kMax);
                            };
                            if (ix && iy)
                                v = RDCubicInterpolate(pixcolor::Round(cx(0)), pixcolor::Round(cx(1)),
                                                       pixcolor::Round(cx(2)), pixcolor::Round(cx(3)), fy, 0, kMax);
                            else if (ix) v = cx(1);
                            else
                                v = RDCubicInterpolate(int(at(0, s)), int(at(1, s)), int(at(2, s)), int(at(3, s)), fy,
                                                       0, kMax);
                        }
                        acc[size_t(d) * C + c] += area * v;
                    }
                }
                if (sg.DestEdge) ++d;
            }
        }
        if (destEdge) {
            if (!RowAllowed(dw)) return;
            for (size_t i = 0; i < acc.size(); ++i) out[i] = T(std::clamp(std::nearbyint(acc[i] * inv), 0.0, kMax));
            std::memcpy(Dest->GetScanline(destRow), out.data(), out.size() * sizeof(T));
            std::fill(acc.begin(), acc.end(), 0.0);
            E += gy;
            ++destRow;
            report(int(double(destRow) / dh * 100));
        } else {
            if (!RowAllowed(dw)) return;
            ++j;
            std::rotate(rows, rows + 1, rows + 4);
            load(rows[3], j + 2);
        }
    }
}

} // namespace

void RDResampleArea8(TRDBitmap* Source, TRDBitmap* Dest, bool Bicubic, TObject* Sender,
                     const TRDProgressEvent& OnProgress) {
    if (Source->GetPixelFormat() == rd8g) Area<uint8_t, 1>(Source, Dest, Bicubic, Sender, OnProgress);
    else if (Source->GetPixelFormat() == rd24RGB) Area<uint8_t, 3>(Source, Dest, Bicubic, Sender, OnProgress);
}

void RDResampleArea16(TRDBitmap* Source, TRDBitmap* Dest, bool Bicubic, TObject* Sender,
                      const TRDProgressEvent& OnProgress) {
    if (Source->GetPixelFormat() == rd16g) Area<uint16_t, 1>(Source, Dest, Bicubic, Sender, OnProgress);
    else if (Source->GetPixelFormat() == rdRGB48) Area<uint16_t, 3>(Source, Dest, Bicubic, Sender, OnProgress);
}

} // namespace tess
