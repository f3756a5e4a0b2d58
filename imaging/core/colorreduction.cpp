#include "imaging/core/colorreduction.h"

#include "platform/classlib/graphics.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/defaults.h"
#include "imaging/core/lists.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/core/quantizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tess {

using namespace pixcolor;

const uint8_t RDBayerMatrix8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

namespace {

// Reports Trunc(step x rows done) after each row, step = 100 / (rows + 0.5).
struct TProgress {
    TObject* Sender;
    const TRDProgressEvent& Event;
    double Step;
    void Row(int Done) const {
        if (Event) Event(Sender, int(Done * Step));
    }
};

} // namespace

void RDMeanColor(TRDBitmap* Bitmap, int& R, int& G, int& B) {
    R = G = B = 128;
    int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0) return;
    TRDAccessModeScope reading(Bitmap, rdaRead);
    TRDPixelFormat f = Bitmap->GetPixelFormat();
    std::vector<TRGB> rgb(static_cast<size_t>(w));
    int64_t tr = 0, tg = 0, tb = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = Bitmap->GetScanline(y);
        int64_t sr = 0, sg = 0, sb = 0;
        if (f == rdRGB48) {
            for (int x = 0; x < w; ++x) {
                uint16_t c[3];
                std::memcpy(c, row + 6 * x, 6);
                sr += c[0] * 255 / 65535;
                sg += c[1] * 255 / 65535;
                sb += c[2] * 255 / 65535;
            }
        } else {
            RowToRGB(f, Bitmap->GetPalette(), row, w, rgb.data());
            for (const TRGB& c : rgb) {
                sr += c.R;
                sg += c.G;
                sb += c.B;
            }
        }
        tr += sr / w;
        tg += sg / w;
        tb += sb / w;
    }
    R = int(tr / h);
    G = int(tg / h);
    B = int(tb / h);
}

void RDGrayHistogram(TRDBitmap* Bitmap, int32_t (&Counts)[256]) {
    std::fill(std::begin(Counts), std::end(Counts), 0);
    int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0) return;
    TRDAccessModeScope reading(Bitmap, rdaRead);
    TRDPixelFormat f = Bitmap->GetPixelFormat();
    std::vector<TRGB> rgb(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = Bitmap->GetScanline(y);
        if (f == rd1g) {
            for (int x = 0; x < w; ++x) ++Counts[GetBit(row, x) ? 1 : 0];
            continue;
        }
        RowToRGB(f, Bitmap->GetPalette(), row, w, rgb.data());
        for (const TRGB& c : rgb) ++Counts[Gray8(c.R, c.G, c.B) & 255];
    }
}

namespace {

// The level that best splits the histogram by entropy; -2 when none does.
int EntropyThreshold(TRDBitmap* Source) {
    int32_t counts[256];
    RDGrayHistogram(Source, counts);
    double n = double(Source->GetWidth()) * Source->GetHeight();
    double p[256], total = 0;
    for (int i = 0; i < 256; ++i) {
        p[i] = counts[i] / n;
        if (p[i] > 0) total -= p[i] * std::log(p[i]);
    }
    // Start below any score: rounding noise around 0 (two-level images) must not
    // decide whether any level is found at all.
    double best = -std::numeric_limits<double>::infinity();
    int threshold = RDThresholdEntropy;
    double P = 0, Ht = 0;
    for (int t = 1; t < 256; ++t) {
        P += p[t - 1];
        if (p[t - 1] > 0) Ht -= p[t - 1] * std::log(p[t - 1]);
        if (P > 0 && P < 1 - 1e-12) {
            double psi = std::log(P - P * P) + Ht / P + (total - Ht) / (1 - P);
            if (psi > best) {
                best = psi;
                threshold = t;
            }
        }
    }
    return threshold;
}

} // namespace

void RDThresholdToBW(TRDBitmap* Source, TRDBitmap* Dest, int Threshold, TObject* Sender,
                     const TRDProgressEvent& OnProgress) {
    if (!Source || !Dest || Source == Dest) return;
    if (Source->GetPixelFormat() == rd1g) {
        Dest->AssignImage(Source);
        return;
    }
    int w = std::min(Source->GetWidth(), Dest->GetWidth()), h = std::min(Source->GetHeight(), Dest->GetHeight());
    if (w <= 0 || h <= 0 || Dest->GetPixelFormat() != rd1g) return;
    int T = Threshold;
    if (Threshold == RDThresholdEntropy) T = EntropyThreshold(Source);
    else if (Threshold == RDThresholdMean) {
        int r, g, b;
        RDMeanColor(Source, r, g, b);
        T = Gray8(r, g, b);
    }
    TRDPixelFormat f = Source->GetPixelFormat();
    TProgress progress{Sender, OnProgress, 100.0 / (h + 0.5)};
    TRDAccessModeScope reading(Source, rdaRead);
    std::vector<TRGB> rgb(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        RowToRGB(f, Source->GetPalette(), Source->GetScanline(y), w, rgb.data());
        uint8_t* d = Dest->GetScanline(y);
        for (int x = 0; x < w; ++x) SetBit(d, x, Gray8(rgb[x].R, rgb[x].G, rgb[x].B) >= T);
        progress.Row(y + 1);
    }
}

