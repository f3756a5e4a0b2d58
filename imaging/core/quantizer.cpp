#include "imaging/core/quantizer.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelcolor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace tess {

int32_t RDQuantizerMode = -1;
int32_t RDNeuQuantQuality = -1;

namespace {

int Rne(double V) { return static_cast<int>(std::nearbyint(V)); }

// Formats whose pixels carry colour that the quantizer reads.
bool IsColourFormat(TRDPixelFormat F) { return F == rd24RGB || F == rd32RGB || F == rdRGB48; }

// Calls F(colour) for every pixel, row by row from the top.
void ForEachColour(TRDBitmap* B, const std::function<void(const TRGB*, int)>& RowFn) {
    TRDAccessModeScope reading(B, rdaRead);
    int w = B->GetWidth();
    std::vector<TRGB> buf(static_cast<size_t>(std::max(w, 0)));
    for (int y = 0; y < B->GetHeight(); ++y) {
        const uint8_t* row = B->GetScanline(y);
        if (B->GetPixelFormat() == rd24RGB) {
            RowFn(reinterpret_cast<const TRGB*>(row), w);
        } else {
            pixcolor::RowToRGB(B->GetPixelFormat(), B->GetPalette(), row, w, buf.data());
            RowFn(buf.data(), w);
        }
    }
}

} // namespace

// The algorithm state behind a quantized palette.
class TRDQuantizer::TState {
public:
    virtual ~TState() = default;
    virtual int Index(TRGB C) = 0;
};

namespace {

// Variance-driven box splitting over a 5-bit-per-channel histogram.
class TBoxQuantizer : public TRDQuantizer::TState {
public:
    TBoxQuantizer(TRDBitmap* B, TRGB* Palette, int NColors) : FHist(32768, 0), FMap(32768, 0) {
        NColors = std::clamp(NColors, 1, 256);
        Box& b0 = FBoxes[0];
        ForEachColour(B, [&](const TRGB* c, int n) {
            for (int x = 0; x < n; ++x) {
                int r = c[x].R >> 3, g = c[x].G >> 3, b = c[x].B >> 3;
                ++FHist[size_t(r * 1024 + g * 32 + b)];
                ++b0.H[0][r];
                ++b0.H[1][g];
                ++b0.H[2][b];
            }
        });
        FTotal = double(B->GetWidth()) * B->GetHeight();
        b0.Count = uint32_t(FTotal);
        for (int c = 0; c < 3; ++c) {
            b0.Lo[c] = 0;
            b0.Hi[c] = 32;
        }
        Variance(b0);
        int k = 1;
        while (k < NColors) {
            int best = -1;
            double bestVar = 0;
            for (int i = 0; i < k; ++i)
                if (FBoxes[i].Var > bestVar) {
                    bestVar = FBoxes[i].Var;
                    best = i;
                }
            if (best < 0) break;
            Box a, b;
            if (Split(FBoxes[best], a, b)) {
                FBoxes[best] = a;
                FBoxes[k++] = b;
            } else {
                FBoxes[best].Var = 0;
            }
        }
        FCount = k;
        for (int i = 0; i < k; ++i) {
            const Box& x = FBoxes[i];
            Palette[i] = TRGB{uint8_t(Rne(x.Mean[2]) * 8), uint8_t(Rne(x.Mean[1]) * 8), uint8_t(Rne(x.Mean[0]) * 8)};
            for (int r = x.Lo[0]; r < x.Hi[0]; ++r)
                for (int g = x.Lo[1]; g < x.Hi[1]; ++g)
                    for (int bb = x.Lo[2]; bb < x.Hi[2]; ++bb) FMap[size_t(r * 1024 + g * 32 + bb)] = uint8_t(i);
        }
    }
    int Index(TRGB C) override { return FMap[size_t((C.R >> 3) * 1024 + (C.G >> 3) * 32 + (C.B >> 3))]; }
    int BoxCount() const { return FCount; }

private:
    struct Box {
        double Var = 0;
        double Mean[3] = {0, 0, 0};
        uint32_t Count = 0;
        uint32_t H[3][32] = {};
        int Lo[3] = {0, 0, 0};
        int Hi[3] = {0, 0, 0};
    };

    void Variance(Box& B) const {
        B.Var = 0;
        if (B.Count == 0) return;
        double sum = 0;
        for (int c = 0; c < 3; ++c) {
            double m = 0, s2 = 0;
            for (int t = B.Lo[c]; t < B.Hi[c]; ++t) {
                m += double(t) * B.H[c][t];
                s2 += double(t) * t * B.H[c][t];
            }
            m /= B.Count;
            B.Mean[c] = m;
            sum += s2 - m * m * B.Count;
        }
        B.Var = sum / FTotal;
    }

