#include "ui/controls/kitcaptiontexture.h"

#include "ui/controls/kitgradients.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace tess {

using kitpanel::TShadeType;

TRandomFn ClockSeededRandom() {
    auto engine =
        std::make_shared<std::mt19937>(uint32_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return [engine](int N) { return N <= 0 ? 0 : int((*engine)() % uint32_t(N)); };
}

namespace {

// The texels, white to start with; writes outside the texture are dropped
// because the loops run one past the last column and row.
class TTexels {
public:
    TTexels(int W, int H, TColor Base) : W(W), H(H), Px(size_t(W) * size_t(H), 0xFFFFFF) {
        TColor c = ColorToRGB(Base);
        R = int(c & 0xFF), G = int((c >> 8) & 0xFF), B = int((c >> 16) & 0xFF);
    }
    // Intensity v of the base colour; each channel keeps its low 8 bits.
    TColor Texel(int V) const {
        return TColor(((R * V / 255) & 0xFF) | ((G * V / 255) & 0xFF) << 8 | ((B * V / 255) & 0xFF) << 16);
    }
    void Put(int X, int Y, int V) {
        if (X >= 0 && X < W && Y >= 0 && Y < H) Px[size_t(Y) * size_t(W) + size_t(X)] = Texel(V);
    }
    int Blue(int X, int Y) const {
        if (X < 0 || X >= W || Y < 0 || Y >= H) return 0;
        return int((Px[size_t(Y) * size_t(W) + size_t(X)] >> 16) & 0xFF);
    }
    void Fill(TColor C) { std::fill(Px.begin(), Px.end(), ColorToRGB(C)); }
    void CopyTo(TBitmap* Texture) const {
        TCanvas* c = Texture->GetCanvas();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) c->SetPixels(x, y, Px[size_t(y) * size_t(W) + size_t(x)]);
    }
    const int W, H;

private:
    std::vector<TColor> Px;
    int R = 0, G = 0, B = 0;
};

int Cube(int T) { return T * T * T; }

void Metal(TTexels& T, int S, bool Left, const TRandomFn& Random) {
    const int w = T.W, h = T.H;
    for (int streak = 0; streak < 251; ++streak) {
        int x0 = Random(w), y0 = Random(h), n = Random(std::min(w, h) / 2), v = S - Random(40);
        for (int i = 0; i < n; ++i) {
            if (x0 - i > 0 && y0 + i < h) T.Put(x0 + i, Left ? y0 + i : y0 - i, v);
            if (x0 + i < w && y0 - i > 0) T.Put(x0 - i, Left ? y0 - i : y0 + i, v);
        }
    }
    for (int x = 0; x <= w; ++x)
        for (int y = 0; y <= h; ++y) T.Put(x, y, S - (S - T.Blue(x, y) + x * 120 / w + y * 120 / h) / 2);
}

// False when the size leaves the style without an answer.
bool HardBump(TTexels& T, int S) {
    const int w = T.W, h = T.H;
    const int D = std::min(w / 6, 16), K = h * h / 4, hx = w / 2;
    if (D == 0 || K == 0) return false;
    for (int y = 0; y <= h; ++y) {
        int t = y * 255 / h - 127;
        int c = (Cube(t) / 128 / 128) * 112 / 128 + 128;
        for (int x = 0; x <= w; ++x) T.Put(x, y, S - c / 2);
    }
    // Rounded ends.
    for (int y = 0; y <= h; ++y) {
        int dy = y - h / 2;
        int e = dy * dy * D / K + hx - D;
        for (int x = 0; x <= w; ++x) {
            if (e < x - hx) T.Put(x, y, S - ((w - x) * 128 / D + 8) / 2);
            else if ((x - hx) + e < 0) T.Put(x, y, S - (247 - x * 128 / D) / 2);
        }
    }
    return true;
}

bool Radial(TTexels& T, int S, bool Inner) {
    const int w = T.W, h = T.H;
    const double D = PointDistance(0, w, 0, h);
    if (D == 0) return false;
    for (int x = 0; x <= w / 2; ++x)
        for (int y = 0; y <= h / 2; ++y) {
            // The whole-pixel distance sets the rings' shades.
            double d = PointDistance(x, y, w / 2, h / 2);
            int v = int(std::nearbyint(Inner ? (D - d) / D * S : d / D * S));
            T.Put(x, y, v), T.Put(w - x, h - y, v), T.Put(w - x, y, v), T.Put(x, h - y, v);
        }
    return true;
}

} // namespace

void BuildCaptionShade(TBitmap* Texture, const TCaptionShade& Shade, const TRandomFn& Random) {
    const int w = Texture->GetWidth(), h = Texture->GetHeight();
    if (w <= 0 || h <= 0) return;
    TTexels T(w, h, Shade.Color);
    const int S = Shade.Light & 0xFF;
    bool ok = true;
    switch (Shade.Type) {
    case TShadeType::stNoise:
        for (int x = 0; x <= w; ++x)
            for (int y = 0; y <= h; ++y) T.Put(x, y, S - (Random(Shade.Grain) + 128) / 2);
        break;
    case TShadeType::stDiagShade:
        for (int x = 0; x <= w; ++x)
            for (int y = 0; y <= h; ++y) T.Put(x, y, S - (S - 255 + x * 129 / w + y * 129 / h) / 2);
        break;
    case TShadeType::stHShade:
    case TShadeType::stHShadeInv:
        for (int x = 0; x <= w; ++x) {
            int v = S - ((w - x) * 239 / w + 8) / 2;
            int col = Shade.Type == TShadeType::stHShade ? x : w - x;
            for (int y = 0; y <= h; ++y) T.Put(col, y, v);
        }
        break;
    case TShadeType::stVShade:
    case TShadeType::stVShadeInv:
        for (int y = 0; y <= h; ++y) {
            int v = S - (y * 239 / h + 8) / 4;
            int row = Shade.Type == TShadeType::stVShade ? y : h - y;
            for (int x = 0; x <= w; ++x) T.Put(x, row, v);
        }
        break;
    case TShadeType::stHBump:
    case TShadeType::stVBump: {
        bool horizontal = Shade.Type == TShadeType::stHBump;
        for (int x = 0; x <= w; ++x)
            for (int y = 0; y <= h; ++y) {
                int t = horizontal ? (w - x) * 255 / w - 127 : y * 255 / h - 127;
                int c = ((Cube(t) / 128) / 128) * 120 / 128 + 128;
                T.Put(x, y, S - c / 2);
            }
        break;
    }
    case TShadeType::stSoftBump:
        for (int x = 0; x <= w; ++x)
            for (int y = 0; y <= h; ++y) {
                int ty = y * 255 / h - 127, tx = (w - x) * 255 / w - 127;
                int c = std::clamp((Cube(ty) / 128 / 128 + Cube(tx) / 128 / 128) * 120 / 128 + 128, 8, 247);
                T.Put(x, y, S - c / 2);
            }
        break;
    case TShadeType::stHardBump: ok = HardBump(T, S); break;
    case TShadeType::stLMetal:
    case TShadeType::stRMetal: Metal(T, S, Shade.Type == TShadeType::stLMetal, Random); break;
    case TShadeType::stIRadial:
    case TShadeType::stORadial: ok = Radial(T, S, Shade.Type == TShadeType::stIRadial); break;
    default: ok = false; break;
    }
    if (!ok) T.Fill(Shade.Color);
    T.CopyTo(Texture);
}

} // namespace tess