void RDConvertToBWOrdered(TRDBitmap* Bitmap, TObject* Sender, const TRDProgressEvent& OnProgress) {
    if (!Bitmap || Bitmap->GetPixelFormat() != rd24RGB) return;
    int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    TRDBitmap bw(w, h, rd1g);
    if (bw.IsEmpty()) return;
    TProgress progress{Sender, OnProgress, 100.0 / (h + 0.5)};
    {
        TRDAccessModeScope reading(Bitmap, rdaRead);
        for (int y = 0; y < h; ++y) {
            const auto* s = reinterpret_cast<const TRGB*>(Bitmap->GetScanline(y));
            uint8_t* d = bw.GetScanline(y);
            for (int x = 0; x < w; ++x) {
                TRGB c = s[x];
                int level = c.R >= 251 && c.G >= 251 && c.B >= 251 ? 64 : Gray8(c.R, c.G, c.B) / 4;
                SetBit(d, x, level > RDBayerMatrix8[x & 7][y & 7]);
            }
            progress.Row(y + 1);
        }
    }
    Bitmap->AssignImage(&bw);
}

void RDConvertToBWThreshold(TRDBitmap* Bitmap, int Threshold, TObject* Sender, const TRDProgressEvent& OnProgress) {
    if (!Bitmap || Bitmap->GetPixelFormat() != rd24RGB) return;
    TRDBitmap bw(Bitmap->GetWidth(), Bitmap->GetHeight(), rd1g);
    if (bw.IsEmpty()) return;
    RDThresholdToBW(Bitmap, &bw, Threshold, Sender, OnProgress);
    Bitmap->AssignImage(&bw);
}

void RDQuantizeBitmap(TRDBitmap* Bitmap, int NumColors, TRGB* Palette, TObject* Sender,
                      const TRDProgressEvent& OnProgress) {
    if (!Bitmap || Bitmap->GetPixelFormat() != rd24RGB || NumColors < 1) return;
    std::vector<TRGB> own;
    if (!Palette) {
        own.resize(size_t(NumColors));
        Palette = own.data();
    }
    TRDQuantizer q(Bitmap, Palette, NumColors);
    int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    TProgress progress{Sender, OnProgress, 100.0 / (h + 0.5)};
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<TRGB*>(Bitmap->GetScanline(y));
        for (int x = 0; x < w; ++x) {
            int i = q.RGBIndex(p[x]);
            if (i >= 0 && i < NumColors) p[x] = Palette[i];
        }
        progress.Row(y + 1);
    }
}

std::unique_ptr<TRDBitmap> RDBitmapToBWIfTwoColors(TRDBitmap* Bitmap, TRGB& Color1, TRGB& Color2) {
    if (!Bitmap || Bitmap->IsEmpty()) return nullptr;
    int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    auto bw = std::make_unique<TRDBitmap>(w, h, rd1g);
    if (bw->IsEmpty()) return nullptr;
    THash1 seen(13);
    auto pack = [](TRGB c) { return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B; };
    TRDAccessModeScope reading(Bitmap, rdaRead);
    std::vector<TRGB> rgb(static_cast<size_t>(w));
    for (int y = 0; y < h && seen.GetCount() <= 2; ++y) {
        RowToRGB(Bitmap->GetPixelFormat(), Bitmap->GetPalette(), Bitmap->GetScanline(y), w, rgb.data());
        uint8_t* d = bw->GetScanline(y);
        for (int x = 0; x < w; ++x) {
            if (seen.Insert(pack(rgb[x]))) {
                if (seen.GetCount() == 1) Color1 = rgb[x];
                else if (seen.GetCount() == 2) Color2 = rgb[x];
            }
            SetBit(d, x, !(rgb[x] == Color1));
        }
    }
    if (seen.GetCount() != 2) return nullptr;
    auto weighed = [](TRGB c) {
        return c.R * RDGrayWeights.Red + c.G * RDGrayWeights.Green + c.B * RDGrayWeights.Blue;
    };
    if (uint8_t(pixcolor::Round(weighed(Color2) / 100.0)) < uint8_t(pixcolor::Round(weighed(Color1) / 100.0))) {
        for (int y = 0; y < h; ++y) {
            uint8_t* d = bw->GetScanline(y);
            for (int i = 0; i < bw->GetRowLen(); ++i) d[i] = uint8_t(~d[i]);
        }
        std::swap(Color1, Color2);
    }
    return bw;
}