    // Shrinks the bounds to the bins in use and measures the box.
    void Finish(Box& B) const {
        for (int c = 0; c < 3; ++c) {
            int lo = 32, hi = 1;
            for (int t = 0; t < 32; ++t)
                if (B.H[c][t]) {
                    if (lo == 32) lo = t;
                    hi = t + 1;
                }
            B.Lo[c] = lo;
            B.Hi[c] = hi;
        }
        Variance(B);
    }

    bool SplitAlong(const Box& B, int C, Box& A, Box& Z) const {
        int lo = B.Lo[C], hi = B.Hi[C];
        if (hi - lo <= 1) return false;
        double mu = B.Mean[C];
        double N = B.Count;
        int s = Rne((lo + mu) / 2), e = Rne((hi + mu) / 2);
        double S = 0;
        for (int t = lo; t < s; ++t) S += B.H[C][t];
        double m = 0, best = -1;
        int cut = s;
        double first = N;
        for (int t = s; t <= e && t < hi; ++t) {
            S += B.H[C][t];
            if (S == N) break;
            m += double(t) * B.H[C][t] / N;
            double score = S / (N - S) * (mu - m) * (mu - m);
            if (score > best) {
                best = score;
                cut = t;
                first = S;
            }
        }
        if (first == 0 || first == N) return false;
        A = Box{};
        for (int c = 0; c < 3; ++c) {
            A.Lo[c] = B.Lo[c];
            A.Hi[c] = B.Hi[c];
        }
        A.Hi[C] = cut + 1;
        A.Count = uint32_t(first);
        for (int r = A.Lo[0]; r < A.Hi[0]; ++r)
            for (int g = A.Lo[1]; g < A.Hi[1]; ++g)
                for (int b = A.Lo[2]; b < A.Hi[2]; ++b) {
                    uint32_t n = FHist[size_t(r * 1024 + g * 32 + b)];
                    A.H[0][r] += n;
                    A.H[1][g] += n;
                    A.H[2][b] += n;
                }
        Z = Box{};
        Z.Count = B.Count - A.Count;
        for (int c = 0; c < 3; ++c)
            for (int t = 0; t < 32; ++t) Z.H[c][t] = B.H[c][t] - A.H[c][t];
        Finish(A);
        Finish(Z);
        return true;
    }

    bool Split(const Box& B, Box& A, Box& Z) const {
        if (B.Var == 0 || B.Count == 0) return false;
        bool found = false;
        double bestScore = 0;
        for (int c = 0; c < 3; ++c) {
            Box a, z;
            if (!SplitAlong(B, c, a, z)) continue;
            double score = a.Var + z.Var;
            if (!found || score < bestScore) {
                found = true;
                bestScore = score;
                A = a;
                Z = z;
            }
        }
        return found;
    }

    std::vector<uint32_t> FHist;
    std::vector<uint8_t> FMap;
    Box FBoxes[256];
    double FTotal = 0;
    int FCount = 0;
};

// The self-organising colour network (Kohonen map over the colour cube).
class TNeuQuant : public TRDQuantizer::TState {
public:
    TNeuQuant(TRDBitmap* B, TRGB* Palette, int NColors, int Quality) {
        n = std::clamp(NColors, 1, 256);
        net.assign(size_t(n), {0, 0, 0, 0});
        bias.assign(size_t(n), 0);
        freq.assign(size_t(n), 65536 / n);
        for (int i = 0; i < n; ++i) net[size_t(i)][0] = net[size_t(i)][1] = net[size_t(i)][2] = i * 4096 / n;

        int w = B->GetWidth(), h = B->GetHeight();
        int64_t pixels = int64_t(w) * h;
        std::vector<TRGB> img;
        img.reserve(size_t(pixels));
        ForEachColour(B, [&](const TRGB* c, int k) { img.insert(img.end(), c, c + k); });
        Learn(img, pixels, RDNeuQuantSamplingFactor(pixels, Quality));
        for (auto& v : net)
            for (int j = 0; j < 3; ++j) v[j] = std::min((v[j] + 8) >> 4, 255);
        for (int i = 0; i < n; ++i) {
            net[size_t(i)][3] = i;
            Palette[i] = TRGB{uint8_t(net[size_t(i)][0]), uint8_t(net[size_t(i)][1]), uint8_t(net[size_t(i)][2])};
        }
        BuildIndex();
    }