int RDConvertRowToBitDepth(const uint8_t* Source, uint8_t* Dest, int SourceBits, int DestBits, int Width,
                           const TRGB* Palette, TRDQuantizer* Quantizer) {
    auto index = [&](const uint8_t* p) {
        int i = Quantizer ? Quantizer->RGBIndex(*reinterpret_cast<const TRGB*>(p)) : 0;
        return i < 0 ? 0 : i;
    };
    auto nibble = [&](int x) { return (x & 1) ? Source[x / 2] & 15 : Source[x / 2] >> 4; };
    auto put = [&](uint8_t* d, int i) {
        if (Palette) std::memcpy(d, &Palette[i], 3);
    };
    int pair = SourceBits * 100 + DestBits;
    switch (pair) {
    case 2404:
        for (int x = 0; x < Width; ++x) Dest[x / 2] |= uint8_t((index(Source + 3 * x) & 15) << ((x & 1) ? 0 : 4));
        break;
    case 2408:
        for (int x = 0; x < Width; ++x) Dest[x] = uint8_t(index(Source + 3 * x));
        break;
    case 2424: std::memcpy(Dest, Source, size_t(Width) * 3); break;
    case 3224:
        for (int x = 0; x < Width; ++x) std::memcpy(Dest + 3 * x, Source + 4 * x, 3);
        break;
    case 801:
        std::memset(Dest, 0, size_t((Width + 7) / 8));
        for (int x = 0; x < Width; ++x) SetBit(Dest, x, Source[x] != 0);
        break;
    case 808: std::memcpy(Dest, Source, size_t(Width)); break;
    case 824:
        for (int x = 0; x < Width; ++x) put(Dest + 3 * x, Source[x]);
        break;
    case 101: std::memcpy(Dest, Source, size_t((Width + 7) / 8)); break;
    case 104:
        for (int x = 0; x < Width; ++x)
            if (GetBit(Source, x)) Dest[x / 2] |= uint8_t((x & 1) ? 1 : 16);
        break;
    case 108:
        for (int x = 0; x < Width; ++x) Dest[x] = GetBit(Source, x) ? 1 : 0;
        break;
    case 124:
        for (int x = 0; x < Width; ++x) put(Dest + 3 * x, GetBit(Source, x) ? 1 : 0);
        break;
    case 404: std::memcpy(Dest, Source, size_t((Width + 1) / 2)); break;
    case 408:
        for (int x = 0; x < Width; ++x) Dest[x] = uint8_t(nibble(x));
        break;
    case 424:
        for (int x = 0; x < Width; ++x) put(Dest + 3 * x, nibble(x));
        break;
    default: break;
    }
    switch (DestBits) {
    case 1: return (Width + 7) / 8;
    case 4: return (Width + 1) / 2;
    case 8: return Width;
    case 24: return 3 * Width;
    default: return 0;
    }
}

namespace {

// Eight 1-bit pixels spelled out as eight 3-byte pixels, one entry per byte value.
struct TExpansionTable {
    uint8_t Bytes[256][24];
    constexpr TExpansionTable() : Bytes() {
        for (int v = 0; v < 256; ++v)
            for (int bit = 0; bit < 8; ++bit)
                for (int c = 0; c < 3; ++c) Bytes[v][3 * bit + c] = (v >> (7 - bit)) & 1 ? 255 : 0;
    }
};
constexpr TExpansionTable kExpansion;

} // namespace

void RDExpand1BitTo24Bit(TBitmap* Source, TBitmap* Dest, TObject* Sender, const TRDProgressEvent& OnProgress) {
    if (!Source || !Dest || Source == Dest || Source->GetPixelFormat() != pf1bit) return;
    int w = Source->GetWidth(), h = Source->GetHeight();
    Dest->SetPixelFormat(pf24bit);
    Dest->SetSize(w, h);
    if (Source->GetEmpty()) return;
    int whole = w / 8, rest = w % 8;
    for (int y = 0; y < h; ++y) {
        const auto* s = static_cast<const uint8_t*>(Source->GetScanLine(y));
        auto* d = static_cast<uint8_t*>(Dest->GetScanLine(y));
        for (int i = 0; i < whole; ++i, d += 24) std::memcpy(d, kExpansion.Bytes[s[i]], 24);
        if (rest) std::memcpy(d, kExpansion.Bytes[s[whole]], size_t(3 * rest));
        if (OnProgress) OnProgress(Sender, int(int64_t(y + 1) * 100 / h));
    }
}

} // namespace tess