    int Index(TRGB C) override {
        int b = C.B, g = C.G, r = C.R;
        int bestd = 1000, best = -1;
        int i = index[size_t(g)], j = i - 1;
        while (i < n || j >= 0) {
            if (i < n) {
                const auto& p = net[size_t(i)];
                int dist = p[1] - g;
                if (dist >= bestd) i = n;
                else {
                    ++i;
                    dist = std::abs(dist) + std::abs(p[0] - b);
                    if (dist < bestd) {
                        dist += std::abs(p[2] - r);
                        if (dist < bestd) {
                            bestd = dist;
                            best = p[3];
                        }
                    }
                }
            }
            if (j >= 0) {
                const auto& p = net[size_t(j)];
                int dist = g - p[1];
                if (dist >= bestd) j = -1;
                else {
                    --j;
                    dist = std::abs(dist) + std::abs(p[0] - b);
                    if (dist < bestd) {
                        dist += std::abs(p[2] - r);
                        if (dist < bestd) {
                            bestd = dist;
                            best = p[3];
                        }
                    }
                }
            }
        }
        return best;
    }

private:
    void Powers(int rad, int alpha) {
        radpower.assign(size_t(std::max(rad, 0)), 0);
        for (int j = 0; j < rad; ++j) radpower[size_t(j)] = alpha * (((rad * rad - j * j) * 256) / (rad * rad));
    }

    void Learn(const std::vector<TRGB>& img, int64_t pixels, int f) {
        if (pixels <= 0) return;
        int alphadec = 30 + (f - 1) / 3;
        int64_t samples = pixels / f;
        int64_t delta = samples / 100;
        if (delta == 0) delta = 1;
        int alpha = 1024;
        int radius = (n / 8) * 64;
        int rad = radius >> 6;
        if (rad <= 1) rad = 0;
        Powers(rad, alpha);
        int64_t len = pixels * 3;
        int64_t step = len % 499 ? 499 : len % 491 ? 491 : len % 487 ? 487 : 503;
        int64_t pix = 0;
        for (int64_t s = 0; s < samples;) {
            const TRGB& c = img[size_t(pix)];
            int b = c.B << 4, g = c.G << 4, r = c.R << 4;
            int j = Contest(b, g, r);
            auto& p = net[size_t(j)];
            p[0] -= (p[0] - b) * alpha / 1024;
            p[1] -= (p[1] - g) * alpha / 1024;
            p[2] -= (p[2] - r) * alpha / 1024;
            if (rad) Neighbours(rad, j, b, g, r);
            pix += step;
            while (pix >= pixels) pix -= pixels;
            ++s;
            if (s % delta == 0) {
                alpha -= alpha / alphadec;
                radius -= radius / 30;
                rad = radius >> 6;
                if (rad <= 1) rad = 0;
                Powers(rad, alpha);
            }
        }
    }

    int Contest(int b, int g, int r) {
        int bestd = INT32_MAX, bestbiasd = INT32_MAX, bestpos = 0, bestbiaspos = 0;
        for (int i = 0; i < n; ++i) {
            const auto& p = net[size_t(i)];
            int dist = std::abs(b - p[0]) + std::abs(g - p[1]) + std::abs(r - p[2]);
            if (dist < bestd) {
                bestd = dist;
                bestpos = i;
            }
            int biasdist = dist - (bias[size_t(i)] >> 12);
            if (biasdist < bestbiasd) {
                bestbiasd = biasdist;
                bestbiaspos = i;
            }
            int betafreq = freq[size_t(i)] >> 10;
            freq[size_t(i)] -= betafreq;
            bias[size_t(i)] += betafreq << 10;
        }
        freq[size_t(bestpos)] += 64;
        bias[size_t(bestpos)] -= 65536;
        return bestbiaspos;
    }

    void Neighbours(int rad, int i, int b, int g, int r) {
        int lo = std::max(i - rad, -1), hi = std::min(i + rad, n);
        int j = i + 1, k = i - 1, q = 0;
        while (j < hi || k > lo) {
            int a = radpower[size_t(++q)];
            auto move = [&](std::array<int, 4>& p) {
                p[0] -= int(int64_t(a) * (p[0] - b) / 262144);
                p[1] -= int(int64_t(a) * (p[1] - g) / 262144);
                p[2] -= int(int64_t(a) * (p[2] - r) / 262144);
            };
            if (j < hi) move(net[size_t(j++)]);
            if (k > lo) move(net[size_t(k--)]);
        }
    }

    void BuildIndex() {
        int previous = 0, start = 0;
        for (int i = 0; i < n; ++i) {
            int small = i, value = net[size_t(i)][1];
            for (int j = i + 1; j < n; ++j)
                if (net[size_t(j)][1] < value) {
                    small = j;
                    value = net[size_t(j)][1];
                }
            if (small != i) std::swap(net[size_t(i)], net[size_t(small)]);
            if (value != previous) {
                index[size_t(previous)] = (start + i) >> 1;
                for (int v = previous + 1; v < value; ++v) index[size_t(v)] = i;
                previous = value;
                start = i;
            }
        }
        index[size_t(previous)] = (start + n - 1) >> 1;
        for (int v = previous + 1; v < 256; ++v) index[size_t(v)] = n - 1;
    }

    int n = 0;
    std::vector<std::array<int, 4>> net;
    std::vector<int> bias, freq, radpower;
    std::array<int, 256> index{};
};

} // namespace

int RDNeuQuantSamplingFactor(int64_t Pixels, int Quality) {
    if (Quality == -1) {
        if (Pixels < 2000) return 1;
        return std::clamp(Rne(double(Pixels - 2000) * 13.0 / 148000.0 + 2), 1, 30);
    }
    return int((100 - std::clamp(Quality, 0, 100)) / 100.0 * 29) + 1;
}

TRDQuantizer::TRDQuantizer(TRDBitmap* Bitmap, TRGB* Palette, int NColors) : FNColors(NColors), FBitmap(Bitmap) {
    if (!Bitmap || !Palette || NColors < 1) return;
    FGray = Bitmap->IsGrayScale();
    TRDPixelFormat f = Bitmap->GetPixelFormat();
    if (!FGray && IsColourFormat(f)) {
        // The image's own colours when it has few enough, in order of appearance.
        bool tooMany = false;
        std::vector<TRGB> list;
        {
            TRDAccessModeScope reading(Bitmap, rdaRead);
            int w = Bitmap->GetWidth();
            std::vector<TRGB> buf(static_cast<size_t>(w));
            for (int y = 0; y < Bitmap->GetHeight() && !tooMany; ++y) {
                const uint8_t* row = Bitmap->GetScanline(y);
                const TRGB* c = reinterpret_cast<const TRGB*>(row);
                if (f != rd24RGB) {
                    pixcolor::RowToRGB(f, nullptr, row, w, buf.data());
                    c = buf.data();
                }
                for (int x = 0; x < w; ++x) {
                    if (std::find(list.begin(), list.end(), c[x]) != list.end()) continue;
                    if (int(list.size()) >= NColors) {
                        tooMany = true;
                        break;
                    }
                    list.push_back(c[x]);
                }
            }
        }
        if (!tooMany) {
            std::copy(list.begin(), list.end(), Palette);
            FExact = std::move(list);
            return;
        }
        int mode = RDQuantizerMode;
        bool box = mode == 1 || (mode == -1 && NColors < 128);
        if (box) {
            FMethod = 1;
            FState = std::make_unique<TBoxQuantizer>(Bitmap, Palette, NColors);
        } else {
            FMethod = 0;
            FState = std::make_unique<TNeuQuant>(Bitmap, Palette, NColors, RDNeuQuantQuality);
        }
    } else if (f == rd8p) {
        for (int i = 0; i < std::min(NColors, Bitmap->GetPaletteLen()); ++i) Bitmap->GetPaletteColor(i, Palette[i]);
    } else if (FGray) {
        for (int i = 0; i < NColors; ++i) {
            auto v = uint8_t(int(256.0 / NColors * i));
            Palette[i] = TRGB{v, v, v};
        }
    }
}

TRDQuantizer::~TRDQuantizer() = default;

int TRDQuantizer::RGBIndex(TRGB Color) {
    if (!FExact.empty()) {
        auto it = std::find(FExact.begin(), FExact.end(), Color);
        return it == FExact.end() ? -1 : int(it - FExact.begin());
    }
    if (FGray) return Color.R * FNColors / 256;
    if (FState) return FState->Index(Color);
    if (FBitmap && FBitmap->GetPixelFormat() == rd8p) {
        // The first equal entry, else the nearest one (never an index past the palette).
        int best = 0, bestD = INT32_MAX;
        for (int i = 0; i < FBitmap->GetPaletteLen(); ++i) {
            TRGB c{};
            FBitmap->GetPaletteColor(i, c);
            int d = std::abs(c.R - Color.R) + std::abs(c.G - Color.G) + std::abs(c.B - Color.B);
            if (d == 0) return i;
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        return best;
    }
    return 0;
}

} // namespace tess
